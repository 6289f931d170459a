/*
 * Applies form input to the data documents in memory and later writes the changed ones into the
 * open package. A setter checks the permission, finds the form, makes sure it has a data part,
 * changes the data and notes the form in a set. CommitFormData goes through that set and saves the
 * holders. Naming a form's first data part is the exception to this delay: the stored forms part
 * is patched at once, before the data itself is written.
 */
#include "parts/FormDataEdit.h"

#include <memory>
#include <string>

#include "model/QuirControls.h"
#include "parts/DocSecurity.h"
#include "parts/FileContext.h"
#include "parts/Forms.h"

namespace {

constexpr int32_t kFillPermission = 9;
// From 1.2 on form filling is granted as Edit of form data.
constexpr int32_t kEditPermission = 5;
constexpr int32_t kFormDataType = 0x200;

}  // namespace

// A book without security, or one that is not secured, passes. On a secured one either of the two
// permissions is enough.
int32_t CheckFormFill(CQuirFileContext& context)
{
    CQuirDocSecurity* security = context.GetSecurity();
    if (security && security->IsSecured() && !security->CheckPermission(kFillPermission, 0, 0xFFFF) &&
        !security->CheckPermission(kEditPermission, 0, kFormDataType))
        return 51;
    return 0;
}

int32_t CQuirFormDataEditor::CheckFill() const
{
    if (!m_context || !m_forms || m_context->GetSubset() == 1)
        return 1;
    return CheckFormFill(*m_context);
}

// The forms part is read again from the package and only one element in it is set, so other
// changes made to the forms in memory are not stored along the way.
int32_t CQuirFormDataEditor::EnsureFormDataPart(CQuirForm* form)
{
    if (!form)
        return 5;
    bool created = false;
    int32_t result = m_forms->EnsureFormData(form, &created);
    // A form that already names its data part needs no change in the stored forms part.
    if (result != 0 || !created)
        return result;
    const char16_t* formsPath = m_forms->GetPartPath().GetText();
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    result = m_context->ReadItem(m_context->GetItemKeyInfo(formsPath, 0), formsPath, &bytes, &length);
    std::unique_ptr<uint8_t[]> owned(bytes);
    if (result != 0)
        return result;
    std::unique_ptr<CXmlDomDocument> dom(CXmlDomDocument::CreateFromBuffer(bytes, length));
    if (!dom)
        return 1;
    // Positions in a path count from 1, so the first form is "/Forms/Form[1]/FormData". This
    // relies on the stored part listing the forms in the same order as m_forms.
    const std::string position = std::to_string(m_forms->IndexOfForm(form) + 1);
    const std::u16string element = u"/Forms/Form[" + std::u16string(position.begin(), position.end()) + u"]/FormData";
    result = CXmlDomDocument::SetElementText(*dom, CWideString(element.c_str()), form->FormData.Name());
    if (result != 0)
        return result;
    return m_context->WriteItemXml(dom.get(), formsPath, m_context->GetDefaultItemKeyInfo(formsPath, 0), 2);
}

int32_t CQuirFormDataEditor::SetFormFieldValue(const char16_t* path, const char16_t* value)
{
    if (!path || !*path)
        return 5;
    if (int32_t refused = CheckFill())
        return refused;
    CWideString field;
    CQuirForm* form = m_forms->FindFormByPath(CWideString(path), field);
    if (!form)
        return 1;
    int32_t result = EnsureFormDataPart(form);
    // EnsureFormDataPart has made the holder, so it can be dereferenced here. The leading "::" is
    // needed because the member function of the same name hides the free one. A null value is
    // stored as empty text.
    if (result == 0)
        result = ::SetFormFieldValue(*m_forms->GetFormData(form, false), field, CWideString(value ? value : u""));
    if (result == 0) {
        m_changed.insert(form);
        m_modified = true;
    }
    return result;
}

int32_t CQuirFormDataEditor::SetFormDataFromBuffer(const char16_t* formName, const uint8_t* buffer, int32_t length)
{
    if (!formName || !*formName || !buffer || length <= 0)
        return 5;
    if (int32_t refused = CheckFill())
        return refused;
    CQuirForm* form = m_forms->FindForm(formName);
    if (!form)
        return 1;
    int32_t result = EnsureFormDataPart(form);
    if (result == 0)
        result = m_forms->ReplaceFormData(form, buffer, length);
    if (result == 0) {
        m_changed.insert(form);
        m_modified = true;
    }
    return result;
}

int32_t CQuirFormDataEditor::CommitFormData()
{
    if (!m_modified)
        return 0;
    if (int32_t refused = CheckFill())
        return refused;
    // A form leaves the set only after its data is written. When a write fails, that form and
    // those after it stay in the set and m_modified stays true, so another call goes on from
    // there.
    for (auto it = m_changed.begin(); it != m_changed.end();) {
        CQuirForm* form = *it;
        // IndexOfForm only compares pointers, so a form removed since its change is recognised
        // without being dereferenced, and is then dropped from the set unsaved.
        CQuirFormDataDocument* data = m_forms->IndexOfForm(form) >= 0 ? m_forms->GetFormData(form, false) : nullptr;
        if (data) {
            int32_t result = SaveXmlData(m_context, *data, form->FormData.Name().GetText());
            if (result != 0)
                return result;
        }
        it = m_changed.erase(it);
    }
    m_modified = false;
    return 0;
}
