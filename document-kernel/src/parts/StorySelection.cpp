// Hit tests and selection rectangles over a reflow story's last layout:
// story positions map to the character numbers of the laid-out pieces.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "parts/ReflowStory.h"
#include "reflow/FlowLayout.h"
#include "zem/ZemResult.h"

namespace {

// Turns points into story positions and story ranges into rectangles, using the layout left by the
// last drawing. Both directions go through the character number, which runs on across the laid-out
// blocks: the block's start number plus the offset in the block. Hit tests go from a glyph's
// number back to a position; selections turn their two ends into numbers, collect the boxes of the
// glyphs between them and merge neighbours in a row.
struct SelectionBox {
    double x0, y0, x1, y1;
};

// Whether an item of the given box joins the rectangle: bottoms within half
// the smaller height, or an overlap of more than half of it.
bool JoinsRow(const SelectionBox& rect, const double box[4])
{
    // For a row from 0 to 20, an item from 2 to 10 has half 4 and overlap 8 and joins, though the
    // bottoms are 10 apart. An item from 24 to 44 has no overlap and bottoms 24 apart, so it
    // starts a new rectangle.
    const double half = std::min(rect.y1 - rect.y0, box[3] - box[1]) / 2;
    const double overlap = std::min(rect.y1, box[3]) - std::max(rect.y0, box[1]);
    return std::fabs(rect.y1 - box[3]) < half || overlap > half;
}

}  // namespace

// With a first block 5 and starts 0, 40, 95, offset 10 in block 7 gives 105. A position outside
// the laid-out blocks gives -1; an offset beyond its block's length is not caught.
int32_t CQuirReflowStory::LayoutNumberOf(StoryPosition position) const
{
    const int32_t index = position.block - m_layoutBlock;
    if (position.IsEnd() || index < 0 || static_cast<size_t>(index) >= m_layoutBlockStarts.size()
        || position.offset < 0)
        return -1;
    return m_layoutBlockStarts[static_cast<size_t>(index)] + position.offset;
}

StoryPosition CQuirReflowStory::LayoutPositionOf(int32_t number) const
{
    if (number < 0 || m_layoutBlockStarts.empty())
        return {};
    // The last start not above the number. With starts 0, 40, 95, number 95 is offset 0 of the
    // third block and 94 is offset 54 of the second. The starts must be in ascending order.
    const auto it = std::upper_bound(m_layoutBlockStarts.begin(), m_layoutBlockStarts.end(), number) - 1;
    const int32_t index = static_cast<int32_t>(it - m_layoutBlockStarts.begin());
    return StoryPosition {m_layoutBlock + index, number - *it};
}

int32_t CQuirReflowStory::HitTest(const double first[2], const double second[2], StoryPosition* from, StoryPosition* to)
{
    if (!first || !second || !from || !to)
        return ZEM_E_INVALID_ARG;
    CZemFlowLayout* layout = m_layout.get();
    if (!layout || layout->Lines().empty())
        return ZEM_E_FAIL;
    const int32_t lines = static_cast<int32_t>(layout->Lines().size());
    int32_t a = -1, b = -1;
    if (const int32_t rc = layout->HitTestLines(first[0], first[1], 0, lines, 0, 0, &a))
        return rc;
    if (const int32_t rc = layout->HitTestLines(second[0], second[1], 0, lines, 0, 0, &b))
        return rc;
    // The points may come in either order; from is taken from the earlier glyph.
    if (b < a)
        std::swap(a, b);
    const auto& glyphs = layout->Glyphs();
    *from = LayoutPositionOf(glyphs[static_cast<size_t>(a)].number);
    // The end is the position after the last glyph's characters.
    const ZemFlowGlyph& last = glyphs[static_cast<size_t>(b)];
    *to = LayoutPositionOf(last.number + std::max<int32_t>(last.count, 1) - 1);
    // Stepping on from the last character keeps the end in its block: with starts 0 and 40, a last
    // glyph at 39 ends at offset 40 of the first block, not at offset 0 of the second.
    if (!to->IsEnd())
        ++to->offset;
    return ZEM_OK;
}

int32_t CQuirReflowStory::GetSelectionRects(StoryPosition from, StoryPosition to, int32_t kind, double** rects,
                                            int32_t* count)
{
    if (!rects || !count || kind < 0 || kind > 2)
        return ZEM_E_INVALID_ARG;
    *rects = nullptr;
    *count = 0;
    if (!(from < to))
        return ZEM_E_INVALID_ARG;
    CZemFlowLayout* layout = m_layout.get();
    if (!layout || !layout->Pieces())
        return ZEM_E_FAIL;
    // Positions outside the layout are cut to it.
    const int32_t first = from.block < m_layoutBlock ? 0 : LayoutNumberOf(from);
    int32_t end = LayoutNumberOf(to);
    // An end after the layout becomes no limit, and one before it becomes 0, which selects
    // nothing.
    if (end < 0)
        end = to.IsEnd() || to.block >= m_layoutBlock ? INT32_MAX : 0;
    // A start past the laid-out blocks is no error: the call succeeds with no rectangles.
    if (first < 0)
        return ZEM_OK;
    std::vector<SelectionBox> boxes;
    std::vector<ZemFlowItem> items;
    bool open = false;
    const int32_t lineCount = static_cast<int32_t>(layout->Lines().size());
    for (int32_t line = 0; line < lineCount; ++line) {
        int32_t itemCount = 0;
        // Called first without a buffer for the count, then again to fill the items.
        if (layout->GetLineBoxes(line, &itemCount, true, nullptr, 0, 0) != 0)
            continue;
        items.resize(static_cast<size_t>(itemCount));
        if (itemCount == 0 || layout->GetLineBoxes(line, &itemCount, true, items.data(), 0, 0) != 0)
            continue;
        for (int32_t k = 0; k < itemCount; ++k) {
            const ZemFlowItem& item = items[static_cast<size_t>(k)];
            const int32_t number = layout->Glyphs()[static_cast<size_t>(item.glyph)].number;
            if (number < first || number >= end)
                continue;
            // An item of another kind closes the rectangle, so kinds 1, 1, 2, 1 with kind 1 asked
            // for give two. Kind 0 takes all items.
            if (kind != 0 && item.kind != kind) {
                open = false;
                continue;
            }
            if (open && JoinsRow(boxes.back(), item.box)) {
                SelectionBox& rect = boxes.back();
                rect.x0 = std::min(rect.x0, item.box[0]);
                rect.y0 = std::min(rect.y0, item.box[1]);
                rect.x1 = std::max(rect.x1, item.box[2]);
                rect.y1 = std::max(rect.y1, item.box[3]);
            } else {
                boxes.push_back(SelectionBox {item.box[0], item.box[1], item.box[2], item.box[3]});
                open = true;
            }
        }
    }
    if (boxes.empty())
        return ZEM_OK;
    // Four doubles per rectangle, handed to the caller, who must free them with delete[].
    double* out = new (std::nothrow) double[boxes.size() * 4];
    if (!out)
        return ZEM_E_NO_MEMORY;
    // Each rectangle's corners through the view matrix: their bounding box.
    const double* m = layout->ViewMatrix();
    for (size_t i = 0; i < boxes.size(); ++i) {
        const SelectionBox& box = boxes[i];
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (const double x : {box.x0, box.x1})
            for (const double y : {box.y0, box.y1}) {
                // All four corners are needed because a rotation changes which one is lowest. With
                // the matrix 0, 1, -1, 0, 100, 0, the box 10, 20, 30, 25 becomes 75, 10, 80, 30.
                const double px = m[0] * x + m[2] * y + m[4], py = m[1] * x + m[3] * y + m[5];
                x0 = std::min(x0, px);
                y0 = std::min(y0, py);
                x1 = std::max(x1, px);
                y1 = std::max(y1, py);
            }
        out[i * 4] = x0;
        out[i * 4 + 1] = y0;
        out[i * 4 + 2] = x1;
        out[i * 4 + 3] = y1;
    }
    *rects = out;
    *count = static_cast<int32_t>(boxes.size());
    return ZEM_OK;
}
