// The paragraph of the structure part as a story unit: its items loaded from
// the pages of its fragments, and the mapping between character offsets,
// fragment children, pages and points.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "model/QuirStructure.h"
#include "parts/Page.h"
#include "parts/PageAccessScope.h"
#include "parts/StructureItems.h"
#include "reflow/StyleSheet.h"
#include "zem/ZemResult.h"

// Translates between a paragraph's running character offsets and its places on pages. LoadItems
// comes first: it fills m_items in fragment order, and each fragment child's EmittedCount tells
// how many items belong to it. The lookups walk the children with WalkChildren, turn those counts
// into item ranges and add up item lengths to get offsets. Until items are loaded most lookups
// report failure, and Clear returns the unit to that state. This constructor only borrows the
// paragraph and the style table, so both must outlive the unit.
CQuirParagraphUnit::CQuirParagraphUnit(CQuirParagraph& paragraph, CQuirStyleTable* styles)
    : m_paragraph(paragraph), m_styles(styles)
{
}

// Takes ownership while the other methods keep using the reference. Moving the pointer does not
// move the paragraph, so the reference stays valid, but m_paragraph must be declared before
// m_owned: members are initialised in declaration order, and `*paragraph` must be read before the
// move.
CQuirParagraphUnit::CQuirParagraphUnit(std::unique_ptr<CQuirParagraph> paragraph, CQuirStyleTable* styles)
    : m_paragraph(*paragraph), m_owned(std::move(paragraph)), m_styles(styles)
{
}

CQuirParagraphUnit::~CQuirParagraphUnit() { Clear(); }

// The list holds raw pointers, so the items are destroyed before the list itself. A later
// LoadItems starts afresh.
void CQuirParagraphUnit::Clear()
{
    if (m_items)
        DestroyReflowItems(*m_items);
    m_items.reset();
    m_charCount = 0;
}

// Does nothing when a list exists, even an empty one. A null scope leaves such an empty list, so
// Clear is needed before items can be loaded with a real scope.
void CQuirParagraphUnit::LoadItems(CQuirPageAccessScope* scope, int32_t flag)
{
    if (m_items)
        return;
    m_items.reset(new (std::nothrow) CQuirReflowItemList());
    if (!m_items || !scope)
        return;
    CQuirReflowItemList& items = *m_items;
    try {
        for (const auto& fragment : m_paragraph.Fragment) {
            const int32_t pageId = fragment->PageID;
            CQuirPage* page = nullptr;
            // A page that may not be viewed is not even requested; it is treated like one that
            // cannot be had.
            if (scope->CanViewPage(pageId))
                page = dynamic_cast<CQuirPage*>(scope->GetPageByID(pageId));
            // Children without a usable page must count zero items. A count left over from an
            // earlier load would shift the item range of every child after them.
            if (page)
                EmitFragmentItems(*fragment, items, page, flag, m_styles);
            else
                for (const auto& child : fragment->Items)
                    child->EmittedCount = 0;
        }
        // The paragraph's end is marked on its last item if that accepts a line feed, otherwise
        // through the last fragment. A paragraph that produced no items gets no ending.
        if (!items.empty() && !items.back()->AppendLineFeed() && !m_paragraph.Fragment.empty())
            EndFragmentParagraph(*m_paragraph.Fragment.back(), items);
        // Page breaks inside the paragraph go; one at its end stays.
        for (size_t i = items.size() > 1 ? items.size() - 1 : 0; i-- > 0;) {
            if (items[i]->GetKind() == QUIR_REFLOW_PAGE_BREAK) {
                delete items[i];
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    } catch (const std::bad_alloc&) {
    }
    // Runs after an allocation failure too, on whatever items were made. An unstyled item takes
    // the attributes of the nearest styled one before it.
    CQuirReflowItem* styled = nullptr;
    for (CQuirReflowItem* item : items) {
        if (item->style)
            styled = item;
        else if (styled)
            item->CopyAttributes(styled);
    }
    // Unstyled items at the start have nothing before them, so they take from the first styled
    // item. With styles none, A, none, B the two passes fill the first and third items from A.
    const auto first = std::find_if(items.begin(), items.end(), [](CQuirReflowItem* item) { return item->style; });
    if (first != items.end())
        for (auto it = items.begin(); it != first; ++it)
            (*it)->CopyAttributes(*first);
    // The paragraph's own style wins if its ID is positive and found in the table. Otherwise the
    // first styled item supplies it, and if there is none either, every item gets null.
    CQuirPieceStyle* paragraphStyle =
        m_styles && m_paragraph.StyleID > 0 ? FindListItemByID(m_paragraph.StyleID, m_styles) : nullptr;
    if (!paragraphStyle && first != items.end())
        paragraphStyle = (*first)->style;
    for (CQuirReflowItem* item : items)
        item->paragraphStyle = paragraphStyle;
    m_charCount = CountReflowCharacters(items);
}

bool CQuirParagraphUnit::StartsOnPage(int32_t pageId) const
{
    // Only the first fragment decides; a paragraph merely continued on the page does not start
    // there.
    return !m_paragraph.Fragment.empty() && m_paragraph.Fragment.front()->PageID == pageId;
}

bool CQuirParagraphUnit::ContainsPage(int32_t pageId) const
{
    return std::any_of(m_paragraph.Fragment.begin(), m_paragraph.Fragment.end(),
                       [&](const std::unique_ptr<CQuirParagraphFragment>& f) { return f->PageID == pageId; });
}

// Sums the half-open range from `first` to `last`. It gives -1 when items are not loaded or the
// range runs past the list, which callers take as a signal to stop. The sum is kept in 64 bits and
// capped, so it cannot wrap into that negative signal.
int32_t CQuirParagraphUnit::CharactersOf(size_t first, size_t last) const
{
    if (!m_items || last > m_items->size())
        return -1;
    int64_t count = 0;
    for (size_t i = first; i < last; ++i)
        count += (*m_items)[i]->GetLength();
    return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

// Gives the offset at which the paragraph first reaches the page. With fragments of 120 and 80
// characters on page 3 and a third on page 4, page 3 gives 0 and page 4 gives 200. `offset` is
// untouched when the answer is false.
bool CQuirParagraphUnit::GetPageCharOffset(int32_t pageId, int32_t* offset) const
{
    int32_t characters = 0;
    size_t item = 0;
    for (const auto& fragment : m_paragraph.Fragment) {
        if (fragment->PageID == pageId) {
            if (offset)
                *offset = characters;
            return true;
        }
        const size_t count = static_cast<size_t>(CountFragmentItems(*fragment));
        const int32_t passed = CharactersOf(item, item + count);
        if (passed < 0)
            return false;
        characters += passed;
        item += count;
    }
    return false;
}

bool CQuirParagraphUnit::EndsWithPageBreak() const
{
    // LoadItems removes page breaks elsewhere in the paragraph, so looking at the last item is
    // enough.
    return m_items && !m_items->empty() && m_items->back()->GetKind() == QUIR_REFLOW_PAGE_BREAK;
}

namespace {

// Calls `visit(fragment, child, firstItem)` for every child in order with the
// index of its first item; stops when it answers true.
template <typename Visit>
void WalkChildren(const CQuirParagraph& paragraph, Visit visit)
{
    // Counts items across fragments, not per fragment, so the index can be used directly in
    // m_items. Negative counts are taken as 0, which keeps it from running backwards.
    size_t item = 0;
    for (const auto& fragment : paragraph.Fragment)
        for (const auto& child : fragment->Items) {
            if (visit(*fragment, *child, item))
                return;
            item += static_cast<size_t>(std::max(child->EmittedCount, 0));
        }
}

// Zero inside the box or on its edge. For a box from (0, 0) to (10, 10), the point (13, 14) is 3
// and 4 away, so the distance is 5.
double DistanceToBox(const double box[4], double x, double y)
{
    const double dx = x < box[0] ? box[0] - x : (x > box[2] ? x - box[2] : 0.0);
    const double dy = y < box[1] ? box[1] - y : (y > box[3] ? y - box[3] : 0.0);
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// A box containing the point ends the walk; otherwise the nearest box on the page is used, and the
// earlier child wins a tie. The outputs are written only on success.
bool CQuirParagraphUnit::HitTest(int32_t pageId, double x, double y, double* distance, int32_t* offset)
{
    if (!m_items || m_items->empty() || m_paragraph.Fragment.empty() || pageId <= 0)
        return false;
    double best = DBL_MAX;
    int32_t bestOffset = 0;
    bool inside = false;
    WalkChildren(m_paragraph, [&](const CQuirParagraphFragment& fragment, const CQuirFragmentItem& child,
                                  size_t firstItem) {
        const int32_t start = CharactersOf(0, firstItem);
        const int32_t own = CharactersOf(firstItem, firstItem + static_cast<size_t>(std::max(child.EmittedCount, 0)));
        // The counts no longer fit the item list, so the walk stops and the best child found so
        // far stands.
        if (start < 0 || own < 0)
            return true;
        if (fragment.PageID != pageId || child.HasEmptyBox())
            return false;
        const double* box = child.Box;
        if (box[0] <= x && x <= box[2] && box[1] <= y && y <= box[3]) {
            const double height = std::fabs(box[3] - box[1]);
            // Only the height within the box is used to estimate the character. In a box from y
            // 100 to 200 holding 80 characters from offset 300, y 150 gives 300 + 0.5 * 80 = 340.
            const double t = height > 0 ? std::clamp((y - box[1]) / height, 0.0, 1.0) : 0.0;
            best = 0;
            bestOffset = start + static_cast<int32_t>(t * own);
            inside = true;
            return true;
        }
        const double d = DistanceToBox(box, x, y);
        // Outside a box the offset is simply the child's first character.
        if (d < best) {
            best = d;
            bestOffset = start;
        }
        return false;
    });
    // No child on this page had a usable box.
    if (best == DBL_MAX)
        return false;
    if (distance)
        *distance = inside ? 0.0 : best;
    if (offset)
        *offset = bestOffset;
    return true;
}

// Gives a point on the left edge of a child's box, lowered by a fraction of its height. Without
// any usable box it still succeeds, with the first fragment's page and the point (0, 0).
int32_t CQuirParagraphUnit::GetCharPosition(int32_t offset, int32_t* pageId, double point[2])
{
    if (!m_items || m_items->empty() || m_paragraph.Fragment.empty())
        return ZEM_E_FAIL;
    int32_t page = m_paragraph.Fragment.front()->PageID;
    const CQuirFragmentItem* current = nullptr;
    double fraction = 0;
    int32_t characters = 0;
    bool found = false;
    WalkChildren(m_paragraph, [&](const CQuirParagraphFragment& fragment, const CQuirFragmentItem& child,
                                  size_t firstItem) {
        // Page and box are changed together, so they describe the same child. A child without a
        // box leaves both at the last one that had a box, and its characters are placed against
        // that.
        if (!child.HasEmptyBox()) {
            current = &child;
            page = fragment.PageID;
            fraction = 0;
        }
        bool passed = false;
        for (size_t i = firstItem; i < firstItem + static_cast<size_t>(std::max(child.EmittedCount, 0)); ++i) {
            if (i >= m_items->size())
                return true;
            const int32_t v = (*m_items)[i]->GetLength();
            if (offset < characters + v) {
                if (v == 0 || child.HasEmptyBox())
                    fraction = passed ? 1 : 0;
                else
                    fraction = (offset == characters ? 0.0 : double(offset - characters - 1)) / v;
                found = true;
                return true;
            }
            characters += v;
            // With an item passed, the position moves to the bottom of the current box, until a
            // later child with a box sets it back to the top.
            fraction = 1;
            passed = true;
        }
        return false;
    });
    (void)found;
    double x = 0, y = 0;
    if (current) {
        x = current->Box[0];
        y = current->Box[1] + std::clamp(fraction, 0.0, 1.0) * std::fabs(current->Box[3] - current->Box[1]);
    }
    if (pageId)
        *pageId = page;
    if (point) {
        point[0] = x;
        point[1] = y;
    }
    return ZEM_OK;
}

int32_t CQuirParagraphUnit::GetCharItemPosition(CQuirPageAccessScope* scope, int32_t offset, int32_t* pageId,
                                                QuirItemPosition* record)
{
    if (!scope)
        return ZEM_E_INVALID_ARG;
    if (!m_items || m_items->empty() || m_paragraph.Fragment.empty())
        return ZEM_E_FAIL;
    int32_t page = m_paragraph.Fragment.front()->PageID;
    int32_t characters = 0;
    // Stays -1 while no item has been matched, which keeps that case apart from a failed
    // GetItemPosition.
    int32_t result = -1;
    bool visited = false;
    WalkChildren(m_paragraph, [&](const CQuirParagraphFragment& fragment, CQuirFragmentItem& child,
                                  size_t firstItem) {
        visited = true;
        page = fragment.PageID;
        int32_t own = 0;
        for (size_t i = firstItem; i < firstItem + static_cast<size_t>(std::max(child.EmittedCount, 0)); ++i) {
            if (i >= m_items->size())
                return true;
            const int32_t v = (*m_items)[i]->GetLength();
            // Children without a box and items without characters cannot hold a position, so the
            // offset falls through to the next item that can.
            if (v > 0 && !child.HasEmptyBox() && offset < characters + v) {
                auto* found = dynamic_cast<CQuirPage*>(scope->GetPageByID(page));
                // The index is relative to the child. With 20 of its characters passed and 120 in
                // all, offset 125 gives 20 + 125 - 120 = 25. If the offset lay in a skipped child,
                // the difference is negative and the index becomes at least 0.
                const int32_t k = std::max(own + offset - characters, 0);
                result = found && GetItemPosition(child, found, 0, k, record, m_styles) ? ZEM_OK : ZEM_E_FAIL;
                return true;
            }
            characters += v;
            own += v;
        }
        return false;
    });
    if (pageId)
        *pageId = page;
    if (result >= 0)
        return result;
    // An offset beyond the last usable item still succeeds, with the page of the last child
    // visited and `record` untouched.
    return visited ? ZEM_OK : ZEM_E_FAIL;
}

// The reverse of GetCharItemPosition: from a place in a page object to the paragraph's offset.
// `offset` is set only when the answer is true.
bool CQuirParagraphUnit::FindCharOffset(IQuirPage* page, int32_t pageId, int32_t blockId,
                                        const QuirItemPosition* record, int32_t* offset)
{
    if (!m_items || m_items->empty() || m_paragraph.Fragment.empty() || pageId <= 0 || blockId <= 0 || !record)
        return false;
    auto* target = dynamic_cast<CQuirPage*>(page);
    bool found = false;
    WalkChildren(m_paragraph, [&](const CQuirParagraphFragment& fragment, CQuirFragmentItem& child,
                                  size_t firstItem) {
        const int32_t start = CharactersOf(0, firstItem);
        if (start < 0)
            return true;
        int32_t index = 0;
        // The page and object tests come first, so FindItemIndex runs only for a child that refers
        // to the object. Its index is relative to the child, hence the added start.
        if (fragment.PageID == pageId && child.RefersToObject(blockId, record->objectId) &&
            FindItemIndex(child, target, 0, *record, &index, m_styles)) {
            if (offset)
                *offset = index + start;
            found = true;
            return true;
        }
        return false;
    });
    return found;
}

// Returns the fragment child, not the reflow item, so the pointer must be cast back to
// CQuirFragmentItem. It belongs to the paragraph and must not be deleted.
void* CQuirParagraphUnit::GetItemAt(int32_t offset)
{
    if (!m_items || m_items->empty() || offset < 0)
        return nullptr;
    int64_t characters = 0;
    size_t index = 0;
    for (; index < m_items->size(); ++index) {
        characters += (*m_items)[index]->GetLength();
        // The first item whose running total exceeds the offset holds it, so empty items are
        // passed over: lengths 5, 0, 3 and offset 5 give item 2.
        if (offset < characters)
            break;
    }
    if (index == m_items->size())
        return nullptr;
    CQuirFragmentItem* hit = nullptr;
    WalkChildren(m_paragraph, [&](const CQuirParagraphFragment&, CQuirFragmentItem& child, size_t firstItem) {
        // Item ranges follow one another, so the first child whose range ends beyond the index is
        // the owner.
        if (index < firstItem + static_cast<size_t>(std::max(child.EmittedCount, 0))) {
            hit = &child;
            return true;
        }
        return false;
    });
    return hit;
}

CWideString CQuirParagraphUnit::GetText() const { return m_items ? ReflowItemsText(*m_items) : CWideString(); }

std::vector<std::unique_ptr<CQuirParagraphUnit>> MakeParagraphUnits(CQuirStructureRoot& root,
                                                                     CQuirStyleTable* styles)
{
    // The units borrow these paragraphs, so `root` must outlive them. They come without items;
    // LoadItems has to be called on each.
    std::vector<CQuirParagraph*> paragraphs;
    for (const auto& story : root.Story)
        CollectParagraphs(*story, paragraphs);
    std::vector<std::unique_ptr<CQuirParagraphUnit>> units;
    units.reserve(paragraphs.size());
    for (CQuirParagraph* paragraph : paragraphs)
        units.push_back(std::make_unique<CQuirParagraphUnit>(*paragraph, styles));
    return units;
}

void CollectParagraphPageIDs(std::set<int32_t>& pageIds, const CQuirParagraph& paragraph)
{
    // Adds to the set without clearing it, so pages of several paragraphs can be gathered, each
    // once.
    for (const auto& fragment : paragraph.Fragment)
        pageIds.insert(fragment->PageID);
}

bool ReferencesObject(const CQuirParagraph& paragraph, int32_t blockId, int32_t objectId)
{
    // IDs of 0 or less match nothing. The test reads only the paragraph's structure and works
    // without loaded items.
    if (blockId <= 0 || objectId <= 0)
        return false;
    for (const auto& fragment : paragraph.Fragment)
        for (const auto& child : fragment->Items)
            if (child->RefersToObject(blockId, objectId))
                return true;
    return false;
}
