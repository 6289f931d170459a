#pragma once
// The forms that pages inserted from another book bring along: the source's
// forms and control styles that the controls of the inserted pages use, under
// names free in the document (the copied controls are bound to those names),
// with their data items copied and their IDs moved as the copied parts' are.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "base/WideString.h"

class CQuirDocument;
class CQuirForm;
class CQuirControlStyle;
class CQuirPage;
class CQuirResourceObject;

class CQuirInsertedForms {
public:
    CQuirInsertedForms(CQuirDocument& target, CQuirDocument& source, int32_t subset, int32_t version);
    CQuirInsertedForms(const CQuirInsertedForms&) = delete;
    CQuirInsertedForms& operator=(const CQuirInsertedForms&) = delete;

    // Names every source form and control style may take in the document.
    int32_t Plan();
    // A member of a copied resource part: a control is bound to its form's
    // and its style's names in the document.
    void Rebind(CQuirResourceObject* member) const;
    // The forms and styles the controls placed on an inserted page use.
    void NotePage(CQuirPage& page);
    // The data items of the forms to bring, copied by `copy` (source path);
    // 7 with `missing` when controls of the inserted pages are bound to forms
    // of a source whose forms part did not read, or forms are to be brought
    // into a forms part kept as stored.
    int32_t CopyData(const std::function<int32_t(const std::u16string&)>& copy, std::u16string& missing);
    // The forms (data at `map`'s paths) and styles enter the document's forms.
    int32_t AddToDocument(const std::function<std::u16string(const std::u16string&)>& map);

private:
    CQuirDocument& m_target;
    CQuirDocument& m_source;
    bool m_enabled = false;
    bool m_unreadSource = false;
    bool m_boundToUnread = false;
    std::map<CWideString, CWideString> m_formNames;
    std::map<CWideString, CWideString> m_styleNames;
    std::set<CQuirForm*> m_forms;
    std::set<CQuirControlStyle*> m_styles;
};
