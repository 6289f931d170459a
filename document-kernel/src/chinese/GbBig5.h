#pragma once
// Conversion between simplified Chinese (GB2312) and traditional Chinese
// (Big5): of byte texts in place, code pair by code pair, and of UTF-16
// characters. A static library of its own, linked by the document kernel and
// the PDF kernel. Constant tables, no state.
#include <cstdint>

// GB2312 pairs become Big5 pairs (a code without a counterpart becomes "??");
// true when at least one pair was converted.
bool ConvertGBToBig5InPlace(char* text);
// Big5 pairs become GB2312 pairs (0xA1 0xA1 without a counterpart).
bool ConvertBig5ToGBInPlace(char* text);
// The traditional form of a simplified character, when there is one.
void ConvertGbCharToBig5(char16_t* character);
// Every traditional CJK character (U+3400-U+4DB5, U+4E00-U+9FA5) of the text
// replaced by its simplified form, in place.
void ConvertTextBig5ToGB(char16_t* text);
