#pragma once
// The template manager's rules without a window: the template shown, the
// names a new or renamed template may take, adding, deleting and exporting
// templates, and saving the edited record. The list is the main frame's
// template list, changed in place. Pages commit into Record() before a save.
#include <string>
#include <string_view>
#include <vector>

#include "EditorTemplate.h"
#include "TemplateLists.h"

// The new-template dialog's reference list: the names of the entries the kind
// filter lets through (0: all), in list order, and the position of the last
// one equal to `referenceName` (0 when none is).
struct ReferenceList {
    std::vector<std::u16string> names;
    int selection = 0;
};
ReferenceList MakeReferenceList(const std::vector<TemplateListEntry>& list, int kindFilter,
                                std::u16string_view referenceName);

class CTemplateManagerRules
{
public:
    CTemplateManagerRules(std::vector<TemplateListEntry>& list, std::u16string name, int kindFilter);

    // The built-in names (messages 192, 105, 110, 236), compared exactly.
    static bool IsSystemTemplate(std::u16string_view name);
    // Whether the tree lists the entry under the kind filter (0: every kind).
    bool Shows(const TemplateListEntry& entry) const;
    // The path of the first entry of exactly that name; empty when none.
    std::u16string FindTemplatePath(std::u16string_view name) const;
    // The default name of a new template: the base without its "(n)", then
    // the lowest free "(n)" by an exact lookup in the list.
    std::u16string MakeUniqueName(std::u16string_view name) const;
    // 0 when a new name (or the new name of `renaming`) is accepted, else the
    // message shown: 177 forbidden characters (also a name whose file would
    // begin with "."), 182 empty, 161 a template of that name (without case)
    // or one whose file the name would take.
    int CheckNewName(std::u16string_view name, std::u16string_view renaming = {}) const;

    // Shows the template of `path`: the record loads the file named after the
    // path's last "/"; nothing is modified then.
    void Select(const std::u16string& name, const std::u16string& path);
    const std::u16string& Name() const { return m_name; }
    const std::u16string& Path() const { return m_path; }
    tpleditor::CParaTPLX& Record() { return m_record; }

    void SetModified() { m_modified = true; }
    void ClearModified() { m_modified = false; }
    bool Modified() const { return m_modified; }

    enum class SaveResult { Unchanged, Saved, Failed, SystemTemplate };
    // Saves the (committed) record when modified. A failed save keeps the
    // record modified, so the caller keeps the dialog open with its message.
    SaveResult SaveIfModified();

    // A new user template from the record (the reference file read first when
    // it is not the one shown), appended to the list. False, with the list
    // unchanged, when its file cannot be written.
    bool AddTemplate(const std::u16string& name, const std::u16string& referencePath);
    // Removes the shown user template: its entry, and its file when that is a
    // regular file in the user template folder. False for a system template.
    bool DeleteCurrent();
    // Save As: the user template folder adds the template (AddTemplate with
    // the record), another folder (made when missing) gets an export only.
    enum class SaveAsResult { Added, Exported, Failed };
    SaveAsResult SaveAs(const std::u16string& name, const std::u16string& folder);
    // After the frame renamed the file: the record takes the name, is saved,
    // and becomes the shown template.
    bool AfterRename(const std::u16string& newName, const std::u16string& newPath);

private:
    std::vector<TemplateListEntry>& m_list;
    std::u16string m_name, m_path;
    int m_kindFilter = 0;
    bool m_modified = false;
    tpleditor::CParaTPLX m_record;
};
