// List markers: the item's number as marker text on its start piece, laid out
// at the start of the item's first line (inside) or in the list's left margin.
#include "layout/LayoutProcessor.h"

#include "package/PageDocument.h"
#include "style/Lengths.h"
#include "style/StyleRecord.h"

#include <new>

namespace {

constexpr int32_t kTagUl = 90, kTagOl = 61, kTagLi = 53;
constexpr int32_t kMarkerInside = 1;
// Used both as the distance from the list's margin edge and as the width given to markers that are
// not left-aligned.
constexpr double kMarkerInset = 5;

}  // namespace

// Sums the top margins and paddings of the blocks opened directly before the item's first content,
// so that an outside marker lines up with the first line.
double CEKLayoutProcessor::MarkerIndent(const PieceRefs& pieces, std::size_t index,
                                        const PageCursor* cursor) const
{
    double offset = 0, pending = cursor->pendingMargin;
    const double width = cursor->right - cursor->left;
    for (; index < pieces.size() && pieces[index]->kind == EK_PIECE_BLOCK; ++index) {
        const EKStyleRecord* style = pieces[index]->style;
        if (!style)
            continue;
        if (style->margin) {
            // Margins collapse with the pending one: a top margin of 16 after a pending 10 adds
            // only 6.
            const double space = ResolveLength(*m_context, style, width, style->margin->top) - pending;
            if (space > 0)
                offset += space;
        }
        if (style->padding) {
            offset += ResolveLength(*m_context, style, width, style->padding->top);
            // Padding separates the margins, so those of deeper blocks count in full.
            pending = 0;
        }
    }
    return offset;
}

// The number is written into the item's start piece, which then goes through FlushLines like
// ordinary text.
void CEKLayoutProcessor::LayoutListMarker(const BlockBox* list, const BlockBox* item, PageCursor* cursor,
                                          const PieceRefs& pieces, std::size_t index)
{
    if (!list || !item || !list->piece || !item->piece || index >= pieces.size())
        return;
    if (list->piece->kind != EK_PIECE_LIST || (list->piece->tag != kTagUl && list->piece->tag != kTagOl) ||
        item->piece->tag != kTagLi || !item->style || !item->style->list)
        return;
    EKPiece* start = pieces[index];
    auto* content = dynamic_cast<EKRunContent*>(start->payload.get());
    if (!content) {
        content = new (std::nothrow) EKRunContent;
        if (!content)
            return;
        start->payload.reset(content);
    }
    content->text = MarkerText(list->childCount, item->style->list->type).c_str();
    content->transformed.clear();
    try {
        if (item->style->list->position == kMarkerInside) {
            // The marker waits on the item's own cursor and so flows in front of its first text.
            cursor->pendingPieces.push_back(start);
            return;
        }
        // A separate cursor lets the marker be placed in the margin without moving the item's own
        // position.
        PageCursor marker;
        CopyPageGeometry(&marker, *cursor);
        // The search starts after the start piece itself.
        marker.y = cursor->y + MarkerIndent(pieces, index + 1, cursor);
        marker.left = list->left - list->margin[0] + kMarkerInset;
        const EKTextGroup* text = item->style->text;
        const bool leftAligned = !text || text->align == 1 || text->align == -1 || text->align == 0;
        marker.right = leftAligned ? cursor->right : marker.left + kMarkerInset;
        marker.pendingPieces.push_back(start);
        FlushLines(&marker, false);
    } catch (const std::bad_alloc&) {
    }
}
