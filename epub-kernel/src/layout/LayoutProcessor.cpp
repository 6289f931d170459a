/*
 * Runs the pagination of single spine items and keeps what is known of each afterwards.
 * BeginPagination sizes the records and acquires the block processor, so it has to come first;
 * LayoutSpineItem then sets up a cursor, has LayoutPieces move it through the document, and hands
 * the collected borders and backgrounds to the callback. The cursor and the decorations belong to
 * the item in progress, while its record stays for FindAnchorPosition until KeepAnchorsOf thins it
 * out.
 */
#include "layout/LayoutProcessor.h"

#include "kernel/JOVCallBack.h"
#include "layout/ContentFeed.h"
#include "package/PageDocument.h"
#include "style/Lengths.h"

#include <cmath>
#include <new>

namespace {

// Counts text by its length and other pieces by a fixed amount; LayoutSpineItem adds the weights
// up in document order.
uint64_t PieceWeight(const EKPiece& piece)
{
    switch (piece.kind) {
    case EK_PIECE_TEXT:
    case EK_PIECE_LIST_ITEM: {
        const auto* content = dynamic_cast<const EKRunContent*>(piece.payload.get());
        return content ? static_cast<uint64_t>(content->text.GetLength()) : 0;
    }
    case EK_PIECE_IMAGE:
    case EK_PIECE_SVG:
        return 100;
    case EK_PIECE_TABLE_PART:
    case EK_PIECE_TABLE_PART + 1:
        return 3;
    default:
        return 10;
    }
}

}  // namespace

std::pair<double, double> ClampBoxEdges(double x0, double x1, double insetLeft, double insetRight)
{
    if (x1 <= x0 + kLayoutTolerance)
        return {x0, x1};
    const double left = x1 > x0 + insetLeft + kLayoutTolerance ? x0 + insetLeft : x0;
    // The left inset has precedence: 0 to 100 with insets 10 and 20 gives 10 to 80, but with 60
    // and 50 the right one is dropped and 60 to 100 remains.
    const double right = x0 + insetLeft + kLayoutTolerance < x1 - insetRight ? x1 - insetRight : x1;
    return {left, right};
}

// Position, text edges, open blocks and float area are left as `to` has them.
void CopyPageGeometry(PageCursor* to, const PageCursor& from)
{
    to->page = from.page;
    to->document = from.document;
    to->topMargin = from.topMargin;
    to->bottomMargin = from.bottomMargin;
    to->leftMargin = from.leftMargin;
    to->rightMargin = from.rightMargin;
    to->pageX0 = from.pageX0;
    to->pageY0 = from.pageY0;
    to->pageX1 = from.pageX1;
    to->pageY1 = from.pageY1;
    to->contentHeight = from.contentHeight;
}

CEKLayoutProcessor::CEKLayoutProcessor(EKLayoutContext* context) : m_context(context)
{
    for (char16_t c : std::u16string_view(u" \t\n\r\f0123456789~!#$%^&*()_|-=\\{}[]:;<>?,./@`'\""))
        m_separators.insert(c);
}

CEKLayoutProcessor::~CEKLayoutProcessor()
{
    CloseStructureRecord();
    m_cursors.clear();
    m_manager.reset();
}

const SpineLayoutRecord* CEKLayoutProcessor::Record(int32_t spinePosition) const
{
    // Spine positions count from 1, the records from 0.
    if (spinePosition < 1 || static_cast<std::size_t>(spinePosition) > m_records.size())
        return nullptr;
    return &m_records[static_cast<std::size_t>(spinePosition - 1)];
}

bool CEKLayoutProcessor::BeginPagination(int32_t spineCount)
{
    if (!m_context->bookModel || !m_context->callback || spineCount <= 0)
        return false;
    m_records.resize(static_cast<std::size_t>(spineCount));
    if (!m_manager) {
        m_manager.reset(new (std::nothrow) CEKOstralManager(this));
        if (!m_manager)
            return false;
    }
    m_blockProcessor = m_manager->AcquireProcessor();
    return m_blockProcessor != nullptr;
}

void CEKLayoutProcessor::NormalizeCursor(PageCursor* cursor)
{
    // With a content height of 0, y would never shrink and the loop would not end. For 800 with a
    // top margin of 50, a y of 1700 becomes 100 two pages on.
    if (cursor->contentHeight > kLayoutTolerance) {
        while (cursor->y > cursor->contentHeight + cursor->topMargin + kLayoutTolerance) {
            cursor->y -= cursor->contentHeight;
            ++cursor->page;
            cursor->pendingMargin = 0;
        }
    }
    if (cursor->page > 0 && m_context->callback)
        m_context->callback->EnsurePage(cursor->page, m_currentSpine);
}

int32_t CEKLayoutProcessor::LayoutSpineItem(const EKPageDocument* document, int32_t spinePosition, int32_t pagesSoFar)
{
    if (spinePosition < 1 || static_cast<std::size_t>(spinePosition) > m_records.size())
        return 0;
    SpineLayoutRecord& record = m_records[static_cast<std::size_t>(spinePosition - 1)];
    if (record.done)
        return record.lastPage;
    PageCursor* cursor = nullptr;
    bool fresh = false;
    if (const auto found = m_cursors.find(spinePosition); found != m_cursors.end()) {
        cursor = found->second.get();
    } else {
        // Filled weights without a cursor mean that an earlier attempt stopped partway; such an
        // item is not started again.
        if (!document || !record.weights.empty())
            return 0;
        try {
            cursor = m_cursors.emplace(spinePosition, std::make_unique<PageCursor>()).first->second.get();
        } catch (const std::bad_alloc&) {
            return 0;
        }
        fresh = true;
    }
    m_cursor = cursor;
    m_currentSpine = spinePosition;
    m_lastParagraph = -1;
    if (fresh) {
        const double* rect = m_context->SelectedPageRect();
        const double* margins = m_context->SelectedMargins();
        const double dpi = m_context->dpi;
        const auto px = [dpi](double mm) { return mm / 25.4 * dpi; };
        cursor->document = document;
        cursor->pageX0 = px(rect[0]);
        cursor->pageY0 = px(rect[1]);
        cursor->pageX1 = px(rect[2]);
        cursor->pageY1 = px(rect[3]);
        cursor->topMargin = px(margins[0]);
        cursor->bottomMargin = px(margins[1]);
        cursor->leftMargin = px(margins[2]);
        cursor->rightMargin = px(margins[3]);
        cursor->page = pagesSoFar;
        // After 7 pages an item with pieces starts on page 8, while an empty one stays on 7; the
        // page is at least 1 in either case.
        if (!document->pieces.empty() || cursor->page < 1)
            ++cursor->page;
        cursor->left = cursor->leftMargin;
        // Edges are measured from the page's left side, so pageX0 is not added.
        cursor->right = std::fabs(cursor->pageX1 - cursor->pageX0) - cursor->rightMargin;
        cursor->y = 0;
        cursor->pendingMargin = std::fabs(cursor->pageY1 - cursor->pageY0) * 0.25;
        try {
            record.weights.resize(document->pieces.size());
        } catch (const std::bad_alloc&) {
            // The weights are still empty here, so dropping the cursor lets a later call start
            // afresh.
            m_cursors.erase(spinePosition);
            m_cursor = nullptr;
            return 0;
        }
        uint64_t sum = 0;
        for (std::size_t i = 0; i < document->pieces.size(); ++i) {
            sum += PieceWeight(*document->pieces[i]);
            // Running totals: a text of 120 characters, an image and a table part give 120, 220
            // and 223.
            record.weights[i] = sum;
        }
    }
    const int32_t firstPage = cursor->page;
    int32_t index = cursor->nextPiece;
    PieceRefs pieces;
    try {
        for (const auto& piece : (document ? document : cursor->document)->pieces)
            pieces.push_back(piece.get());
    } catch (const std::bad_alloc&) {
        // The cursor stays in m_cursors, and the next call goes on from its nextPiece.
        return 0;
    }
    LayoutPieces(nullptr, pieces, cursor, &index, false);
    cursor->nextPiece = index;
    CloseStructureRecord();
    const std::size_t pieceCount = cursor->document->pieces.size();
    if (static_cast<std::size_t>(cursor->nextPiece) < pieceCount) {
        // The flow stopped early: the page is read before erase destroys the cursor, the
        // decorations are dropped and the record stays undone.
        const int32_t page = cursor->page - 1;
        m_decorations.Clear();
        m_cursors.erase(spinePosition);
        m_cursor = nullptr;
        return page;
    }
    // A cursor still at the top of a later page has placed nothing there, so that page is not
    // counted.
    if (cursor->y <= 0 && cursor->page > firstPage)
        --cursor->page;
    // The body's background covers the item's pages, not the empty one a
    // page-filling block leaves behind.
    if (cursor->bodyBackground.kind == 2) {
        const double width = std::fabs(cursor->pageX1 - cursor->pageX0);
        const double height = std::fabs(cursor->pageY1 - cursor->pageY0);
        // Running out of memory here only costs the background on some pages; the item still
        // completes.
        try {
            for (int32_t page = firstPage; page <= cursor->page && page >= firstPage; ++page)
                m_decorations.backgrounds[0][page].push_back(BackgroundRect{0, 0, width, height, cursor->bodyBackground});
        } catch (const std::bad_alloc&) {
        }
    }
    if (CJOVBookCallBack* callback = m_context->callback) {
        callback->AddDecorations(m_decorations.borders[1], m_decorations.backgrounds[1], spinePosition, 1);
        callback->AddDecorations(m_decorations.borders[0], m_decorations.backgrounds[0], spinePosition, 3);
    }
    m_decorations.Clear();
    record.lastPage = cursor->page;
    record.done = 1;
    const int32_t page = cursor->page;
    m_cursors.erase(spinePosition);
    m_cursor = nullptr;
    m_currentSpine = 0;
    return page;
}

AnchorPosition CEKLayoutProcessor::FindAnchorPosition(int32_t pieceIndex, int32_t spinePosition) const
{
    const SpineLayoutRecord* record = Record(spinePosition);
    if (!record || record->anchors.empty())
        return {spinePosition, 1, 0, 0};
    const auto& anchors = record->anchors;
    // With anchors at (3,0), (5,0), (5,40) and (9,0), piece 5 finds (5,0), piece 7 steps back from
    // (9,0) to (5,40), piece 1 gets (3,0) and piece 12 the last.
    auto found = anchors.lower_bound({pieceIndex, 0});
    if (found == anchors.end())
        return std::prev(anchors.end())->second;
    if (found->first != std::make_pair(pieceIndex, 0) && found != anchors.begin())
        --found;
    return found->second;
}

void CEKLayoutProcessor::KeepAnchorsOf(int32_t spinePosition, const std::vector<int32_t>& pieces)
{
    if (spinePosition < 1 || static_cast<std::size_t>(spinePosition) > m_records.size())
        return;
    SpineLayoutRecord& record = m_records[static_cast<std::size_t>(spinePosition - 1)];
    if (!record.done)
        return;
    // The new map is built aside because FindAnchorPosition still reads the old one, and a failed
    // allocation leaves the record as it was.
    try {
        std::map<std::pair<int32_t, int32_t>, AnchorPosition> kept;
        if (!record.anchors.empty())
            for (int32_t piece : pieces)
                kept.emplace(std::make_pair(piece, 0), FindAnchorPosition(piece, spinePosition));
        record.anchors.swap(kept);
    } catch (const std::bad_alloc&) {
        return;  // everything stays
    }
    record.pageStarts.clear();
    // Swapping with an empty vector releases the memory, which clear() would keep.
    std::vector<uint64_t>().swap(record.weights);
}
