#pragma once
// The annotations of one page with the page's Annots array: read from the
// array (popups, replies and parents tied within the list), added by kind,
// removed one by one or all, and committed into the document's change list
// before a save. The list owns the annotation objects; callers hold the page
// lock.
#include <cstdint>
#include <memory>
#include <vector>

#include "annotations/Annot.h"

class CPdfAnnotListInterfaceObject;

class CPdfAnnotList : public IPdfAnnotList {
public:
    // state: 0 for the page's own Annots, 2 for a new array the page made.
    CPdfAnnotList(CDLDoc* document, const CHULObjectHandle& annots, int32_t state);
    ~CPdfAnnotList() override;
    CPdfAnnotList(const CPdfAnnotList&) = delete;
    CPdfAnnotList& operator=(const CPdfAnnotList&) = delete;

    // 10 the read interface, 0 the list, 29 the public list (its interface
    // object, made on the first call); others null.
    void* QueryInterface(int32_t id) override;
    IHULAnnotList* GetInterfaceObject();
    int32_t GetCount() const override { return static_cast<int32_t>(m_annots.size()); }
    // Null past the end.
    CPdfAnnot* GetAnnot(int32_t index) const override;
    int32_t IndexOf(const IPdfAnnot* annot) const override;

    // A new annotation of kinds 1 to 12 and 17 to 21 (null otherwise) over a
    // new indirect dictionary with the document's next temporary number.
    CPdfAnnot* AddAnnot(int32_t kind);
    // The new count, or -1 for an index past the end or a dictionary the
    // array does not hold. Ties other annotations hold to it are cleared.
    int32_t RemoveAnnot(int32_t index);
    void RemoveAll();
    // Commits every annotation, then the array: true when the array is
    // direct and changed (the page must write its dictionary again).
    bool Commit();

    int32_t GetEditState() const { return m_editState; }
    void SetEditState(int32_t state) { m_editState = state; }
    const CPdfArrayObject& GetArray() const { return m_array; }
    bool HasNonNormalBlend() const { return m_nonNormalBlend; }

private:
    // The index of the annotation's dictionary in the array, or -1.
    int32_t FindInArray(const CPdfAnnot* annot) const;
    // The annotation whose dictionary is the value's object, or null.
    CPdfAnnot* FindByObject(const CHULObjectHandle& value) const;
    void TieAnnotations();
    // Clears the popup, reply and parent ties to annot (the holders are
    // marked modified, so their dictionaries drop the entries).
    void ClearTiesTo(const CPdfAnnot* annot);
    void RecordRemoval(CPdfAnnot* annot);

    std::unique_ptr<CPdfAnnotListInterfaceObject> m_interfaceObject;
    int32_t m_editState;
    CDLDoc* m_document;
    CPdfArrayObject m_array;
    std::vector<std::unique_ptr<CPdfAnnot>> m_annots;
    bool m_nonNormalBlend = false;
};
