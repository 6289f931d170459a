// The reflow structure's objects.
#include <new>

#include "document/Page.h"
#include "objects/StructureContentObjects.h"
#include "objects/StructureStyleObjects.h"
#include "objects/StructureObjects.h"

namespace {

void CopyText(CWideString& target, const char16_t* text)
{
    if (text == nullptr)
        target.Empty();
    else
        target = text;
}

// Appends a new T to a list of owners of T's base; null when it cannot be made.
template <class T, class Base>
T* AppendNew(std::vector<std::unique_ptr<Base>>& list)
{
    std::unique_ptr<T> made(new (std::nothrow) T);
    if (!made)
        return nullptr;
    T* raw = made.get();
    try {
        list.push_back(std::move(made));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return raw;
}

}  // namespace

void CQOBFragment::SetName(const char16_t* name)
{
    CopyText(m_name, name);
}

void CQOBFragment::SetPage(IQOBPage* page)
{
    m_pageId = page != nullptr ? static_cast<CQOBPage*>(page)->GetID() : 0;
}

IQOBPiece* CQOBFragment::AddPiece()
{
    return AppendNew<CQOBPiece>(m_children);
}

IQOBMarker* CQOBFragment::AddMarker()
{
    return AppendNew<CQOBMarker>(m_children);
}

IQOBRubyGroup* CQOBFragment::AddRubyGroup()
{
    return AppendNew<CQOBRubyGroup>(m_children);
}

void CQOBParagraph::SetName(const char16_t* name)
{
    CopyText(m_name, name);
}

void CQOBParagraph::SetStyle(IQOBPieceStyle* style)
{
    m_styleId = PieceStyleIdOf(style);
}

IQOBFragment* CQOBParagraph::AddFragment()
{
    return AppendNew<CQOBFragment>(m_fragments);
}

void CQOBSection::SetName(const char16_t* name)
{
    CopyText(m_name, name);
}

IQOBSection* CQOBSection::AddSubSection()
{
    return AppendNew<CQOBSection>(m_children);
}

IQOBParagraph* CQOBSection::AddParagraph()
{
    return AppendNew<CQOBParagraph>(m_children);
}

void CQOBStory::SetName(const char16_t* name)
{
    CopyText(m_name, name);
}

IQOBSection* CQOBStory::AddSection()
{
    return AppendNew<CQOBSection>(m_sections);
}

CQOBStructureRoot::CQOBStructureRoot(QOBDocumentKey key) : m_documentKey(key) {}

CQOBStructureRoot::~CQOBStructureRoot() = default;

IQOBStyleTable* CQOBStructureRoot::GetStyleTable()
{
    if (!m_styleTable)
        m_styleTable.reset(new (std::nothrow) CQOBStyleTable(m_documentKey));
    return m_styleTable.get();
}

IQOBStory* CQOBStructureRoot::AddStory()
{
    return AppendNew<CQOBStory>(m_stories);
}
