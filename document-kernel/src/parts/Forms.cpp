/*
 * Holds the forms and control styles of a book, finds them by name and looks after each form's
 * current and default data. The element tree under m_root owns the forms and styles, while the two
 * name indexes and the data map refer to them by plain pointer. Load or Adopt brings in a tree,
 * and BuildIndex then fills the indexes and reads the data items. Later edits must change tree,
 * indexes and data map together. Two kinds of change are tracked: m_modified for the forms
 * themselves, and the `loaded` flag of a holder for its data.
 */
#include "parts/Forms.h"

#include <new>

#include "model/QuirControls.h"
#include "parts/FileContext.h"
#include "parts/FormsView.h"
#include "parts/MainHeader.h"
#include "schema/Diagnostics.h"
#include "schema/QuirGrammars.h"
#include "schema/SchemaSaxHandler.h"
#include "storage/TextFunctions.h"

namespace {

// The name becomes part of an item path in DataPartName, where a slash or backslash would lead
// into another folder.
bool IsFormName(const CWideString& name)
{
    if (name.IsEmpty())
        return false;
    for (int32_t i = 0; i < name.GetLength(); ++i)
        if (name.GetText()[i] == u'/' || name.GetText()[i] == u'\\')
            return false;
    return true;
}

}  // namespace

// Runs once: with a tree present it returns 0 without reading. The part is parsed into a local
// tree that becomes m_root only when parsing succeeded and found at least one form, so a failed
// load can be tried again.
int32_t CQuirForms::Load()
{
    if (m_root)
        return 0;
    if (m_partPath.IsEmpty() || !m_context)
        return 1;
    CQuirDiagnostics* diagnostics = m_context->GetDiagnostics();
    diagnostics->SetCurrentPath(m_partPath.GetText());
    CQuirSchemaElement* grammar = GetQuirRoot(m_context->GetVersion(), m_context->GetSubset(), QUIR_ROOT_FORMS);
    std::unique_ptr<CQuirFormsRoot> root(new (std::nothrow) CQuirFormsRoot);
    if (!grammar || !root)
        return 8;
    int32_t result = 0;
    {
        // The handler works on the local tree, and the block ends its life before that tree is
        // moved into m_root.
        CQuirSchemaSaxHandler handler(grammar, root.get(), diagnostics);
        result = m_context->ParsePart(m_partPath.GetText(), &handler, nullptr);
        if (result != 0)
            handler.Finish();
    }
    if (result != 0)
        return result;
    if (root->Form.empty()) {
        diagnostics->ReportErrorAt(1140, nullptr);
        return 1140;
    }
    m_root = std::move(root);
    BuildIndex();
    return 0;
}

CQuirForms::CQuirForms(CQuirFileContext* context) : m_context(context) {}
CQuirForms::~CQuirForms() = default;

// The view is made on first request and owned here, so callers must not delete it or keep it
// longer than this object. Null means out of memory.
IQuirForms* CQuirForms::View()
{
    if (!m_view)
        m_view.reset(new (std::nothrow) CQuirFormsView(*this));
    return m_view.get();
}

// The old tree and its forms are destroyed by the assignment, so the indexes must be rebuilt
// before anything looks into them.
void CQuirForms::Adopt(std::unique_ptr<CQuirFormsRoot> root)
{
    m_root = std::move(root);
    BuildIndex();
}

// Starts from nothing, which also frees all data holders: changes in them that were not saved are
// lost. A form or style that fails a check is reported but stays in the tree; it just cannot be
// found by name.
void CQuirForms::BuildIndex()
{
    m_formIndex.clear();
    m_styleIndex.clear();
    m_data.clear();
    if (!m_root)
        return;
    CQuirDiagnostics* diagnostics = m_context ? m_context->GetDiagnostics() : nullptr;
    for (const auto& form : m_root->Form) {
        // Edits through a form's own interface reach the container through it.
        form->SetFileContext(m_context);
        if (form->Name.IsEmpty()) {
            if (diagnostics)
                diagnostics->ReportError(1141, form->ID);
            continue;
        }
        // Of several forms with one name the first keeps the index entry. The later ones are
        // reachable only by position and get no data read.
        if (m_formIndex.count(form->Name)) {
            if (diagnostics)
                diagnostics->ReportError(1146, form->ID);
            continue;
        }
        m_formIndex[form->Name] = form.get();
        // The results are ignored on purpose: LoadFormData reports its own errors where it can,
        // and a form without readable data is still kept.
        LoadFormData(*form, false);
        LoadFormData(*form, true);
    }
    for (const auto& style : m_root->ControlStyle) {
        const char16_t* name = style->Name.IsEmpty() ? nullptr : style->Name.GetText();
        int32_t code = 0;
        // The checks form a chain, so a style is reported for its first problem only: a missing
        // name, then a missing component, then a name already taken.
        if (!name)
            code = 1150;
        else if (!style->Border || !style->Background || !style->UIBorder || !style->UIBackground ||
                 !style->TextStyle)
            code = 1151;
        else if (m_styleIndex.count(style->Name))
            code = 1152;
        if (code == 0)
            m_styleIndex[style->Name] = style.get();
        else if (diagnostics)
            diagnostics->ReportErrorAt(code, name);
    }
}

// Reads one of the form's two data items into a holder. Having no current data is normal and gives
// 0, while a missing default data name is reported as 1143.
int32_t CQuirForms::LoadFormData(CQuirForm& form, bool defaultData)
{
    CQuirNamedNode& node = defaultData ? form.DefaultFormData : form.FormData;
    CQuirDiagnostics* diagnostics = m_context ? m_context->GetDiagnostics() : nullptr;
    if (node.Name().IsEmpty()) {
        if (!defaultData)
            return 0;
        if (diagnostics)
            diagnostics->ReportError(1143, form.ID);
        return 1143;
    }
    CWideString parent;
    GetParentPath(parent, m_partPath.IsEmpty() ? CWideString(u"/") : m_partPath);
    // The stored name may be relative to the folder of the forms part. It is replaced by the
    // combined path, which later reads and saves use as it stands.
    node.Name() = CWideString(CombinePackagePath(parent.GetText(), node.Name().GetText()).c_str());
    std::unique_ptr<CQuirFormDataDocument> document(new (std::nothrow) CQuirFormDataDocument);
    if (!document)
        return 8;
    int32_t result = LoadXmlDataFromItem(*document, node.Name().GetText(), m_context);
    // A failed read stores no holder, so GetFormData gives null for it, but the form keeps the
    // name.
    if (result != 0) {
        const int32_t code = defaultData ? 1145 : 1144;
        if (diagnostics)
            diagnostics->ReportError(code, form.ID);
        return code;
    }
    // As read: stored again only once changed.
    document->loaded = 0;
    // One map entry serves both kinds of data, so an entry can exist with only one of its holders
    // set.
    FormParts& parts = m_data[&form];
    (defaultData ? parts.defaults : parts.current) = std::move(document);
    return 0;
}

int32_t CQuirForms::GetFormCount() const { return m_root ? static_cast<int32_t>(m_root->Form.size()) : 0; }

CQuirForm* CQuirForms::GetForm(int32_t index) const
{
    return index >= 0 && index < GetFormCount() ? m_root->Form[size_t(index)].get() : nullptr;
}

CQuirForm* CQuirForms::FindForm(const char16_t* name) const
{
    if (!name || !*name)
        return nullptr;
    auto found = m_formIndex.find(CWideString(name));
    return found == m_formIndex.end() ? nullptr : found->second;
}

CQuirControlStyle* CQuirForms::FindControlStyle(const char16_t* name) const
{
    if (!name || !*name)
        return nullptr;
    auto found = m_styleIndex.find(CWideString(name));
    return found == m_styleIndex.end() ? nullptr : found->second;
}

// Splits at the first colon: "Order:a/b" gives the form "Order" and the field "a/b", and
// "Order:a:b" gives the field "a:b". Without a colon, or with nothing before or after it, the
// result is null. The field is filled only when the form exists.
CQuirForm* CQuirForms::FindFormByPath(const CWideString& path, CWideString& field) const
{
    field.Empty();
    const std::u16string_view text(path.GetText(), size_t(path.GetLength()));
    const size_t colon = text.find(u':');
    if (colon == text.npos || colon == 0 || colon + 1 >= text.size())
        return nullptr;
    CQuirForm* form = FindForm(std::u16string(text.substr(0, colon)).c_str());
    if (form)
        field = CWideString(std::u16string(text.substr(colon + 1)).c_str());
    return form;
}

// Compares addresses without looking into `form`, so it also serves as the test of whether a
// pointer still belongs to this container.
int32_t CQuirForms::IndexOfForm(const CQuirForm* form) const
{
    for (int32_t i = 0; i < GetFormCount(); ++i)
        if (m_root->Form[size_t(i)].get() == form)
            return i;
    return -1;
}

// Null is an acceptable form here, as the field getters pass on a failed path lookup unchecked; it
// is never a key of the map, so the result is null.
CQuirFormDataDocument* CQuirForms::GetFormData(const CQuirForm* form, bool defaultData) const
{
    auto found = m_data.find(form);
    if (found == m_data.end())
        return nullptr;
    return (defaultData ? found->second.defaults : found->second.current).get();
}

int32_t CQuirForms::GetDefaultFieldValue(const CWideString& path, CWideString& value) const
{
    value.Empty();
    CWideString field;
    CQuirFormDataDocument* data = GetFormData(FindFormByPath(path, field), true);
    return data ? GetFormFieldValue(*data, field, value) : 1;
}

int32_t CQuirForms::GetCurrentFieldValue(const CWideString& path, CWideString& value) const
{
    value.Empty();
    CWideString field;
    CQuirFormDataDocument* data = GetFormData(FindFormByPath(path, field), false);
    return data ? GetFormFieldValue(*data, field, value) : 1;
}

// The text lies in m_valueBuffer and lasts only until the next call. A field that exists but is
// empty gives 0 together with a null text.
int32_t CQuirForms::GetFieldValue(const CWideString& path, const char16_t** text)
{
    if (!text)
        return 5;
    int32_t result = GetCurrentFieldValue(path, m_valueBuffer);
    *text = m_valueBuffer.IsEmpty() ? nullptr : m_valueBuffer.GetText();
    return result;
}

int32_t CQuirForms::SetCurrentFieldValue(const CWideString& path, const CWideString& value)
{
    CWideString field;
    CQuirForm* form = FindFormByPath(path, field);
    if (!form)
        return 1;
    // After this succeeds the form has a current holder, which the line below dereferences without
    // a test.
    int32_t result = EnsureFormData(form, nullptr);
    if (result != 0)
        return result;
    return SetFormFieldValue(*GetFormData(form, false), field, value);
}

// The folder is put directly before the form name, so a forms part in "/Doc/" and a form "Order"
// give "/Doc/Order_Data.xml" for the suffix "_Data.xml".
CWideString CQuirForms::DataPartName(const CQuirForm& form, const char16_t* suffix) const
{
    CWideString parent;
    GetParentPath(parent, m_partPath.IsEmpty() ? CWideString(u"/") : m_partPath);
    std::u16string name(parent.GetText(), size_t(parent.GetLength()));
    name.append(form.Name.GetText(), size_t(form.Name.GetLength()));
    name += suffix;
    return CWideString(name.c_str());
}

// Makes what is missing, the holder or the part name, and leaves the rest. `created` tells only
// whether a name was given now, which is when the stored forms part has to learn of it. A new
// holder is not marked changed; setting data in it does that.
int32_t CQuirForms::EnsureFormData(CQuirForm* form, bool* created)
{
    if (created)
        *created = false;
    if (!form || IndexOfForm(form) < 0)
        return 1;
    FormParts& parts = m_data[form];
    if (!parts.current) {
        parts.current.reset(new (std::nothrow) CQuirFormDataDocument);
        if (!parts.current)
            return 8;
    }
    // A form whose data item could not be read still has its name here: it gets an empty holder
    // and keeps the old path.
    if (form->FormData.Name().IsEmpty()) {
        if (!IsFormName(form->Name))
            return 5;
        form->FormData.Name() = DataPartName(*form, u"_Data.xml");
        m_modified = true;
        if (created)
            *created = true;
    }
    return 0;
}

// Differs from EnsureFormData in two ways: a name that cannot go into a path gives 0 with no
// holder made, and a new holder is marked changed although it is still empty. Callers must
// therefore test the holder even after 0.
int32_t CQuirForms::EnsureDefaultFormData(CQuirForm* form)
{
    if (!form || IndexOfForm(form) < 0)
        return 1;
    FormParts& parts = m_data[form];
    if (parts.defaults || !IsFormName(form->Name))
        return 0;
    parts.defaults.reset(new (std::nothrow) CQuirFormDataDocument);
    if (!parts.defaults)
        return 8;
    parts.defaults->loaded = 1;
    if (form->DefaultFormData.Name().IsEmpty()) {
        form->DefaultFormData.Name() = DataPartName(*form, u"_DefaultData.xml");
        m_modified = true;
    }
    return 0;
}

namespace {

// The holder takes the buffer's document only when it parses: a buffer
// that does not leaves the data as it was.
int32_t ReplaceHolderData(CQuirFormDataDocument* data, const uint8_t* buffer, int64_t size)
{
    CQuirFormDataDocument parsed;
    if (!data || LoadXmlData(&parsed, size, buffer) != 0)
        return 1;
    data->dom = std::move(parsed.dom);
    data->loaded = 1;
    return 0;
}

}  // namespace

// The change shows in the holder's flag. m_modified is raised only if the form had to be given a
// part name.
int32_t CQuirForms::ReplaceFormData(CQuirForm* form, const uint8_t* buffer, int64_t size)
{
    if (!form || IndexOfForm(form) < 0)
        return 1;
    if (int32_t result = EnsureFormData(form, nullptr); result != 0)
        return result;
    return ReplaceHolderData(GetFormData(form, false), buffer, size);
}

int32_t CQuirForms::LoadDefaultFormData(CQuirForm* form, const uint8_t* buffer, int64_t size)
{
    if (int32_t result = EnsureDefaultFormData(form); result != 0)
        return result;
    // The holder may be null although the call above returned 0; ReplaceHolderData answers that
    // with 1.
    if (ReplaceHolderData(GetFormData(form, true), buffer, size) != 0)
        return 1;
    m_modified = true;
    return 0;
}

bool CQuirForms::IsFormDataChanged(const CQuirForm* form, bool defaultData) const
{
    const CQuirFormDataDocument* data = GetFormData(form, defaultData);
    return data && data->loaded != 0;
}

// Does nothing for a form without such data.
void CQuirForms::SetFormDataChanged(const CQuirForm* form, bool defaultData, bool changed)
{
    if (CQuirFormDataDocument* data = GetFormData(form, defaultData))
        data->loaded = changed ? 1 : 0;
}

// Moves the index entry along with the name. The data parts keep their paths, even those made from
// the old name.
int32_t CQuirForms::RenameForm(CQuirForm* form, const CWideString& name)
{
    if (!form || IndexOfForm(form) < 0 || !IsFormName(name))
        return 1;
    if (form->Name == name)
        return 0;
    auto clash = m_formIndex.find(name);
    if (clash != m_formIndex.end() && clash->second != form)
        return 1146;
    auto old = m_formIndex.find(form->Name);
    // The entry under the old name may belong to another form with the same name, which must stay
    // findable.
    if (old != m_formIndex.end() && old->second == form)
        m_formIndex.erase(old);
    form->Name = name;
    m_formIndex[name] = form;
    m_modified = true;
    return 0;
}

// Null means an unfit or taken name, or no memory. The new form also gets a default data holder,
// and if that fails the form is taken out again, so the caller never sees one half made.
CQuirForm* CQuirForms::AddForm(const CWideString& name)
{
    if (!IsFormName(name) || m_formIndex.count(name))
        return nullptr;
    try {
        if (!m_root)
            m_root = std::make_unique<CQuirFormsRoot>();
        auto form = std::make_unique<CQuirForm>();
        form->ID = m_context ? m_context->NextUnitID() : 0;
        form->Name = name;
        form->SetFileContext(m_context);
        // The plain pointer is taken before the move empties `form`; the tree owns the form from
        // then on.
        CQuirForm* added = form.get();
        m_root->Form.push_back(std::move(form));
        m_formIndex[name] = added;
        m_modified = true;
        if (EnsureDefaultFormData(added) != 0) {
            RemoveForm(added);
            return nullptr;
        }
        return added;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The form is passed by value, so a refused one is destroyed with the parameter and the caller
// does not get it back. Its data is read through this container's context, and a failure there
// does not undo the adding.
int32_t CQuirForms::AddCopiedForm(std::unique_ptr<CQuirForm> form)
{
    if (!form || !IsFormName(form->Name) || m_formIndex.count(form->Name))
        return 1;
    CQuirForm* added = form.get();
    try {
        if (!m_root)
            m_root = std::make_unique<CQuirFormsRoot>();
        m_root->Form.push_back(std::move(form));
        m_formIndex[added->Name] = added;
    } catch (const std::bad_alloc&) {
        return 8;
    }
    // Must come before the data is read, so that the form is bound to this container's context and
    // no longer to the one it may have been copied from.
    added->SetFileContext(m_context);
    m_modified = true;
    // Data that does not read is reported, as for the forms read with the part.
    LoadFormData(*added, false);
    LoadFormData(*added, true);
    return 0;
}

// A style with an empty or already used name is refused and destroyed. Otherwise the tree owns it
// and the index points to it.
int32_t CQuirForms::AddControlStyle(std::unique_ptr<CQuirControlStyle> style)
{
    if (!style || style->Name.IsEmpty() || m_styleIndex.count(style->Name))
        return 1;
    CQuirControlStyle* added = style.get();
    try {
        if (!m_root)
            m_root = std::make_unique<CQuirFormsRoot>();
        m_root->ControlStyle.push_back(std::move(style));
        m_styleIndex[added->Name] = added;
    } catch (const std::bad_alloc&) {
        return 8;
    }
    m_modified = true;
    return 0;
}

// The form is destroyed here, so everything that needs it comes first: its index entry, the paths
// of its data parts and its holders. The caller's pointer is invalid afterwards.
int32_t CQuirForms::RemoveForm(CQuirForm* form)
{
    const int32_t index = IndexOfForm(form);
    if (index < 0)
        return 1;
    auto keyed = m_formIndex.find(form->Name);
    // Another form of the same name may hold the entry, and it has to keep it.
    if (keyed != m_formIndex.end() && keyed->second == form)
        m_formIndex.erase(keyed);
    // The paths are copied into m_removedParts, as the form that holds them is about to go.
    for (bool defaultData : {true, false})
        if (const CWideString& path = form->SelectFormDataLocation(defaultData); !path.IsEmpty())
            m_removedParts.push_back(path);
    m_data.erase(form);
    m_root->Form.erase(m_root->Form.begin() + index);
    m_modified = true;
    return 0;
}
