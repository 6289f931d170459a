#pragma once
// Form input stored in place: field values and whole data documents set on
// the forms of an open book, and the changed data documents written straight
// into its package, with the forms part patched when a form gets its first
// data part. Committing the package itself is the caller's.
#include <cstdint>
#include <set>

#include "base/WideString.h"

class CQuirFileContext;
class CQuirForm;
class CQuirForms;

// 51 on a secured book whose session has neither the Fill permission nor,
// from 1.2, Edit of form data; else 0.
int32_t CheckFormFill(CQuirFileContext& context);

class CQuirFormDataEditor {
public:
    CQuirFormDataEditor(CQuirFileContext* context, CQuirForms* forms) : m_context(context), m_forms(forms) {}

    // 5 for a null or empty path; 51 on a secured book without the Fill
    // permission; 1 for a QUIR_A book, a missing forms member or an unknown
    // form or bad field name.
    int32_t SetFormFieldValue(const char16_t* path, const char16_t* value);
    // The form's data document replaced by the buffer parsed as XML.
    int32_t SetFormDataFromBuffer(const char16_t* formName, const uint8_t* buffer, int32_t length);
    // Writes every changed data document as its package item; 0 and nothing
    // written when nothing changed. The first failure is returned.
    int32_t CommitFormData();
    bool IsModified() const { return m_modified; }

private:
    int32_t CheckFill() const;
    // Gives the form a data document and, when it had no data part, names
    // one and records it in the stored forms part.
    int32_t EnsureFormDataPart(CQuirForm* form);

    CQuirFileContext* m_context;
    CQuirForms* m_forms;
    std::set<CQuirForm*> m_changed;
    bool m_modified = false;
};
