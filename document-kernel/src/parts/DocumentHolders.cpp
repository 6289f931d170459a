// The document's outline, actions and structure root: handed out, made for a
// document without them, and dropped. A change reaches the root part (and,
// for the structure, its own part) at the next save.
#include <memory>
#include <new>

#include "model/QuirActions.h"
#include "model/QuirDocModel.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "parts/OutlineView.h"
#include "parts/StructureParts.h"
#include "serializers/PartNaming.h"
#include "storage/TextFunctions.h"

// The document owns the outline, actions and structure models and makes or drops them without
// recording a change; the editing interface calls these methods and notes that the root part must
// be written. Outline and actions handed out also set m_holdersOut, since later edits through them
// go unnoticed. The structure differs in having a part path of its own and a style table, which
// the editor holds and the structure names, so both sides are cleared when it is removed.
CQuirOutlines* CQuirDocument::GetOrCreateOutlineModel()
{
    if (!m_outlines)
        m_outlines.reset(new (std::nothrow) CQuirOutlines);
    return m_outlines.get();
}

void CQuirDocument::RemoveOutlineModel()
{
    // The view goes first, so it does not outlive the outlines.
    m_outlineView.reset();
    m_outlines.reset();
}

CQuirActions* CQuirDocument::GetOrCreateActionsModel()
{
    if (!m_actions)
        m_actions.reset(new (std::nothrow) CQuirActions);
    return m_actions.get();
}

void CQuirDocument::RemoveActionsModel() { m_actions.reset(); }

void CQuirDocument::RemoveStructureModel()
{
    if (CQuirFileContext* context = GetFileContext())
        context->SetStory(nullptr);
    m_structureRootPath.Empty();
    m_structure.reset();
    // Read with nothing held means the document is known to have no structure, not that one is
    // still to be loaded.
    m_structureRead = true;
    m_structureChanged = false;
    InvalidateStructureIndexes();
}

IQuirObject* CQuirDocumentEdit::GetOrCreateOutlines()
{
    // Taken before the model is made, because afterwards a new outline can't be told from one the
    // document already had.
    const bool had = m_document->GetOutlineModel() != nullptr;
    if (!m_document->GetOrCreateOutlineModel())
        return nullptr;
    IQuirObject* view = m_document->GetOutlines();
    if (!view) {
        // Only an outline made by this call is undone; one that was there before stays.
        if (!had)
            m_document->RemoveOutlineModel();
        return nullptr;
    }
    if (!had)
        NoteRootChanged();
    m_holdersOut = true;
    return view;
}

void CQuirDocumentEdit::RemoveOutlines()
{
    if (!m_document->GetOutlineModel())
        return;
    m_document->RemoveOutlineModel();
    NoteRootChanged();
}

IQuirObject* CQuirDocumentEdit::GetOrCreateActions()
{
    const bool had = m_document->GetActionsModel() != nullptr;
    if (!m_document->GetOrCreateActionsModel())
        return nullptr;
    if (!had)
        NoteRootChanged();
    IQuirObject* view = m_document->GetActions();
    // A null view leaves the flag as it was, so an earlier hand-out still counts.
    m_holdersOut = m_holdersOut || view != nullptr;
    return view;
}

void CQuirDocumentEdit::RemoveActions()
{
    if (!m_document->GetActionsModel())
        return;
    m_document->RemoveActionsModel();
    NoteRootChanged();
}

// The root part names a structure part from 1.1 on and never in QUIR_A:
// other books get none (null).
IQuirObject* CQuirDocumentEdit::GetOrCreateStructureRoot()
{
    if (IQuirObject* root = m_document->GetStructureRoot())
        return root;
    if (!m_document->GetStructureRootPath().IsEmpty())
        return nullptr;  // the part is named but cannot be read
    CQuirFileContext* context = m_document->GetFileContext();
    CQuirPartNameRegistry* namer = context ? context->GetPartNamer() : nullptr;
    CQuirFile* file = m_document->GetFile();
    int32_t version = 0, subset = 0;
    // Version 0x100 is refused and 0x101 passes, unless the subset is 1.
    if (!namer || !file || file->GetVersionAndSubset(&version, &subset) != 0 || subset == 1 || version < 0x101)
        return nullptr;
    std::unique_ptr<CQuirStructureRootObject> structure(new (std::nothrow) CQuirStructureRootObject);
    CWideString path;
    if (!structure || NameStructureRootPart(*namer, path) != 0)
        return nullptr;
    if (!m_document->AdoptStructureModel(std::move(structure), path))
        return nullptr;
    NoteRootChanged();
    return m_document->GetStructureRoot();
}

void CQuirDocumentEdit::RemoveStructureRoot()
{
    // Both are tested because the editor may still hold a structure when the document names no
    // part.
    if (m_document->GetStructureRootPath().IsEmpty() && !m_structure)
        return;
    m_structure.reset();
    m_styleTable.reset();
    m_structureModified = false;
    m_styleTableModified = false;
    m_styleTableOut = false;
    m_document->RemoveStructureModel();
    NoteRootChanged();
}

CQuirStyleTable* CQuirDocumentEdit::EditStyleTable(CQuirStructureRoot& root)
{
    // A table already held is handed out again, so edits from several calls gather in one object.
    if (!m_styleTable) {
        auto table = std::shared_ptr<CQuirStyleTable>(new (std::nothrow) CQuirStyleTable);
        if (!table)
            return nullptr;
        if (!root.Styles.IsEmpty()) {
            if (LoadStyleTable(*m_document, root, *table) != 0)
                return nullptr;
        } else {
            // Named beside the structure part, which names it relative to itself.
            CQuirFileContext* context = m_document->GetFileContext();
            CQuirPartNameRegistry* namer = context ? context->GetPartNamer() : nullptr;
            CWideString folder, path;
            GetParentPath(folder, m_document->GetStructureRootPath());
            // The folder must end in a slash for the cut below: "/A/B" becomes "/A/B/", and
            // "/A/B/T.xml" less those 5 characters leaves "T.xml". A path no longer than the
            // folder would leave an empty name and is refused.
            if (folder.IsEmpty() || folder.GetAt(folder.GetLength() - 1) != u'/')
                folder += u"/";
            if (!namer || NameStyleTablePart(*namer, folder.GetText(), path) != 0 ||
                path.GetLength() <= folder.GetLength())
                return nullptr;
            root.Styles = CWideString(path.GetText() + folder.GetLength());
        }
        // Kept only after loading or naming succeeded, so a failed call can be repeated from the
        // start.
        m_styleTable = std::move(table);
    }
    m_styleTableOut = true;
    m_styleTableModified = true;
    m_document->MarkStructureChanged();
    return m_styleTable.get();
}

void CQuirDocumentEdit::DropStyleTable(CQuirStructureRoot& root)
{
    if (!m_styleTable && root.Styles.IsEmpty())
        return;
    m_styleTable.reset();
    m_styleTableModified = false;
    m_styleTableOut = false;
    root.Styles.Empty();
    // The structure is marked rather than the root part, because the name just removed stood in
    // the structure.
    m_document->MarkStructureChanged();
}
