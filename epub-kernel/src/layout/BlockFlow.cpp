// The block flow: pieces in document order, inline pieces batched into line
// blocks at every block boundary, blocks opened and closed with their margins
// (collapsed), paddings, explicit sizes and forced page breaks.
#include "layout/LayoutProcessor.h"

#include "package/PageDocument.h"
#include "style/Lengths.h"
#include "style/StyleRecord.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int32_t kTagHr = 43;
constexpr int32_t kAlways = 2;
constexpr int32_t kFloatLeft = 7, kFloatRight = 8;

double PageHeight(const PageCursor* cursor)
{
    return std::fabs(cursor->pageY1 - cursor->pageY0);
}

// A vertical margin, padding or rule space within one content height either
// way (NaN as 0): a book's CSS cannot make millions of empty pages.
double VerticalSpace(const PageCursor* cursor, double space)
{
    // The limit is at least 1 pixel. With a content height of 700, a space of 5000 becomes 700 and
    // -900 becomes -700; a NaN fails both comparisons and ends as 0.
    const double limit = std::max(cursor->contentHeight, 1.0);
    return space >= -limit ? std::min(space, limit) : space < -limit ? -limit : 0;
}

// Blocks of an explicit height span at most this many pages.
constexpr double kMaxBlockPages = 1000;

// y is never above the page's top edge.
void KeepOnPage(PageCursor* cursor)
{
    // y counts from the top of the content area, so the page's edge lies at -topMargin.
    cursor->y = std::max(cursor->y, -cursor->topMargin);
}

// The line height of `style` in pixels less 0.7 of its font size.
double LineSpace(const EKLayoutContext& context, const EKStyleRecord* style)
{
    // A 20 pixel font with a line height of 1.2 gives 24 - 14 = 10. When the line height resolves
    // to nothing the result is -14, which gives way to any larger margin in CloseBlock.
    if (!style || !style->font)
        return 0;
    const double size = FontSizePixels(context, style);
    const EKLength& height = style->font->lineHeight;
    double factor = 0, pixels = 0;
    double line = 0;
    if (RelativeFactor(height, &factor))
        line = factor * size;
    else if (AbsoluteLengthToPixels(context, &height, &pixels))
        line = pixels;
    return line - 0.7 * size;
}

}  // namespace

// Walks the pieces from *index and leaves in it where it stopped. Inline pieces gather in
// pendingPieces; whatever starts or ends a block first flushes them, because opening and closing
// change the edges and the y that lines are set with.
void CEKLayoutProcessor::LayoutPieces(BlockBox* enclosing, const PieceRefs& pieces,
                                      PageCursor* cursor, int32_t* index, bool measure)
{
    cursor->pendingPieces.clear();
    // Only the processor's own cursor lays out real pages. With another cursor floats, tables and
    // forced page breaks are not carried out, and the content height must have been set before the
    // call.
    const bool pageLevel = cursor == m_cursor;
    if (pageLevel)
        cursor->contentHeight = PageHeight(cursor) - cursor->topMargin - cursor->bottomMargin;
    if (cursor->contentHeight < 1 || cursor->right - cursor->left < 1 || pieces.empty())
        return;
    // The style of the last text since a block was closed; CloseBlock takes the line space below
    // the block from it.
    const EKStyleRecord* inlineStyle = nullptr;
    const auto innermost = [&]() -> BlockBox* {
        return cursor->openBlocks.empty() ? enclosing : cursor->openBlocks.back().get();
    };
    // Running out of memory costs this one piece, not the rest of the layout.
    const auto addPending = [&](const EKPiece* piece) {
        try {
            cursor->pendingPieces.push_back(piece);
        } catch (const std::bad_alloc&) {
        }
    };
    std::size_t i = static_cast<std::size_t>(std::max(*index, 0));
    for (; i < pieces.size(); ++i) {
        const EKPiece* piece = pieces[i];
        switch (piece->kind) {
        case EK_PIECE_TEXT:
            addPending(piece);
            inlineStyle = piece->style;
            break;
        case EK_PIECE_IMAGE:
            // An image may begin a floated phrase, which takes its pieces itself and can move i;
            // otherwise it flows with the text.
            if (!pageLevel || measure || !LayoutFloatedPhrase(cursor, pieces, &i))
                addPending(piece);
            break;
        case EK_PIECE_SVG:
            addPending(piece);
            break;
        case EK_PIECE_FLOAT:
            if (pageLevel && !measure)
                LayoutFloatedPhrase(cursor, pieces, &i);
            break;
        case EK_PIECE_BREAK:
            // A rule stands between lines and ends the batch; other breaks are part of the text
            // and stay in it.
            if (piece->tag == kTagHr) {
                FlushLines(cursor, measure);
                LayoutRule(innermost(), cursor, piece, measure);
            } else {
                addPending(piece);
            }
            break;
        case EK_PIECE_BODY:
            ApplyBodyMargins(cursor, piece);
            break;
        case EK_PIECE_BLOCK:
        case EK_PIECE_LIST:
        case EK_PIECE_LIST_ITEM:
        case EK_PIECE_TABLE:
        case EK_PIECE_TABLE_PART: {
            FlushLines(cursor, measure);
            // A block laid out as a float is finished here, and i may have moved past its
            // contents.
            if (pageLevel && !measure && LayoutFloat(innermost(), cursor, pieces, &i))
                break;
            BlockBox* block = OpenBlock(innermost(), cursor, piece, pageLevel);
            if (!block)
                break;
            // Read before the new block is pushed, so this is still the enclosing one.
            BlockBox* parent = innermost();
            if (piece->kind == EK_PIECE_LIST_ITEM && parent && !measure)
                LayoutListMarker(parent, block, cursor, pieces, i);
            block->decorated = (DecorationFlags(piece->style) & 3) ? 1 : 0;  // a border or a background
            // The mark is handed down: blocks inside a decorated block emit their boxes too, even
            // with no border or background of their own.
            block->emitDecorations = block->decorated || (parent && (parent->decorated || parent->emitDecorations));
            try {
                cursor->openBlocks.emplace_back(block);
            } catch (const std::bad_alloc&) {
                // The vector did not take the pointer over when it threw, so the block is still
                // ours to delete.
                delete block;
                break;
            }
            // LayoutTable lays out the contents and answers an index to go on from; the maximum
            // keeps a smaller answer from sending the loop back over pieces already handled.
            if (piece->kind == EK_PIECE_TABLE && pageLevel && !measure)
                i = std::max(i, static_cast<std::size_t>(std::max(LayoutTable(pieces, i), 0)));
            break;
        }
        // An end piece has the kind of its start piece plus one.
        case EK_PIECE_BLOCK + 1:
        case EK_PIECE_LIST + 1:
        case EK_PIECE_LIST_ITEM + 1:
        case EK_PIECE_TABLE + 1:
        case EK_PIECE_TABLE_PART + 1: {
            // Set before the flush, so that the last lines of the item are laid out with the mark
            // in place.
            if (piece->kind == EK_PIECE_LIST_ITEM + 1)
                cursor->breakMark = 1;
            FlushLines(cursor, measure);
            // An end piece with no open block has nothing to close.
            if (cursor->openBlocks.empty())
                break;
            BlockBox* closing = cursor->openBlocks.back().get();
            CloseBlock(closing, cursor, inlineStyle, pageLevel);
            // The box is emitted before pop_back, which destroys the block that `closing` points
            // to.
            if (closing->emitDecorations && !measure)
                EmitBox(DecorationBox{closing->left, closing->right, closing->firstPage, closing->lastPage,
                                      closing->top, closing->bottom},
                        cursor, closing->style, 0);
            cursor->openBlocks.pop_back();
            inlineStyle = nullptr;
            // OpenBlock narrowed the cursor to the closed block; what follows must again use the
            // full inner width of the block around it, or of the page.
            const BlockBox* now = innermost();
            const auto edges = now ? ClampBoxEdges(now->left, now->right, now->padding[0], now->padding[2])
                                   : ClampBoxEdges(cursor->pageX0, cursor->pageX1, cursor->leftMargin,
                                                   cursor->rightMargin);
            cursor->left = edges.first;
            cursor->right = edges.second;
            break;
        }
        // A ruby group goes into the batch as a whole, so that base and annotation are laid out
        // together. Depth counts nested groups, and pieces of other kinds inside are passed over.
        case EK_PIECE_RUBY: {
            int32_t depth = 0;
            for (; i < pieces.size(); ++i) {
                const EKPiece* part = pieces[i];
                const int32_t kind = part->kind;
                if (kind == EK_PIECE_RUBY)
                    ++depth;
                if (kind == EK_PIECE_TEXT || kind == EK_PIECE_RUBY || kind == EK_PIECE_RUBY + 1 ||
                    kind == EK_PIECE_RUBY_PART || kind == EK_PIECE_RUBY_PART + 1)
                    addPending(part);
                if (kind == EK_PIECE_RUBY + 1 && --depth == 0)
                    break;
            }
            // The group was never closed. The outer loop adds one more, so stepping back makes i
            // end at the piece count and not beyond it.
            if (i == pieces.size())
                --i;
            break;
        }
        default:
            break;
        }
    }
    *index = static_cast<int32_t>(i);
    if (pageLevel && !measure)
        NormalizeCursor(cursor);
    // The last batch has no block boundary after it to flush it.
    FlushLines(cursor, measure);
}

// Computes the block's edges from the box around it, in the order margins, width, padding, then
// moves the cursor to where its content starts. The order matters because each step works on the
// edges the one before left. The caller owns the result; null means no memory.
BlockBox* CEKLayoutProcessor::OpenBlock(BlockBox* enclosing, PageCursor* cursor, const EKPiece* piece, bool pageLevel)
{
    auto* block = new (std::nothrow) BlockBox;
    if (!block)
        return nullptr;
    const EKLayoutContext& context = *m_context;
    const EKStyleRecord* style = piece->style;
    block->piece = piece;
    block->style = style;
    std::pair<double, double> x = enclosing
                                      ? ClampBoxEdges(enclosing->left, enclosing->right, enclosing->padding[0],
                                                      enclosing->padding[2])
                                      : ClampBoxEdges(cursor->pageX0, cursor->pageX1, cursor->leftMargin,
                                                      cursor->rightMargin);
    if (enclosing)
        ++enclosing->childCount;
    if (style && style->margin) {
        // All four margins, top and bottom included, are resolved against the width, which is how
        // CSS measures percentages in margins.
        const double w = x.second - x.first;
        const EKBoxEdges& m = *style->margin;
        block->margin[0] = ResolveLength(context, style, w, m.left);
        block->margin[1] = VerticalSpace(cursor, ResolveLength(context, style, w, m.top));
        block->margin[2] = ResolveLength(context, style, w, m.right);
        block->margin[3] = VerticalSpace(cursor, ResolveLength(context, style, w, m.bottom));
        x = ClampBoxEdges(x.first, x.second, block->margin[0], block->margin[2]);
    }
    // Width, height and padding are resolved against what the margins have left, not against the
    // whole width of the enclosing box.
    const double w = x.second - x.first;
    if (style && style->box) {
        // The cap also bounds the page-by-page loop in CloseBlock, which would otherwise run very
        // long for a huge height.
        block->explicitHeight = std::min(ResolveLength(context, style, w, style->box->height),
                                         kMaxBlockPages * std::max(cursor->contentHeight, 1.0));
        double f = ResolveLength(context, style, w, style->box->width);
        const double mx = ResolveLength(context, style, w, style->box->maxWidth);
        // A maximum of 1 pixel or less counts as not given.
        if (mx > 1)
            f = std::min(f, mx);
        // A width that is tiny or does not fit is ignored and the block fills the space. Otherwise
        // a width of 200 in edges 0 to 600 gives 0 to 200 for place 1, 400 to 600 for place 2 and
        // 200 to 400 for place 3. The block's own float decides the place before the enclosing
        // block's text alignment.
        if (f > 1 && f < w) {
            int32_t place = 1;
            if (style->box->floating == kFloatLeft)
                place = 1;
            else if (style->box->floating == kFloatRight)
                place = 2;
            else if (enclosing && enclosing->style && enclosing->style->text &&
                     enclosing->style->text->align >= 1 && enclosing->style->text->align <= 3)
                place = enclosing->style->text->align;
            if (place == 2)
                x.first = x.second - f;
            else if (place == 3)
                x.first = (x.first + x.second - f) / 2;
            x.second = x.first + f;
        }
    }
    if (style && style->padding) {
        const EKBoxEdges& p = *style->padding;
        block->padding[0] = ResolveLength(context, style, w, p.left);
        block->padding[1] = VerticalSpace(cursor, ResolveLength(context, style, w, p.top));
        block->padding[2] = ResolveLength(context, style, w, p.right);
        block->padding[3] = VerticalSpace(cursor, ResolveLength(context, style, w, p.bottom));
    }
    block->left = x.first;
    block->right = x.second;
    const auto inner = ClampBoxEdges(x.first, x.second, block->padding[0], block->padding[2]);
    cursor->left = inner.first;
    cursor->right = inner.second;
    const double space = block->margin[1], inset = block->padding[1];
    // The break needs y above 0, so a block already at the top of a page does not leave an empty
    // one behind. The block's own top margin is dropped, and the large pending margin swallows
    // those that follow: on a page of 800 it is 200, so a margin of 30 adds nothing.
    if (pageLevel && cursor->y > 0 && style && style->pageBreak && style->pageBreak->before == kAlways) {
        ++cursor->page;
        cursor->breakMark = 2;
        cursor->y = 0;
        cursor->pendingMargin = PageHeight(cursor) * 0.25;
    } else if (space > cursor->pendingMargin ||
               (space < -kLayoutTolerance && std::fabs(cursor->pendingMargin) <= kLayoutTolerance)) {
        cursor->y += space - cursor->pendingMargin;
        cursor->pendingMargin = space;
        KeepOnPage(cursor);
    }
    block->top = cursor->topMargin + cursor->y;
    block->firstPage = cursor->page;
    // The box's top is carried over to the page it falls on: with a top margin of 50 and a content
    // height of 700, a y of 720 gives 770, which becomes 70 one page on. The height test keeps the
    // loop from running endlessly.
    while (cursor->contentHeight >= 1 && block->top > cursor->contentHeight + cursor->topMargin) {
        block->top -= cursor->contentHeight;
        ++block->firstPage;
    }
    // The first block opened after the request fills in the place; later ones leave it.
    if (cursor->firstLine && !cursor->firstLine->placed) {
        cursor->firstLine->placed = 1;
        cursor->firstLine->page = cursor->page;
        cursor->firstLine->y = cursor->y;
    }
    // Padding separates this block's margin from those of its children, so they must no longer
    // collapse with each other.
    if (inset > 0) {
        cursor->pendingMargin = 0;
        cursor->y += inset;
    }
    return block;
}

// Fixes the box's bottom and last page for the decorations, then moves the cursor below the block.
// `style` is that of the last text inside, or null, in which case the block's own style gives the
// line space.
void CEKLayoutProcessor::CloseBlock(BlockBox* block, PageCursor* cursor, const EKStyleRecord* style, bool pageLevel)
{
    if (!style)
        style = block->style;
    // An explicit height sizes the box from its top whatever the content took; y is still moved by
    // the content alone.
    if (block->explicitHeight > 1) {
        block->lastPage = block->firstPage;
        block->bottom = block->top + block->explicitHeight;
    } else {
        block->bottom = cursor->topMargin + cursor->y + block->padding[3];
        block->lastPage = cursor->page;
    }
    while (cursor->contentHeight >= 1 && block->bottom > cursor->contentHeight + cursor->topMargin) {
        block->bottom -= cursor->contentHeight;
        ++block->lastPage;
    }
    const double inset = block->padding[3];
    // The gap below is at least the line space, so a bottom margin of 0 after text with a line
    // space of 10 still gives 10.
    const double space = VerticalSpace(cursor, std::max(block->margin[3], LineSpace(*m_context, style)));
    cursor->y += inset;
    const EKStyleRecord* own = block->style;
    // As with a break before, y must be above 0, and the space below the block is dropped in
    // favour of the new page.
    if (pageLevel && cursor->y > 0 && own && own->pageBreak && own->pageBreak->after == kAlways) {
        ++cursor->page;
        cursor->breakMark = 2;
        cursor->y = 0;
        cursor->pendingMargin = PageHeight(cursor) * 0.25;
    } else if (block->firstPage == block->lastPage && std::fabs(block->top - block->bottom) <= kLayoutTolerance) {
        if (space > cursor->pendingMargin) {
            cursor->y += space - cursor->pendingMargin;
            cursor->pendingMargin = space;
        }
    } else {
        const double end = cursor->contentHeight + cursor->topMargin;
        // A space that would cross `end` is cut there and the remainder is lost: y 690, space 40
        // and end 700 give y 700 with 10 pending.
        if (cursor->y > 0 && cursor->y < end - kLayoutTolerance && cursor->y + space > end + kLayoutTolerance) {
            cursor->pendingMargin = end - cursor->y;
            cursor->y = end;
        } else {
            // The space is added in full and remembered, so that after 20 here a following top
            // margin of 30 adds only 10.
            cursor->pendingMargin = space;
            cursor->y += space;
        }
    }
    // A negative bottom margin may not pull what follows above the content area.
    if (cursor->y < 0)
        cursor->y = 0;
}

// Merges the body's padding and margin with the page margins already in the cursor, and takes
// either the whole result or none of it.
void CEKLayoutProcessor::ApplyBodyMargins(PageCursor* cursor, const EKPiece* piece)
{
    const EKStyleRecord* style = piece->style;
    if (!style)
        return;
    // Taken before the early return below, since a body may have a background and no insets.
    if (style->background)
        cursor->bodyBackground = style->background->color;
    if (!style->padding && !style->margin)
        return;
    const EKLayoutContext& context = *m_context;
    double W = std::fabs(cursor->pageX1 - cursor->pageX0);
    double insets[4] = {};  // left, top, right, bottom
    if (const EKBoxEdges* p = style->padding) {
        insets[0] = ResolveLength(context, style, W, p->left);
        insets[1] = ResolveLength(context, style, W, p->top);
        insets[2] = ResolveLength(context, style, W, p->right);
        insets[3] = ResolveLength(context, style, W, p->bottom);
    }
    // The margins are resolved against the width that is left after the horizontal padding.
    W -= insets[0] + insets[2];
    if (const EKBoxEdges* m = style->margin) {
        insets[0] += ResolveLength(context, style, W, m->left);
        insets[1] += ResolveLength(context, style, W, m->top);
        insets[2] += ResolveLength(context, style, W, m->right);
        insets[3] += ResolveLength(context, style, W, m->bottom);
    }
    // The order must match `insets`, as the loop pairs the two by index.
    double margins[4] = {cursor->leftMargin, cursor->topMargin, cursor->rightMargin, cursor->bottomMargin};
    for (int k = 0; k < 4; ++k) {
        // With a page margin of 40 and an inset of 25, mode 0 gives 25, mode 1 keeps 40, mode 3
        // gives 25 and the default gives 40.
        switch (context.marginMergeMode) {
        case 0:
            margins[k] = insets[k];
            break;
        case 1:
            break;
        case 3:
            margins[k] = std::min(margins[k], insets[k]);
            break;
        default:
            margins[k] = std::max(margins[k], insets[k]);
            break;
        }
    }
    const double height = PageHeight(cursor) - margins[1] - margins[3];
    const double width = std::fabs(cursor->pageX1 - cursor->pageX0) - margins[0] - margins[2];
    // Insets that leave 1 pixel or less are refused and the old margins stay. The negated
    // comparisons refuse a NaN as well.
    if (!(height > 1) || !(width > 1))
        return;
    cursor->leftMargin = margins[0];
    cursor->topMargin = margins[1];
    cursor->rightMargin = margins[2];
    cursor->bottomMargin = margins[3];
    // Must change together with the margins: the page carry-over in OpenBlock and CloseBlock and
    // the limits of VerticalSpace rest on it.
    cursor->contentHeight = height;
    cursor->left = margins[0];
    cursor->right = std::fabs(cursor->pageX1 - cursor->pageX0) - margins[2];
}

// Sets a rule between lines: the space before it, its position, the space after it. The spaces
// move the cursor even when measuring or when the rule has nothing to draw.
void CEKLayoutProcessor::LayoutRule(BlockBox* enclosing, PageCursor* cursor, const EKPiece* piece, bool measure)
{
    const EKLayoutContext& context = *m_context;
    const EKStyleRecord* style = piece->style;
    std::pair<double, double> x = enclosing
                                      ? ClampBoxEdges(enclosing->left, enclosing->right, enclosing->padding[0],
                                                      enclosing->padding[2])
                                      : ClampBoxEdges(cursor->pageX0, cursor->pageX1, cursor->leftMargin,
                                                      cursor->rightMargin);
    double W = x.second - x.first;
    // Without margins of its own a rule gets half the scaled base font size above and below.
    const double d = PointsToPixels(context, context.baseFontSize * context.fontScale) * 0.5;
    double before = d, after = d;
    if (style && style->margin) {
        const double l = ResolveLength(context, style, W, style->margin->left);
        const double r = ResolveLength(context, style, W, style->margin->right);
        x = ClampBoxEdges(x.first, x.second, l, r);
        before = VerticalSpace(cursor, ResolveLength(context, style, W, style->margin->top));
        after = VerticalSpace(cursor, ResolveLength(context, style, W, style->margin->bottom));
        W = x.second - x.first;
    }
    double length = W, thickness = 1;
    if (style && style->box) {
        // A width or height that resolves to about zero or less counts as not given, leaving the
        // full width and a thickness of 1.
        const double width = ResolveLength(context, style, W, style->box->width);
        const double height = ResolveLength(context, style, W, style->box->height);
        if (width > kLayoutTolerance)
            length = width;
        if (height > kLayoutTolerance)
            thickness = VerticalSpace(cursor, height);
    }
    cursor->y += before;
    KeepOnPage(cursor);
    // Done before the position is read below, so that y and the page number belong together when
    // the box is made.
    if (!measure)
        NormalizeCursor(cursor);
    const double m = cursor->y;
    cursor->y += after;
    KeepOnPage(cursor);
    // A rule is visible through its border or background alone, so without either no box is made.
    if (measure || !style || (!style->border && !style->background))
        return;
    // A shorter rule follows the text alignment around it: 200 long in edges 0 to 600, it starts
    // at 400 for 2, at 200 for 3 and at 0 otherwise.
    const int32_t align = enclosing && enclosing->style && enclosing->style->text ? enclosing->style->text->align : -1;
    double left = x.first;
    if (align == 2)
        left = x.second - length;
    else if (align == 3)
        left = x.first + (W - length) / 2;
    const double top = cursor->topMargin + m;
    EmitBox(DecorationBox{left, left + length, cursor->page, cursor->page, top, top + thickness}, cursor, style, 0);
}

// Nothing is drawn here: the box is collected in m_decorations, along with the page measures its
// top and bottom were computed from.
void CEKLayoutProcessor::EmitBox(const DecorationBox& box, const PageCursor* cursor, const EKStyleRecord* style,
                                 int32_t layer)
{
    EmitBoxDecorations(&m_decorations, box, DecorationPage{cursor->topMargin, cursor->contentHeight}, style, layer);
}
