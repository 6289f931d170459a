/*
 * Walks two UTF-16 names together, comparing whole digit runs where both have a digit and single
 * code units elsewhere, until a difference or the end decides.
 */
#include "core/NaturalCompare.h"

#include <cstddef>

namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

}  // namespace

int32_t NaturalCompare(const char16_t* a, const char16_t* b)
{
    if (a == nullptr)
        a = u"";
    if (b == nullptr)
        b = u"";
    size_t i = 0;
    size_t j = 0;
    for (;;) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            size_t sa = i;
            size_t sb = j;
            // Stops at the last digit even when it is zero, so "00" still counts as the one-digit
            // number 0.
            while (a[sa] == u'0' && IsDigit(a[sa + 1]))
                ++sa;
            while (b[sb] == u'0' && IsDigit(b[sb + 1]))
                ++sb;
            size_t ea = sa;
            size_t eb = sb;
            while (IsDigit(a[ea]))
                ++ea;
            while (IsDigit(b[eb]))
                ++eb;
            // Counting digits avoids parsing, so a long run cannot overflow. "a2" against "a10" is
            // one digit against two and gives -1.
            if (ea - sa != eb - sb)
                return ea - sa < eb - sb ? -1 : 1;
            for (size_t k = 0; k < ea - sa; ++k)
                if (a[sa + k] != b[sb + k])
                    return static_cast<int32_t>(a[sa + k]) - static_cast<int32_t>(b[sb + k]);
            // Equal values reach this point: "007" sorts before "07".
            if (ea - i != eb - j)
                return ea - i > eb - j ? -1 : 1;
            i = ea;
            j = eb;
            continue;
        }
        if (a[i] != b[j] || a[i] == 0)
            return static_cast<int32_t>(a[i]) - static_cast<int32_t>(b[j]);
        ++i;
        ++j;
    }
}
