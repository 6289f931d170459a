// Line blocks: the pending inline pieces laid out by the HTML block processor,
// its glyphs placed onto pages as text runs, image boxes and SVG blocks, with
// structure records, anchors and page starts.
#include "layout/LayoutProcessor.h"

#include "kernel/JOVCallBack.h"
#include "layout/ContentFeed.h"
#include "package/BookModel.h"
#include "package/PageDocument.h"
#include "page/JOVPage.h"
#include "page/SvgContent.h"
#include "style/StyleRecord.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// A piece with this tag gives its structure record break mark 1 when the cursor holds no mark of
// its own.
constexpr int32_t kTagBr = 15;

}  // namespace

// Text runs point at their characters instead of copying them, so an added hyphen, which the
// source text lacks, needs storage that outlives the layout pass.
const char16_t kAddedHyphen[] = u"-";

// Carried from glyph to glyph through one FlushLines pass. It decides when a glyph can join what
// came before and when a new text item, structure record or decoration must begin.
struct CEKLayoutProcessor::LineState {
    // The glyphs of one piece on one line, for its inline decorations.
    struct Span {
        bool active = false;
        const EKStyleRecord* style = nullptr;
        // Zero bits mean the style has no inline decoration, and the span is then dropped without
        // being emitted.
        int32_t bits = 0;
        int32_t page = 0;
        int32_t piece = -1;
        double lineTop = 0, lineBottom = 0;
        double rect[4] = {};
    };
    Span span;
    // -1 matches no piece, so the next glyph is treated as the start of a piece.
    int32_t lastPiece = -1;
    int32_t lastPage = 0;
    const ContentRun* lastRun = nullptr;
    // The run that may take the next glyph. Setting it to null is how the loop forces a new item
    // at a change of run, piece or page.
    EKTextRun* text = nullptr;
};

// Feeds the pending pieces to the processor and returns its lines, or null if there is nothing to
// place. The height is also set when the layout succeeds with no lines, so a caller that only
// measures can use it after a null result.
ostral::IHTMLBlockLayoutEnumerator* CEKLayoutProcessor::StartBlockProcessor(PageCursor* cursor, double* height)
{
    *height = 0;
    const double width = cursor->right - cursor->left;
    if (cursor->pendingPieces.empty() || width <= 1 || !m_blockProcessor || !m_blockProcessor->processor ||
        !m_blockProcessor->source)
        return nullptr;
    ostral::IHTMLBlockProcessor* processor = m_blockProcessor->processor;
    ContentSource* source = m_blockProcessor->source.get();
    // The height is practically unlimited because the processor knows nothing of pages; FlushLines
    // cuts the lines into pages afterwards.
    const double rect[4] = {0, 0, width, 1.7976931348623157e308};
    processor->SetBlockRect(rect);
    processor->SetFlags(13);
    // The book's 1 means none; the processor's 1 would guess the language.
    const int32_t h = m_context->hyphenation;
    // Only 2, 3 and 4 are passed on; 0, 1 and anything else become 0.
    processor->SetHyphenation(h >= 2 && h <= 4 ? h : 0);
    ostral::IHTMLBlockLayoutEnumerator* enumerator = nullptr;
    // The layout is tried with 1 and, if that gives no usable result, again with 0. BeginBlock
    // must run before each try so that the source starts again from the first piece.
    for (uint8_t attempt : {uint8_t{1}, uint8_t{0}}) {
        BeginBlock(source, &cursor->pendingPieces, attempt, cursor->floatArea.get(), 0, 0, width, cursor->contentHeight);
        const int result = processor->LayoutPulled();
        enumerator = processor->GetLayoutEnumerator();
        if ((result == 1 || result == 2) && enumerator)
            break;
        // Cleared so that an enumerator from a failed attempt is not taken for a result after the
        // loop.
        enumerator = nullptr;
    }
    if (!enumerator)
        return nullptr;
    *height = enumerator->GetLastLineBottom();
    return enumerator->GetLineCount() == 0 ? nullptr : enumerator;
}

// Hands the item ids gathered so far to the open record. The ids are cleared whether or not they
// were delivered, so they cannot end up in the next record.
void CEKLayoutProcessor::FlushStructureRefs()
{
    if (m_structure && !m_itemIds.empty() && m_context->callback) {
        try {
            m_context->callback->SetStructureItems(m_structure, m_itemIds);
        } catch (const std::bad_alloc&) {
            // The record keeps no item ids, as before when they could not be copied.
        }
    }
    m_itemIds.clear();
}

void CEKLayoutProcessor::CloseStructureRecord()
{
    // Must come before the pointer is cleared, because the ids are delivered through m_structure.
    FlushStructureRefs();
    m_structure = nullptr;
    m_itemIds.clear();
}

void CEKLayoutProcessor::OpenStructureRecord(const EKPiece* piece, PageCursor* cursor, int32_t page)
{
    // Closes the previous record first, so that its items are delivered before the new record
    // takes over.
    CloseStructureRecord();
    __EKPIECE record{};
    record.id = m_context->bookModel->NextId();
    record.styleId = piece->style ? piece->style->id : 0;
    record.elementFlags = piece->flags;
    record.page = page;
    // Pieces of one paragraph share this value, so a paragraph continued on another page or in a
    // second piece opens a record with 0 here.
    record.newElement = piece->paragraph != m_lastParagraph ? 1 : 0;
    // A mark waiting on the cursor wins over the tag. It is used once: clearing it on the next
    // line keeps it off the records that follow. LayoutTableRows sets it for the first cell
    // finished in a row.
    record.breakMark = cursor->breakMark ? cursor->breakMark : piece->tag == kTagBr ? 1 : 0;
    cursor->breakMark = 0;
    m_lastParagraph = piece->paragraph;
    if (m_context->callback)
        m_structure = m_context->callback->AddStructureRecord(record);
}

// Returns a new item for the glyph, or null when the glyph joined the current run or nothing could
// be made. The caller must therefore not read null as a failure. The structure record has to be
// open before the call, since its id is stored in the item.
EKPageItem* CEKLayoutProcessor::MakeTextRun(const ContentRun& run, EKTextRun* current, const ostral::FlowGlyph& glyph,
                                            LineState& state, double x, double y, const double box[4])
{
    // Converts layout pixels to millimetres: at 96 dpi, 96 pixels become 25.4 mm.
    const double mm = 25.4 / m_context->dpi;
    EKBookModel* model = m_context->bookModel;
    EKPageItem* item = nullptr;
    if (glyph.kind == ostral::kContentBox) {
        auto* image = new (std::nothrow) EKImageBox{};
        item = image ? new (std::nothrow) EKPageItem{EK_ITEM_IMAGE, image, run.internalLink, run.externalLink, 0}
                     : nullptr;
        if (!item) {
            // The item did not take over the image, so it is released here; deleting null does
            // nothing.
            delete image;
            return nullptr;
        }
        image->id = model->NextId();
        image->x = box[0] * mm;
        image->y = box[1] * mm;
        image->width = (box[2] - box[0]) * mm;
        image->height = (box[3] - box[1]) * mm;
        // For an image the run's text serves as the key into the book's image table. Without a
        // match the box is still placed, but imageId is not set.
        if (run.text)
            if (const auto found = model->images.find(run.text); found != model->images.end())
                image->imageId = static_cast<uint32_t>(found->second.imageId);
        // Text after an image must not continue the run before it.
        state.text = nullptr;
    } else if (glyph.kind == 0) {
        const int32_t offset = glyph.number - run.firstCharacter;
        // The glyph joins the run only if it is the next character of the run's source text and
        // there is room left. With "abc" and two glyphs placed, a "c" is appended; a skipped
        // character or an added hyphen starts a new run.
        if (current && current->characters && current->glyphCount < current->capacity &&
            current->characters[current->glyphCount] == glyph.character) {
            current->origins[current->glyphCount][0] = x * mm;
            current->origins[current->glyphCount][1] = y * mm;
            ++current->glyphCount;
            return nullptr;
        }
        auto* text = new (std::nothrow) EKTextRun{};
        item = text ? new (std::nothrow) EKPageItem{EK_ITEM_TEXT, text, run.internalLink, run.externalLink, 0}
                    : nullptr;
        if (!item) {
            delete text;
            return nullptr;
        }
        text->id = model->NextId();
        text->fontId = static_cast<uint32_t>(run.fontId);
        // Pixels to points: 16 pixels at 96 dpi give 12.
        text->fontSize = static_cast<float>(run.fontSize * 72 / m_context->dpi);
        text->charset = static_cast<uint32_t>(run.charset);
        text->colorKind = static_cast<uint32_t>(run.color[0]);
        std::copy(run.color + 1, run.color + 5, text->color);
        int32_t capacity = 0;
        if (run.text && offset >= 0 && run.text[offset] == glyph.character) {
            text->characters = run.text + offset;
            // Room for the rest of the source run, at least one glyph. With start 100, length 20
            // and glyph 105 this is min(20, 15) = 15.
            capacity = std::max(1, std::min(run.length, run.start + run.length - glyph.number));
        } else if (glyph.character == u'-') {
            text->characters = kAddedHyphen;
            capacity = 1;
        }
        if (capacity > 0) {
            // One origin per possible glyph is allocated at once, so appending later only writes
            // into the array and cannot fail.
            text->origins = new (std::nothrow) double[static_cast<std::size_t>(capacity)][2];
            if (text->origins) {
                text->capacity = capacity;
                text->origins[0][0] = x * mm;
                text->origins[0][1] = y * mm;
                text->glyphCount = 1;
            } else {
                // Without origins the run must not accept glyphs; null characters make the append
                // test above fail.
                text->characters = nullptr;
            }
        }
        state.text = text;
    } else {
        return nullptr;
    }
    const int32_t id = item->kind == EK_ITEM_TEXT ? static_cast<EKTextRun*>(item->payload)->id
                                                  : static_cast<EKImageBox*>(item->payload)->id;
    // The link is kept both ways: the item stores the record's id, and the record receives the
    // item's id when FlushStructureRefs runs.
    if (m_context->structureRecords) {
        item->structureId = m_structure ? static_cast<uint32_t>(m_structure->id) : 0;
        try {
            m_itemIds.push_back(id);
        } catch (const std::bad_alloc&) {
        }
    }
    return item;
}

// Lays out the pending pieces and empties the list. When measuring, it only advances y and
// maxRight and creates nothing; otherwise it places every line and breaks pages. The pieces are
// dropped even if the layout fails.
void CEKLayoutProcessor::FlushLines(PageCursor* cursor, bool measure, double* maxRight)
{
    if (cursor->pendingPieces.empty())
        return;
    // Runs before StartBlockProcessor, which reads the cursor's edges and its float area.
    if (cursor->floatArea)
        UpdateFloatBand(cursor);
    double height = 0;
    ostral::IHTMLBlockLayoutEnumerator* e = StartBlockProcessor(cursor, &height);
    if (measure) {
        if (e && maxRight) {
            const ContentSource* source = m_blockProcessor->source.get();
            e->Reset();
            ostral::FlowGlyph g;
            ostral::FlowLine line;
            while (e->NextGlyph()) {
                e->GetGlyph(&g);
                const ContentRun* run = source->RunAt(g.number);
                if (!run || static_cast<std::size_t>(run->pieceIndex) >= cursor->pendingPieces.size() ||
                    cursor->pendingPieces[static_cast<std::size_t>(run->pieceIndex)]->kind == EK_PIECE_BREAK)
                    continue;
                e->GetLine(&line);
                // Glyphs of these two kinds carry their own box; for the others the line gives the
                // extent.
                const bool box = g.kind == 3 || g.kind == 4;
                *maxRight = std::max(*maxRight, cursor->left + (box ? g.boxRight : line.end));
            }
        }
        // The whole height is added with no page breaks, so y becomes one continuous length. Table
        // layout relies on this for cell heights.
        cursor->y += height;
        cursor->pendingPieces.clear();
        return;
    }
    NormalizeCursor(cursor);
    const bool structures = m_context->structureRecords != 0;
    // Items placed below must not be added to a record left open by earlier content.
    if (structures)
        CloseStructureRecord();
    cursor->lineOpen = 0;
    if (!e) {
        cursor->pendingPieces.clear();
        return;
    }
    ContentSource* source = m_blockProcessor->source.get();
    CJOVBookCallBack* callback = m_context->callback;
    // Spine numbers start at 1: spine 1 uses m_records[0]. Outside the range, no anchors or page
    // starts are recorded.
    SpineLayoutRecord* record = m_currentSpine >= 1 && static_cast<std::size_t>(m_currentSpine) <= m_records.size()
                                    ? &m_records[static_cast<std::size_t>(m_currentSpine - 1)]
                                    : nullptr;
    const double mm = 25.4 / m_context->dpi;
    e->Reset();
    // Once lines are placed, the margin above them can no longer collapse with the margin of a
    // following block.
    cursor->pendingMargin = 0;
    LineState state;
    ostral::FlowGlyph g;
    ostral::FlowLine line;
    while (e->NextGlyph()) {
        e->GetGlyph(&g);
        const ContentRun* run = source->RunAt(g.number);
        // A text item has one font, colour and link, all taken from its run, so it cannot cross
        // into another run.
        if (run != state.lastRun)
            state.text = nullptr;
        state.lastRun = run;
        if (!run || static_cast<std::size_t>(run->pieceIndex) >= cursor->pendingPieces.size())
            continue;
        // pieceIndex counts within pendingPieces, so that list must stay unchanged until the loop
        // ends.
        const EKPiece* piece = cursor->pendingPieces[static_cast<std::size_t>(run->pieceIndex)];
        if (piece->kind == EK_PIECE_BREAK)
            continue;
        e->GetLine(&line);
        const bool box = g.kind == 3 || g.kind == 4;
        const double top = box ? g.boxTop : line.top;
        const double bottom = box ? g.boxBottom : line.bottom;
        if (maxRight)
            *maxRight = std::max(*maxRight, cursor->left + (box ? g.boxRight : line.end));
        // Despite the name, this opens a band that covers all lines placed on the current page in
        // this pass. lineTop stays at the band's first line while lineBottom grows, and cursor->y
        // does not move until the loop is over.
        if (!cursor->lineOpen) {
            cursor->lineOpen = 1;
            cursor->lineTop = top;
            cursor->lineBottom = bottom;
        } else {
            cursor->lineBottom = std::max(cursor->lineBottom, bottom);
        }
        // A line that does not fit moves to a new page, unless it already
        // starts at the top of one: a line taller than the page stays.
        const bool fits = cursor->y + cursor->lineBottom - cursor->lineTop < cursor->contentHeight + kLayoutTolerance;
        const bool firstOnPage = cursor->y <= kLayoutTolerance && std::fabs(cursor->lineTop - top) <= kLayoutTolerance;
        // With a content height of 800, y at 700 and a band from 0, a line from 100 to 120 would
        // end at 820, so it moves to the next page.
        if (!fits && !firstOnPage) {
            ++cursor->page;
            if (callback)
                callback->EnsurePage(cursor->page, m_currentSpine);
            cursor->y = 0;
            // The band starts again at this line, so the line lands at the top of the new page.
            cursor->lineTop = top;
            cursor->lineBottom = bottom;
            cursor->pendingMargin = 0;
            if (structures)
                CloseStructureRecord();
            state.text = nullptr;
            // Makes the code below treat the same piece as new, so that it opens a structure
            // record on this page.
            state.lastPiece = -1;
        }
        // Shift from block to page coordinates. With a top margin of 50, y 0 and lineTop 100, dy
        // is -50, and a line at 100 is drawn at 50.
        const double dy = cursor->topMargin + cursor->y - cursor->lineTop;
        const double dx = cursor->left;
        const double x = g.x + dx, y = g.y + dy;
        const double pageBox[4] = {g.boxLeft + dx, g.boxTop + dy, g.boxRight + dx, g.boxBottom + dy};
        // Only the first glyph placed fills this in; later lines and pages leave it alone.
        if (cursor->firstLine && !cursor->firstLine->placed) {
            cursor->firstLine->placed = 1;
            cursor->firstLine->page = cursor->page;
            cursor->firstLine->y = cursor->y;
        }
        LineState::Span& span = state.span;
        // The same piece continues the span only on the same page and line, and only while a
        // record is open if structures are kept.
        const bool sameSpan = span.active && span.page == cursor->page && span.piece == piece->index &&
                              std::fabs(span.lineTop - line.top) <= kLayoutTolerance &&
                              std::fabs(span.lineBottom - line.bottom) <= kLayoutTolerance &&
                              (m_structure || !structures);
        if (sameSpan) {
            // Sideways the rectangle grows to cover all glyphs; vertically it narrows to the band
            // they share. Boxes of 10 to 30 and 14 to 28 give 14 to 28.
            span.rect[0] = std::min(span.rect[0], pageBox[0]);
            span.rect[1] = std::max(span.rect[1], pageBox[1]);
            span.rect[2] = std::max(span.rect[2], pageBox[2]);
            span.rect[3] = std::min(span.rect[3], pageBox[3]);
        } else {
            if (span.active && span.bits)
                EmitInlineDecoration(&m_decorations, *m_context, span.style, span.bits, span.rect, span.page,
                                     cursor->right - cursor->left);
            span = LineState::Span{true, piece->style, DecorationFlags(piece->style), cursor->page, piece->index,
                                   line.top, line.bottom, {pageBox[0], pageBox[1], pageBox[2], pageBox[3]}};
        }
        const int32_t offset = std::max(0, g.number - run->firstCharacter);
        if (piece->index != state.lastPiece || (structures && !m_structure)) {
            if (structures)
                CloseStructureRecord();
            if (record && piece->index != state.lastPiece) {
                // An image's anchor is at the top of its own box, a text piece's at the top of its
                // line.
                const double anchorY = box ? pageBox[1] : line.top + dy;
                try {
                    record->anchors.emplace(std::make_pair(piece->index, 0),
                                            AnchorPosition{m_currentSpine, cursor->page, x * mm, anchorY * mm});
                } catch (const std::bad_alloc&) {
                }
            }
            // Has to precede the creation of items, which read m_structure.
            if (structures)
                OpenStructureRecord(piece, cursor, cursor->page);
            state.lastPiece = piece->index;
            state.text = nullptr;
        }
        if (cursor->page != state.lastPage) {
            // The first glyph to reach a page fixes its start; later pieces and later calls do not
            // replace it.
            if (record && !record->pageStarts.count(cursor->page)) {
                try {
                    record->pageStarts.emplace(cursor->page, std::make_pair(piece->index, offset));
                    // Offset 0 already has its anchor from the piece start above. If page 5 opens
                    // at character 120 of piece 7, an anchor for (7, 120) is added as well.
                    if (offset > 0)
                        record->anchors.emplace(std::make_pair(piece->index, offset),
                                                AnchorPosition{m_currentSpine, cursor->page, x * mm,
                                                               (line.top + dy) * mm});
                } catch (const std::bad_alloc&) {
                }
            }
            state.lastPage = cursor->page;
            state.text = nullptr;
        }
        if (piece->kind == EK_PIECE_SVG) {
            state.text = nullptr;
            if (callback) {
                std::vector<int32_t> ids;
                if (m_structure)
                    ids.push_back(m_structure->id);
                // The id list goes in holding the record's id, and whatever it holds on return is
                // added to the record's items.
                callback->AddSvgBlock(cursor->page, m_currentSpine,
                                      dynamic_cast<const EKSvgContext*>(piece->payload.get()), pageBox, &ids);
                if (m_structure)
                    m_itemIds.insert(m_itemIds.end(), ids.begin(), ids.end());
            }
            continue;
        }
        EKPageItem* item = MakeTextRun(*run, state.text, g, state, x, y, pageBox);
        if (item && callback)
            callback->AddPageItem(cursor->page, m_currentSpine, item);
        else if (item)
            FreePageItem(item);
    }
    if (structures)
        CloseStructureRecord();
    // A span is otherwise emitted when the next one begins, so the last one has to be emitted
    // here.
    if (state.span.active && state.span.bits)
        EmitInlineDecoration(&m_decorations, *m_context, state.span.style, state.span.bits, state.span.rect,
                             state.span.page, cursor->right - cursor->left);
    // Only the band on the last page counts, as each page break reset y and lineTop: a band from
    // 100 to 160 adds 60.
    if (cursor->lineOpen)
        cursor->y += cursor->lineBottom - cursor->lineTop;
    // A line taller than the page ends its page; what follows starts on the next.
    if (cursor->y > cursor->contentHeight + kLayoutTolerance)
        cursor->y = cursor->contentHeight;
    e->Clear();
    cursor->lineOpen = 0;
    cursor->pendingPieces.clear();
}
