/*
 * Orders names by their folded ASCII letters and keeps vectors of names sorted in that order.
 * FindSortedName and InsertSortedName both search by halving with CompareNames, so the list they
 * get must already be sorted by it. Names that differ just in case remain separate entries.
 */
#include "settings/NameOrder.h"

#include "AsciiFold.h"

namespace {

bool IsUpperAscii(char16_t c) { return c >= u'A' && c <= u'Z'; }

}  // namespace

int CompareNames(std::u16string_view a, std::u16string_view b)
{
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        char16_t x = FoldAscii(a[i]), y = FoldAscii(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    // Equal but for case: the first lower-case letter against an upper-case one sorts first.
    for (std::size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return IsUpperAscii(a[i]) ? 1 : -1;
    // Zero means identical strings, case included, so "a" and "A" are not duplicates; "a" sorts
    // first.
    return 0;
}

int FindSortedName(const std::vector<std::u16string>& list, std::u16string_view name)
{
    int low = 0, high = static_cast<int>(list.size()) - 1;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        int c = CompareNames(name, list[static_cast<std::size_t>(middle)]);
        if (c == 0)
            return middle;
        if (c < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

bool InsertSortedName(std::vector<std::u16string>& list, std::u16string_view name)
{
    int low = 0, high = static_cast<int>(list.size()) - 1;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        int c = CompareNames(name, list[static_cast<std::size_t>(middle)]);
        if (c == 0)
            return false;
        if (c < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    // With the name absent, low ends at its place: "b" against {"a", "c"} moves low to 1, then
    // high to 0, and goes in at index 1.
    list.insert(list.begin() + low, std::u16string(name));
    return true;
}
