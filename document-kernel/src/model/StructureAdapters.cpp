// The writer adapters of the structure part and the outline entries.
#include "model/DocumentHooks.h"
#include "model/ModelAdapters.h"
#include "model/QuirDocModel.h"
#include "model/QuirStructure.h"
#include "model/QuirWriters.h"
#include "model/UnitAdapters.h"
#include "zem/ZemResult.h"

#include <algorithm>
#include <cstdint>

namespace {

// Takes the child at `index` out of `list`, reports the change, then
// destroys it: 1 for an empty list, 5 for an index not below the count.
template <typename O, typename T>
int32_t TakeOutAndDestroy(O& owner, QuirList<T>& list, size_t index)
{
    // The empty list is tested before the index, so a call on an empty list gives 1 whatever index
    // came in. With two entries, index 2 gives 5.
    if (list.empty())
        return ZEM_E_FAIL;
    if (index >= list.size())
        return ZEM_E_INVALID_ARG;
    // The child is moved into a local owner first, because erasing the slot would otherwise
    // destroy it at once. The change is reported when the list has already closed the gap but the
    // child still exists, and reset() destroys it last.
    std::unique_ptr<T> child = std::move(list[index]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    NotifyNodeModified(owner);
    child.reset();
    return ZEM_OK;
}

// A unique_ptr<CWideString> member set from a text: null or empty clears it.
template <typename T>
void* SetOptionalText(T& owner, std::unique_ptr<CWideString>& member, const char16_t* text)
{
    // Clearing drops the string object itself, so an unset text is a null member and not an empty
    // string. The change is reported even when the member was already null.
    if (!text || !*text) {
        member.reset();
    } else if (!member || text != member->GetText()) {
        // The copy is finished before the old string is replaced. A failed allocation therefore
        // returns null with the old text still in place and nothing reported, and a text that
        // points into the old string stays readable while it is copied.
        auto copy = std::unique_ptr<CWideString>(new (std::nothrow) CWideString(text));
        if (!copy)
            return nullptr;
        member = std::move(copy);
    }
    return NotifyNodeModified(owner);
}

// Makes a node, attaches it and inserts it at `index` (clamped); null
// without memory.
template <typename T, typename B, typename O>
T* InsertMade(O& owner, QuirList<B>& list, int32_t index)
{
    auto node = std::unique_ptr<T>(new (std::nothrow) T());
    if (!node)
        return nullptr;
    // The raw pointer is taken now because ownership moves into the list below. It stays valid
    // afterwards, since the list holds the node by pointer and moving list entries does not move
    // the node.
    T* raw = node.get();
    raw->Attach(&owner);
    // A negative index becomes 0 before the cast; cast directly, -1 would turn into a huge size_t
    // and be clamped to the end instead of the front. If the insertion fails, the new node is
    // destroyed with its temporary owner and no change is reported.
    if (InsertListItem(list, static_cast<size_t>(index < 0 ? 0 : index), std::unique_ptr<B>(std::move(node))) != 0)
        return nullptr;
    NotifyNodeModified(owner);
    return raw;
}

// Moves `from[fromIndex]` to `to` at `index` (clamped) without destroying
// it: 5 when the source has no such entry, 8 without memory.
template <typename O, typename S, typename T>
int32_t MoveBetween(O& target, QuirList<T>& to, int32_t index, S& sourceOwner, QuirList<T>& from, int32_t fromIndex)
{
    // The sign is tested before the cast to size_t. The position in the target is not an error
    // case, as it is clamped below.
    if (fromIndex < 0 || static_cast<size_t>(fromIndex) >= from.size())
        return ZEM_E_INVALID_ARG;
    try {
        // Room is reserved while the child still belongs to the source. The insert further down
        // then needs no allocation, so running out of memory leaves both lists as they were, and a
        // child cannot be lost between them.
        to.reserve(to.size() + 1);
    } catch (const std::bad_alloc&) {
        return ZEM_E_NO_MEMORY;
    }
    std::unique_ptr<T> moved = std::move(from[static_cast<size_t>(fromIndex)]);
    from.erase(from.begin() + fromIndex);
    // The position is clamped to the present target size: with three entries, index 9 gives 3
    // (append) and index -4 gives 0.
    const size_t at = index < 0 ? 0 : std::min(static_cast<size_t>(index), to.size());
    // The new parent is set before the child enters the target list, so the parent link is right
    // by the time either owner is notified.
    moved->Attach(&target);
    to.insert(to.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
    // Both owners are told, since both lists changed, and this waits until the child has its final
    // place. When source and target sit in different trees, one notification could not reach both.
    NotifyNodeModified(sourceOwner);
    NotifyNodeModified(target);
    return ZEM_OK;
}

// A section child's index among the subsections, which follow the
// paragraphs: 0 for an index among the paragraphs.
int32_t SubSectionIndex(int32_t index, size_t paragraphs)
{
    // The cast is reached after the negative test, and the subtraction below only with an index
    // above the paragraph count, so it cannot wrap. With 3 paragraphs, index 2 or 3 gives 0 and
    // index 5 gives 2.
    if (index < 0 || static_cast<size_t>(index) <= paragraphs)
        return 0;
    return static_cast<int32_t>(static_cast<size_t>(index) - paragraphs);
}

// True when `node` is `section` or one of its ancestors: moving it below
// `section` would make it its own descendant.
bool IsSelfOrAncestor(const CQuirNode* node, const CQuirSection& section)
{
    // The walk starts at the section itself and follows the parent links up to the root, so it
    // costs one step per nesting level. It relies on the moves in this file attaching a node to
    // its new parent.
    for (const CQuirNode* at = &section; at; at = at->GetParent())
        if (at == node)
            return true;
    return false;
}

// The model node behind an editing interface of another adapter class.
template <typename T>
T* EditedNode(IQuirObject* face)
{
    // CastTo hands back an untyped pointer, which is read as a CQuirNode; the dynamic_cast then
    // checks the real node class. A null face, a face without a node and a node of another class
    // all end as null, which the callers turn into an error.
    return face ? dynamic_cast<T*>(static_cast<CQuirNode*>(face->CastTo(QUIR_ID_NODE))) : nullptr;
}

}  // namespace

class CQuirParagraphAdapter final
    : public TQuirWriterLevel<CQuirParagraph, CQuirPlainAdapter, IQuirParagraphWriter, QUIR_ID_PARAGRAPH_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetStyleID(int32_t id) override { return SetMember(Node(), &CQuirParagraph::StyleID, id); }
    // Zero stands for no style here: clearing stores 0 through the normal setter and reports like
    // it.
    void* ClearStyleID() override { return SetStyleID(0); }
    void* SetParagraphName(const char16_t* name) override { return SetOptionalText(Node(), Node().Name, name); }
    IQuirParagraphFragmentWriter* InsertFragment(int32_t index) override
    {
        CQuirParagraphFragment* fragment = InsertMade<CQuirParagraphFragment>(Node(), Node().Fragment, index);
        return fragment ? static_cast<IQuirParagraphFragmentWriter*>(fragment->CastTo(QUIR_ID_PARAGRAPH_FRAGMENT_WRITER))
                        : nullptr;
    }
    int32_t MoveFragmentFrom(int32_t index, IQuirParagraphWriter* source, int32_t sourceIndex) override
    {
        // The cast reaches the source's model node through its adapter. It gives null for a null
        // source as well as for another implementation of the interface, and both return the
        // failure code.
        auto* adapter = dynamic_cast<CQuirParagraphAdapter*>(source);
        // A move inside one paragraph is refused here; MoveFragment does that, with both positions
        // in the same list.
        if (!adapter || &adapter->Node() == &Node())
            return ZEM_E_FAIL;
        return MoveBetween(Node(), Node().Fragment, index, adapter->Node(), adapter->Node().Fragment, sourceIndex);
    }
    int32_t MoveFragment(int32_t from, int32_t to) override { return MoveNotifying(Node(), Node().Fragment, from, to); }
    int32_t RemoveFragment(int32_t index) override { return RemoveNotifying(Node(), Node().Fragment, index); }
};
CQuirWriterAdapter* CQuirParagraph::GetWriterAdapter() { return AdapterOf<CQuirParagraphAdapter>(); }

class CQuirParagraphFragmentAdapter final
    : public TQuirWriterLevel<CQuirParagraphFragment, CQuirPlainAdapter, IQuirParagraphFragmentWriter,
                              QUIR_ID_PARAGRAPH_FRAGMENT_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetFragmentName(const char16_t* name) override { return SetOptionalText(Node(), Node().Name, name); }
    void* SetPageID(int32_t id) override { return SetMember(Node(), &CQuirParagraphFragment::PageID, id); }
    IQuirPiece* InsertPiece(int32_t index) override { return InsertItem<CQuirPiece, IQuirPiece>(index); }
    IQuirMarker* InsertMarker(int32_t index) override { return InsertItem<CQuirMarker, IQuirMarker>(index); }
    IQuirRubyGroup* InsertRubyGroup(int32_t index) override
    {
        return InsertItem<CQuirRubyGroup, IQuirRubyGroup>(index);
    }
    // Pieces, markers and ruby groups share the one Items list, so both indexes count across the
    // kinds. The two fragments must carry the same PageID, which keeps a child from changing page
    // through this call; a mismatch is a failure and not an invalid argument.
    int32_t MoveChildFrom(int32_t index, IQuirParagraphFragmentWriter* source, int32_t sourceIndex) override
    {
        auto* adapter = dynamic_cast<CQuirParagraphFragmentAdapter*>(source);
        if (!adapter || &adapter->Node() == &Node() || adapter->Node().PageID != Node().PageID)
            return ZEM_E_FAIL;
        return MoveBetween(Node(), Node().Items, index, adapter->Node(), adapter->Node().Items, sourceIndex);
    }
    int32_t MoveChild(int32_t from, int32_t to) override { return MoveNotifying(Node(), Node().Items, from, to); }
    int32_t RemoveChild(int32_t index) override { return RemoveNotifying(Node(), Node().Items, index); }

private:
    // T is the node class put into Items and Face the interface handed out. The result is the
    // node's own interface, not its writer, so unlike InsertFragment it needs no CastTo.
    template <typename T, typename Face>
    Face* InsertItem(int32_t index)
    {
        T* item = InsertMade<T>(Node(), Node().Items, index);
        return item ? static_cast<Face*>(item) : nullptr;
    }
};
CQuirWriterAdapter* CQuirParagraphFragment::GetWriterAdapter() { return AdapterOf<CQuirParagraphFragmentAdapter>(); }

class CQuirPieceAdapter final
    : public TQuirWriterLevel<CQuirPiece, CQuirPlainAdapter, IQuirPieceWriter, QUIR_ID_PIECE_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetName(const char16_t* name) override { return SetKeptText(Node().Name, name); }
    void* SetType(int32_t type) override { return SetMember(Node(), &CQuirPiece::Type, type); }
    void* SetStyleID(int32_t id) override { return SetMember(Node(), &CQuirPiece::StyleID, id); }
    void* ClearStyleID() override { return SetStyleID(0); }
    void* SetVisible(uint8_t visible) override
    {
        // The flag is stored as 0 or 1, so a value such as 2 is kept as 1.
        return SetMember(Node(), &CQuirPiece::Visible, static_cast<uint8_t>(visible ? 1 : 0));
    }
    void* SetAlign(int32_t align) override { return SetMember(Node(), &CQuirPiece::Align, align); }
    void* SetAlternativeText(const char16_t* text) override { return SetKeptText(Node().AlternativeText, text); }
    void SetWrapping(int32_t wrapping) override { Node().SetWrapping(wrapping); }
    void SetAscent(int32_t ascent) override { Node().SetAscent(ascent); }
    int32_t SetAdvAttr(const QuirPieceAdvAttr* record) override
    {
        // The node takes the record by reference, so a null pointer has to be stopped here.
        return record ? Node().SetAdvAttr(*record) : ZEM_E_INVALID_ARG;
    }
    int32_t AppendReferenceBlocks(const int32_t* ids, int32_t count) override
    {
        return Node().AppendReferenceBlocks(ids, count);
    }
    void ClearReferenceBlockList() override { Node().ClearReferenceBlockList(); }
    IQuirReferenceObjListWriter* GetOrCreateReferenceObjList() override
    {
        CQuirReferenceObjList* list = Node().GetOrCreateReferenceObjList();
        return list ? static_cast<IQuirReferenceObjListWriter*>(list->CastTo(QUIR_ID_REFERENCE_OBJ_LIST_WRITER))
                    : nullptr;
    }
    void RemoveReferenceObjList() override { Node().RemoveReferenceObjList(); }

private:
    // The string is made on first use and kept: null empties it.
    void* SetKeptText(std::unique_ptr<CWideString>& member, const char16_t* text)
    {
        // Unlike SetOptionalText, an existing string object is reused and stays when the text is
        // cleared, so after a first successful call the member is no longer null. A failed
        // allocation returns null without a notification.
        if (!member)
            member.reset(new (std::nothrow) CWideString());
        if (!member)
            return nullptr;
        AssignTextMember(*member, text);
        return NotifyNodeModified(Node());
    }
};
CQuirWriterAdapter* CQuirPiece::GetWriterAdapter() { return AdapterOf<CQuirPieceAdapter>(); }

class CQuirPieceStyleAdapter final
    : public TQuirWriterLevel<CQuirPieceStyle, TQuirResourceLevel<CQuirPieceStyle>, IQuirPieceStyleWriter,
                              QUIR_ID_PIECE_STYLE_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    // Both setters hand over to the node's own methods; the adapter adds no notification of its
    // own here, unlike the setters built on SetMember.
    void SetName(const char16_t* name) override { Node().SetName(name); }
    void SetType(int32_t type) override { Node().SetType(type); }
};
CQuirWriterAdapter* CQuirPieceStyle::GetWriterAdapter() { return AdapterOf<CQuirPieceStyleAdapter>(); }

class CQuirMarkerAdapter final
    : public TQuirWriterLevel<CQuirMarker, CQuirPlainAdapter, IQuirMarkerWriter, QUIR_ID_MARKER_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetMarkerType(int32_t type) override { return SetMember(Node(), &CQuirMarker::Type, type); }
    void* SetMarkerValue(int32_t value) override { return SetMember(Node(), &CQuirMarker::Value, value); }
};
CQuirWriterAdapter* CQuirMarker::GetWriterAdapter() { return AdapterOf<CQuirMarkerAdapter>(); }

// A section keeps paragraphs and subsections in two lists, but the child methods see one sequence
// with the paragraphs first. With 2 paragraphs and 3 subsections, children 0 and 1 are paragraphs
// and 2 to 4 are subsections 0 to 2. Inserting a paragraph shifts the child index of the
// subsections.
class CQuirSectionAdapter final
    : public TQuirWriterLevel<CQuirSection, CQuirPlainAdapter, IQuirSectionWriter, QUIR_ID_SECTION_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetName(const char16_t* name) override { return SetTextMember(Node(), &CQuirSection::Name, name); }
    void* SetType(int32_t type) override { return SetMember(Node(), &CQuirSection::Type, type); }
    IQuirSectionWriter* InsertSubSection(int32_t index) override
    {
        CQuirSection& section = Node();
        CQuirSection* made =
            InsertMade<CQuirSection>(section, section.SubSection, SubSectionIndex(index, section.Paragraph.size()));
        return made ? static_cast<IQuirSectionWriter*>(made->CastTo(QUIR_ID_SECTION_WRITER)) : nullptr;
    }
    // The index goes straight to the paragraph list. One past its end is clamped, so the new
    // paragraph lands behind the last paragraph and still before the subsections.
    IQuirParagraphWriter* InsertParagraph(int32_t index) override
    {
        CQuirParagraph* made = InsertMade<CQuirParagraph>(Node(), Node().Paragraph, index);
        return made ? static_cast<IQuirParagraphWriter*>(made->CastTo(QUIR_ID_PARAGRAPH_WRITER)) : nullptr;
    }
    int32_t MoveChildFromSection(int32_t index, IQuirSectionWriter* source, int32_t sourceIndex) override
    {
        CQuirSection* from = EditedNode<CQuirSection>(source);
        CQuirSection& section = Node();
        // Moves within one section belong to MoveChild. Refusing them here also means that
        // MoveBetween gets two different lists.
        if (!from || from == &section)
            return ZEM_E_FAIL;
        if (sourceIndex < 0)
            return ZEM_E_INVALID_ARG;
        // The source index decides which kind of child moves, and the child goes to the list of
        // that kind in the target. A paragraph aimed behind the target's paragraphs is clamped to
        // their end.
        if (static_cast<size_t>(sourceIndex) < from->Paragraph.size())
            return MoveBetween(section, section.Paragraph, index, *from, from->Paragraph, sourceIndex);
        // The source index is at or above the paragraph count here, so the translation is a plain
        // subtraction: with 3 paragraphs, 4 gives subsection 1.
        const int32_t at = SubSectionIndex(sourceIndex, from->Paragraph.size());
        // The bounds test must come first, as the ancestor test reads the entry. If section A
        // holds section B, moving A into B is refused; otherwise A would be owned by its own
        // descendant and the parent chain would become a loop.
        if (static_cast<size_t>(at) >= from->SubSection.size() ||
            IsSelfOrAncestor(from->SubSection[static_cast<size_t>(at)].get(), section))
            return ZEM_E_INVALID_ARG;
        // The target index is translated with the target's own paragraph count, which may differ
        // from the source's.
        return MoveBetween(section, section.SubSection, SubSectionIndex(index, section.Paragraph.size()), *from,
                           from->SubSection, at);
    }
    int32_t MoveChild(int32_t from, int32_t to) override
    {
        CQuirSection& section = Node();
        // The count is capped before the cast so that it cannot become negative in the comparisons
        // below.
        const int32_t paragraphs = static_cast<int32_t>(std::min<size_t>(section.Paragraph.size(), INT32_MAX));
        // Both positions must fall on the same side of the border between paragraphs and
        // subsections. With 2 paragraphs, 1 to 2 is refused, while 2 to 4 is passed on as
        // subsection 0 to 2.
        if (from < 0 || to < 0 || (from < paragraphs) != (to < paragraphs))
            return ZEM_E_INVALID_ARG;
        if (from < paragraphs)
            return MoveNotifying(section, section.Paragraph, from, to);
        return MoveNotifying(section, section.SubSection, from - paragraphs, to - paragraphs);
    }
    int32_t MoveSectionFromStory(int32_t index, IQuirStoryWriter* source, int32_t sourceIndex) override
    {
        CQuirStory* from = EditedNode<CQuirStory>(source);
        CQuirSection& section = Node();
        if (!from)
            return ZEM_E_FAIL;
        // The target may itself lie below the story section being moved, so the ancestor test is
        // needed here too. The index is checked first because that test reads the entry.
        if (sourceIndex < 0 || static_cast<size_t>(sourceIndex) >= from->Section.size() ||
            IsSelfOrAncestor(from->Section[static_cast<size_t>(sourceIndex)].get(), section))
            return ZEM_E_INVALID_ARG;
        return MoveBetween(section, section.SubSection, SubSectionIndex(index, section.Paragraph.size()), *from,
                           from->Section, sourceIndex);
    }
    int32_t RemoveChild(int32_t index) override
    {
        CQuirSection& section = Node();
        // Both lists have to be empty for the failure code; this matches the empty-list answer of
        // TakeOutAndDestroy, which sees just one of them.
        if (section.Paragraph.empty() && section.SubSection.empty())
            return ZEM_E_FAIL;
        if (index < 0)
            return ZEM_E_INVALID_ARG;
        size_t at = static_cast<size_t>(index);
        if (at < section.Paragraph.size())
            return TakeOutAndDestroy(section, section.Paragraph, at);
        // What remains after the paragraphs counts into the subsections: with 2 paragraphs, child
        // 3 becomes subsection 1. The subtraction cannot wrap, since the index is not below the
        // paragraph count here.
        at -= section.Paragraph.size();
        // This test also covers a section that has paragraphs but no subsections. Without it,
        // TakeOutAndDestroy would report the empty list as a failure instead of an invalid index.
        if (at >= section.SubSection.size())
            return ZEM_E_INVALID_ARG;
        return TakeOutAndDestroy(section, section.SubSection, at);
    }
};
CQuirWriterAdapter* CQuirSection::GetWriterAdapter() { return AdapterOf<CQuirSectionAdapter>(); }

class CQuirStoryAdapter final
    : public TQuirWriterLevel<CQuirStory, CQuirPlainAdapter, IQuirStoryWriter, QUIR_ID_STORY_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    // Changes below the story stop here: the story remembers them so that
    // the structure part is written again.
    bool IsModified() const override { return m_changed; }
    void* NotifyChanged(int32_t kind) override
    {
        // The flag is set before the calls below, so code that asks IsModified during the
        // notification already gets true. The file context is told next, and the base class
        // handles the kind last.
        m_changed = true;
        QuirStructureChanged(Node().GetFileContext());
        return TQuirWriterLevel::NotifyChanged(kind);
    }
    // This resets just this adapter's flag; the file context is not told.
    void ClearModified() override { m_changed = false; }
    void* SetStoryName(const char16_t* name) override { return SetTextMember(Node(), &CQuirStory::Name, name); }
    IQuirSectionWriter* InsertSection(int32_t index) override
    {
        CQuirSection* made = InsertMade<CQuirSection>(Node(), Node().Section, index);
        return made ? static_cast<IQuirSectionWriter*>(made->CastTo(QUIR_ID_SECTION_WRITER)) : nullptr;
    }
    // The source index is a child index of the source section, while the target index counts
    // sections of the story directly and needs no translation. No ancestor test is made, because
    // the target is a story and the moved node a section, so the target cannot be the moved node.
    int32_t MoveSectionFromSection(int32_t index, IQuirSectionWriter* source, int32_t sourceIndex) override
    {
        CQuirSection* from = EditedNode<CQuirSection>(source);
        if (!from)
            return ZEM_E_FAIL;
        // A paragraph cannot stand in a story.
        if (sourceIndex < 0 || static_cast<size_t>(sourceIndex) < from->Paragraph.size())
            return ZEM_E_INVALID_ARG;
        // With 2 paragraphs in the source, source index 2 gives subsection 0. The bounds test that
        // follows also catches a source without subsections.
        const int32_t at = SubSectionIndex(sourceIndex, from->Paragraph.size());
        if (static_cast<size_t>(at) >= from->SubSection.size())
            return ZEM_E_INVALID_ARG;
        return MoveBetween(Node(), Node().Section, index, *from, from->SubSection, at);
    }
    int32_t MoveSectionFromStory(int32_t index, IQuirStoryWriter* source, int32_t sourceIndex) override
    {
        CQuirStory* from = EditedNode<CQuirStory>(source);
        // Reordering within one story is left to MoveSection. The source index is checked by
        // MoveBetween.
        if (!from || from == &Node())
            return ZEM_E_FAIL;
        return MoveBetween(Node(), Node().Section, index, *from, from->Section, sourceIndex);
    }
    int32_t MoveSection(int32_t from, int32_t to) override { return MoveNotifying(Node(), Node().Section, from, to); }
    int32_t RemoveSection(int32_t index) override
    {
        // The empty test stands before the sign test, so index -1 on an empty story is a failure
        // and on a filled one an invalid argument. The sign has to be settled before the cast to
        // size_t.
        if (Node().Section.empty())
            return ZEM_E_FAIL;
        return index < 0 ? ZEM_E_INVALID_ARG : TakeOutAndDestroy(Node(), Node().Section, static_cast<size_t>(index));
    }

private:
    // Raised by NotifyChanged and lowered by ClearModified. It lives in the adapter and not in the
    // story node, and starts out false.
    bool m_changed = false;
};
CQuirWriterAdapter* CQuirStory::GetWriterAdapter() { return AdapterOf<CQuirStoryAdapter>(); }

class CQuirRubyGroupAdapter final
    : public TQuirWriterLevel<CQuirRubyGroup, CQuirPlainAdapter, IQuirRubyGroupWriter, QUIR_ID_RUBY_GROUP_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetAlign(int32_t align) override { return SetMember(Node(), &CQuirRubyGroup::Align, align); }
    void* SetPosition(int32_t position) override { return SetMember(Node(), &CQuirRubyGroup::Position, position); }
    // The two lists handed out are members of the new ruby, so they live as long as it does and
    // must not be used after RemoveRuby has taken it. Either output pointer may be null when the
    // caller does not need that list. Without memory neither output is written.
    int32_t InsertRuby(int32_t index, IQuirReferenceObjListWriter** guideText, IQuirReferenceObjListWriter** base) override
    {
        CQuirRuby* ruby = InsertMade<CQuirRuby>(Node(), Node().Ruby, index);
        if (!ruby)
            return ZEM_E_NO_MEMORY;
        if (guideText)
            *guideText = static_cast<IQuirReferenceObjListWriter*>(ruby->GuideText.CastTo(QUIR_ID_REFERENCE_OBJ_LIST_WRITER));
        if (base)
            *base = static_cast<IQuirReferenceObjListWriter*>(ruby->Base.CastTo(QUIR_ID_REFERENCE_OBJ_LIST_WRITER));
        return ZEM_OK;
    }
    int32_t AppendRuby(IQuirReferenceObjListWriter** guideText, IQuirReferenceObjListWriter** base) override
    {
        // The current count is used as the index, which puts the ruby behind the last one: with 3
        // entries it goes to index 3. The cap keeps the cast from turning negative, which would
        // insert at the front.
        return InsertRuby(static_cast<int32_t>(std::min<size_t>(Node().Ruby.size(), INT32_MAX)), guideText, base);
    }
    int32_t MoveRuby(int32_t from, int32_t to) override { return MoveNotifying(Node(), Node().Ruby, from, to); }
    int32_t RemoveRuby(int32_t index) override { return RemoveNotifying(Node(), Node().Ruby, index); }
};
CQuirWriterAdapter* CQuirRubyGroup::GetWriterAdapter() { return AdapterOf<CQuirRubyGroupAdapter>(); }

class CQuirReferenceObjListAdapter final
    : public TQuirWriterLevel<CQuirReferenceObjList, CQuirPlainAdapter, IQuirReferenceObjListWriter,
                              QUIR_ID_REFERENCE_OBJ_LIST_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    int32_t Append(int32_t styleID, const int32_t* ids, int32_t count) override
    {
        // Null IDs are accepted when the count is 0; that appends a reference with a style and an
        // empty ID list. InsertReference is stricter and wants at least one ID.
        if (count < 0 || (count > 0 && !ids))
            return ZEM_E_INVALID_ARG;
        return InsertAt(Node().ReferenceObj.size(), styleID, ids, count);
    }
    int32_t InsertReference(int32_t index, int32_t styleID, const int32_t* ids, int32_t count) override
    {
        if (!ids || count < 1)
            return ZEM_E_INVALID_ARG;
        // A negative index means the front, and one past the end is clamped when the reference is
        // inserted.
        return InsertAt(static_cast<size_t>(index < 0 ? 0 : index), styleID, ids, count);
    }
    int32_t RemoveReference(int32_t index) override { return RemoveNotifying(Node(), Node().ReferenceObj, index); }
    int32_t ClearReferences() override
    {
        // Clearing an empty list succeeds without reporting a change, so it does not mark anything
        // above it as modified.
        if (!Node().ReferenceObj.empty()) {
            Node().ReferenceObj.clear();
            NotifyModified();
        }
        return ZEM_OK;
    }
    int32_t SwapReferences(int32_t first, int32_t second) override
    {
        auto& list = Node().ReferenceObj;
        // Equal indexes count as an invalid argument and not as a swap without effect. The signs
        // are tested before the casts.
        if (first < 0 || second < 0 || first == second || static_cast<size_t>(first) >= list.size() ||
            static_cast<size_t>(second) >= list.size())
            return ZEM_E_INVALID_ARG;
        // The swap exchanges the owning pointers, so the reference objects keep their addresses
        // and just change places.
        std::swap(list[static_cast<size_t>(first)], list[static_cast<size_t>(second)]);
        NotifyModified();
        return ZEM_OK;
    }

private:
    // A reference of `count` IDs inserted at `index` (clamped to the list).
    int32_t InsertAt(size_t index, int32_t styleID, const int32_t* ids, int32_t count)
    {
        auto reference = std::unique_ptr<CQuirReferenceObj>(new (std::nothrow) CQuirReferenceObj());
        if (!reference)
            return ZEM_E_NO_MEMORY;
        reference->StyleID = styleID;
        // The reference is filled while it is still local. If copying the IDs runs out of memory,
        // it is destroyed on return and the list has not been touched.
        try {
            reference->RefIDList.assign(ids, ids + count);
        } catch (const std::bad_alloc&) {
            return ZEM_E_NO_MEMORY;
        }
        if (InsertListItem(Node().ReferenceObj, index, std::move(reference)) != 0)
            return ZEM_E_NO_MEMORY;
        // The report comes after the insertion has succeeded, so the error returns above leave no
        // modified mark.
        NotifyModified();
        return ZEM_OK;
    }
};
CQuirWriterAdapter* CQuirReferenceObjList::GetWriterAdapter() { return AdapterOf<CQuirReferenceObjListAdapter>(); }

class CQuirOutlineElemAdapter final
    : public TQuirWriterLevel<CQuirOutlineElem, CQuirPlainAdapter, IQuirOutlineElemWriter,
                              QUIR_ID_OUTLINE_ELEM_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetTitle(const char16_t* title) override { return SetTextMember(Node(), &CQuirOutlineElem::Title, title); }
    // The value is stored as given, not reduced to 0 or 1 as SetVisible does for a piece.
    void* SetExpanded(uint8_t expanded) override { return SetMember(Node(), &CQuirOutlineElem::Expanded, expanded); }
    void* SetTextColor(int32_t red, int32_t green, int32_t blue) override
    {
        CQuirOutlineElem& entry = Node();
        // The colour is held in two optional levels, the reference and its value array. Missing
        // levels are made on first use and existing ones are kept, so a later call overwrites the
        // components in place.
        if (!entry.TextColor)
            entry.TextColor.reset(new (std::nothrow) CQuirColorRef());
        if (entry.TextColor) {
            if (!entry.TextColor->Value)
                entry.TextColor->Value.reset(new (std::nothrow) CQuirValueArray());
            if (entry.TextColor->Value)
                entry.TextColor->Value->SetRGB(red, green, blue);
        }
        return NotifyModified();
    }
    void* SetColorFlag(uint8_t flag) override { return SetMember(Node(), &CQuirOutlineElem::ColorFlag, flag); }
    IQuirOutlineElemWriter* AppendChild() override
    {
        auto& list = Node().OutlineElem;
        // The child count is passed as the position, so the new entry becomes the last child; the
        // ID names the writer interface that is returned for it.
        return InsertNewNode<IQuirOutlineElemWriter, CQuirOutlineElem>(Node(), list, list.size(),
                                                                       QUIR_ID_OUTLINE_ELEM_WRITER);
    }
    int32_t RemoveChild(int32_t index) override { return RemoveNotifying(Node(), Node().OutlineElem, index); }
};
CQuirWriterAdapter* CQuirOutlineElem::GetWriterAdapter() { return AdapterOf<CQuirOutlineElemAdapter>(); }
