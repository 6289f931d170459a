#include "XmlValueText.h"

#include <base/GeoRect.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>

namespace xmltext {

namespace {

// The fraction digits of a decimals option.
int DigitsOf(int32_t decimals) {
  return static_cast<int>(static_cast<uint32_t>(decimals) % 11);
}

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
  // Below 2^60 and not negative: added to 2^63, where the units of the 64-bit
  // significand are whole, it rounds to an integer, ties to even, and taking
  // 2^63 off again is exact. (A conversion that truncates would switch the
  // unit's rounding mode, which costs more than the rest.)
  constexpr long double kWholeUnits = 9223372036854775808.0L;  // 2^63
  constexpr long double kExactInDouble = 9007199254740992.0L;  // 2^53
  const long double rounded = (product + kWholeUnits) - kWholeUnits;
  scaled = rounded < kExactInDouble ? static_cast<uint64_t>(static_cast<double>(rounded))
                                    : static_cast<uint64_t>(rounded);
  return true;
}

// Room for a real written by PutScaled: a sign, 19 digits, a point and 3 digits.
constexpr size_t kScaledRoom = 32;

// Real's text at `out` when the value is scaled exactly; the end, or null
// (nothing written) for the values that take the general conversion.
char* PutScaled(char* out, double value, int digits) {
  uint64_t scaled = 0;
  if (!ScaledExactly(value, digits, scaled))
    return nullptr;
  // The whole part, then the fraction's digits without its trailing zeros.
  static constexpr uint64_t kPowers[] = {1, 10, 100, 1000};
  const uint64_t whole = scaled / kPowers[digits];
  uint64_t fraction = scaled % kPowers[digits];
  char* end = out;
  if (std::signbit(value))
    *end++ = '-';
  end = std::to_chars(end, out + kScaledRoom, whole).ptr;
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
  return end;
}

// Real's text through the general fixed conversion.
std::string FixedReal(double value, int digits) {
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

// Copies a zero-terminated text to `out`; returns the end.
char* PutWord(char* out, const char* word) {
  while (*word != 0)
    *out++ = *word++;
  return out;
}

// The reals' texts joined by single blanks between `open` and `close` (at
// most four characters each), built in place.
template <size_t N>
std::string JoinedReals(const double (&values)[N], int32_t decimals, const char* open, const char* close) {
  const int digits = DigitsOf(decimals);
  char buffer[8 + N * (kScaledRoom + 1)];
  char* end = PutWord(buffer, open);
  for (size_t i = 0; i < N && end != nullptr; ++i) {
    if (i > 0)
      *end++ = ' ';
    end = PutScaled(end, values[i], digits);
  }
  if (end != nullptr)
    return std::string(buffer, PutWord(end, close));
  // A value for the general conversion: joined from each text.
  std::string text = open;
  for (size_t i = 0; i < N; ++i) {
    if (i > 0)
      text += ' ';
    text += Real(values[i], decimals);
  }
  return text + close;
}

// The integers' "%d" texts after `open`, each led by a blank, then "]".
template <size_t N>
std::string ColorText(const char* open, const int32_t (&values)[N]) {
  char buffer[8 + N * 12];
  char* end = PutWord(buffer, open);
  for (int32_t value : values) {
    *end++ = ' ';
    end = std::to_chars(end, buffer + sizeof buffer, value).ptr;
  }
  *end++ = ']';
  return std::string(buffer, end);
}

}  // namespace

std::string Integer(int32_t value) {
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string Real(double value, int32_t decimals) {
  const int digits = DigitsOf(decimals);
  char buffer[kScaledRoom];
  if (char* end = PutScaled(buffer, value, digits))
    return std::string(buffer, end);
  return FixedReal(value, digits);
}

bool RealReadBack(double value, int32_t decimals, double& readBack) {
  static constexpr double kPowers[] = {1.0, 10.0, 100.0, 1000.0};
  constexpr uint64_t kExactIntegers = uint64_t(1) << 53;
  const int digits = DigitsOf(decimals);
  uint64_t scaled = 0;
  if (!ScaledExactly(value, digits, scaled) || scaled >= kExactIntegers)
    return false;
  // The text carries the sign even of a zero ("-0" reads as negative zero).
  const double magnitude = static_cast<double>(scaled) / kPowers[digits];
  readBack = std::signbit(value) ? -magnitude : magnitude;
  return true;
}

std::string ColorARGB(int32_t alpha, int32_t red, int32_t green, int32_t blue) {
  return ColorText("[AR", {alpha, red, green, blue});
}

std::string ColorRGB(int32_t red, int32_t green, int32_t blue) {
  return ColorText("[R", {red, green, blue});
}

std::string ColorRGB(uint32_t packed) {
  return ColorRGB(static_cast<int32_t>((packed >> 16) & 0xFF), static_cast<int32_t>((packed >> 8) & 0xFF),
                  static_cast<int32_t>(packed & 0xFF));
}

std::string Rect(const CGeoRect& rect, int32_t decimals) {
  return JoinedReals({rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}, decimals, "", "");
}

std::string Matrix(const float matrix[6], int32_t decimals) {
  const double values[6] = {matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]};
  return JoinedReals(values, decimals, "[", "]");
}

std::string Point(double x, double y, int32_t decimals) {
  return JoinedReals({x, y}, decimals, "", "");
}

}  // namespace xmltext
