/*
 * Builds a line from text pieces and answers questions about where its characters lie on the
 * pages. AddEntry stores each piece twice, in the owning item list and in an entry with its page
 * and box, and both lists keep the same order. Queries walk the entries and add up piece lengths,
 * so a character offset counts from the start of the line. FinishLine comes after the last
 * AddEntry, since it changes the last piece.
 */
#include "reflow/PageTextLine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

CQuirPageTextLine::~CQuirPageTextLine() { Clear(); }

void CQuirPageTextLine::AddEntry(CQuirTextPiece* piece, int32_t pageId, const double box[4])
{
    if (!m_pieces)
        m_pieces = std::make_unique<CQuirReflowItemList>();
    if (!piece)
        return;
    m_pieces->push_back(piece);
    m_entries.push_back({piece, pageId, {box[0], box[1], box[2], box[3]}});
    m_charCount += piece->GetLength();
}

void CQuirPageTextLine::FinishLine()
{
    if (m_pieces && !m_pieces->empty())
        m_pieces->back()->AppendLineFeed();
    // The line feed may have lengthened the last piece, so the sum kept by AddEntry no longer
    // holds.
    m_charCount = 0;
    for (const Entry& entry : m_entries)
        m_charCount += entry.piece->GetLength();
}

void CQuirPageTextLine::CollectPageIds(std::set<int32_t>& pageIds) const
{
    for (const Entry& entry : m_entries)
        pageIds.insert(entry.pageId);
}

void CQuirPageTextLine::Clear()
{
    // The entries only borrow the pieces, so they go before the pieces are destroyed.
    m_entries.clear();
    if (m_pieces)
        DestroyReflowItems(*m_pieces);
    m_pieces.reset();
    m_charCount = 0;
}

bool CQuirPageTextLine::ContainsPage(int32_t pageId) const
{
    if (pageId <= 0)
        return false;
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.pageId == pageId; });
}

bool CQuirPageTextLine::GetPageCharOffset(int32_t pageId, int32_t* offset) const
{
    if (!ContainsPage(pageId))
        return false;
    if (offset)
        *offset = 0;
    return true;
}

bool CQuirPageTextLine::HitTest(int32_t pageId, double x, double y, double* distance, int32_t* offset)
{
    if (pageId <= 0)
        return false;
    double best = DBL_MAX;
    int32_t bestOffset = 0;
    int32_t running = 0;
    for (const Entry& entry : m_entries) {
        const int32_t count = entry.piece->GetLength();
        if (entry.pageId == pageId) {
            const double* b = entry.box;
            // A point inside a box, edges included, ends the search at distance 0. The offset is
            // that of the piece's first character, not of the character under the point.
            if (b[0] <= x && x <= b[2] && b[1] <= y && y <= b[3]) {
                best = 0;
                bestOffset = running;
                break;
            }
            // Outside the boxes, the distance is measured to the top-left corner (x0, y0), not to
            // the nearest edge.
            const double d = std::sqrt((y - b[1]) * (y - b[1]) + (x - b[0]) * (x - b[0]));
            if (d < best) {
                best = d;
                bestOffset = running;
            }
        }
        // Pieces on other pages count too, which keeps the offset relative to the whole line.
        running += count;
    }
    if (distance)
        *distance = best;
    if (offset)
        *offset = bestOffset;
    // False when no piece lies on the page; the distance given out is then DBL_MAX.
    return best < DBL_MAX;
}

int32_t CQuirPageTextLine::GetCharPosition(int32_t index, int32_t* pageId, double point[2])
{
    double x = 0, y = 0;
    int32_t page = 0;
    int32_t start = 0;
    for (const Entry& entry : m_entries) {
        const int32_t count = entry.piece->GetLength();
        if (count <= 0)
            continue;
        if (index >= start && index < start + count) {
            double fraction = index == start ? 0.0 : double(index - start - 1) / count;
            fraction = std::clamp(fraction, 0.0, 1.0);
            x = entry.box[0];
            y = entry.box[1] + fraction * std::fabs(entry.box[3] - entry.box[1]);
            page = entry.pageId;
            break;
        }
        start += count;
    }
    // An index beyond the last character leaves page 0 and the point (0, 0), and the result is 0
    // all the same, so the caller has to look at the page.
    if (pageId)
        *pageId = page;
    if (point) {
        point[0] = x;
        point[1] = y;
    }
    return 0;
}
