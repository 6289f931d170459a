#pragma once
// Text forms of INI values: numbers in the "C" form whatever the locale.
#include <string>
#include <string_view>

namespace settings_detail {

// Leading white space, an optional sign, digits. 0 when no digit is read or the
// number does not fit in 32 bits.
int ParseIniInteger(std::string_view text);
// Leading white space, sign, digits, an optional point with digits, an
// optional exponent. 0.0 when nothing can be read.
double ParseIniFloat(std::string_view text);
// General notation, six significant digits, exponent of at least three digits.
std::string FormatIniFloat(double value);
// Upper-cases the ASCII letters a to z.
std::string UpperAscii(std::string_view text);
// Removes leading and trailing space characters (0x20 only).
std::string_view TrimSpaces(std::string_view text);

}  // namespace settings_detail
