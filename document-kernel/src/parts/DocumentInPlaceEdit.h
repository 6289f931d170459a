#pragma once
// CQuirDocumentInPlaceEdit: a document's in-place editing interface (CastTo
// 153), made on first request and owned by the document. Extension data and
// form data go straight into the package; the root part ("ExtPart" entries)
// and the forms part are patched there (a binary XML root part is written
// again from the model), so a reader stores input without a full save.
// Committing writes the package.
#include <cstdint>
#include <memory>

#include "zem/QuirDocument.h"

class CQuirDocument;
class CQuirExtension;
class CQuirExtPart;
class CQuirFormDataEditor;
class CQuirForms;

class CQuirDocumentInPlaceEdit final : public IQuirDocumentInPlaceEdit {
public:
    explicit CQuirDocumentInPlaceEdit(CQuirDocument* document);
    ~CQuirDocumentInPlaceEdit() override;

    void* CastTo(int32_t id) override;
    // 0 and nothing written when nothing changed; else the changed form data,
    // then the package committed with `mode` (its lowest byte 0 on a
    // password-secured book).
    int32_t CommitFormData(int32_t mode, IQuirSaveProgress* progress) override;
    int32_t CommitFormDataNoProgress(int32_t mode) override;
    // 5 for a null record, a PartID that is empty or leaves its folder ("/",
    // "\" or "..") or no data (neither a file nor bytes); 1 on a QUIR_A document (it holds
    // no extensions); 51 on a secured book without the Edit permission. The
    // data item is written; the root part is patched when the entry is new
    // or its texts changed.
    int32_t WriteExtensionPart(const QuirExtPart* part) override;
    // 5 for an empty PartID or one no extension has, 51 as above; the entry
    // leaves the list and the root part.
    int32_t DeleteExtensionPart(const char16_t* partId) override;
    int32_t SetFormFieldValue(const char16_t* path, const char16_t* value) override;
    int32_t SetFormDataFromBuffer(const char16_t* formName, const uint8_t* buffer, int32_t length) override;

    bool IsModified() const { return m_modified; }

private:
    // The forms part loaded for form input; 1 without one.
    int32_t EnsureFormEditor();
    // The root part read, the entry at `position` of its "Extension" element
    // set from `part` (appended when `added`) or removed (`part` null), and
    // written back.
    int32_t PatchRoot(const CQuirExtPart* part, int32_t position, bool added);
    // The root part written whole from the document's model (deflated XML).
    int32_t RewriteRoot();

    CQuirDocument* m_document;
    std::unique_ptr<CQuirForms> m_forms;
    std::unique_ptr<CQuirFormDataEditor> m_formEditor;
    bool m_modified = false;
};

// Extension entries shared by the in-place and the model editing.
// The position of the first extension with this PartID (case ignored); -1 when none has it.
int32_t FindExtPosition(const CQuirExtension* list, const char16_t* partId);
// 5 for a null record, a PartID that is empty or leaves its folder, or no
// data; 1 on a QUIR_A document; 51 on a secured book without the Edit permission.
int32_t CheckExtensionEdit(CQuirDocument& document, const QuirExtPart* record);
// The entry of the PartID at `position`; a new entry (`added`) is named
// after it and appended to the document's list.
int32_t FindOrCreateExtPart(CQuirDocument& document, const char16_t* partId, int32_t* position, bool* added);
// The entry of the record's PartID (made when missing) with the record's
// data stored as its item (with the next save's key) and its texts copied
// (`changed` when they differed or the entry is new). A new entry whose
// data cannot be stored is dropped again.
int32_t StoreExtPart(CQuirDocument& document, const QuirExtPart& record, CQuirExtPart** stored, int32_t* position,
                     bool* added, bool* changed);
