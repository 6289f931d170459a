/*
 * Presents the model's outline tree through the outline item interface. Each view wraps one entry
 * it does not own, which must outlive it, and a null entry behaves as an untitled item without
 * children. GetChild makes the child views lazily and keeps them, so asking again for an index
 * returns the same object.
 */
#include "parts/OutlineView.h"

#include <new>

#include "base/NumberParse.h"
#include "model/QuirDocModel.h"

CQuirOutlineView::~CQuirOutlineView() = default;

void* CQuirOutlineView::CastTo(int32_t id)
{
    // Only the root view answers 49; IDs not answered here go to the entry.
    if (id == 50 || (id == 49 && m_root))
        return static_cast<IQuirOutlineItem*>(this);
    return m_entry ? m_entry->CastTo(id) : nullptr;
}

const char16_t* CQuirOutlineView::GetTitle()
{
    return m_root || !m_entry || m_entry->Title.IsEmpty() ? nullptr : m_entry->Title.GetText();
}

bool CQuirOutlineView::IsExpanded() { return m_entry && m_entry->Expanded != 0; }

// The first two hexadecimal digits of the stored style.
int32_t CQuirOutlineView::GetTextStyle()
{
    if (!m_entry || !m_entry->TextStyle || m_entry->TextStyle->GetLength() < 2)
        return 0;
    const char16_t* text = m_entry->TextStyle->GetText();
    const int32_t high = HexDigitValue(text[0]), low = HexDigitValue(text[1]);
    // For example "1F" gives 1 * 16 + 15 = 31; one bad digit makes the whole style 0.
    return high < 0 || low < 0 ? 0 : high * 16 + low;
}

IQuirObject* CQuirOutlineView::GetActions() { return m_entry ? m_entry->Actions.get() : nullptr; }

int32_t CQuirOutlineView::GetChildCount()
{
    return m_entry ? static_cast<int32_t>(m_entry->OutlineElem.size()) : 0;
}

IQuirOutlineItem* CQuirOutlineView::GetChild(int32_t index)
{
    // This check also covers a null entry, whose child count is 0.
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    if (m_children.size() != m_entry->OutlineElem.size()) {
        try {
            m_children.resize(m_entry->OutlineElem.size());
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    auto& child = m_children[static_cast<size_t>(index)];
    if (!child)
        child.reset(new (std::nothrow) CQuirOutlineView(m_entry->OutlineElem[static_cast<size_t>(index)].get(), false));
    return child.get();
}
