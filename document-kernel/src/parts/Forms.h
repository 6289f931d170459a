#pragma once
// The forms of a document: the forms part ("Forms.xml") read into its forms
// and control styles, the name indexes, each form's current and default
// form data, and the lookups of field values by "form:field" paths.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/WideString.h"
#include "model/QuirStructure.h"
#include "parts/FormDataDocument.h"

class CQuirFileContext;
class CQuirForm;
class CQuirControlStyle;
class CQuirFormsView;
class IQuirForms;

class CQuirForms {
public:
    explicit CQuirForms(CQuirFileContext* context);
    ~CQuirForms();

    // The container's IQuirForms face, made on first request and owned here;
    // null when memory runs out.
    IQuirForms* View();

    // 0 when already loaded; 1 without a part path; the parse failure; 1140
    // when the part holds no form. Errors of single forms and styles are
    // reported and do not stop the others.
    int32_t Load();
    // Takes forms read elsewhere and builds the indexes (tests, new forms).
    void Adopt(std::unique_ptr<CQuirFormsRoot> root);
    void BuildIndex();
    bool IsLoaded() const { return m_root != nullptr; }

    const CWideString& GetPartPath() const { return m_partPath; }
    void SetPartPath(const CWideString& path) { m_partPath = path; }

    int32_t GetFormCount() const;
    CQuirForm* GetForm(int32_t index) const;
    // Null for a null or empty name.
    CQuirForm* FindForm(const char16_t* name) const;
    CQuirControlStyle* FindControlStyle(const char16_t* name) const;
    // "form:field": the first colon after at least one character and before
    // the last; null otherwise or for an unknown form.
    CQuirForm* FindFormByPath(const CWideString& path, CWideString& field) const;
    // -1 when absent.
    int32_t IndexOfForm(const CQuirForm* form) const;

    int32_t GetDefaultFieldValue(const CWideString& path, CWideString& value) const;
    int32_t GetCurrentFieldValue(const CWideString& path, CWideString& value) const;
    // The buffer's text, or null when the value is empty.
    int32_t GetFieldValue(const CWideString& path, const char16_t** text);
    // Stores the value in the form's current data (made when missing).
    int32_t SetCurrentFieldValue(const CWideString& path, const CWideString& value);

    // The parsed data of a form (null when it has none).
    CQuirFormDataDocument* GetFormData(const CQuirForm* form, bool defaultData) const;
    // Makes an empty current data document when missing and names its part
    // "<name>_Data.xml" beside the forms part when it has no location;
    // `created` tells whether a new part was named.
    int32_t EnsureFormData(CQuirForm* form, bool* created);
    // Gives a named form without default data an empty default data document
    // marked for storing (its part "<name>_DefaultData.xml" beside the forms
    // part when it has no location). 1 for an unknown form.
    int32_t EnsureDefaultFormData(CQuirForm* form);
    // Whether the form's data document was made or replaced since the book
    // was opened (so its part is stored on the next save).
    bool IsFormDataChanged(const CQuirForm* form, bool defaultData) const;
    // Marks the data documents stored (or to be stored again).
    void SetFormDataChanged(const CQuirForm* form, bool defaultData, bool changed);
    // Whether forms were renamed, removed or given data locations since the
    // part was read or last written.
    bool IsModified() const { return m_modified; }
    void ClearModified() { m_modified = false; }

    // The current data replaced by the XML in the buffer (made and named
    // first when missing): 1 for an unknown form, an empty buffer or XML that
    // does not parse. The Fill permission is the caller's to check.
    int32_t ReplaceFormData(CQuirForm* form, const uint8_t* buffer, int64_t size);
    CQuirFileContext* GetContext() const { return m_context; }
    // 1 for an unknown form or a name that is empty or holds "\" or "/";
    // 1146 when another form has the name. Re-keys the index.
    int32_t RenameForm(CQuirForm* form, const CWideString& name);
    // A new empty form with the next unit ID and empty default data; null
    // for a name that is not a form name or is taken.
    CQuirForm* AddForm(const CWideString& name);
    // A form of another book (ID, name and data locations set, its data items
    // stored): indexed and its data read. 1 for a name that is not a form
    // name or is taken.
    int32_t AddCopiedForm(std::unique_ptr<CQuirForm> form);
    // A control style of another book; 1 for a missing or taken name.
    int32_t AddControlStyle(std::unique_ptr<CQuirControlStyle> style);
    // Removes the form itself (not whichever form has its name); 1 when absent.
    // Its data parts are deleted from the package on the next save.
    int32_t RemoveForm(CQuirForm* form);
    // The data parts of removed forms, and forgetting them once deleted.
    const std::vector<CWideString>& GetRemovedDataParts() const { return m_removedParts; }
    void ClearRemovedDataParts() { m_removedParts.clear(); }
    // Replaces the form's default data by the XML in the buffer (made and
    // named first when missing): 1 for an unknown form, an empty buffer or
    // XML that does not parse.
    int32_t LoadDefaultFormData(CQuirForm* form, const uint8_t* buffer, int64_t size);

    CQuirFormsRoot* Root() const { return m_root.get(); }

private:
    struct FormParts {
        std::unique_ptr<CQuirFormDataDocument> current;
        std::unique_ptr<CQuirFormDataDocument> defaults;
    };
    int32_t LoadFormData(CQuirForm& form, bool defaultData);
    CQuirForm* FormOfPath(const CWideString& path, CWideString& field) const;
    // "<name><suffix>" beside the forms part.
    CWideString DataPartName(const CQuirForm& form, const char16_t* suffix) const;

    CQuirFileContext* m_context;
    std::unique_ptr<CQuirFormsRoot> m_root;
    CWideString m_partPath;
    std::map<CWideString, CQuirForm*> m_formIndex;
    std::map<CWideString, CQuirControlStyle*> m_styleIndex;
    std::map<const CQuirForm*, FormParts> m_data;
    CWideString m_valueBuffer;
    bool m_modified = false;
    std::vector<CWideString> m_removedParts;
    std::unique_ptr<CQuirFormsView> m_view;
};
