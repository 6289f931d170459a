// The template manager's rules.
#include "TemplateManagerRules.h"

#include <sys/stat.h>
#include <unistd.h>

#include "MainFolders.h"
#include "settings/UniqueTemplateName.h"
#include "settings_env/FileIO.h"

namespace {

// Folds ASCII letters alone; other characters must match exactly.
char16_t FoldTemplateChar(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool SameNameNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldTemplateChar(a[i]) != FoldTemplateChar(b[i]))
            return false;
    return true;
}

std::u16string FileNameOf(const std::u16string& path)
{
    std::size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The trailing slash matters: file names are appended directly, and DeleteCurrent uses the folder
// as a path prefix.
std::u16string UserTemplateFolder() { return GetRoamingDataFolder() + u"ParamTPL/"; }

}  // namespace

// The selection is an index into the filtered names, not into the list: if the filter skips two
// entries before the match at index 5, it is 3. Filter 0 lists every kind, and with repeated names
// the last match wins.
ReferenceList MakeReferenceList(const std::vector<TemplateListEntry>& list, int kindFilter,
                                std::u16string_view referenceName)
{
    ReferenceList out;
    for (const TemplateListEntry& e : list) {
        if (kindFilter != 0 && e.kind != kindFilter)
            continue;
        if (e.name == referenceName)
            out.selection = static_cast<int>(out.names.size());
        out.names.push_back(e.name);
    }
    return out;
}

CTemplateManagerRules::CTemplateManagerRules(std::vector<TemplateListEntry>& list, std::u16string name,
                                             int kindFilter)
    : m_list(list), m_name(std::move(name)), m_kindFilter(kindFilter)
{
}

bool CTemplateManagerRules::IsSystemTemplate(std::u16string_view name)
{
    for (int message : {192, 105, 110, 236})
        if (name == LoadUIText(message))
            return true;
    return false;
}

bool CTemplateManagerRules::Shows(const TemplateListEntry& entry) const
{
    return m_kindFilter == 0 || entry.kind == m_kindFilter;
}

// An empty path means the name wasn't found; MakeUniqueName relies on this to tell whether a
// candidate is free.
std::u16string CTemplateManagerRules::FindTemplatePath(std::u16string_view name) const
{
    for (const TemplateListEntry& e : m_list)
        if (e.name == name)
            return e.path;
    return {};
}

std::u16string CTemplateManagerRules::MakeUniqueName(std::u16string_view name) const
{
    return MakeUniqueTemplateName(name, [this](std::u16string_view candidate) {
        return !FindTemplatePath(candidate).empty();
    });
}

// Returns 0 if the name can be used, otherwise a message number. When renaming is given, the entry
// of that name is left out of the clash test, so a template can change just the case of its own
// name.
int CTemplateManagerRules::CheckNewName(std::u16string_view name, std::u16string_view renaming) const
{
    if (name.find_first_of(u"*|:\"<>?\\") != std::u16string_view::npos)
        return 177;
    if (name.empty())
        return 182;
    const std::u16string stem = TemplateFileStem(name);
    if (!IsTemplateFileName(stem))
        return 177;
    // Must be the path the new template would get, because it is compared with the listed paths to
    // find two names that lead to one file.
    const std::u16string file = UserTemplateFolder() + stem + u".tplx";
    for (const TemplateListEntry& e : m_list) {
        if (!renaming.empty() && e.name == renaming)
            continue;
        // "A/B" and "AB" share one file: the second would overwrite the first.
        if (SameNameNoCase(e.name, name) || e.path == file)
            return 161;
    }
    return 0;
}

// Replaces the record and clears the modified flag, so unsaved edits are lost unless
// SaveIfModified ran first.
void CTemplateManagerRules::Select(const std::u16string& name, const std::u16string& path)
{
    m_record.LoadFromFile(FileNameOf(path));
    m_name = name;
    m_path = path;
    m_modified = false;
}

// The flag is cleared after a successful write alone, so a failed or refused save leaves the edits
// marked and a later call tries again.
CTemplateManagerRules::SaveResult CTemplateManagerRules::SaveIfModified()
{
    if (!m_modified)
        return SaveResult::Unchanged;
    if (IsSystemTemplate(m_name))
        return SaveResult::SystemTemplate;
    if (!m_record.SaveToFile())
        return SaveResult::Failed;
    m_modified = false;
    return SaveResult::Saved;
}

// Builds the new template in m_record and makes it the current one. The copy taken first lets a
// failed save put the old record back, with name, path and list untouched.
bool CTemplateManagerRules::AddTemplate(const std::u16string& name, const std::u16string& referencePath)
{
    tpleditor::CParaTPLX saved;
    saved.CopyFrom(m_record);
    // With no reference, or with the current template as reference, the record is used as it
    // stands, including edits not yet saved.
    if (!referencePath.empty() && referencePath != m_path)
        m_record.LoadFromFile(FileNameOf(referencePath));
    m_record.SetTemplateName(name);
    if (!m_record.SaveToFile()) {
        m_record.CopyFrom(saved);
        return false;
    }
    const std::u16string path = GetUserTemplatePath(name);
    const int type = GetTemplateQUIRFileType(path);
    // A file type outside 1 to 3 is listed as kind 4.
    m_list.push_back({name, path, type >= 1 && type <= 3 ? type : 4});
    m_name = name;
    m_path = path;
    m_modified = false;
    return true;
}

bool CTemplateManagerRules::DeleteCurrent()
{
    if (IsSystemTemplate(m_name))
        return false;
    for (auto it = m_list.begin(); it != m_list.end(); ++it) {
        if (it->name == m_name) {
            m_list.erase(it);
            break;
        }
    }
    // Without this, a later SaveIfModified would still try to save the deleted template.
    m_modified = false;
    // Only a regular file directly in the user template folder is removed.
    const std::u16string folder = UserTemplateFolder();
    // The path must be longer than the folder and have no further slash, so "a.tplx" in it
    // qualifies but "sub/a.tplx" doesn't.
    if (m_path.size() > folder.size() && m_path.compare(0, folder.size(), folder) == 0 &&
        m_path.find(u'/', folder.size()) == std::u16string::npos) {
        if (auto system = ToSystemPath(m_path)) {
            struct stat st {};
            // lstat doesn't follow a symbolic link, so a link fails the regular file test and
            // stays in place.
            if (::lstat(system->c_str(), &st) == 0 && S_ISREG(st.st_mode))
                ::unlink(system->c_str());
        }
    }
    // True means the template left the list; it doesn't tell whether a file was removed.
    return true;
}

// Saving into the user template folder adds the template to the list and makes it current. Another
// folder gets an exported file, and the current name and path stay as they are.
CTemplateManagerRules::SaveAsResult CTemplateManagerRules::SaveAs(const std::u16string& name,
                                                                  const std::u16string& folder)
{
    std::u16string dir = folder;
    // The comparison with UserTemplateFolder needs the trailing slash.
    if (dir.empty() || dir.back() != u'/')
        dir.push_back(u'/');
    if (dir == UserTemplateFolder())
        return AddTemplate(name, u"") ? SaveAsResult::Added : SaveAsResult::Failed;
    if (auto system = ToSystemPath(dir)) {
        // mkdir makes one level at a time, so each prefix is tried in turn: "/a/b/" gives "/a",
        // "/a/b" and "/a/b/". Results are ignored because levels that already exist fail.
        for (std::size_t i = 1; i <= system->size(); ++i)
            if (i == system->size() || (*system)[i] == '/')
                ::mkdir(system->substr(0, i).c_str(), 0777);
    }
    return m_record.SaveToFolder(name, dir) ? SaveAsResult::Exported : SaveAsResult::Failed;
}

// Stores the new name inside the template as well. The list isn't updated here, and the name and
// path stay changed even if the save fails.
bool CTemplateManagerRules::AfterRename(const std::u16string& newName, const std::u16string& newPath)
{
    m_record.SetTemplateName(newName);
    m_name = newName;
    m_path = newPath;
    return m_record.SaveToFile();
}
