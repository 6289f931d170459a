// Exported access to a page's links and the document's outline.
#include <algorithm>
#include <cstdint>

#include "hul/HULKernel.h"
#include "hul/PdfAnnot.h"
#include "hul/PdfOutline.h"

DRAVO_EXPORT int HUL_GetPageLinks(CDLPage* page, std::vector<const CPdfAnnotEntry*>* out)
{
    if (out == nullptr)
        return 0;
    // Cleared before the page is checked, so a null page leaves an empty list and not the previous
    // one.
    out->clear();
    if (page == nullptr)
        return 0;
    *out = page->GetLinks();
    return static_cast<int>(std::min<size_t>(out->size(), INT32_MAX));
}

DRAVO_EXPORT int HUL_GetPageBaseMatrix(CDLPage* page, double out[6])
{
    if (page == nullptr || out == nullptr)
        return 0;
    // Fills all six values of out; on a 0 return they are untouched.
    page->GetBaseMatrix(out);
    return 1;
}

// A non-null out is assigned in either case, so an outline it held before is freed.
DRAVO_EXPORT int HUL_ReadOutline(CDLDoc* doc, std::unique_ptr<CPdfOutlineItem>* out)
{
    if (out == nullptr)
        return 0;
    *out = doc != nullptr ? PdfReadOutline(doc) : nullptr;
    return *out ? 1 : 0;
}
