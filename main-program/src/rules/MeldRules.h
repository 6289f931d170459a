#pragma once
// Rules of the merge page that need no window: the "Meld" command text, the
// place of an inserted row, the page cells, the output suggested for a save
// and the template choices of an output type.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TemplateLists.h"

// The longest path a row may hold: the job records' fields keep 259 units
// and a terminator.
inline constexpr std::size_t kMaxRowPath = 259;
// Page cells hold 1 .. 1000000 (-1 as an end page: up to the last page).
inline constexpr int kMaxPageNumber = 1000000;

// The paths of the text after the word "Meld": pairs of a decimal length, a
// blank and that many units of path, one blank between pairs (a blank after
// the last path is allowed). An item whose length is 0 or above 259 is
// skipped; a length that is not a decimal number or runs past the end of the
// text ends the reading. The paths before stay.
std::vector<std::u16string> ReadMeldPairs(std::u16string_view rest);
// The whole command text; none unless the first word is exactly "Meld".
std::vector<std::u16string> ReadMeldCommand(std::u16string_view text);

// The leading decimal integer of a cell text (after blanks and tabs, an
// optional sign; 0 when there are no digits), held within the int range.
int ReadPageNumber(std::u16string_view text);
// The Start Page written for a typed number, with the row's End Page.
int MeldStartPage(int typed, int endPage);
// The End Page written for a typed number, with the row's Start Page.
int MeldEndPage(int typed, int startPage);

// The index an inserted row takes. With two rows or more it goes directly
// after afterRow when the rows are no longer in the order they were added
// (key of row 0 above the key of row 1), else at the end.
int MeldInsertIndex(int rowCount, intptr_t key0, intptr_t key1, int afterRow);

// The save dialog's suggestion from the last row's Name: everything after its
// last "." replaced by "quir"; a name without "." gives "quir".
std::u16string MeldSuggestedSaveName(std::u16string_view name);

// Output types of the page: index 0 QUIR, 2 QUIR/M (choice entries 0 and 1).
int MeldTypeIndexOfChoice(int choice);
int MeldChoiceOfTypeIndex(int typeIndex);
// "QUIR" or "QUIR/M": a row's Templates text when no template is chosen.
std::u16string MeldTypeName(int typeIndex);
// Kind 1 for index 0; kinds 2 and 3 for index 2 (QUIR/A counts as QUIR/M).
bool TemplateOfTypeIndex(const TemplateListEntry& entry, int typeIndex);
std::vector<TemplateListEntry> MeldTemplateChoices(const std::vector<TemplateListEntry>& all, int typeIndex);

struct ResolvedTemplate
{
    std::u16string name;  // empty when the type has no template
    int typeIndex = 0;
    bool found = false;   // the name was a template of the frame's list
};
// A stored template name against the frame's list: a known name keeps it and
// gives its output type; an unknown or empty name keeps the current type and
// gives that type's first template.
ResolvedTemplate ResolveMeldTemplate(const std::vector<TemplateListEntry>& all, const std::u16string& name,
                                     int currentTypeIndex);
