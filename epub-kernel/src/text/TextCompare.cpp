/*
 * Comparisons of wide text, ranges and resource keys, used to order map keys. Case folding here
 * touches A-Z alone, and WideLess and ResourceKeyLess respect case.
 */
#include "text/TextCompare.h"

#include <functional>

#include "base/WideString.h"

namespace {

char16_t Fold(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace

int CompareWide(const char16_t* a, const char16_t* b, bool ignoreCase) { return CompareWideText(a, b, ignoreCase); }

bool WideLessNoCase(const char16_t* a, const char16_t* b)
{
    return b && CompareWide(a, b, true) < 0;
}

bool WideLess(const char16_t* a, const char16_t* b)
{
    // With a null on either side the addresses decide, so two nulls are equal and neither is read.
    if (!a || !b)
        return std::less<const char16_t*>()(a, b);
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a < *b;
}

// The sign is reversed from the usual: positive means `a` sorts first. `em` against `ex` gives 120
// - 109 = 11. Empty ranges and prefixes also sort first.
int CompareRangeNoCase(const EKCharRange& a, const EKCharRange& b)
{
    if (a.begin == b.begin && a.end == b.end)
        return 0;
    const bool aEmpty = !a.begin || !a.end || a.begin >= a.end;
    const bool bEmpty = !b.begin || !b.end || b.begin >= b.end;
    if (aEmpty || bEmpty)
        return aEmpty && bEmpty ? 0 : (aEmpty ? 1 : -1);
    const char16_t* p = a.begin;
    const char16_t* q = b.begin;
    for (; p < a.end && q < b.end; ++p, ++q) {
        const char16_t x = Fold(*p), y = Fold(*q);
        if (x != y)
            return static_cast<int>(y) - static_cast<int>(x);
    }
    if (p == a.end && q == b.end)
        return 0;
    return p == a.end ? 1 : -1;
}

// The name is compared last, after both numbers tie.
bool ResourceKeyLess(const EKResourceKey& x, const EKResourceKey& y)
{
    if (x.second != y.second)
        return x.second < y.second;
    if (x.first != y.first)
        return x.first < y.first;
    return WideLess(x.name, y.name);
}
