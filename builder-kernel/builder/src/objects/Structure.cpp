// The reflow structure's objects.
#include <new>
#include <optional>
#include <string>

#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "qob/QOBReturnCodes.h"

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
    // Failures end in a null result instead of an exception: nothrow covers the object's own
    // allocation, the catch below the growth of the list.
    std::unique_ptr<T> made(new (std::nothrow) T);
    if (!made)
        return nullptr;
    // Taken before the move, which leaves the unique_ptr empty. The list owns the object and the
    // caller merely borrows this pointer.
    T* raw = made.get();
    try {
        list.push_back(std::move(made));
    } catch (const std::bad_alloc&) {
        // The object is still held by a unique_ptr when the list cannot grow, so it is freed here.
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
    // Keeps the page's ID, or 0 for null. The cast is unchecked, so the page must be a CQOBPage.
    m_pageId = page != nullptr ? static_cast<CQOBPage*>(page)->GetID() : 0;
}

// Pieces, markers and ruby groups share one list, which keeps them in the order of the Add calls.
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
    // Must come before the append, since CloseLast works on the last child. With spilling on it
    // may destroy a paragraph handed out earlier, so callers must finish a paragraph before they
    // add its successor.
    CloseLast();
    CQOBSection* made = AppendNew<CQOBSection>(m_children);
    // Passed down so that the new section can spill paragraphs of its own.
    if (made != nullptr)
        made->SetSpill(m_spill);
    return made;
}

IQOBParagraph* CQOBSection::AddParagraph()
{
    CloseLast();
    return AppendNew<CQOBParagraph>(m_children);
}

// Moves the last paragraph out of memory: its calls go to the spill, and a small node with their
// span takes its place. Without an active spill or children it does nothing.
void CQOBSection::CloseLast()
{
    if (m_spill == nullptr || !m_spill->IsOn() || m_children.empty() || m_children.back() == nullptr)
        return;
    IQOBStructureNode* last = m_children.back().get();
    // An open section stays in place; the recursion goes down to the last paragraph at its end.
    if (last->GetKind() == QOB_NODE_SECTION) {
        static_cast<CQOBSection*>(last)->CloseLast();
        return;
    }
    if (last->GetKind() != QOB_NODE_PARAGRAPH)
        return;
    // The marks before and after SpillParagraph give the start and length of the paragraph's
    // calls.
    const int64_t start = m_spill->calls.Mark();
    const int32_t code = SpillParagraph(*m_spill, static_cast<CQOBParagraph*>(last));
    const int64_t length = m_spill->calls.Mark() - start;
    // Paragraphs written one after the other play as one span.
    if (m_children.size() >= 2 && code == QOB_OK) {
        IQOBStructureNode* before = m_children[m_children.size() - 2].get();
        if (before != nullptr && before->GetKind() == CQOBSpilledParagraphs::kKind) {
            auto* spilled = static_cast<CQOBSpilledParagraphs*>(before);
            // A span starting at 100 with length 40 ends where one starting at 140 with length 25
            // begins, so they merge into 100 with length 65 and the paragraph is removed. A span
            // with an error code stays separate and keeps its code.
            if (spilled->code == QOB_OK && spilled->start + spilled->length == start) {
                spilled->length += length;
                m_children.pop_back();
                return;
            }
        }
    }
    std::unique_ptr<CQOBSpilledParagraphs> spilled(new (std::nothrow) CQOBSpilledParagraphs);
    if (!spilled)
        return;  // the paragraph's calls stay unplayed; it is written from memory
    spilled->start = start;
    spilled->length = length;
    // Kept with the span because the Add methods return a pointer and cannot report the failure.
    spilled->code = code;
    // The assignment destroys the paragraph and so frees its memory.
    m_children.back() = std::move(spilled);
}

void CQOBStory::SetName(const char16_t* name)
{
    CopyText(m_name, name);
}

IQOBSection* CQOBStory::AddSection()
{
    CloseLast();
    CQOBSection* made = AppendNew<CQOBSection>(m_sections);
    if (made != nullptr)
        made->SetSpill(m_spill);
    return made;
}

CQOBStructureRoot::CQOBStructureRoot(QOBDocumentKey key) : m_documentKey(key) {}

CQOBStructureRoot::~CQOBStructureRoot() = default;

IQOBStyleTable* CQOBStructureRoot::GetStyleTable()
{
    // Made on first use. If memory runs out the result is null, and the next call tries again.
    if (!m_styleTable)
        m_styleTable.reset(new (std::nothrow) CQOBStyleTable(m_documentKey));
    return m_styleTable.get();
}

IQOBStory* CQOBStructureRoot::AddStory()
{
    // The previous story's last paragraph is closed before the new story becomes the last one.
    if (!m_stories.empty() && m_stories.back())
        m_stories.back()->CloseLast();
    CQOBStory* made = AppendNew<CQOBStory>(m_stories);
    // Stories point to the root's own member. CloseLast asks IsOn each time, so sections already
    // made take part when spilling starts later.
    if (made != nullptr)
        made->SetSpill(&m_spill);
    return made;
}

bool CQOBStructureRoot::StartSpilling(const CWideString& folder, int32_t version)
{
    // One spill serves one version: a repeated call succeeds for the same version, ignoring the
    // folder, and fails for another.
    if (m_spill.IsOn())
        return m_spill.version == version;
    std::string narrow;
    if (!folder.IsEmpty()) {
        std::optional<std::string> converted = platform::Utf16ToUtf8(
            std::u16string_view(folder.GetText(), static_cast<size_t>(folder.GetLength())),
            platform::OnInvalid::Fail);
        if (converted)
            narrow = *converted;
    }
    // Reached with an empty folder or with one that is not valid UTF-16; both fall back to the
    // private temporary folder.
    if (narrow.empty()) {
        std::error_code ec;
        narrow = platform::PrivateTempFolder(ec);
        if (ec)
            return false;
    }
    if (!m_spill.calls.Open(narrow))
        return false;
    m_spill.version = version;
    return true;
}
