#pragma once
// Text rules of the XML DOM: the characters XML can hold, UTF-8 at the DOM
// boundary, and the number forms of element text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/WideString.h"
#include "base/XmlChars.h"

namespace xmldom {

// The string's units as a view (valid while the string is unchanged).
inline std::u16string_view View(const CWideString& text)
{
    return {text.GetText(), static_cast<size_t>(text.GetLength())};
}

// The one test of the characters XML cannot hold (base).
using ::HasInvalidXmlChars;

// The text with every unit outside the XML range above replaced by a space.
CWideString ReplaceInvalidXmlChars(const CWideString& text);

// UTF-8 form of the text (unpaired surrogates become U+FFFD).
std::string ToUtf8(const CWideString& text);

// UTF-16 form of UTF-8 text (invalid bytes become U+FFFD); null gives empty.
CWideString FromUtf8(const char* text);

// Decimal integer: blanks and tabs skipped, one optional sign, digits up to the
// first other unit; no digits give 0. Wraps in 32 bits, as the format allows.
int ParseIntW(const char16_t* text);

// A page number: blanks and tabs around one optional sign and decimal digits,
// read in 64 bits; nullopt for anything else or a value beyond 64 bits.
std::optional<int64_t> ParsePageNumber(const char16_t* text);

// The C library's decimal reading of narrow text (strtod in the "C" locale):
// leading white space, sign, digits, point, exponent; 0 when nothing reads.
double ParseRealText(const char* text);

// The value as a float; values beyond its range become infinities.
float ToFloat(double value);

// The value rounded to at most three decimals (halves away from zero), without
// trailing zeros or a trailing point: 12.5, 3, 0.25, -2.5, 0.
void FormatNumber(CWideString& out, double value);
inline void FormatRealShort(CWideString& out, double value) { FormatNumber(out, value); }

// Decimal text of an integer.
CWideString FormatInt(int value);

// True unless the text is exactly "0".
bool IsNotZeroText(const CWideString& text);

}  // namespace xmldom
