#pragma once
// CQuirFormsView: the IQuirForms face of a document's forms container and
// its editing face, owned by the container and made on its first request.
#include "model/QuirViews.h"
#include "model/QuirWriters.h"

class CQuirForms;

class CQuirFormsView final : public IQuirForms, public IQuirFormsWriter {
public:
    explicit CQuirFormsView(CQuirForms& forms) : m_forms(forms) {}

    // QUIR_FORMS_INTERFACE this face, 115 its editing face, 0 the container
    // itself.
    void* CastTo(int32_t id) override;
    int32_t GetFieldValue(const char16_t* path, const char16_t** text) override;
    int32_t GetFormCount() const override;
    IQuirForm* GetForm(int32_t index) override;
    IQuirForm* FindForm(const char16_t* name) override;
    IQuirControlStyle* FindControlStyle(const char16_t* name) override;

    int32_t SetFormValue(const char16_t* path, const char16_t* value) override;
    IQuirForm* AddForm(const char16_t* name) override;
    int32_t RemoveForm(int32_t index) override;
    int32_t RemoveFormByName(const char16_t* name) override;

private:
    CQuirForms& m_forms;
};
