#pragma once
// The text forms of the XML writers' typed values, shared by the text writer
// and the SXC-coding writer: both give a value the same characters.
#include <cstdint>
#include <cstdio>
#include <string>

class CGeoRect;

namespace xmltext {

std::string Integer(int32_t value);
// Fixed with `decimals` fraction digits (the option taken modulo 11 as
// unsigned), trailing zeros and a bare point removed.
std::string Real(double value, int32_t decimals);
std::string ColorARGB(int32_t alpha, int32_t red, int32_t green, int32_t blue);  // "[AR a r g b]"
std::string ColorRGB(int32_t red, int32_t green, int32_t blue);                  // "[R r g b]"
// Packed colour, bytes in memory order blue, green, red, alpha.
std::string ColorRGB(uint32_t packed);
std::string Rect(const CGeoRect& rect, int32_t decimals);  // left top width height
std::string Matrix(const float matrix[6], int32_t decimals);  // "[a b c d e f]"
std::string Point(double x, double y, int32_t decimals);

// The double that Real's text of `value` reads back as (a correctly rounded
// decimal reading), told without writing the text: true for the values Real
// writes from their scaled integer, below 2^53 (the quotient by a power of
// ten is then the nearest double to the decimal, as reading it gives); false
// for the rest (large or non-finite values, more than three decimals), whose
// text is to be read instead.
bool RealReadBack(double value, int32_t decimals, double& readBack);

// What the writers put for a character of text written escaped (mode 1) or
// not: a backslash escape, or a blank for a character XML cannot carry; null
// when it stands as it is (a zero unit, which ends the text, included).
inline const char* TextReplacement(char16_t c, bool escaped, char (&hex)[8]) {
  if (c == u'\\')
    return escaped ? "\\\\" : nullptr;
  const bool lineEnd = c == u'\n' || c == u'\r';
  const bool unwritable = (c < 0x20 && c != 0 && c != u'\t' && !lineEnd) || (c >= 0xD800 && c <= 0xDFFF) ||
                          c == 0xFFFE || c == 0xFFFF;
  if (escaped && (lineEnd || unwritable)) {
    std::snprintf(hex, sizeof hex, "\\%04X", static_cast<unsigned>(c));
    return hex;
  }
  return unwritable ? " " : nullptr;
}

}  // namespace xmltext
