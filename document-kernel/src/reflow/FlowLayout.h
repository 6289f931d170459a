#pragma once
// CZemFlowLayout: lays a story's pieces out through the stream block
// processor into glyphs, lines and line runs, hit tests and draws them. One
// per story; it holds the font cache's lock around every pass. Results: 0,
// 1 failure, 5 bad arguments, 8 no memory.
#include <cstdint>

#include "reflow/ReflowItems.h"

class CQuirFileContext;
class IZemRenderDevice;

// The reflow layout context of a story: device sizes at its resolution and
// zoom, and the item source that feeds the block processor.
double PointsToDevice(const CQuirLayoutContext* context, double points);
double UnitsToDevice(const CQuirLayoutContext* context, double units);
// True while an item was produced.
bool NextContentItem(CQuirLayoutContext* context, ostral::BlockContentItem* item);

class CZemFlowLayout {
public:
    explicit CZemFlowLayout(CQuirFileContext* context);
    ~CZemFlowLayout();
    CZemFlowLayout(const CZemFlowLayout&) = delete;
    CZemFlowLayout& operator=(const CZemFlowLayout&) = delete;

    void Reset();
    bool SetupProcessor(bool paged);
    int32_t LayoutPage(CQuirLayoutContext* load, CQuirReflowItemList* pieces, int32_t startOffset,
                       int32_t* laidOut, bool* pageFull);
    int32_t LayoutRegion(CQuirLayoutContext* load, CQuirReflowItemList* pieces, int32_t startOffset, bool paged,
                         double anchorY);
    void BuildLineRuns();
    int32_t RunOfGlyph(int32_t glyph, int32_t* run);
    int32_t GetLineBoxes(int32_t line, int32_t* glyphCount, bool closed, double* items, double dx, double dy);
    int32_t HitTestLines(double x, double y, int32_t firstLine, int32_t lineCount, double dx, double dy,
                         int32_t* glyphOffset);
    int32_t DrawGlyphs(int32_t offsetShift, int32_t firstLine, CQuirLayoutContext* load, IZemRenderDevice* device,
                       int32_t lastLine, double dx, double dy);
};
