#pragma once
// Value checks of the validating text fields (by field id) and the cell hit
// tests of the in-place editing lists. The fields and lists call these and
// show the message or reach the page; the pages of later issues own them.
#include <string_view>

enum class FieldCheck { Pass, Refuse163, Refuse219, Refuse220, NotChecked };

// Ids 6114-6116 resolutions (72..1200), 6130/6131 page size (> 0 mm), 6132-6135 margins.
FieldCheck CheckFieldText(int fieldId, std::u16string_view text, std::u16string_view unitText);
// The part before the unit text (refused when the text begins with it): first
// a digit or '-', at most one '.', digits otherwise.
bool IsValidLengthText(std::u16string_view text, std::u16string_view unitText);
// Leading spaces and tabs, an optional sign, decimal digits (none: 0).
int ParseFieldInt(std::u16string_view text);
// The leading decimal number (none: 0).
double ParseLeadingReal(std::u16string_view text);

enum class ListCellAction { None, MeldTemplateCell, MeldPageCellFirst, MeldPageCellLast, SplitPageCellFirst,
                            SplitPageCellLast, ResultTaskCell, TemplateFontToggle };
// x the click's position, widths the column widths 0..3; borders are strict.
ListCellAction HitListCell(int listId, int x, const int widths[4]);
