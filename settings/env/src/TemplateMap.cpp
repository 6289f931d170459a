/*
 * Keeps a file that maps template display names to the paths of their files. A rebuild loads the
 * map, empties its template section, stores the built-in templates found on disk and then the
 * user's, and saves the result. Lookup consults only that file, so a new or renamed template is
 * found under its name only after a rebuild.
 */
#include "settings_env/TemplateMap.h"

#include <algorithm>
#include <optional>

#include "platform/CodePage.h"
#include "platform/FolderWalk.h"
#include "settings_env/DataFolders.h"
#include "settings_env/FileIO.h"
#include "settings_env/ProfileFile.h"
#include "settings_env/ProfileText.h"
#include "settings_env/ResourceStrings.h"

namespace {

constexpr char16_t kTemplateFolder[] = u"ParamTPL/";
constexpr char16_t kGeneralSection[] = u"GeneralInformation";
constexpr char16_t kNameKey[] = u"ParameterTemplateName";
constexpr std::size_t kDisplayNameUnits = 260;  // 259 units and the terminator

struct BuiltInTemplate
{
    int fileNameId;
    int displayNameId;
};

// Built-in templates of the current kind, in map order.
constexpr BuiltInTemplate kBuiltIns[] = {
    {kResQuirFull, kResQuirFull},
    {kResQuirAFile, kResQuirA},
    {kResQuirMFile, kResQuirM},
    {kResQuirOcr, kResQuirOcr},
};

// The user's *.tplx files, sorted by name so that a rebuild is repeatable.
std::vector<std::u16string> UserTemplateFiles(const std::u16string& folder)
{
    std::vector<std::u16string> names;
    auto system = ToSystemPath(folder);
    if (!system)
        return names;
    std::error_code ec;
    for (const platform::FolderEntry& entry : platform::ListFolder(*system, ec)) {
        if (entry.kind != platform::EntryKind::File)
            continue;
        auto name = platform::Utf8ToUtf16(entry.name, platform::OnInvalid::Fail);
        if (name && HasExtension(*name, u"tplx"))
            names.push_back(*name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::u16string GetTemplateMapPath()
{
    return GetAppDataDir() + kTemplateFolder + kTemplateMapFile;
}

int RebuildTemplateMap(std::vector<std::u16string>* leftOut)
{
    std::u16string mapPath = GetTemplateMapPath();
    std::optional<std::string> systemMapPath = ToSystemPath(mapPath);
    // Declared at function scope so that it is held from before the load until after the save;
    // released earlier, another holder's save could fall in between and be lost.
    std::optional<FileWriteLock> lock;
    if (systemMapPath && !systemMapPath->empty())
        lock.emplace(*systemMapPath);
    // A name or path that the ANSI code page cannot express is not stored; its path goes to
    // leftOut, if given, and the rebuild carries on.
    auto store = [&](CProfileText& map, const std::u16string& name, const std::u16string& path) {
        if (!platform::Utf16ToAnsi(name, platform::OnInvalid::Fail) ||
            !platform::Utf16ToAnsi(path, platform::OnInvalid::Fail)) {
            if (leftOut)
                leftOut->push_back(path);
            return;
        }
        map.Set(kTemplateMapSection, name, path);
    };
    CProfileText map;
    // Returning here leaves the map file as it was, since nothing is written before the final
    // Save.
    if (int rc = map.Load(mapPath); rc != kProfileOk)
        return rc;
    // Drops the entries of templates since deleted or renamed.
    map.EraseSection(kTemplateMapSection);

    std::u16string builtInFolder = GetUserDataFolder() + kTemplateFolder;
    for (const BuiltInTemplate& t : kBuiltIns) {
        std::u16string path = builtInFolder + LoadResourceString(t.fileNameId) + u".tpdx";
        if (!PathExists(path))
            continue;
        // The name inside the template wins; with the built-in texts, a QUIRA.tpdx without one is
        // listed as QUIR/A, which the slash bars from being a file name.
        std::u16string name = GetProfileText(path, kGeneralSection, kNameKey,
                                             LoadResourceString(t.displayNameId), kDisplayNameUnits);
        if (!name.empty())
            store(map, name, path);
    }

    std::u16string userFolder = GetAppDataDir() + kTemplateFolder;
    for (const std::u16string& file : UserTemplateFiles(userFolder)) {
        std::u16string path = userFolder + file;
        // Cuts at the last dot only: draft.v2.tplx falls back to the name draft.v2.
        std::u16string stem = file.substr(0, file.rfind(u'.'));
        std::u16string name = GetProfileText(path, kGeneralSection, kNameKey, stem, kDisplayNameUnits);
        if (!name.empty())
            store(map, name, path);
    }
    return map.Save(mapPath);
}

std::u16string LookupTemplateMap(std::u16string_view displayName)
{
    if (displayName.empty())
        return {};
    return GetProfileText(GetTemplateMapPath(), kTemplateMapSection, displayName, u"", kSettingsMaxPath);
}
