#include "XmlValueText.h"

#include <base/GeoRect.h>

#include <charconv>
#include <cmath>
#include <limits>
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

namespace {

// The scaled value rounded as `to_chars` rounds it (the exact binary value,
// ties to even): `value` x 10^digits is exact in long double for up to three
// digits (53 + 10 bits). False where that does not hold or the result would
// not fit.
bool ScaledExactly(double value, int digits, uint64_t& scaled) {
  static constexpr long double kScales[] = {1.0L, 10.0L, 100.0L, 1000.0L};
  if constexpr (std::numeric_limits<long double>::digits < 64)
    return false;
  if (digits > 3 || !(std::fabs(value) < 1e15))
    return false;
  const long double product = std::fabs(static_cast<long double>(value)) * kScales[digits];
  const long double whole = std::floor(product);
  const long double fraction = product - whole;
  scaled = static_cast<uint64_t>(whole);
  if (fraction > 0.5L || (fraction == 0.5L && (scaled & 1) != 0))
    ++scaled;
  return true;
}

}  // namespace

std::string Real(double value, int32_t decimals) {
  const int digits = static_cast<int>(static_cast<uint32_t>(decimals) % 11);
  uint64_t scaled = 0;
  if (ScaledExactly(value, digits, scaled)) {
    // The whole part, then the fraction's digits without its trailing zeros.
    static constexpr uint64_t kPowers[] = {1, 10, 100, 1000};
    const uint64_t whole = scaled / kPowers[digits];
    uint64_t fraction = scaled % kPowers[digits];
    char buffer[40];
    char* end = buffer;
    if (std::signbit(value))
      *end++ = '-';
    end = std::to_chars(end, buffer + sizeof buffer, whole).ptr;
    if (fraction != 0) {
      int width = digits;
      while (fraction % 10 == 0) {
        fraction /= 10;
        --width;
      }
      *end++ = '.';
      for (int i = width - 1; i >= 0; --i) {
        end[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
      }
      end += width;
    }
    return std::string(buffer, end);
  }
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
