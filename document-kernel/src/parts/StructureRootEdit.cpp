// The structure root's editing interfaces: its stories, and the style table
// the document edit keeps for it.
#include <algorithm>
#include <climits>
#include <memory>
#include <new>

#include "model/ModelUtilities.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/StructureParts.h"
#include "reflow/StyleSheet.h"
#include "zem/ZemResult.h"

namespace {

// CastTo hands back an untyped pointer to the interface, so it is first cast to that interface and
// only then to the class; a direct cast would be wrong if the interface is not at the start of the
// object. Null stays null through both casts.
CQuirDocumentEdit* DocumentEditOf(CQuirDocument* document)
{
    return document ? static_cast<CQuirDocumentEdit*>(static_cast<IQuirDocumentEdit*>(document->CastTo(108)))
                    : nullptr;
}

}  // namespace

// Id 0 yields the Root data itself, while the writer ids yield this object as that interface. Each
// pointer is cast to its exact interface before it becomes void, so the caller must cast back to
// the same type. The style table writer is answered only while the edit holds a table, so the same
// id can give null before GetOrCreateStyleTable and a pointer after it.
void* CQuirStructureRootObject::CastTo(int32_t id)
{
    switch (id) {
    case 0:
        return &Root;
    case QUIR_ID_KIND52_PART_WRITER:
        return static_cast<IQuirStructureRootWriter*>(this);
    case QUIR_ID_KIND53_PART_WRITER:
        return Styles() ? static_cast<IQuirStyleTableWriter*>(this) : nullptr;
    default:
        return nullptr;
    }
}

CQuirStyleTable* CQuirStructureRootObject::Styles() const
{
    CQuirDocumentEdit* edit = DocumentEditOf(m_document);
    return edit ? edit->GetEditedStyleTable() : nullptr;
}

void CQuirStructureRootObject::NoteChanged()
{
    if (m_document)
        m_document->MarkStructureChanged();
}

// The returned writer is this object, not the table. The style methods look the table up again
// through Styles() on every call, so they give null or an error code once it is dropped.
IQuirStyleTableWriter* CQuirStructureRootObject::GetOrCreateStyleTable()
{
    CQuirDocumentEdit* edit = DocumentEditOf(m_document);
    return edit && edit->EditStyleTable(Root) ? static_cast<IQuirStyleTableWriter*>(this) : nullptr;
}

void CQuirStructureRootObject::RemoveStyleTable()
{
    if (CQuirDocumentEdit* edit = DocumentEditOf(m_document))
        edit->DropStyleTable(Root);
}

// A negative index inserts at the front. The list takes ownership of the story, so the raw pointer
// is kept for the calls after the move and is used only when the insertion succeeded.
IQuirStoryWriter* CQuirStructureRootObject::InsertStory(int32_t index)
{
    auto story = std::unique_ptr<CQuirStory>(new (std::nothrow) CQuirStory());
    if (!story)
        return nullptr;
    CQuirStory* raw = story.get();
    if (m_document)
        raw->SetFileContext(m_document->GetFileContext());
    if (InsertListItem(Root.Story, static_cast<size_t>(std::max(index, 0)), std::move(story)) != 0)
        return nullptr;
    NoteChanged();
    return static_cast<IQuirStoryWriter*>(raw->CastTo(QUIR_ID_STORY_WRITER));
}

int32_t CQuirStructureRootObject::MoveStory(int32_t from, int32_t to)
{
    if (Root.Story.empty())
        return ZEM_E_FAIL;
    // Negative values are refused before the casts, which would turn them into huge positions. The
    // upper bound is left to MoveListItem, whose result is passed on, and the document is marked
    // only on success.
    if (from < 0 || to < 0)
        return ZEM_E_INVALID_ARG;
    const int32_t result = MoveListItem(&Root.Story, static_cast<size_t>(from), static_cast<size_t>(to));
    if (result == 0)
        NoteChanged();
    return result;
}

int32_t CQuirStructureRootObject::RemoveStory(int32_t index)
{
    if (Root.Story.empty())
        return ZEM_E_FAIL;
    if (index < 0 || static_cast<size_t>(index) >= Root.Story.size())
        return ZEM_E_INVALID_ARG;
    RemoveListItem(Root.Story, static_cast<size_t>(index));
    NoteChanged();
    return ZEM_OK;
}

IQuirPieceStyle* CQuirStructureRootObject::GetStyle(int32_t index)
{
    CQuirStyleTable* table = Styles();
    return table ? table->GetStyleAt(index) : nullptr;
}

IQuirPieceStyle* CQuirStructureRootObject::FindStyle(int32_t id) { return FindListItemByID(id, Styles()); }

IQuirPieceStyle* CQuirStructureRootObject::InsertStyle(int32_t index)
{
    CQuirStyleTable* table = Styles();
    CQuirFileContext* context = m_document ? m_document->GetFileContext() : nullptr;
    if (!table || !context)
        return nullptr;
    CQuirPieceStyle* style = nullptr;
    if (table->InsertNewStyle(static_cast<size_t>(std::max(index, 0)), context->NextUnitID(), &style) != 0 || !style)
        return nullptr;
    style->SetFileContext(context);
    return style;
}

// The table's size is the index just past the end: with three styles, the new one goes in at 3.
// The size is capped so that it fits the 32-bit index.
IQuirPieceStyle* CQuirStructureRootObject::AppendStyle()
{
    CQuirStyleTable* table = Styles();
    return table ? InsertStyle(static_cast<int32_t>(std::min<size_t>(table->PieceStyle.size(), INT32_MAX))) : nullptr;
}

int32_t CQuirStructureRootObject::RemoveStyle(int32_t index)
{
    CQuirStyleTable* table = Styles();
    return table ? table->RemoveAt(index) : ZEM_E_INVALID_ARG;
}

int32_t CQuirStructureRootObject::ClearStyles()
{
    CQuirStyleTable* table = Styles();
    return table ? table->RemoveAll() : ZEM_E_INVALID_ARG;
}
