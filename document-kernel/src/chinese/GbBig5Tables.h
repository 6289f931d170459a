#pragma once
// The generated tables of the simplified/traditional conversion (see
// tools/make_gb_big5.py): GB2312 to Big5 by lead 0xA1-0xF7 and trail
// 0xA1-0xFF (95 cells a row, the last one CR LF), Big5 to GB2312 by lead
// 0xA1-0xFE and trail 0x40-0xFE (191 cells a row); two bytes a cell. And the
// same correspondence between UTF-16 characters, sorted by the first.
#include <cstddef>
#include <cstdint>

struct CharPair {
    char16_t from;
    char16_t to;
};

extern const uint8_t kGbToBig5Table[];
extern const uint8_t kBig5ToGbTable[];
extern const CharPair kSimplifiedToTraditional[];
extern const size_t kSimplifiedToTraditionalCount;
extern const CharPair kTraditionalToSimplified[];
extern const size_t kTraditionalToSimplifiedCount;
