/*
 * Maps a template's display name to the file that carries it. The built-in list is tried first,
 * each name taken from the file's raw text by the probe, then the user folder, where names are
 * read through the profile routine; the first match ends the search. Both paths compare with the
 * same ASCII case folding and refuse an empty name.
 */
#include "template/TemplateLookup.h"

#include <dirent.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/CodePage.h"
#include "settings_env/FileIO.h"
#include "settings_env/ProfileFile.h"
#include "template/TemplateProbe.h"

namespace jobdeck {

namespace {

constexpr size_t kProfileValueUnits = 259;

char16_t FoldCase(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The file names of a folder, in the order the file system lists them.
std::vector<std::u16string> ListFolder(const std::u16string& folder)
{
    std::vector<std::u16string> names;
    const std::optional<std::string> path = ToSystemPath(folder);
    if (!path)
        return names;
    // The unique_ptr closes the directory on each way out. A folder that cannot be opened gives an
    // empty list, just as an unconvertible path does.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path->c_str()), ::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        // Names that do not convert are skipped. The entries "." and ".." stay in, so callers must
        // filter by extension.
        if (std::optional<std::u16string> name = platform::Utf8ToUtf16(entry->d_name))
            names.push_back(std::move(*name));
    }
    return names;
}

}  // namespace

bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    // The size test must come first: std::equal reads as many units from b as a has and would run
    // past a shorter b.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return FoldCase(x) == FoldCase(y); });
}

void FindUserTemplateFile(const std::u16string& folder, std::u16string_view wanted, std::u16string& out)
{
    for (const std::u16string& name : ListFolder(folder)) {
        if (!HasExtension(name, u"tplx"))
            continue;
        // Cuts at the last dot only, so "a.b.tplx" has the stem "a.b".
        const std::u16string stem = name.substr(0, name.rfind(u'.'));
        // Plain concatenation: the folder must end with a separator, as kTemplateFolder does.
        const std::u16string value =
            GetProfileText(folder + name, u"GeneralInformation", u"ParameterTemplateName", stem, kProfileValueUnits);
        if (!value.empty() && EqualsNoCase(value, wanted)) {
            out = name;
            return;
        }
    }
}

void FindTemplateFile(std::u16string_view wanted, std::u16string& out)
{
    const std::u16string builtInFolder = GetUserDataFolder() + kTemplateFolder;
    for (const char16_t* builtIn : kBuiltInTemplates) {
        const std::u16string file = std::u16string(builtIn) + u".tpdx";
        std::string text;
        // An unreadable file leaves the text empty and the probe then yields the default, so
        // "quira" still gives QUIRA.tpdx when that file is absent.
        if (std::optional<std::string> path = ToSystemPath(builtInFolder + file))
            ReadWholeFile(*path, text);
        const std::string defaultName = platform::Utf16ToAnsi(builtIn).value_or(std::string());
        std::string ansiName;
        GetTemplateNameFromText(defaultName.c_str(), text, ansiName);
        const std::u16string name = platform::AnsiToUtf16(ansiName).value_or(std::u16string());
        if (!name.empty() && EqualsNoCase(name, wanted)) {
            out = file;
            return;
        }
    }
    // Reached only when no built-in name matched, so a built-in template hides a user template of
    // the same name.
    FindUserTemplateFile(GetAppDataDir() + kTemplateFolder, wanted, out);
}

}  // namespace jobdeck
