/*
 * Turns the book's flat list of nav points into a tree of elements, or makes one flat level from
 * the guide references when there are no nav points. AddNavPoints calls itself once per subtree,
 * and the finished tree is walked with First and Next. Each level has one cursor that those two
 * move, so a walk in order needs no search. The elements point into the book's texts, so the book
 * must outlive the outline.
 */
#include "outline/Outline.h"

#include "package/BookModel.h"

#include <algorithm>
#include <new>

namespace {

EKLinkTarget TargetOf(const HrefLink& link)
{
    EKLinkTarget target{};
    target.spinePosition = link.target ? link.target->spinePosition : 0;
    target.fragment = link.fragment.IsEmpty() ? nullptr : link.fragment.GetText();
    return target;
}

// The points from `first` to `last` of one level, with their children.
void AddNavPoints(CEKOutlineLevel& level, const std::vector<NavPointRecord>& points, std::size_t first, std::size_t last)
{
    // A record's end is the position after its last descendant, so the step passes the whole
    // subtree: if record 0 ends at 3, the next sibling is record 3. The maximum with at + 1 keeps
    // the loop moving when end is not beyond the record itself.
    for (std::size_t at = first; at < last; at = std::max<std::size_t>(points[at].end, at + 1)) {
        const NavPointRecord& record = points[at];
        try {
            auto element = std::make_unique<CEKOutlineElem>(record.label.GetText(), TargetOf(record.link));
            AddNavPoints(element->Level(), points, at + 1, std::min<std::size_t>(record.end, last));
            level.Children().push_back(std::move(element));
        } catch (const std::bad_alloc&) {
            // The element is skipped.
        }
    }
    level.SetCursorToEnd();
}

}  // namespace

IEPKOutlineElem* CEKOutlineLevel::First()
{
    if (m_children.empty())
        return nullptr;
    m_cursor = 0;
    return m_children.front().get();
}

IEPKOutlineElem* CEKOutlineLevel::Next(IEPKOutlineElem* element)
{
    if (m_children.empty() || !element)
        return nullptr;
    // In a walk the cursor already stands on the element handed out last. For another element the
    // search starts again at the front.
    if (m_cursor >= m_children.size() || m_children[m_cursor].get() != element)
        m_cursor = 0;
    for (std::size_t i = m_cursor; i < m_children.size(); ++i) {
        if (m_children[i].get() != element)
            continue;
        m_cursor = i + 1;
        return m_cursor < m_children.size() ? m_children[m_cursor].get() : nullptr;
    }
    return nullptr;
}

CEKOutlineElem::CEKOutlineElem(const char16_t* title, const EKLinkTarget& target)
    : m_title(title), m_target(target)
{
}

void CEKOutline::BuildOutline()
{
    if (!m_book)
        return;
    if (!m_book->navigation.empty()) {
        AddNavPoints(m_level, m_book->navigation, 0, m_book->navigation.size());
        return;
    }
    for (const std::unique_ptr<GuideReference>& reference : m_book->guide) {
        if (!reference)
            continue;
        try {
            m_level.Children().push_back(
                std::make_unique<CEKOutlineElem>(reference->title.GetText(), TargetOf(reference->link)));
        } catch (const std::bad_alloc&) {
        }
    }
    m_level.SetCursorToEnd();
}
