/*
 * Resolves template names to files and supplies the folders that paths are built from.
 * FindTemplateFile opens the candidate files one after another and compares the name stored inside
 * each, so a lookup costs file reads and reflects what is on disk at that moment. It returns a
 * bare file name, which TemplateFolderFor then maps to its folder by extension.
 */
#include "template/TemplateFolders.h"

#include <dirent.h>

#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "settings/IniFile.h"
#include "settings_env/DataFolders.h"
#include "settings_env/FileIO.h"

namespace jobrunner {

namespace {

// Limits only the name derived from a file name, not one read from inside the file.
constexpr size_t kMaxTemplateName = 259;

// An empty folder stays empty instead of turning into "/", which would name the root, so callers
// can still test for it.
std::u16string WithSlash(const std::string& utf8Folder)
{
    if (utf8Folder.empty())
        return {};
    std::u16string folder = platform::Utf8ToUtf16(utf8Folder).value_or(std::u16string());
    if (!folder.empty() && folder.back() != u'/')
        folder.push_back(u'/');
    return folder;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    // Folds A to Z only: "Report" equals "REPORT", while accented letters must match exactly.
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

// ParameterTemplateName of [GeneralInformation], or the fallback.
std::u16string TemplateNameOf(const std::u16string& path, const std::u16string& fallback)
{
    std::optional<std::string> ansiPath = platform::Utf16ToAnsi(path, platform::OnInvalid::Fail);
    // A path that the ANSI code page cannot express cannot be opened by the INI reader, so the
    // fallback stands in for the stored name.
    if (!ansiPath)
        return fallback;
    COptimizeIniFile ini(ansiPath->c_str());
    const std::string ansiFallback = platform::Utf16ToAnsi(fallback).value_or(std::string());
    const char* value = ini.ReadString("GeneralInformation", "ParameterTemplateName", ansiFallback.c_str(), 0);
    return platform::AnsiToUtf16(value != nullptr ? value : "").value_or(std::u16string());
}

// Returns raw directory entries, "." and ".." included, in the order the system gives them. A
// folder that cannot be opened gives an empty list.
std::vector<std::u16string> FolderEntries(const std::u16string& folder)
{
    std::vector<std::u16string> names;
    std::optional<std::string> path = ToSystemPath(folder);
    if (!path)
        return names;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path->c_str()), ::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        // Names that are not valid UTF-8 are left out, since no UTF-16 path could lead back to
        // them.
        if (std::optional<std::u16string> name = platform::Utf8ToUtf16(entry->d_name, platform::OnInvalid::Fail))
            names.push_back(std::move(*name));
    }
    return names;
}

}  // namespace

std::u16string GetExecutableFolder()
{
    return WithSlash(platform::InstallFolder());
}

std::u16string GetDefaultWorkFolder()
{
    std::error_code ec;
    return WithSlash(platform::PrivateTempFolder(ec));
}

std::u16string FindTemplateFile(std::u16string_view name)
{
    // An empty name has to stop here: built-in files without a stored name read as empty below and
    // would match it.
    if (name.empty())
        return {};
    const std::u16string dataFolder = GetUserDataFolder() + kTemplateFolder;
    for (const char16_t* builtIn : kBuiltInTemplates) {
        const std::u16string file = std::u16string(builtIn) + u".tpdx";
        // Built-in names are compared exactly, case included, and win over a user template of the
        // same name.
        if (TemplateNameOf(dataFolder + file, u"") == name)
            return file;
    }
    const std::u16string userFolder = GetAppDataDir() + kTemplateFolder;
    for (const std::u16string& file : FolderEntries(userFolder)) {
        if (!HasExtension(file, u"tplx"))
            continue;
        // Cuts at the last dot, so "my.report.tplx" falls back to the name "my.report".
        std::u16string stem = file.substr(0, file.rfind(u'.'));
        if (stem.size() > kMaxTemplateName)
            stem.resize(kMaxTemplateName);
        if (EqualsNoCase(TemplateNameOf(userFolder + file, stem), name))
            return file;
    }
    return {};
}

std::u16string TemplateFolderFor(std::u16string_view fileName)
{
    // Tested before the extension, because the caller appends the name to the folder and a
    // separator would lead to another place. Both slash forms count.
    if (fileName.find_first_of(u"/\\") != std::u16string_view::npos)
        return {};
    if (HasExtension(fileName, u"tpdx"))
        return GetUserDataFolder() + kTemplateFolder;
    if (HasExtension(fileName, u"tplx"))
        return GetAppDataDir() + kTemplateFolder;
    return {};
}

}  // namespace jobrunner
