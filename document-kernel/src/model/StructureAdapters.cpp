// The writer adapters of the structure part and the outline entries.
#include "model/ModelAdapters.h"
#include "model/QuirDocModel.h"
#include "model/QuirStructure.h"
#include "model/QuirWriters.h"
#include "zem/ZemResult.h"

namespace {

// Takes the child at `index` out of `list`, reports the change, then
// destroys it: 1 for an empty list, 5 for an index not below the count.
template <typename O, typename T>
int32_t TakeOutAndDestroy(O& owner, QuirList<T>& list, size_t index)
{
    if (list.empty())
        return ZEM_E_FAIL;
    if (index >= list.size())
        return ZEM_E_INVALID_ARG;
    std::unique_ptr<T> child = std::move(list[index]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    NotifyNodeModified(owner);
    child.reset();
    return ZEM_OK;
}

}  // namespace

class CQuirParagraphAdapter final
    : public TQuirWriterLevel<CQuirParagraph, CQuirPlainAdapter, IQuirParagraphWriter, QUIR_ID_PARAGRAPH_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetStyleID(int32_t id) override { return SetMember(Node(), &CQuirParagraph::StyleID, id); }
    void* ClearStyleID() override { return SetStyleID(0); }
};
CQuirWriterAdapter* CQuirParagraph::GetWriterAdapter() { return AdapterOf<CQuirParagraphAdapter>(); }

class CQuirSectionAdapter final
    : public TQuirWriterLevel<CQuirSection, CQuirPlainAdapter, IQuirSectionWriter, QUIR_ID_SECTION_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetName(const char16_t* name) override { return SetTextMember(Node(), &CQuirSection::Name, name); }
    void* SetType(int32_t type) override { return SetMember(Node(), &CQuirSection::Type, type); }
    int32_t RemoveChild(int32_t index) override
    {
        CQuirSection& section = Node();
        if (section.Paragraph.empty() && section.SubSection.empty())
            return ZEM_E_FAIL;
        if (index < 0)
            return ZEM_E_INVALID_ARG;
        size_t at = static_cast<size_t>(index);
        if (at < section.Paragraph.size())
            return TakeOutAndDestroy(section, section.Paragraph, at);
        at -= section.Paragraph.size();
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
    int32_t RemoveSection(int32_t index) override
    {
        if (Node().Section.empty())
            return ZEM_E_FAIL;
        return index < 0 ? ZEM_E_INVALID_ARG : TakeOutAndDestroy(Node(), Node().Section, static_cast<size_t>(index));
    }
};
CQuirWriterAdapter* CQuirStory::GetWriterAdapter() { return AdapterOf<CQuirStoryAdapter>(); }

class CQuirRubyGroupAdapter final
    : public TQuirWriterLevel<CQuirRubyGroup, CQuirPlainAdapter, IQuirRubyGroupWriter, QUIR_ID_RUBY_GROUP_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    void* SetAlign(int32_t align) override { return SetMember(Node(), &CQuirRubyGroup::Align, align); }
    void* SetPosition(int32_t position) override { return SetMember(Node(), &CQuirRubyGroup::Position, position); }
};
CQuirWriterAdapter* CQuirRubyGroup::GetWriterAdapter() { return AdapterOf<CQuirRubyGroupAdapter>(); }

class CQuirReferenceObjListAdapter final
    : public TQuirWriterLevel<CQuirReferenceObjList, CQuirPlainAdapter, IQuirReferenceObjListWriter,
                              QUIR_ID_REFERENCE_OBJ_LIST_WRITER> {
public:
    using TQuirWriterLevel::TQuirWriterLevel;
    int32_t Append(int32_t styleID, const int32_t* ids, int32_t count) override
    {
        if (count < 0 || (count > 0 && !ids))
            return ZEM_E_INVALID_ARG;
        auto reference = std::unique_ptr<CQuirReferenceObj>(new (std::nothrow) CQuirReferenceObj());
        if (!reference)
            return ZEM_E_NO_MEMORY;
        reference->StyleID = styleID;
        try {
            reference->RefIDList.assign(ids, ids + count);
        } catch (const std::bad_alloc&) {
            return ZEM_E_NO_MEMORY;
        }
        auto& list = Node().ReferenceObj;
        if (InsertListItem(list, list.size(), std::move(reference)) != 0)
            return ZEM_E_NO_MEMORY;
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
    void* SetExpanded(uint8_t expanded) override { return SetMember(Node(), &CQuirOutlineElem::Expanded, expanded); }
    void* SetTextColor(int32_t red, int32_t green, int32_t blue) override
    {
        CQuirOutlineElem& entry = Node();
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
        return InsertNewNode<IQuirOutlineElemWriter, CQuirOutlineElem>(Node(), list, list.size(),
                                                                       QUIR_ID_OUTLINE_ELEM_WRITER);
    }
    int32_t RemoveChild(int32_t index) override { return RemoveNotifying(Node(), Node().OutlineElem, index); }
};
CQuirWriterAdapter* CQuirOutlineElem::GetWriterAdapter() { return AdapterOf<CQuirOutlineElemAdapter>(); }
