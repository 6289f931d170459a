#include "parts/FormsView.h"

#include "model/QuirControls.h"
#include "parts/Forms.h"

void* CQuirFormsView::CastTo(int32_t id)
{
    if (id == QUIR_FORMS_INTERFACE)
        return static_cast<IQuirForms*>(this);
    if (id == 0)
        return &m_forms;
    return nullptr;
}

int32_t CQuirFormsView::GetFieldValue(const char16_t* path, const char16_t** text)
{
    if (!path || !text) {
        if (text)
            *text = nullptr;
        return 5;
    }
    return m_forms.GetFieldValue(CWideString(path), text);
}

int32_t CQuirFormsView::GetFormCount() const { return m_forms.GetFormCount(); }

IQuirForm* CQuirFormsView::GetForm(int32_t index) { return m_forms.GetForm(index); }

IQuirForm* CQuirFormsView::FindForm(const char16_t* name) { return m_forms.FindForm(name); }

IQuirControlStyle* CQuirFormsView::FindControlStyle(const char16_t* name) { return m_forms.FindControlStyle(name); }
