// The document's structure root: the structure part read on first request
// and kept with the document; edits mark it changed.
#include "parts/DocumentObject.h"

#include <new>

#include "parts/Page.h"
#include "parts/StructureParts.h"
#include "model/QuirNode.h"

// The flag is set before the attempt, so a missing or unreadable part is tried only once and later
// calls return null without reading again.
CQuirStructureRoot* CQuirDocument::GetStructureModel()
{
    if (!m_structureRead) {
        m_structureRead = true;
        if (m_structureRootPath.IsEmpty())
            return nullptr;
        std::unique_ptr<CQuirStructureRootObject> structure(new (std::nothrow) CQuirStructureRootObject);
        if (!structure)
            return nullptr;
        // Only a fully loaded root is kept; after a failed load the partial one is freed with the
        // local pointer.
        if (LoadStructureRoot(*this, structure->Root) == 0) {
            structure->SetDocument(this);
            m_structure = std::move(structure);
            // Must follow the move, since it walks the stories of m_structure.
            BindStructureStories();
        }
    }
    return m_structure ? &m_structure->Root : nullptr;
}

// Takes ownership and replaces the current root. Setting the read flag keeps GetStructureModel
// from loading the stored part over the adopted one. A null structure changes nothing.
CQuirStructureRoot* CQuirDocument::AdoptStructureModel(std::unique_ptr<CQuirStructureRootObject> structure,
                                                      const CWideString& path)
{
    if (!structure)
        return nullptr;
    m_structureRootPath = path;
    structure->SetDocument(this);
    m_structure = std::move(structure);
    m_structureRead = true;
    BindStructureStories();
    MarkStructureChanged();
    return &m_structure->Root;
}

IQuirObject* CQuirDocument::GetStructureRoot()
{
    // The call loads the root on first use, so m_structure is read only after it.
    return GetStructureModel() ? m_structure.get() : nullptr;
}

void CQuirDocument::MarkStructureChanged()
{
    m_structureChanged = true;
    InvalidateStructureIndexes();
}

void CQuirDocument::BindStructureStories()
{
    if (m_structure)
        for (const auto& story : m_structure->Root.Story)
            if (story)
                story->SetFileContext(GetFileContext());
}

void CQuirDocument::InvalidateStructureIndexes()
{
    // Slots without a page, or with the shared placeholder, are passed over.
    for (PageSlot& slot : m_pageTable)
        if (slot.page && slot.page != m_placeholder.get())
            if (CQuirPageStructureIndex* index = slot.page->GetStructureIndex())
                index->MarkDirty();
}

// Edits inside a story show only in its writer adapter, so the flag alone is not enough.
bool CQuirDocument::IsStructureChanged() const
{
    if (m_structureChanged)
        return true;
    if (m_structure)
        for (const auto& story : m_structure->Root.Story)
            if (story && story->HasAdapter() && story->GetWriterAdapter()->IsModified())
                return true;
    return false;
}

// Resets both sources that IsStructureChanged consults; clearing just the flag would still report
// edited stories.
void CQuirDocument::ClearStructureChanged()
{
    m_structureChanged = false;
    if (m_structure)
        for (const auto& story : m_structure->Root.Story)
            if (CQuirWriterAdapter* adapter = story && story->HasAdapter() ? story->GetWriterAdapter() : nullptr)
                adapter->ClearModified();
}
