/*
 * Keeps a flat, 1-based table of pages in step with the nested page sets of the model. Index
 * recounts the sets and fills the table and the ID map by walking the tree; AssignPageNumbers
 * walks it again to write part paths and the template lists in effect. Insertion and removal find
 * their place by the set counts, so those must be right before either runs, and then update tree,
 * table and map. Removal also shifts the page sections, while insertion leaves that to a separate
 * call.
 */
#include "parts/PageDirectory.h"

#include <climits>

#include <new>
#include <utility>

#include "model/QuirDocModel.h"
#include "parts/MainHeader.h"

namespace {

// Set counts from the children, deepest sets first, without recursion.
void RecountSets(CQuirPageSet& root)
{
    // Parents enter the list before their children, so the second loop can run backwards and find
    // each child's count done. The index loop is needed because the list grows while it is read.
    std::vector<CQuirPageSet*> order{&root};
    for (size_t i = 0; i < order.size(); ++i)
        for (auto& item : order[i]->Items)
            if (item && item->GetItemKind() == 1)
                order.push_back(static_cast<CQuirPageSet*>(item.get()));
    for (size_t i = order.size(); i-- > 0;) {
        int32_t count = 0;
        for (auto& item : order[i]->Items) {
            if (!item)
                continue;
            // A root with one page and a set of two pages: the set gets 2 first, then the root 1 +
            // 2 = 3.
            count += item->GetItemKind() == 1 ? static_cast<CQuirPageSet*>(item.get())->Count : 1;
        }
        order[i]->Count = count;
    }
}

// Visits the pages in tree order with the template list in effect: a set's
// own list, else the nearest enclosing one.
template <typename Visit>
void WalkPages(CQuirPageSet& root, Visit visit)
{
    // One open set on the walk: next is the item to resume at, templates the list in effect,
    // borrowed from the set that holds it, or null.
    struct Frame {
        CQuirPageSet* set;
        size_t next;
        const std::vector<int32_t>* templates;
    };
    std::vector<Frame> stack{{&root, 0, root.Template.get()}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next >= frame.set->Items.size()) {
            stack.pop_back();
            continue;
        }
        CQuirPageTreeItem* item = frame.set->Items[frame.next++].get();
        if (!item)
            continue;
        if (item->GetItemKind() == 1) {
            auto* set = static_cast<CQuirPageSet*>(item);
            // The inherited list is read before the push, which may move the stack and leave frame
            // dangling; frame is not used afterwards.
            stack.push_back({set, 0, set->Template ? set->Template.get() : frame.templates});
        } else if (!visit(static_cast<CQuirPageRef*>(item), frame.templates)) {
            return;
        }
    }
}

}  // namespace

CQuirPageDirectory::CQuirPageDirectory(std::unique_ptr<CQuirPages> pages) : m_pages(std::move(pages))
{
    // The empty element 0 lets a page number index the table directly; GetCount subtracts it.
    m_table.push_back({nullptr, nullptr});
}

CQuirPageDirectory::~CQuirPageDirectory() = default;

void CQuirPageDirectory::Index()
{
    m_table.assign(1, {nullptr, nullptr});
    m_byId.clear();
    m_loadedCount = 0;
    if (!m_pages || !m_pages->PageSet)
        return;
    RecountSets(*m_pages->PageSet);
    m_loadedCount = m_pages->PageSet->Count;
    // Template lists stay null here; AssignPageNumbers fills them in.
    WalkPages(*m_pages->PageSet, [this](CQuirPageRef* page, const std::vector<int32_t>*) {
        m_table.push_back({page, nullptr});
        m_byId[page->ID] = page;
        return true;
    });
}

int32_t CQuirPageDirectory::GetPageID(int32_t page) const
{
    if (page < 1 || page > GetCount())
        return 0;
    return m_table[static_cast<size_t>(page)].page->ID;
}

const std::vector<int32_t>* CQuirPageDirectory::GetTemplates(int32_t page) const
{
    if (page < 1 || page > GetCount())
        return nullptr;
    return m_table[static_cast<size_t>(page)].templates;
}

int32_t CQuirPageDirectory::FindPageNumber(int32_t id) const
{
    // The map holds pages, not numbers, so insertions need not renumber it; the number comes from
    // a linear scan of the table.
    auto found = m_byId.find(id);
    if (found == m_byId.end())
        return 0;
    for (size_t n = 1; n < m_table.size(); ++n)
        if (m_table[n].page == found->second)
            return static_cast<int32_t>(n);
    return 0;
}

int32_t CQuirPageDirectory::AssignPageNumbers(std::vector<CWideString>& paths, const CWideString& baseFolder)
{
    if (!m_pages || !m_pages->PageSet)
        return 0;
    size_t counter = 1;
    int32_t result = 0;
    WalkPages(*m_pages->PageSet, [&](CQuirPageRef* page, const std::vector<int32_t>* templates) {
        // Element 0 of paths is left alone, so n pages need n + 1 elements. When the room ends,
        // the entries filled so far stay.
        if (counter >= paths.size() || counter >= m_table.size()) {
            result = 1;
            return false;
        }
        paths[counter] = CWideString(CombinePackagePath(baseFolder.GetText(), page->BaseLoc.GetText()).c_str());
        m_table[counter] = {page, templates};
        ++counter;
        return true;
    });
    return result;
}

const CQuirPageSections* CQuirPageDirectory::GetSections() const
{
    return m_pages ? m_pages->PageSections.get() : nullptr;
}

// Position counts within this set, and page is moved from only once its place is found. For a root
// of A, set(B, C), D and position 3, A leaves 2, the set holds at least 2, and inside it B leaves
// 1, so the page goes before C. Position 4 passes the whole set and goes before D, in the root.
int32_t CQuirPageDirectory::InsertInSet(CQuirPageSet& set, int32_t position, std::unique_ptr<CQuirPageRef>& page,
                                        const std::vector<int32_t>** templates)
{
    // An empty set takes any position. A child is entered only when its count reaches the
    // position, so appending at count + 1 happens in the root.
    if (set.Items.empty() || position == set.Count + 1) {
        set.Items.push_back(std::move(page));
        ++set.Count;
        *templates = set.Template.get();
        return 0;
    }
    if (position > set.Count + 1 || position < 1)
        return 1;
    for (size_t i = 0; i < set.Items.size(); ++i) {
        CQuirPageTreeItem* item = set.Items[i].get();
        if (!item)
            continue;
        if (item->GetItemKind() == 1) {
            auto* child = static_cast<CQuirPageSet*>(item);
            if (child->Count >= position) {
                int32_t result = InsertInSet(*child, position, page, templates);
                if (result == 0)
                    ++set.Count;
                return result;
            }
            position -= child->Count;
        } else if (position == 1) {
            set.Items.insert(set.Items.begin() + static_cast<std::ptrdiff_t>(i), std::move(page));
            ++set.Count;
            *templates = set.Template.get();
            return 0;
        } else {
            --position;
        }
    }
    return 1;
}

int32_t CQuirPageDirectory::InsertPage(int32_t position, int32_t id, const char16_t* baseLoc)
{
    if (!m_pages)
        return 1;
    if (!m_pages->PageSet) {
        m_pages->PageSet.reset(new (std::nothrow) CQuirPageSet);
        if (!m_pages->PageSet)
            return 8;
    }
    if (position < 1 || position > GetCount() + 1)
        return 1;
    std::unique_ptr<CQuirPageRef> page(new (std::nothrow) CQuirPageRef);
    if (!page)
        return 8;
    page->ID = id;
    page->BaseLoc = CWideString(baseLoc ? baseLoc : u"");
    CQuirPageRef* made = page.get();
    try {
        // Reserved before the tree changes, so the table insert below needs no allocation once the
        // page is in the tree.
        m_table.reserve(m_table.size() + 1);
        const std::vector<int32_t>* templates = nullptr;
        int32_t result = InsertInSet(*m_pages->PageSet, position, page, &templates);
        if (result != 0)
            return result;
        // The set the page went into gives its own template list.
        m_table.insert(m_table.begin() + position, Entry{made, templates});
        m_byId[id] = made;
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return 0;
}

int32_t CQuirPageDirectory::RemoveFromSet(CQuirPageSet& set, int32_t position)
{
    if (position < 1 || position > set.Count)
        return 1;
    for (size_t i = 0; i < set.Items.size(); ++i) {
        CQuirPageTreeItem* item = set.Items[i].get();
        if (!item)
            continue;
        if (item->GetItemKind() == 1) {
            auto* child = static_cast<CQuirPageSet*>(item);
            if (child->Count >= position) {
                int32_t result = RemoveFromSet(*child, position);
                if (result == 0)
                    --set.Count;
                return result;
            }
            position -= child->Count;
        } else if (position == 1) {
            auto* page = static_cast<CQuirPageRef*>(item);
            // Done before the erase, while the page can still be read. With a shared ID the map
            // may name another page, whose entry must stay.
            auto mapped = m_byId.find(page->ID);
            if (mapped != m_byId.end() && mapped->second == page)
                m_byId.erase(mapped);
            set.Items.erase(set.Items.begin() + static_cast<std::ptrdiff_t>(i));
            --set.Count;
            return 0;
        } else {
            --position;
        }
    }
    return 1;
}

int32_t CQuirPageDirectory::RemovePage(int32_t position)
{
    if (!m_pages || !m_pages->PageSet || position < 1 || position > GetCount())
        return 1;
    int32_t result = RemoveFromSet(*m_pages->PageSet, position);
    if (result == 0) {
        m_table.erase(m_table.begin() + position);
        ShiftSectionsAfterRemoval(position);
    }
    return result;
}

void CQuirPageDirectory::ShiftSectionsForInsertion(int32_t position)
{
    if (!m_pages || !m_pages->PageSections)
        return;
    for (CQuirPageSection& section : m_pages->PageSections->PageSection) {
        // Such an end cannot be raised without overflow, so the section is left as it is.
        if (section.PageSeqEnd == INT32_MAX)
            continue;
        // A section 3 to 5 becomes 4 to 6 for position 3, 3 to 6 for position 4, and is unchanged
        // for position 6.
        if (position <= section.PageSeqBegin) {
            ++section.PageSeqBegin;
            ++section.PageSeqEnd;
        } else if (position <= section.PageSeqEnd) {
            ++section.PageSeqEnd;
        }
    }
}

// Page sections follow a removed page: later ones move down, the one holding
// it shrinks (its other pages keep their shown numbers) or goes when empty.
void CQuirPageDirectory::ShiftSectionsAfterRemoval(int32_t position)
{
    if (!m_pages->PageSections)
        return;
    auto& sections = m_pages->PageSections->PageSection;
    for (auto it = sections.begin(); it != sections.end();) {
        if (position < it->PageSeqBegin) {
            --it->PageSeqBegin;
            --it->PageSeqEnd;
        } else if (position <= it->PageSeqEnd) {
            if (it->PageSeqBegin == it->PageSeqEnd) {
                it = sections.erase(it);
                continue;
            }
            // Removing page 3 of a section 3 to 5 gives 3 to 4; old page 4 now comes first, so the
            // starting number goes up by one to keep its shown number.
            if (position == it->PageSeqBegin && it->PageNumBegin < INT32_MAX)
                ++it->PageNumBegin;
            --it->PageSeqEnd;
        }
        ++it;
    }
    if (sections.empty())
        m_pages->PageSections.reset();
}
