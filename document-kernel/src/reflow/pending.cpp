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
