#pragma once
// The reflow structure of a job with Word areas: one article "文章1" with one
// section "节1"; per page and area in order a fragment of a paragraph (an
// area continued from the page before stays in its paragraph), per style
// run of the area a piece with a style shared by the runs that look alike.
#include <cstdint>

class CPrnQUIRDoc;

namespace printcap {

// 0, kPrintNoStructureRoot or kPrintNoStructureObject (the first missing object).
int32_t BuildFlowStructure(CPrnQUIRDoc& document);

}  // namespace printcap
