#pragma once
// The row order of the merge and split lists: a click on the Name header
// sorts by the first column's text, numerically when both texts begin with a
// non-zero number, else by code unit.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// 1, -1 or 0 for ascending order; the opposite when ascending is false.
// Numbers are the leading decimal integers (ParseFieldInt), compared as
// unsigned 32-bit values, so a negative number sorts after every positive one.
int CompareListRowTexts(std::u16string_view a, std::u16string_view b, bool ascending);

// The comparison over a list given as (item data, first-column text) rows:
// the text of a key is that of the last row holding it, empty when none does.
int CompareListRows(intptr_t a, intptr_t b, const std::vector<std::pair<intptr_t, std::u16string>>& rows,
                    bool ascending);
