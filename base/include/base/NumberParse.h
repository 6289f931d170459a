#pragma once
// Lenient number readers of attribute texts: leading blanks and tabs are
// skipped, reading stops at the first character that does not fit, and a text
// without digits reads as 0. They never fail.
#include <cstdint>

// Optional sign and decimal digits; overflow wraps in 32 bits.
int32_t ParseIntW(const char16_t* text);
// The C library's base-0 reading: optional white space and sign, "0x" hexadecimal,
// a leading 0 octal, else decimal. The magnitude stops growing past 2^47, so the
// caller's range check sees any overflow.
int64_t ParseIntBaseZeroW(const char16_t* text);
// Optional sign, digits, '.', digits, then an optional exponent ('e' or 'E',
// optional sign, digits) capped at 308.
double ParseDoubleW(const char16_t* text);
// The same on 8-bit text; `end` (optional) receives the index after the last
// character read.
double ParseDoubleA(const char* text, int32_t* end = nullptr);
// Index of the first character from `start` that is not U+0020; -1 at the end
// of the text or for a null text.
int32_t SkipBlanksA(const char* text, int32_t start);

// The value of one hexadecimal digit (0-9, A-F, a-f), -1 for any other unit.
int32_t HexDigitValue(char16_t unit);
