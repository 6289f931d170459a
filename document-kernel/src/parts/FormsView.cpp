/*
 * Passes calls on the two interface faces to the forms container, which it holds by reference,
 * converting C strings to CWideString on the way. Setting a value must pass the fill check before
 * it reaches the container.
 */
#include "parts/FormsView.h"

#include "model/QuirControls.h"
#include "parts/FormDataEdit.h"
#include "parts/Forms.h"

void* CQuirFormsView::CastTo(int32_t id)
{
    if (id == QUIR_FORMS_INTERFACE)
        return static_cast<IQuirForms*>(this);
    // The two bases sit at different addresses in the object, so the cast must come before the
    // conversion to void*; callers must cast back to exactly that face.
    if (id == QUIR_ID_KIND29_WRITER)
        return static_cast<IQuirFormsWriter*>(this);
    if (id == 0)
        return &m_forms;
    return nullptr;
}

int32_t CQuirFormsView::GetFieldValue(const char16_t* path, const char16_t** text)
{
    // A null path still clears the output, so callers never read a stale pointer after code 5.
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

int32_t CQuirFormsView::SetFormValue(const char16_t* path, const char16_t* value)
{
    if (!path || !*path)
        return 5;
    // A nonzero check result goes back unchanged and nothing is stored.
    if (CQuirFileContext* context = m_forms.GetContext())
        if (int32_t refused = CheckFormFill(*context))
            return refused;
    // A null value is stored as empty text.
    return m_forms.SetCurrentFieldValue(CWideString(path), CWideString(value ? value : u""));
}

IQuirForm* CQuirFormsView::AddForm(const char16_t* name)
{
    return name ? m_forms.AddForm(CWideString(name)) : nullptr;
}

int32_t CQuirFormsView::RemoveForm(int32_t index)
{
    CQuirForm* form = m_forms.GetForm(index);
    return form ? m_forms.RemoveForm(form) : 1;
}

int32_t CQuirFormsView::RemoveFormByName(const char16_t* name)
{
    // A null or empty name finds no form, giving 1.
    CQuirForm* form = m_forms.FindForm(name);
    return form ? m_forms.RemoveForm(form) : 1;
}
