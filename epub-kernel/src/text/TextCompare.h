#pragma once
// Orderings of the kernel's maps: word lists, sheet and href maps, resource keys.
#include <cstdint>

// 0 for the same pointer; -1 when only a is null, 1 when only b is; otherwise
// the difference of the first differing units (as unsigned 16-bit values),
// with A-Z counted as a-z when ignoreCase is set.
int CompareWide(const char16_t* a, const char16_t* b, bool ignoreCase);
// Whether a and b are the same text ignoring the case of A-Z.
inline bool SameTextNoCase(const char16_t* a, const char16_t* b)
{
    return CompareWide(a, b, true) == 0;
}
// True when b is not null and a sorts before b ignoring the case of A-Z.
bool WideLessNoCase(const char16_t* a, const char16_t* b);
// Strict unit order; with a null side the pointers compare (null first).
bool WideLess(const char16_t* a, const char16_t* b);

// [begin, end) into UTF-16 text; empty when begin or end is null.
struct EKCharRange {
    const char16_t* begin = nullptr;
    const char16_t* end = nullptr;
};

// 0 when both hold the same characters ignoring the case of A-Z; otherwise
// positive when a sorts before b, negative when b sorts before a. A proper
// prefix sorts first; an empty a compares positive, an empty b negative.
int CompareRangeNoCase(const EKCharRange& a, const EKCharRange& b);

struct EKResourceKey {
    const char16_t* name;
    int32_t first;
    int32_t second;
};

// By second number, then first number, then name (WideLess).
bool ResourceKeyLess(const EKResourceKey& x, const EKResourceKey& y);
