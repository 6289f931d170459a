#pragma once
// Natural order of names: runs of digits compare by their value.
#include <cstdint>

// Negative, 0 or positive. Where both texts have a digit, the two runs of
// digits compare as numbers (leading zeros skipped, more significant digits
// larger, then digit by digit); runs of equal value but different length
// compare the longer one (more leading zeros) as smaller. Otherwise the
// difference of the first differing characters, or of the characters at
// the end. Null counts as empty.
int32_t NaturalCompare(const char16_t* a, const char16_t* b);
