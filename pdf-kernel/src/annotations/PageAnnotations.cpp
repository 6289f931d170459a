// The page's side of its annotation list.
#include <mutex>

#include "annotations/AnnotList.h"
#include "hul/Document.h"
#include "hul/HULKernel.h"
#include "object/PdfValueHelpers.h"

void CPdfAnnotListDeleter::operator()(CPdfAnnotList* list) const { delete list; }

void CDLPage::AddAnnotEntry(CDLDoc* document, CPdfAnnotEntry* record)
{
    if (document)
        document->AddChange(record);
    else
        delete record;
}

CPdfAnnotList* CDLPage::GetAnnotations()
{
    std::lock_guard lock(m_annotLock);
    if (m_annotList)
        return m_annotList.get();
    const CHULObjectHandle annots = PdfDictGet(m_dict, "Annots");
    if (annots.GetType() == PDFOBJ_ARRAY) {
        m_annotList.reset(new CPdfAnnotList(m_doc, annots, PDFANNOT_STATE_READ));
    } else {
        CHULObjectHandle array = PdfNewArray(m_doc, 0);
        if (array.GetType() != PDFOBJ_ARRAY)
            return nullptr;
        // The dictionary for writing carries the new array, so the save
        // writes the page again.
        PdfDictSetValue(GetResources(), "Annots", array);
        m_annotList.reset(new CPdfAnnotList(m_doc, array, PDFANNOT_STATE_NEW));
    }
    return m_annotList.get();
}

void CDLPage::RemoveAllAnnotations()
{
    CPdfAnnotList* list = GetAnnotations();
    if (!list)
        return;
    std::lock_guard lock(m_annotLock);
    list->RemoveAll();
    // A new list stays (empty, its array the page's Annots): callers may
    // hold its interfaces.
    if (list->GetEditState() != PDFANNOT_STATE_NEW)
        list->SetEditState(PDFANNOT_STATE_REMOVED);
}

DRAVO_EXPORT int HUL_GetPageAnnotations(CDLPage* page, IHULAnnotList** out)
{
    if (!out)
        return 0;
    *out = nullptr;
    CPdfAnnotList* list = page ? page->GetAnnotations() : nullptr;
    if (!list)
        return 0;
    *out = list->GetInterfaceObject();
    return 1;
}

DRAVO_EXPORT int HUL_RemoveAllPageAnnotations(CDLPage* page)
{
    if (!page)
        return 0;
    page->RemoveAllAnnotations();
    return 1;
}

void CDLPage::CommitAnnotations()
{
    std::lock_guard lock(m_annotLock);
    if (!m_annotList)
        return;
    const bool direct = m_annotList->Commit();
    // Committed once: a second save adds no second record nor a new number.
    for (int32_t i = 0; i < m_annotList->GetCount(); ++i)
        m_annotList->GetAnnot(i)->SetEditState(PDFANNOT_STATE_READ);
    m_annotList->SetEditState(PDFANNOT_STATE_READ);
    if (direct) {
        // The array lives in the page dictionary: its copy for writing shares
        // the array, or takes it now.
        const CHULObjectHandle page = GetResources();
        PdfDictSetValue(page, "Annots", m_annotList->GetArray().GetValue());
    }
}
