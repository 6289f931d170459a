/*
 * Classifies single UTF-16 units by binary search in range tables. The upright test is the wide
 * test with four corner brackets taken out first.
 */
#include "text/CharClass.h"

#include <algorithm>
#include <iterator>

namespace ostral {
namespace {

struct CharRange {
    char16_t first;
    char16_t last;
};

#include "UnicodeTables.inc"

template <size_t N>
bool InRanges(const CharRange (&ranges)[N], char16_t ch) {
    // upper_bound finds the first range that starts after ch, so the range before it is the sole
    // candidate. This needs tables sorted by first and without overlaps.
    auto it = std::upper_bound(std::begin(ranges), std::end(ranges), ch,
                               [](char16_t c, const CharRange& r) { return c < r.first; });
    return it != std::begin(ranges) && ch <= std::prev(it)->last;
}

} // namespace

bool IsWideChar(char16_t ch) {
    if (InRanges(kWideScriptRanges, ch) || InRanges(kWideRanges, ch))
        return true;
    if (ch < 0x0400)
        return false;
    return InRanges(kAmbiguousRanges, ch);
}

bool IsUprightChar(char16_t ch) {
    if (ch >= 0x300C && ch <= 0x300F)
        return false;
    return IsWideChar(ch);
}

} // namespace ostral
