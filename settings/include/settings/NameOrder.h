#pragma once
// The order of sorted name lists (embedded fonts, template names): letters
// compare without case first, and for names equal but for case, lower case
// sorts before upper case ("a" < "A" < "b"), as the word sort of the original
// platform did.
#include <string>
#include <string_view>
#include <vector>

int CompareNames(std::u16string_view a, std::u16string_view b);

// Binary search in a list kept in CompareNames order: the index of an equal
// entry, or -1.
int FindSortedName(const std::vector<std::u16string>& list, std::u16string_view name);
// Inserts at the sorted place; an equal entry already there means no change.
// True when inserted.
bool InsertSortedName(std::vector<std::u16string>& list, std::u16string_view name);
