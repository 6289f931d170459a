// Opens a PDF from the input and reads what links and outline are made of:
// each page's annotation entries with their targets (destinations through
// Dests and the Dests name tree, actions of every kind), the link hit test
// at the corners and centre of each rectangle, the placement of each normal
// appearance, and the outline tree.
#include <cmath>
#include <cstdint>

#include "FuzzWalk.h"
#include "hul/PdfOutline.h"

namespace {

size_t g_sink = 0;

void ReadTarget(const CPdfLinkTarget* target)
{
    if (target == nullptr)
        return;
    g_sink += static_cast<size_t>(target->GetKind());
    if (const CPdfDestination* destination = PdfTargetDestination(target))
        g_sink += static_cast<size_t>(destination->pageIndex + destination->fit) + destination->name.size();
    if (target->GetKind() == PDFTARGET_URI)
        g_sink += static_cast<const CPdfURIAction*>(target)->uri.size();
    else if (target->GetKind() == PDFTARGET_GOTOR)
        g_sink += static_cast<const CPdfGoToRAction*>(target)->file.size();
    else if (target->GetKind() == PDFTARGET_LAUNCH)
        g_sink += static_cast<const CPdfLaunchAction*>(target)->file.size();
}

void VisitAnnotations(CDLPage* page)
{
    double m[6];
    page->GetBaseMatrix(m);
    for (const auto& entry : page->GetAnnotEntries()) {
        ReadTarget(entry->target);
        double placement[6];
        if (!entry->appearance.IsNone() && PdfAppearanceMatrix(entry->appearance, entry->rect, placement))
            g_sink += static_cast<size_t>(placement[0] != 0);
        const double* r = entry->rect;
        const double points[3][2] = {{r[0], r[1]}, {r[2], r[3]}, {(r[0] + r[2]) / 2, (r[1] + r[3]) / 2}};
        for (const auto& p : points) {
            g_sink += static_cast<size_t>(PdfAnnotHitTest(entry.get(), p, nullptr, PDFANNOT_LINK));
            // The text page's probe takes whole device units.
            const double x = p[0] * m[0] + p[1] * m[2] + m[4], y = p[0] * m[1] + p[1] * m[3] + m[5];
            if (std::fabs(x) < 1e9 && std::fabs(y) < 1e9) {
                CDLPageLinkHit hit;
                g_sink += static_cast<size_t>(page->FindLinkAt(static_cast<int32_t>(x), static_cast<int32_t>(y), &hit));
            }
        }
    }
}

void WalkOutline(const CPdfOutlineItem& parent)
{
    for (const auto& item : parent.children) {
        g_sink += item->title.size() + static_cast<size_t>(item->GetPageIndex() + 1);
        ReadTarget(item->target.get());
        WalkOutline(*item);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CHULMemoryFileOP file(data, size);
    CDLDoc doc;
    if (!doc.OpenDoc(&file, 0, 1))
        return 0;
    const int32_t pages = doc.GetPageCount();
    for (int32_t i = 0; i < pages && i < 32; ++i)
        if (CDLPage* page = doc.GetPageAt(i))
            VisitAnnotations(page);
    if (const auto root = PdfReadOutline(&doc))
        WalkOutline(*root);
    return 0;
}
