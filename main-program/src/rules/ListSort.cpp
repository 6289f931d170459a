/*
 * Compares list rows by their first-column texts, looking the texts up by item data when only keys
 * are given.
 */
#include "ListSort.h"

#include "FieldChecks.h"

int CompareListRowTexts(std::u16string_view a, std::u16string_view b, bool ascending)
{
    const uint32_t x = static_cast<uint32_t>(ParseFieldInt(a));
    const uint32_t y = static_cast<uint32_t>(ParseFieldInt(b));
    int order = 0;
    // A zero on either side makes both compare as text. "10" sorts after "9" as a number, but "0"
    // and "5" compare by code unit.
    if (x != 0 && y != 0)
        order = x > y ? 1 : x < y ? -1 : 0;
    else
        order = a > b ? 1 : a < b ? -1 : 0;  // code unit by code unit, case-sensitive
    return ascending ? order : -order;
}

int CompareListRows(intptr_t a, intptr_t b, const std::vector<std::pair<intptr_t, std::u16string>>& rows,
                    bool ascending)
{
    std::u16string_view first, second;
    // Both keys are tested on each row, so equal keys get the same text.
    for (const auto& [key, text] : rows) {
        if (key == a)
            first = text;
        if (key == b)
            second = text;
    }
    return CompareListRowTexts(first, second, ascending);
}
