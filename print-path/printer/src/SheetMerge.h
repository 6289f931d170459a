#pragma once
// The outputs of a workbook printed sheet by sheet folded into the one book
// the caller asked for, through the document kernel's page editing.
#include <cstdint>
#include <string>
#include <vector>

namespace printquir {

enum class SheetMergeForm {
    // The destination holds the first printed sheet; the others are appended.
    Append,
    // The destination holds the last printed sheet; the others go in front.
    Prepend,
};

// outputs in printing order (two or more), destination among them. 0 when
// the destination holds every sheet that was printed, in order, and the
// other outputs are gone; else the kernel's code (20000 when no output
// opens) with the destination removed, so that no unmerged book passes for
// the print, and the other outputs left where they are.
int32_t MergeSheetOutputs(const std::vector<std::u16string>& outputs, const std::u16string& destination,
                          SheetMergeForm form);

}  // namespace printquir
