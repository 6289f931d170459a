#pragma once
// The outputs of a workbook printed sheet by sheet folded into the one book
// the caller asked for, through the document kernel's page editing.
#include <cstdint>
#include <string>
#include <vector>

namespace printquir {

// outputs in sheet order (two or more), the destination among them (the
// Excel filter prints the first sheet there, the WPS spreadsheet filter the
// last). The pages of every output that opens are put together in order in a
// copy of the first, saved and renamed over the destination. 0 when the
// destination holds every printed sheet and the other outputs are gone; else
// the kernel's code (20000 when no output opens) with the destination
// removed, so that no unmerged book passes for the print, and the other
// outputs left where they are.
int32_t MergeSheetOutputs(const std::vector<std::u16string>& outputs, const std::u16string& destination);

}  // namespace printquir
