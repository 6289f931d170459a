// Operations declared for work still to come: each answers "not supported"
// (7), null, false or nothing until its code lands.
#include "reflow/ReflowItems.h"
#include "reflow/FlowLayout.h"
#include "zem/ZemResult.h"

void CQuirReflowItem::LoadPageResources(CQuirPageContext* page) {}
int32_t GetObjectText(CQuirPageContext* page, int32_t pageId, int32_t objectId, CWideString& text)
{
    return ZEM_E_PENDING;
}
CZemFlowLayout::CZemFlowLayout(CQuirFileContext* context) {}
CZemFlowLayout::~CZemFlowLayout() {}
void CZemFlowLayout::Reset() {}
bool CZemFlowLayout::SetupProcessor(bool paged) { return false; }
int32_t CZemFlowLayout::LayoutPage(CQuirLayoutContext* load, CQuirReflowItemList* pieces, int32_t startOffset,
                                   int32_t* laidOut, bool* pageFull)
{
    return ZEM_E_PENDING;
}
int32_t CZemFlowLayout::LayoutRegion(CQuirLayoutContext* load, CQuirReflowItemList* pieces, int32_t startOffset,
                                     bool paged, double anchorY)
{
    return ZEM_E_PENDING;
}
void CZemFlowLayout::BuildLineRuns() {}
int32_t CZemFlowLayout::RunOfGlyph(int32_t glyph, int32_t* run) { return 0; }
int32_t CZemFlowLayout::GetLineBoxes(int32_t line, int32_t* glyphCount, bool closed, double* items, double dx,
                                     double dy)
{
    return ZEM_E_PENDING;
}
int32_t CZemFlowLayout::HitTestLines(double x, double y, int32_t firstLine, int32_t lineCount, double dx, double dy,
                                     int32_t* glyphOffset)
{
    return ZEM_E_PENDING;
}
int32_t CZemFlowLayout::DrawGlyphs(int32_t offsetShift, int32_t firstLine, CQuirLayoutContext* load,
                                   IZemRenderDevice* device, int32_t lastLine, double dx, double dy)
{
    return ZEM_E_PENDING;
}
