// Floats: a floated block, image or phrase is laid out whole on a cursor of
// its own; the page cursor keeps a FloatArea that makes the following line
// blocks leave room beside it for as long as it reaches down.
#include "layout/LayoutProcessor.h"

#include "kernel/LayoutContext.h"
#include "layout/ImageSizing.h"
#include "package/PageDocument.h"
#include "style/Lengths.h"
#include "style/StyleRecord.h"

#include <algorithm>
#include <new>

namespace {

constexpr int32_t kFloatsLeft = 7, kFloatsRight = 8;
// Least distance in pixels between a float and the text beside it, used when the float's margins
// come to less.
constexpr double kLeastFloatGap = 10;

// Moves the cursor below its float area when the area ends later.
void MoveBelowFloat(PageCursor* cursor)
{
    // Needs a float area. The cursor only moves forward: when the area ends above it, nothing
    // changes.
    const FloatArea& area = *cursor->floatArea;
    if (area.page > cursor->page || (area.page == cursor->page && area.bottom > cursor->y)) {
        cursor->page = area.page;
        cursor->y = area.bottom;
    }
}

bool Floats(const EKStyleRecord* style)
{
    return style && style->box && (style->box->floating == kFloatsLeft || style->box->floating == kFloatsRight);
}

// The pieces of a floated phrase that its lines hold.
bool InlineInPhrase(int32_t kind)
{
    // The range test relies on the ruby kinds being numbered in one unbroken run, with an end
    // piece one above its start.
    return kind == EK_PIECE_TEXT || kind == EK_PIECE_IMAGE || kind == EK_PIECE_SVG || kind == EK_PIECE_BREAK ||
           (kind >= EK_PIECE_RUBY && kind <= EK_PIECE_RUBY_PART + 1);
}

}  // namespace

void ExtendBounds(PageCursor* cursor, BlockBox* box, std::optional<double> upper, std::optional<double> lower)
{
    // Clamps the cursor's and the box's sides into the given limits. An absent limit is skipped,
    // and lower is applied last, so it wins if the two cross.
    for (double* x : {&cursor->left, &cursor->right, &box->left, &box->right}) {
        if (upper && *x > *upper)
            *x = *upper;
        if (lower && *x < *lower)
            *x = *lower;
    }
}

// The cursor holds a pointer to firstLine in the same object, so a FloatCursor must stay at its
// address; it is therefore passed around by unique_ptr or reference. startLeft and startRight keep
// the extent as it was before layout moved the cursor's own sides.
struct CEKLayoutProcessor::FloatCursor {
    PageCursor cursor;
    FirstLineRecord firstLine;
    double startLeft = 0, startRight = 0;
};

std::unique_ptr<CEKLayoutProcessor::FloatCursor> CEKLayoutProcessor::NewFloatCursor(PageCursor* cursor, bool rightSide)
{
    // Only one side can hold floats at a time. A float for the other side first sends the page
    // cursor below the standing one and flushes the waiting lines, after which the expiry test
    // below can drop the old area.
    if (cursor->floatArea && (cursor->floatArea->rightSide != 0) != rightSide) {
        MoveBelowFloat(cursor);
        NormalizeCursor(cursor);
        FlushLines(cursor, false);
    }
    // A float that ended above the cursor keeps no room: the new one is not placed beside it.
    if (const FloatArea* area = cursor->floatArea.get();
        area && (area->page < cursor->page || (area->page == cursor->page && area->bottom <= cursor->y + kLayoutTolerance)))
        cursor->floatArea.reset();
    std::unique_ptr<FloatCursor> made(new (std::nothrow) FloatCursor);
    if (!made)
        return nullptr;
    PageCursor& f = made->cursor;
    CopyPageGeometry(&f, *cursor);
    f.y = cursor->y;
    f.left = cursor->left;
    f.right = cursor->right;
    f.firstLine = &made->firstLine;
    // An area that still stands narrows the new float's extent, so that it lands beside the
    // earlier one. For a cursor from 50 to 550, a right area with edge 400 leaves 50 to 400, and a
    // left area with edge 200 leaves 200 to 550. The opposite side is adjusted too, so the extent
    // never turns inside out.
    if (const FloatArea* area = cursor->floatArea.get()) {
        if (area->rightSide) {
            f.right = std::min(f.right, area->edge);
            if (area->edge < f.left)
                f.left = area->edge;
        } else {
            f.right = std::max(f.right, area->edge);
            if (area->edge > f.left)
                f.left = area->edge;
        }
    }
    made->startLeft = f.left;
    made->startRight = f.right;
    return made;
}

bool CEKLayoutProcessor::RegisterFloat(PageCursor* cursor, const FloatCursor& floating, bool rightSide,
                                       const EKStyleRecord* style, double occupied)
{
    // A second float on the same side reuses the area and replaces its edge, while page and bottom
    // change only when the new float ends later.
    if (!cursor->floatArea) {
        cursor->floatArea.reset(new (std::nothrow) FloatArea);
        if (!cursor->floatArea)
            return false;
    }
    FloatArea& area = *cursor->floatArea;
    area.rightSide = rightSide ? 1 : 0;
    const PageCursor& f = floating.cursor;
    if (f.page > area.page || (f.page == area.page && f.y > area.bottom)) {
        area.page = f.page;
        area.bottom = f.y;
    }
    // Measured from the float cursor's side, so that a second float beside the first keeps both clear.
    if (rightSide) {
        area.edge = floating.startRight - occupied;
        area.width = area.edge - cursor->left;
    } else {
        // Here width is the room left for text, whereas UpdateFloatBand stores the strip taken by
        // the float. With a left float starting at 50 and occupying 210, the edge is 260, and a
        // cursor right of 550 leaves 290.
        area.edge = floating.startLeft + occupied;
        area.width = cursor->right - area.edge;
    }
    // Less than one font size of room cannot hold text, so the cursor goes below and the area is
    // dropped. The result is still true, because the float itself has been laid out.
    if (FontSizePixels(*m_context, style) > area.width) {
        MoveBelowFloat(cursor);
        cursor->floatArea.reset();
        NormalizeCursor(cursor);
        return true;
    }
    // When the float's first line landed on a later page, the cursor follows it there, so that the
    // text starts beside the float and not on the page before.
    if (floating.firstLine.placed && floating.firstLine.page > cursor->page) {
        cursor->page = floating.firstLine.page;
        cursor->y = floating.firstLine.y;
        NormalizeCursor(cursor);
    }
    return true;
}

// Refreshes the strip beside which the next lines must leave room; needs a float area. False means
// that the area is gone, after moving the cursor below it if it reached further down.
bool CEKLayoutProcessor::UpdateFloatBand(PageCursor* cursor)
{
    FloatArea& area = *cursor->floatArea;
    area.width = area.rightSide ? cursor->right - area.edge : area.edge - cursor->left;
    area.height = 0;
    const bool below = area.page > cursor->page || (area.page == cursor->page && area.bottom >= cursor->y);
    if (area.width >= 2 * FontSizePixels(*m_context, nullptr) && below) {
        // Pages between count with their full content height: from page 2 at y 700 to page 3 at
        // 150, with a height of 800, this gives 800 - 550 = 250. A remainder under one pixel
        // becomes 0, yet the area stays.
        area.height = (area.page - cursor->page) * cursor->contentHeight + (area.bottom - cursor->y);
        if (area.height < 1)
            area.height = 0;
        return true;
    }
    MoveBelowFloat(cursor);
    cursor->floatArea.reset();
    return false;
}

// Returns false with *index unchanged when the piece cannot be floated, so the caller can still
// treat it in another way. On success *index rests on the float's last piece, not past it.
bool CEKLayoutProcessor::LayoutFloat(BlockBox* enclosing, PageCursor* cursor, const PieceRefs& pieces,
                                     std::size_t* index)
{
    const EKPiece* start = pieces[*index];
    const EKStyleRecord* style = start->style;
    if (!style || !style->box || (style->box->floating != kFloatsLeft && style->box->floating != kFloatsRight))
        return false;
    const bool right = style->box->floating == kFloatsRight;
    const EKLayoutContext& context = *m_context;
    const auto extent = enclosing ? ClampBoxEdges(enclosing->left, enclosing->right, enclosing->padding[0],
                                                  enclosing->padding[2])
                                  : ClampBoxEdges(cursor->pageX0, cursor->pageX1, cursor->leftMargin,
                                                  cursor->rightMargin);
    const double W = extent.second - extent.first;
    double w = W;
    // Units 0 and 1 both count as automatic width, which is settled only after the pieces have
    // been collected.
    const bool autoWidth = style->box->width.unit == 0 || style->box->width.unit == 1;
    if (!autoWidth) {
        w = ResolveLength(context, style, W, style->box->width);
        // A float that fills the whole width, or nearly so, is refused, since no text could stand
        // beside it.
        if (w < 1 || w + kLayoutTolerance > W)
            return false;
    }
    double side = 0;
    // Only the margin facing the text matters here: the left one for a right float, the right one
    // for a left float.
    if (style->margin)
        side = ResolveLength(context, style, cursor->right - cursor->left,
                             right ? style->margin->left : style->margin->right);
    // A width of 200 with a margin of 4 occupies 210, because the least gap wins; with a margin of
    // 16 it occupies 216.
    double occupied = std::max(w + side, w + kLeastFloatGap);
    // The float's pieces up to its matching end.
    PieceRefs collected;
    std::size_t end = *index;
    int32_t depth = 0;
    bool imagesOnly = true;
    double widest = 0;
    try {
        for (; end < pieces.size(); ++end) {
            EKPiece* piece = pieces[end];
            collected.push_back(piece);
            // Nested pieces of the start's kind raise the depth, so the loop stops at the end that
            // matches the start. That end piece is collected as well.
            if (piece->kind == start->kind)
                ++depth;
            else if (piece->kind == start->kind + 1 && --depth == 0)
                break;
            if (piece->kind == EK_PIECE_IMAGE) {
                if (piece->style && piece->style->box)
                    widest = std::max(widest, ResolveLength(context, piece->style, W, piece->style->box->width));
            } else if (piece->kind != EK_PIECE_BLOCK && piece->kind != EK_PIECE_BLOCK + 1 && piece != start) {
                imagesOnly = false;
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A float of images alone shrinks to its widest image. Any other content takes the full width,
    // which normally leaves RegisterFloat no room for text, so the cursor continues below: in a
    // column from 50 to 550 without margin, a right float's edge is 50 and the width 0.
    if (autoWidth) {
        if (imagesOnly) {
            w = widest;
            if (w >= W)
                return false;
            occupied = std::max(w + side, w + kLeastFloatGap);
        } else {
            occupied = W + side;
        }
    }
    // Comes after the width tests because it may move the page cursor and flush lines, which a
    // refused float must not cause.
    std::unique_ptr<FloatCursor> floating = NewFloatCursor(cursor, right);
    if (!floating)
        return false;
    // The float's block is placed within the float cursor's extent.
    BlockBox frame;
    frame.left = floating->startLeft;
    frame.right = floating->startRight;
    int32_t first = 0;
    LayoutPieces(&frame, collected, &floating->cursor, &first, false);
    // The float cursor has to be settled before RegisterFloat, which takes its page and y as the
    // end of the float.
    floating->cursor.openBlocks.clear();
    NormalizeCursor(&floating->cursor);
    if (!RegisterFloat(cursor, *floating, right, style, occupied))
        return false;
    *index = std::min(end, pieces.size() - 1);
    return true;
}

// Handles a floated image, which is a single piece, or a phrase with its contents. As in
// LayoutFloat, false leaves *index alone and success puts it on the last piece used.
bool CEKLayoutProcessor::LayoutFloatedPhrase(PageCursor* cursor, const PieceRefs& pieces, std::size_t* index)
{
    const EKPiece* start = pieces[*index];
    const EKStyleRecord* style = start->style;
    if (!Floats(style) || (start->kind != EK_PIECE_IMAGE && start->kind != EK_PIECE_FLOAT))
        return false;
    const bool right = style->box->floating == kFloatsRight;
    const EKLayoutContext& context = *m_context;
    const double width = cursor->right - cursor->left;
    // The phrase's inner pieces up to its matching end.
    PieceRefs inner;
    std::size_t end = *index;
    if (start->kind == EK_PIECE_FLOAT) {
        int32_t depth = 0;
        try {
            for (; end < pieces.size(); ++end) {
                // Nested floated phrases are flattened: their start and end pieces are left out,
                // but the inline pieces inside them join this phrase. Kinds that InlineInPhrase
                // refuses are skipped.
                const int32_t kind = pieces[end]->kind;
                if (kind == EK_PIECE_FLOAT)
                    ++depth;
                else if (kind == EK_PIECE_FLOAT + 1 && --depth == 0)
                    break;
                else if (InlineInPhrase(kind))
                    inner.push_back(pieces[end]);
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    std::unique_ptr<FloatCursor> floating = NewFloatCursor(cursor, right);
    if (!floating)
        return false;
    PageCursor& f = floating->cursor;
    double extent = 0;
    std::unique_ptr<BlockBox> phrase;
    double margins = 0;
    if (style->margin)
        margins = ResolveLength(context, style, width, style->margin->left) +
                  ResolveLength(context, style, width, style->margin->right);
    if (start->kind == EK_PIECE_IMAGE) {
        try {
            f.pendingPieces.push_back(start);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // A payload of another type gives a null image here, and the size is then asked for
        // without one.
        const auto* content = dynamic_cast<const EKRunContent*>(start->payload.get());
        extent = ImageSizeFromHost(context, context.callback, content ? content->image.get() : nullptr, style,
                                   WholePixels(width), WholePixels(cursor->contentHeight))
                     .width;
        // The line starts at the image's place: at the float cursor's right for a right float.
        if (right)
            f.left = std::max(f.left, f.right - extent - margins);
        FlushLines(&f, false);
    } else {
        // The frame limits the phrase to the float's extent, and ExtendBounds then pulls in
        // whatever OpenBlock placed outside it.
        BlockBox frame;
        frame.left = floating->startLeft;
        frame.right = floating->startRight;
        phrase.reset(OpenBlock(&frame, &f, start, false));
        if (!phrase)
            return false;
        ExtendBounds(&f, phrase.get(), floating->startRight, floating->startLeft);
        const BlockBox* parent = cursor->openBlocks.empty() ? nullptr : cursor->openBlocks.back().get();
        phrase->decorated = (DecorationFlags(style) & 3) ? 1 : 0;
        // A phrase without decorations of its own still emits its box when the innermost open
        // block is decorated or emits.
        phrase->emitDecorations = phrase->decorated || (parent && (parent->decorated || parent->emitDecorations));
        if (right) {
            // Measured first, so that its lines end at the float cursor's right.
            double widest = f.left;
            // The trial pass moves y and may use up the pending pieces, so both are set again
            // before the real pass.
            const double y = f.y;
            f.pendingPieces.assign(inner.begin(), inner.end());
            FlushLines(&f, true, &widest);
            f.y = y;
            // Shifts the start so that the longest line ends at the right: for 50 to 550 with
            // lines reaching 180, room is 369.5 and the lines start at 419.5, leaving 130.5 for
            // 130 of text. If nothing was measured, widest equals the left side and no shift is
            // made.
            const double room = f.right - widest - 0.5;  // half a pixel spare for the line breaking
            if (room > 0 && widest > f.left) {
                f.left += room;
                phrase->left += room;
            }
        }
        double widest = f.left;
        f.pendingPieces.assign(inner.begin(), inner.end());
        FlushLines(&f, false, &widest);
        // A right phrase reaches from its shifted left side to the start extent. A left one ends
        // at its longest line, and its box is cut back to that, so borders and background do not
        // span the whole column.
        if (right) {
            extent = std::max(floating->startRight - phrase->left, 0.0);
        } else {
            extent = std::max(widest - floating->startLeft, 0.0);
            ExtendBounds(&f, phrase.get(), widest, std::nullopt);
        }
        CloseBlock(phrase.get(), &f, nullptr, false);
        if (phrase->emitDecorations)
            EmitBox(DecorationBox{phrase->left, phrase->right, phrase->firstPage, phrase->lastPage, phrase->top,
                                  phrase->bottom},
                    &f, style, 1);
    }
    NormalizeCursor(&f);
    // Both side margins count here, unlike in LayoutFloat. An extent of 130.5 with margins of 6
    // occupies 140.5, the least gap being larger.
    const double occupied = std::max(extent + margins, extent + kLeastFloatGap);
    if (!RegisterFloat(cursor, *floating, right, style, occupied))
        return false;
    *index = std::min(end, pieces.size() - 1);
    return true;
}
