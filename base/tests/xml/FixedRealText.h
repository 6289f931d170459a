#pragma once
// The text a writer gives a real with `decimals` fraction digits: the fixed
// conversion of std::to_chars with trailing zeros and a bare point dropped.
#include <charconv>
#include <string>

inline std::string FixedRealText(double value, int decimals)
{
  char buffer[400];
  std::string text(buffer,
                   std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
      text.pop_back();
  }
  return text;
}
