#include "XmlValueText.h"

#include <base/GeoRect.h>

#include <charconv>
#include <initializer_list>

namespace xmltext {

namespace {

// The parts joined by single blanks between `open` and `close`.
std::string JoinedValues(std::initializer_list<std::string> parts, const char* open, const char* close) {
  std::string text = open;
  bool first = true;
  for (const std::string& part : parts) {
    if (!first)
      text += ' ';
    text += part;
    first = false;
  }
  text += close;
  return text;
}

}  // namespace

std::string Integer(int32_t value) {
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string Real(double value, int32_t decimals) {
  const int digits = static_cast<int>(static_cast<uint32_t>(decimals) % 11);
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
  std::string text(buffer, result.ec == std::errc() ? result.ptr : buffer);
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0')
      text.pop_back();
    if (!text.empty() && text.back() == '.')
      text.pop_back();
  }
  return text;
}

std::string ColorARGB(int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  return JoinedValues({Integer(alpha), Integer(red), Integer(green), Integer(blue)}, "[AR ", "]");
}

std::string ColorRGB(int32_t red, int32_t green, int32_t blue) {
  return JoinedValues({Integer(red), Integer(green), Integer(blue)}, "[R ", "]");
}

std::string ColorRGB(uint32_t packed) {
  return ColorRGB(static_cast<int32_t>((packed >> 16) & 0xFF), static_cast<int32_t>((packed >> 8) & 0xFF),
                  static_cast<int32_t>(packed & 0xFF));
}

std::string Rect(const CGeoRect& rect, int32_t decimals) {
  return JoinedValues({Real(rect.left, decimals), Real(rect.top, decimals), Real(rect.right - rect.left, decimals),
                       Real(rect.bottom - rect.top, decimals)},
                      "", "");
}

std::string Matrix(const float matrix[6], int32_t decimals) {
  std::string text = "[";
  for (int i = 0; i < 6; ++i) {
    if (i)
      text += ' ';
    text += Real(static_cast<double>(matrix[i]), decimals);
  }
  text += ']';
  return text;
}

std::string Point(double x, double y, int32_t decimals) {
  return JoinedValues({Real(x, decimals), Real(y, decimals)}, "", "");
}

}  // namespace xmltext
