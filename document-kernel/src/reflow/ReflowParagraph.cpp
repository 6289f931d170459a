// The paragraph the reflow assembler makes: its pieces with their pages and
// boxes, and the story unit's mapping between characters, pages and points.
#include "reflow/ReflowParagraph.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "zem/ZemResult.h"

CReflowParagraph::~CReflowParagraph() { DestroyReflowItems(m_pieces); }

// Keeps m_pieces and m_entries parallel: piece i came from the page, object and box in entry i.
// The other methods index both lists with one number, so a piece must never be added to one list
// alone.
int32_t CReflowParagraph::AddPiece(CQuirReflowItem* piece, int32_t pageNumber, int32_t pageId, int32_t objectId,
                                   const double box[4])
{
    if (!piece)
        return ZEM_E_INVALID_ARG;
    try {
        // Room for the entry is made before the piece is stored, so the push_back of the entry
        // further down cannot throw and leave a piece without its entry.
        m_entries.reserve(m_entries.size() + 1);
        m_pieces.push_back(piece);
    } catch (const std::bad_alloc&) {
        delete piece;
        return ZEM_E_NO_MEMORY;
    }
    // The empty braces zero the box, so a piece added without one sits at the point (0, 0) for
    // HitTest and GetCharPosition.
    Entry entry{pageNumber, pageId, objectId, {}};
    if (box)
        std::copy(box, box + 4, entry.box);
    m_entries.push_back(entry);
    // Summed in 64 bits and capped at INT32_MAX, since two large int32_t lengths could overflow.
    const int64_t length = int64_t(m_length) + piece->GetLength();
    m_length = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
    return ZEM_OK;
}

void CReflowParagraph::Finish()
{
    // The line feed can lengthen the last piece, so the total is counted afresh instead of being
    // kept from AddPiece.
    if (!m_pieces.empty())
        m_pieces.back()->AppendLineFeed();
    m_length = std::min(CountReflowCharacters(m_pieces), INT32_MAX);
}

const double* CReflowParagraph::GetPieceBox(size_t index) const
{
    return index < m_entries.size() ? m_entries[index].box : nullptr;
}

bool CReflowParagraph::StartsOnPage(int32_t pageId) const
{
    return !m_entries.empty() && m_entries.front().pageId == pageId;
}

bool CReflowParagraph::ContainsPage(int32_t pageId) const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.pageId == pageId; });
}

bool CReflowParagraph::GetPageCharOffset(int32_t pageId, int32_t* offset) const
{
    // Adds up the lengths of the pieces before the first one on the page. With pieces of 5 and 7
    // characters on one page and a third on the next, the offset for the next page is 12.
    int64_t characters = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].pageId == pageId) {
            if (offset)
                *offset = static_cast<int32_t>(std::min<int64_t>(characters, INT32_MAX));
            return true;
        }
        characters += m_pieces[i]->GetLength();
    }
    return false;
}

int32_t CReflowParagraph::EntryAt(int32_t offset, int32_t* start) const
{
    if (offset < 0)
        return -1;
    int64_t characters = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const int32_t length = m_pieces[i]->GetLength();
        // Each piece covers a half-open range. With lengths 5 and 7, offset 4 gives entry 0,
        // offset 5 gives entry 1 with start 5, and offset 12 gives -1. A piece of length 0 is
        // never chosen.
        if (offset < characters + length) {
            if (start)
                *start = static_cast<int32_t>(characters);
            return static_cast<int32_t>(i);
        }
        characters += length;
    }
    return -1;
}

bool CReflowParagraph::FindCharOffset(IQuirPage*, int32_t pageId, int32_t, const QuirItemPosition* record,
                                      int32_t* offset)
{
    if (!record)
        return false;
    int64_t characters = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // Object IDs are compared together with the page ID. The record's second and third fields
        // are not used, so a position inside the object still maps to the start of its first
        // piece.
        if (m_entries[i].pageId == pageId && m_entries[i].objectId == record->objectId) {
            if (offset)
                *offset = static_cast<int32_t>(std::min<int64_t>(characters, INT32_MAX));
            return true;
        }
        characters += m_pieces[i]->GetLength();
    }
    return false;
}

bool CReflowParagraph::HitTest(int32_t pageId, double x, double y, double* distance, int32_t* offset)
{
    bool found = false;
    double best = 0.0;
    int64_t characters = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (e.pageId == pageId) {
            // Each axis gives 0 between the box's edges and otherwise the gap to the nearer edge.
            // For the box (10, 10, 20, 20) and the point (23, 24), dx is 3, dy is 4 and the
            // distance is 5. This needs boxes with left <= right and top <= bottom.
            const double dx = std::max({e.box[0] - x, 0.0, x - e.box[2]});
            const double dy = std::max({e.box[1] - y, 0.0, y - e.box[3]});
            const double d = std::hypot(dx, dy);
            // The strict comparison lets the earlier piece win a tie, for example where two boxes
            // overlap under the point.
            if (!found || d < best) {
                found = true;
                best = d;
                if (offset)
                    *offset = static_cast<int32_t>(std::min<int64_t>(characters, INT32_MAX));
            }
        }
        characters += m_pieces[i]->GetLength();
    }
    if (found && distance)
        *distance = best;
    return found;
}

int32_t CReflowParagraph::GetCharItemPosition(CQuirPageAccessScope*, int32_t offset, int32_t* pageId,
                                              QuirItemPosition* record)
{
    int32_t start = 0;
    const int32_t index = EntryAt(offset, &start);
    if (index < 0)
        return ZEM_E_FAIL;
    const Entry& e = m_entries[static_cast<size_t>(index)];
    if (pageId)
        *pageId = e.pageId;
    // The third field counts from the start of the piece, not of the paragraph: with pieces of 5
    // and 7 characters, offset 8 gives 3.
    if (record)
        *record = QuirItemPosition{e.objectId, 0, offset - start};
    return ZEM_OK;
}

int32_t CReflowParagraph::GetCharPosition(int32_t offset, int32_t* pageId, double point[2])
{
    const int32_t index = EntryAt(offset, nullptr);
    const Entry* e = index >= 0 ? &m_entries[static_cast<size_t>(index)] : nullptr;
    if (pageId)
        *pageId = e ? e->pageId : 0;
    // The point belongs to the whole piece, so all characters of one piece share it.
    if (point) {
        point[0] = e ? e->box[0] : 0.0;
        point[1] = e ? e->box[1] : 0.0;
    }
    return ZEM_OK;
}
