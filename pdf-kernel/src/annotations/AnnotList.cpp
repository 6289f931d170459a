/*
 * Keeps a list of annotation objects in step with the PDF array of dictionaries they were made
 * from. The constructor makes an object for each usable dictionary and then links popups, parents
 * and replies by plain pointers into the same list. Adding and removing change the array and the
 * object list together and move the edit state on from "read". Because the links do not own their
 * targets, a removal clears links to an annotation before destroying it. Commit numbers new
 * dictionaries, commits the annotations and then reports the array itself as changed.
 */
#include "annotations/AnnotList.h"

#include "annotations/AnnotAppearance.h"
#include "object/PdfValueHelpers.h"

// Elements that are not dictionaries, or for which no object is made, are skipped, so a list index
// is not an array index: with [dict null dict] the second annotation has index 1 here but 2 in the
// array.
CPdfAnnotList::CPdfAnnotList(CDLDoc* document, const CHULObjectHandle& annots, int32_t state)
    : m_editState(state), m_document(document), m_array(annots)
{
    const int32_t count = annots.GetType() == PDFOBJ_ARRAY ? annots.ArrayGetCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        const CHULObjectHandle dict = annots.ArrayGetAt(i);
        if (dict.GetType() != PDFOBJ_DICTIONARY)
            continue;
        if (std::unique_ptr<CPdfAnnot> annot = CreateAnnotFromDict(document, dict, annots)) {
            if (annot->GetAppearance() && annot->GetAppearance()->HasNonNormalBlend())
                m_nonNormalBlend = true;
            m_annots.push_back(std::move(annot));
        }
    }
    // Runs after the loop because an annotation may refer to one that comes later in the array.
    TieAnnotations();
}

// The public list: additions and removals.
class CPdfAnnotListInterfaceObject final : public IHULAnnotList {
public:
    // Holds a plain pointer to the list that owns it, so it must not be used once the list is
    // gone.
    explicit CPdfAnnotListInterfaceObject(CPdfAnnotList* list) : m_list(list) {}
    ~CPdfAnnotListInterfaceObject() override = default;
    void* QueryInterface(int32_t id) override { return m_list->QueryInterface(id); }
    IPdfAnnot* AddAnnot(int32_t kind) override { return m_list->AddAnnot(kind); }
    int32_t RemoveAnnot(int32_t index) override { return m_list->RemoveAnnot(index); }
    void RemoveAll() override { m_list->RemoveAll(); }

private:
    CPdfAnnotList* m_list;
};

CPdfAnnotList::~CPdfAnnotList()
{
    // Annotations first: their ties point into the list.
    m_annots.clear();
}

// The result is untyped, so a caller must cast it back to exactly the type returned for that id;
// the explicit cast for the list interface matters because a base pointer may differ from the
// object's own address.
void* CPdfAnnotList::QueryInterface(int32_t id)
{
    switch (id) {
    case PDFANNOT_IID_OBJECT: return this;
    case PDFANNOT_IID_LIST: return static_cast<IPdfAnnotList*>(this);
    case PDFANNOT_IID_PUBLIC_LIST: return GetInterfaceObject();
    default: return nullptr;
    }
}

// Made on first request and owned by the list; later calls return the same object, and callers
// must not delete it.
IHULAnnotList* CPdfAnnotList::GetInterfaceObject()
{
    if (!m_interfaceObject)
        m_interfaceObject = std::make_unique<CPdfAnnotListInterfaceObject>(this);
    return m_interfaceObject.get();
}

CPdfAnnot* CPdfAnnotList::GetAnnot(int32_t index) const
{
    return index >= 0 && index < GetCount() ? m_annots[static_cast<size_t>(index)].get() : nullptr;
}

int32_t CPdfAnnotList::IndexOf(const IPdfAnnot* annot) const
{
    for (size_t i = 0; i < m_annots.size(); ++i)
        if (static_cast<const IPdfAnnot*>(m_annots[i].get()) == annot)
            return static_cast<int32_t>(i);
    return -1;
}

// Matches by object and generation number, so a direct dictionary, which has neither, is not
// found.
CPdfAnnot* CPdfAnnotList::FindByObject(const CHULObjectHandle& value) const
{
    if (value.GetType() != PDFOBJ_DICTIONARY || !value.IsIndirect())
        return nullptr;
    for (const auto& annot : m_annots) {
        const CHULObjectHandle& dict = annot->GetDictionary();
        if (dict.IsIndirect() && dict.GetObjNum() == value.GetObjNum() && dict.GetGenNum() == value.GetGenNum())
            return annot.get();
    }
    return nullptr;
}

void CPdfAnnotList::TieAnnotations()
{
    for (const auto& annot : m_annots) {
        const CHULObjectHandle& dict = annot->GetDictionary();
        if (annot->IsMarkup()) {
            auto* markup = static_cast<CPdfMarkupAnnot*>(annot.get());
            CPdfAnnot* popup = FindByObject(PdfDictGet(dict, "Popup"));
            CPdfAnnot* replyTo = FindByObject(PdfDictGet(dict, "IRT"));
            // An annotation that names itself gets no tie, as does one whose target is not in this
            // list.
            markup->SetPopup(popup != annot.get() ? popup : nullptr);
            markup->SetInReplyTo(replyTo != annot.get() ? replyTo : nullptr);
        } else if (annot->GetKind() == PDFANNOT_POPUP) {
            CPdfAnnot* parent = FindByObject(PdfDictGet(dict, "Parent"));
            static_cast<CPdfPopupAnnot*>(annot.get())->parent = parent != annot.get() ? parent : nullptr;
        }
    }
}

void CPdfAnnotList::ClearTiesTo(const CPdfAnnot* gone)
{
    for (const auto& annot : m_annots) {
        if (annot.get() == gone)
            continue;
        bool changed = false;
        if (annot->IsMarkup()) {
            auto* markup = static_cast<CPdfMarkupAnnot*>(annot.get());
            if (markup->GetPopup() == gone) {
                markup->SetPopup(nullptr);
                changed = true;
            }
            if (markup->GetInReplyTo() == gone) {
                markup->SetInReplyTo(nullptr);
                changed = true;
            }
        } else if (annot->GetKind() == PDFANNOT_POPUP) {
            auto* popup = static_cast<CPdfPopupAnnot*>(annot.get());
            if (popup->parent == gone) {
                popup->parent = nullptr;
                changed = true;
            }
        }
        // Marks just the annotations that lost a tie, so that the others are not treated as
        // edited.
        if (changed)
            annot->MarkModified();
    }
}

CPdfAnnot* CPdfAnnotList::AddAnnot(int32_t kind)
{
    const bool creatable = (kind >= PDFANNOT_TEXT && kind <= PDFANNOT_LINE) ||
                           (kind >= PDFANNOT_WATERMARK && kind <= PDFANNOT_CIRCLE);
    // All checks that can fail come before the array is touched, so a null result leaves array and
    // list unchanged.
    if (!creatable || !m_document || m_array.GetValue().GetType() != PDFOBJ_ARRAY)
        return nullptr;
    std::unique_ptr<CPdfAnnot> annot = PdfNewAnnotOfKind(kind);
    // An indirect dictionary with one of the document's temporary numbers;
    // the commit gives it a number of the file.
    CHULObjectHandle dict = PdfNewDictionary(m_document, true, 0);
    if (!annot || dict.GetType() != PDFOBJ_DICTIONARY)
        return nullptr;
    PdfDictSetValue(dict, "Type", PdfMakeName(m_document, "Annot"));
    m_array.Add(dict);
    annot->SetDocument(m_document);
    annot->SetDictionary(dict);
    annot->SetAnnotArray(m_array.GetValue());
    annot->SetEditState(PDFANNOT_STATE_NEW);
    if (m_editState == PDFANNOT_STATE_READ || m_editState == PDFANNOT_STATE_REMOVED)
        m_editState = PDFANNOT_STATE_MODIFIED;
    m_annots.push_back(std::move(annot));
    // The list keeps ownership. The pointer survives later additions, since growing the vector
    // moves the owning pointers and not the annotations.
    return m_annots.back().get();
}

int32_t CPdfAnnotList::FindInArray(const CPdfAnnot* annot) const
{
    const CHULObjectHandle& dict = annot->GetDictionary();
    const CHULObjectHandle& array = m_array.GetValue();
    const int32_t count = array.GetType() == PDFOBJ_ARRAY ? array.ArrayGetCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        // Raw elements are needed to tell references from direct dictionaries: the former are
        // compared by number, the latter by identity.
        const CHULObjectHandle raw = array.ArrayGetRawAt(i);
        if (raw.GetType() == PDFOBJ_REFERENCE) {
            if (dict.IsIndirect() && raw.GetRefObjNum() == dict.GetObjNum() && raw.GetRefGenNum() == dict.GetGenNum())
                return i;
        } else if (raw.IsSame(dict)) {
            return i;
        }
    }
    return -1;
}

void CPdfAnnotList::RecordRemoval(CPdfAnnot* annot)
{
    // An annotation added since reading has nothing stored to delete, so no change is recorded for
    // it.
    if (annot->GetEditState() == PDFANNOT_STATE_NEW)
        return;
    annot->SetEditState(PDFANNOT_STATE_REMOVED);
    if (!m_document)
        return;
    auto record = std::make_unique<CPdfAnnotEntry>();
    record->dict = annot->GetDictionary();
    record->kind = annot->GetKind();
    record->change = 3;
    m_document->AddChange(record.release());
}

// Returns the number of annotations left, or -1 if the index is out of range or the dictionary is
// not in the array. Removing one of three returns 2.
int32_t CPdfAnnotList::RemoveAnnot(int32_t index)
{
    CPdfAnnot* annot = GetAnnot(index);
    if (!annot)
        return -1;
    // Looked up before anything changes, so that a failure leaves no half-done removal; this is
    // the position in the array, while index is the one in m_annots.
    const int32_t at = FindInArray(annot);
    if (at < 0)
        return -1;
    RecordRemoval(annot);
    annot->DiscardAppearance();
    if (m_editState == PDFANNOT_STATE_READ)
        m_editState = PDFANNOT_STATE_MODIFIED;
    ClearTiesTo(annot);
    m_array.RemoveAt(at);
    m_annots.erase(m_annots.begin() + index);
    return GetCount();
}

void CPdfAnnotList::RemoveAll()
{
    while (!m_annots.empty()) {
        CPdfAnnot* annot = m_annots.back().get();
        if (annot->GetEditState() != PDFANNOT_STATE_NEW && m_editState == PDFANNOT_STATE_READ)
            m_editState = PDFANNOT_STATE_MODIFIED;
        RecordRemoval(annot);
        ClearTiesTo(annot);
        m_annots.pop_back();
    }
    // Also clears elements that had no annotation object. Going backwards keeps the remaining
    // indexes valid.
    for (int32_t i = m_array.GetCount() - 1; i >= 0; --i)
        m_array.RemoveAt(i);
}

// True means that the array changed but is a direct object, with no number to record a change
// under, so the caller has to see to the object containing it. False covers both an unchanged
// array and one whose change was recorded.
bool CPdfAnnotList::Commit()
{
    // New annotations take their numbers first, so the ties between them are
    // written as references to numbered objects.
    for (const auto& annot : m_annots)
        if (m_document && annot->GetEditState() == PDFANNOT_STATE_NEW && annot->GetDictionary().GetObjNum() <= 0)
            m_document->AssignNewObjectNumber(annot->GetDictionary());
    for (const auto& annot : m_annots)
        annot->Commit();
    // Checked after the annotations are committed, because editing an annotation need not change
    // the array.
    if (m_editState == PDFANNOT_STATE_READ)
        return false;
    const CHULObjectHandle& array = m_array.GetValue();
    if (!array.IsIndirect())
        return true;
    if (m_document) {
        auto record = std::make_unique<CPdfAnnotEntry>();
        record->dict = array;
        // Change codes: 1 modified, 2 new, 3 removed, the last being the one RecordRemoval uses.
        record->change = m_editState == PDFANNOT_STATE_NEW ? 2 : (m_editState == PDFANNOT_STATE_REMOVED ? 3 : 1);
        m_document->AddChange(record.release());
    }
    return false;
}
