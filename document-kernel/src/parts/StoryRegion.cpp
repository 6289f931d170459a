// The story drawn into a box: around an anchor position, the window of
// blocks growing until the box is covered, or from a start position.
// Layout coordinates along the flow run from the box's start edge (0).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "model/QuirStructure.h"
#include "parts/ReflowStory.h"
#include "reflow/FlowLayout.h"
#include "reflow/LayoutContext.h"
#include "reflow/PageContext.h"
#include "render/RenderDevice.h"
#include "zem/ZemResult.h"

namespace {

// Lays out a window of blocks in the story's shared layout and draws the lines that show in the
// request's box. The request is first reduced to one axis along the flow, so horizontal and
// vertical writing share the same arithmetic. An anchored drawing repeats the layout with more
// blocks until the box is covered or the story ends, then picks the visible lines; a drawing from
// a start position lays out once. Both store the visible lines, the origin and a character count,
// from which the next anchored drawing sizes its first window.
constexpr double kRegionEpsilon = 0.0001;
// Layouts of one drawing before it settles for what it has.
constexpr int kRegionRounds = 64;

// The box along the flow: its start edge, its length and the anchor's
// distance from the start edge.
struct RegionAxis {
    double start = 0.0;
    double span = 0.0;
    double anchor = 0.0;
    bool vertical = false;
};

// 0 with the axis, or the request's error code.
int32_t RegionAxisOf(const StoryDrawRequest& request, const CQuirStyleTable* styles, RegionAxis* axis)
{
    const double* box = request.box;
    // The negated comparison also refuses a zoom that is not a number. A null target passes only
    // when measuring, so DrawLines can count on having one.
    if ((!request.target && !request.measureOnly) || !(request.zoom > kRegionEpsilon) || request.resolution < 1
        || !std::isfinite(request.zoom) || request.alignment < 0 || request.alignment > 2
        || !std::isfinite(request.anchorCoordinate) || !std::isfinite(request.secondExtent))
        return ZEM_E_INVALID_ARG;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(box[i]) || std::fabs(box[i]) > 1e9)
            return ZEM_E_INVALID_ARG;
    const int32_t direction = styles ? styles->WritingDirection : 0;
    if (direction == 0) {
        axis->start = box[1];
        axis->span = box[3] - box[1];
        axis->anchor = request.anchorCoordinate - box[1];
    } else if (direction == 1) {
        // Vertical lines follow each other from the right edge leftwards.
        axis->start = box[2];
        axis->span = box[2] - box[0];
        // Distances grow leftwards here: in a box from x 0 to 600, an anchor at x 450 lies 150
        // from the start edge.
        axis->anchor = box[2] - request.anchorCoordinate;
        axis->vertical = true;
    } else {
        return ZEM_E_FAIL;
    }
    // Refuses a box that is empty or reversed along the flow; the other direction is not checked,
    // which is why later code takes absolute sizes and sorts the corners.
    if (!(axis->span > kRegionEpsilon))
        return ZEM_E_INVALID_ARG;
    return ZEM_OK;
}

bool BadStart(const CQuirReflowStory& story, StoryPosition position)
{
    return position.block < 0 || position.offset < 0 || position.offset > story.GetBlockLength(position.block);
}

}  // namespace

// Walks back until the characters before the position are used up or block 0 is reached. From
// offset 30 in block 5 with 100 characters, 70 remain; blocks 4 and 3 of 50 and 40 characters use
// them up, giving block 3.
int32_t CQuirReflowStory::BlockBefore(StoryPosition position, int64_t characters) const
{
    int32_t block = position.block;
    for (int64_t remaining = characters - position.offset; remaining > 0 && block > 0;)
        remaining -= GetBlockLength(--block);
    return block;
}

// Counts the rest of the position's own block first. From offset 30 in a block 5 of 80 characters,
// 100 characters leave 50, which a block 6 of 60 uses up.
int32_t CQuirReflowStory::BlockAfter(StoryPosition position, int64_t characters) const
{
    int32_t block = position.block;
    for (int64_t remaining = characters - (GetBlockLength(block) - position.offset);
         remaining > 0 && HasBlock(block + 1);)
        remaining -= GetBlockLength(++block);
    return block;
}

// Draws lines first to last, both inclusive, of the layout the caller has just made, moved by dx
// and dy. A negative first or an empty range draws nothing and still succeeds.
int32_t CQuirReflowStory::DrawLines(const StoryDrawRequest& request, int32_t first, int32_t last, double dx,
                                    double dy)
{
    std::unique_ptr<IZemRenderDevice> device(NewRenderDevice(ZEM_DEVICE_RASTER, ZEM_TARGET_BUFFER, request.target));
    if (!device || !device->Attach(ZEM_TARGET_BUFFER, request.target, false, 0))
        return ZEM_E_FAIL;
    device->SetRenderFlags(request.renderFlags);
    if (request.gamma > 0.0 && std::isfinite(request.gamma))
        device->SetGamma(request.gamma);
    int32_t result = ZEM_OK;
    if (first >= 0 && first <= last) {
        CQuirLayoutContext load(nullptr);
        load.Pages = Pages();
        void* saved = device->SaveClip();
        const double* box = request.box;
        // The corners are sorted because the box may be reversed across the flow.
        device->ClipRect(std::min(box[0], box[2]), std::min(box[1], box[3]), std::max(box[0], box[2]),
                         std::max(box[1], box[3]), ZEM_CLIP_INTERSECT);
        result = m_layout->DrawGlyphs(0, first, &load, device.get(), last, dx, dy);
        device->RestoreClip(saved);
    }
    device->Detach();
    return result;
}

// The result is filled even when only measuring. An empty story gives success at both start and
// end, and an anchor past the last block gives success at the end, both without a layout.
int32_t CQuirReflowStory::DrawRegion(const StoryDrawRequest& request, StoryDrawResult* result)
{
    if (!result)
        return ZEM_E_INVALID_ARG;
    *result = StoryDrawResult {};
    if (!HasBlock(0)) {
        result->first = result->last = StoryPosition {0, 0};
        result->atStart = result->atEnd = true;
        return ZEM_OK;
    }
    RegionAxis axis;
    if (const int32_t code = RegionAxisOf(request, m_styles.get(), &axis))
        return code;
    const StoryPosition anchor = request.anchor;
    if (anchor.IsEnd() || (anchor.block >= 0 && !HasBlock(anchor.block))) {
        result->first = result->last = anchor;
        result->atEnd = true;
        return ZEM_OK;
    }
    if (BadStart(*this, anchor))
        return ZEM_E_INVALID_ARG;
    CZemFlowLayout* layout = GetLayout();
    if (!layout)
        return ZEM_E_NO_MEMORY;
    layout->SetBox(std::fabs(request.box[2] - request.box[0]), std::fabs(request.box[3] - request.box[1]),
                   request.zoom, request.resolution);

    // The window of blocks around the anchor, as far as the last drawing's
    // characters reach on either side of it.
    const double fraction = std::clamp(axis.anchor / axis.span, 0.0, 1.0);
    // The last drawing's characters are shared out by the anchor's place in the box. With 2000
    // characters and an anchor a quarter of the way down, 500 are wanted before it and 1500 after.
    const double window = static_cast<double>(m_windowChars);
    int32_t firstBlock = fraction > 0.0 ? BlockBefore(anchor, int64_t(std::ceil(fraction * window))) : anchor.block;
    int32_t lastBlock
        = fraction < 1.0 ? BlockAfter(anchor, int64_t(std::ceil((1.0 - fraction) * window))) : anchor.block;
    // Added to the layout's coordinates, not stored in them: each round lays out afresh around the
    // same anchor, so the shift must outlive the round.
    double shift = 0.0;
    bool shifted = false;
    ForgetPages();
    for (int round = 0; round < kRegionRounds; ++round) {
        layout->Reset();
        if (!CollectLayoutWindow(firstBlock, lastBlock))
            return ZEM_E_INVALID_ARG;
        CQuirLayoutContext load(nullptr);
        load.Pages = Pages();
        if (const int32_t code = layout->LayoutRegion(&load, &m_layoutPieces, LayoutNumberOf(anchor), false,
                                                      axis.anchor))
            return code;
        const std::vector<ZemFlowLine>& lines = layout->Lines();
        const std::vector<ZemFlowLineRun>& runs = layout->Runs();
        double top = 0.0, bottom = 0.0;
        if (!lines.empty() && !runs.empty()) {
            top = lines.front().y0 + shift;
            bottom = runs.back().bottom + shift;
        }
        bool reachesStart = top <= kRegionEpsilon;
        // Characters that would cover the rest of the box at this density.
        int64_t need = std::max<int64_t>(m_windowChars, 256);
        // The uncovered part at the density seen so far: with 1000 glyphs over a length of 400
        // that lies wholly in a box of 800, another 1000 characters are asked for. The lower bound
        // of 1 makes the window grow by at least one block where there is one.
        const double covered = std::min(bottom, axis.span) - std::max(0.0, top);
        if (covered > 0.0 && bottom > top) {
            const double estimate
                = std::ceil((axis.span - covered) / (bottom - top) * static_cast<double>(layout->Glyphs().size()));
            need = static_cast<int64_t>(std::clamp(estimate, 1.0, 1e9));
        }
        bool grown = false;
        if (!reachesStart) {
            // Nothing comes before block 0, so a gap above it is closed by moving the lines up: a
            // top of 30 gives a shift of -30, and the bottom moves along, which may call for more
            // blocks after.
            if (firstBlock == 0) {
                shift -= top;
                bottom -= top;
                shifted = true;
                reachesStart = true;
            } else {
                firstBlock = BlockBefore(StoryPosition {firstBlock, 0}, need);
                grown = true;
            }
        } else if (request.alignment != 0 && !shifted) {
            // A line's top moved onto the start edge.
            for (const ZemFlowLineRun& run : runs) {
                // Alignment 1 takes the first run that begins inside the box, 2 the first that
                // ends inside it. With runs from -12 to 8 and from 8 to 28, 1 shifts by -8 and
                // hides the cut run, while 2 shifts by 12 and shows it whole.
                const bool fits = request.alignment == 1 ? run.top >= -kRegionEpsilon : run.bottom > kRegionEpsilon;
                if (fits) {
                    shift = -run.top;
                    bottom += shift;
                    shifted = true;
                    break;
                }
            }
        }
        if (bottom - axis.span < -kRegionEpsilon) {
            // Counting from the block's end leaves the full need for the following blocks, so the
            // same index back means the story has ended.
            const int32_t next = BlockAfter(StoryPosition {lastBlock, GetBlockLength(lastBlock)}, need);
            if (next != lastBlock) {
                lastBlock = next;
                grown = true;
            }
        }
        if (!grown)
            break;
    }

    // The visible lines: runs reaching past the start edge, up to the first
    // run that ends past the end edge.
    const std::vector<ZemFlowLine>& lines = layout->Lines();
    const std::vector<ZemFlowGlyph>& glyphs = layout->Glyphs();
    int32_t line = 0, firstLine = -1, lastLine = -1, drawFirst = -1, drawLast = -1;
    for (const ZemFlowLineRun& run : layout->Runs()) {
        const double runTop = run.top + shift, runBottom = run.bottom + shift;
        if (runBottom - axis.span >= kRegionEpsilon)
            break;
        if (runBottom >= kRegionEpsilon) {
            if (firstLine < 0)
                firstLine = line;
            lastLine = line + run.lineCount - 1;
            // A second extent keeps only the lines wholly within it.
            if (!(request.secondExtent > 0.0)
                || (runTop >= -kRegionEpsilon && runBottom <= request.secondExtent + kRegionEpsilon)) {
                if (drawFirst < 0)
                    drawFirst = line;
                drawLast = line + run.lineCount - 1;
            }
        }
        // Runs above the start edge are counted too, since line numbers index the whole layout.
        line += run.lineCount;
    }
    // Lowest and highest numbers are sought, so the order of glyphs within a line does not matter.
    // A glyph with count 0 still takes one character; one at 40 with count 3 ends at 43.
    int64_t firstNumber = INT64_MAX, endNumber = -1;
    for (int32_t i = std::max(firstLine, 0); i <= lastLine && static_cast<size_t>(i) < lines.size(); ++i) {
        const ZemFlowLine& record = lines[static_cast<size_t>(i)];
        for (int32_t k = 0; k < record.glyphCount; ++k) {
            const ZemFlowGlyph& glyph = glyphs[static_cast<size_t>(record.firstGlyph + k)];
            firstNumber = std::min<int64_t>(firstNumber, glyph.number);
            endNumber = std::max<int64_t>(endNumber, int64_t(glyph.number) + std::max<int32_t>(glyph.count, 1));
        }
    }
    // With no visible glyph the character count of the earlier drawing is kept for the next
    // window.
    if (endNumber < 0) {
        result->first = result->last = anchor;
        m_visibleFirstLine = 0;
        m_visibleLineCount = 0;
    } else {
        // Counts all visible lines, including those a second extent keeps from being drawn.
        result->lineCount = lastLine - firstLine + 1;
        result->first = PositionOf(m_layoutBlock, firstNumber);
        result->last = PositionOf(m_layoutBlock, endNumber);
        m_windowChars = static_cast<int32_t>(std::min<int64_t>(endNumber - firstNumber, INT32_MAX));
        m_visibleFirstLine = firstLine;
        m_visibleLineCount = result->lineCount;
    }
    result->atStart = result->first == StoryPosition {0, 0};
    result->atEnd = result->last.IsEnd();
    // In vertical writing a positive shift moves along the flow, which is to the left, hence the
    // minus.
    m_origin[0] = axis.vertical ? request.box[0] - shift : request.box[0];
    m_origin[1] = axis.vertical ? request.box[1] : request.box[1] + shift;
    if (request.measureOnly)
        return ZEM_OK;
    return DrawLines(request, drawFirst, drawLast, m_origin[0], m_origin[1]);
}

// Mode 0 puts position a at the start edge, mode 1 puts a at the end edge, and mode 2 puts b at
// the start edge. The box itself is checked in DrawRegion.
int32_t CQuirReflowStory::ShowPosition(const StoryShowRequest& request, StoryDrawResult* result)
{
    if (request.mode < 0 || request.mode > 2 || !std::isfinite(request.fraction))
        return ZEM_E_INVALID_ARG;
    const double* box = request.draw.box;
    const int32_t direction = m_styles ? m_styles->WritingDirection : 0;
    if (direction != 0 && direction != 1)
        return ZEM_E_INVALID_ARG;
    const double start = direction == 0 ? box[1] : box[2];
    const double end = direction == 0 ? box[3] : box[0];
    StoryDrawRequest draw = request.draw;
    draw.anchor = request.mode == 2 ? request.b : request.a;
    draw.anchorCoordinate = request.mode == 1 ? end : start;
    // At the end edge a line cut by the start edge is pushed out; otherwise it is brought in
    // whole.
    draw.alignment = request.mode == 1 ? 1 : 2;
    // The fraction of the box the drawn lines may fill.
    draw.secondExtent = std::fabs(end - start) * request.fraction;
    return DrawRegion(draw, result);
}

// Unlike DrawRegion it never widens the window: blocks from the start position up to lastBlock are
// laid out once, even if they leave the box partly empty.
int32_t CQuirReflowStory::DrawBlocks(const StoryDrawRequest& request)
{
    RegionAxis axis;
    if (const int32_t code = RegionAxisOf(request, m_styles.get(), &axis))
        return code;
    const StoryPosition start = request.anchor;
    if (BadStart(*this, start) || !HasBlock(start.block))
        return ZEM_E_INVALID_ARG;
    int32_t last = std::max(request.lastBlock, start.block);
    // A block number past the end drops to the last known block in one step: 1000 with a block
    // count of 12 becomes 11.
    while (last > start.block && !HasBlock(last))
        last = std::min(last - 1, GetBlockCount() - 1);
    CZemFlowLayout* layout = GetLayout();
    if (!layout)
        return ZEM_E_NO_MEMORY;
    layout->SetBox(std::fabs(request.box[2] - request.box[0]), std::fabs(request.box[3] - request.box[1]),
                   request.zoom, request.resolution);
    layout->Reset();
    if (!CollectLayoutWindow(start.block, last))
        return ZEM_E_INVALID_ARG;
    ForgetPages();
    CQuirLayoutContext load(nullptr);
    load.Pages = Pages();
    // The window begins with the start block, so the offset in that block serves as the character
    // number.
    if (const int32_t code = layout->LayoutRegion(&load, &m_layoutPieces, start.offset, false, 0.0))
        return code;
    const int32_t lineCount = static_cast<int32_t>(layout->Lines().size());
    // Capped at the line count, so that a layout without visible lines gives a count of 0 and an
    // empty range to draw.
    const int32_t firstLine = std::min(layout->FirstLine(), lineCount);
    int64_t characters = 0;
    // Glyphs stand in for characters here; the sum only sizes the next anchored drawing's window.
    for (int32_t i = firstLine; i < lineCount; ++i)
        characters += layout->Lines()[static_cast<size_t>(i)].glyphCount;
    m_windowChars = static_cast<int32_t>(std::min<int64_t>(characters, INT32_MAX));
    m_visibleFirstLine = firstLine;
    m_visibleLineCount = lineCount - firstLine;
    m_origin[0] = request.box[0];
    m_origin[1] = request.box[1];
    if (request.measureOnly)
        return ZEM_OK;
    return DrawLines(request, firstLine, lineCount - 1, m_origin[0], m_origin[1]);
}
