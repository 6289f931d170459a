/*
 * Builds the product's folder paths and reads single settings from SysParam.ini, with registry
 * values deciding between candidate folders. The roaming folder and the one GetProductDataFolder
 * picks may differ, and CopySysParamToUserFolder bridges them by bringing the settings file
 * across. ReadUiLanguage reads the roaming copy and triggers that step when it is absent, while
 * IsPrintPathSource reads the picked folder's file directly. Paths are joined by plain
 * concatenation, so each folder goes through WithSlash first.
 */
#include "core/ProductSettings.h"

#include <filesystem>
#include <system_error>

#include "core/Extensions.h"
#include "base/FileHelpers.h"
#include "base/WideText.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "quircore/HandedOffSources.h"
#include "settings_env/ProfileFile.h"

#ifndef DRAVO_VERSION_MAJOR
#define DRAVO_VERSION_MAJOR 5
#define DRAVO_VERSION_MINOR 0
#define DRAVO_VERSION_PATCH 0
#define DRAVO_VERSION_TWEAK 0
#endif

namespace {

constexpr char kInstallInfoKey[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo";
constexpr char16_t kSysParam[] = u"Sysdata/SysParam.ini";
constexpr char16_t kInstallMarker[] = u"bin/libZidCore.so";
constexpr size_t kValueUnits = 10;

std::u16string WithSlash(const std::string& utf8)
{
    std::u16string folder = FromUtf8(utf8);
    // An empty folder stays empty instead of becoming "/", so callers can still test for a missing
    // folder and do not build paths at the root.
    if (!folder.empty() && folder.back() != u'/')
        folder += u'/';
    return folder;
}

std::u16string RoamingFolder()
{
    return WithSlash(platform::UserDataFolder());
}

bool Exists(const std::u16string& path)
{
    return !path.empty() && FileExists(path.c_str());
}

}  // namespace

std::u16string GetProductDataFolder()
{
    auto where = platform::RegistryReadString(kInstallInfoKey, "AppDataFolder");
    if (where && *where == "AllUser")
        return WithSlash(platform::InstallFolder());
    return RoamingFolder();
}

bool CopySysParamToUserFolder(std::u16string& out)
{
    std::u16string roaming = RoamingFolder();
    std::u16string source = GetProductDataFolder();
    if (roaming.empty() || source.empty())
        return false;
    std::u16string target = roaming + kSysParam;
    source += kSysParam;
    // Unless the machine setting is "AllUser", both folders are the roaming one, so source equals
    // target and there is nothing to copy.
    if (source == target || Exists(target) || !Exists(source))
        return false;
    std::u16string sysdata = roaming + u"Sysdata";
    std::string sysdata8;
    if (ToUtf8Path(sysdata.c_str(), sysdata8)) {
        // The error_code overload reports a failure without throwing; the outcome is left to the
        // copy below.
        std::error_code ec;
        std::filesystem::create_directories(sysdata8, ec);
    }
    if (!CopyFileChecked(source.c_str(), target.c_str(), true))
        return false;
    out = target;
    return true;
}

int32_t GetInstallFolder(std::u16string& out)
{
    out = WithSlash(platform::InstallPrefix());
    if (Exists(out + kInstallMarker))
        return 0;
    auto dir = platform::RegistryReadString(kInstallInfoKey, "InstallDir");
    if (!dir)
        return -1;
    out = WithSlash(*dir);
    return Exists(out + kInstallMarker) ? 0 : -1;
}

int32_t ReadUiLanguage()
{
    std::u16string roaming = RoamingFolder();
    if (roaming.empty())
        return 0;
    std::u16string path = roaming + kSysParam;
    // The result of the copy is not needed: it would land at this same path, and without it the
    // lookup still has "CHS" as its default, which gives 0.
    if (!Exists(path)) {
        std::u16string copied;
        CopySysParamToUserFolder(copied);
    }
    std::u16string language = GetProfileText(path, u"LanguageVersion", u"Language", u"CHS", kValueUnits);
    return language == u"ENU" ? 1 : 0;
}

bool IsPrintPathSource(const char16_t* path)
{
    // The extension first: the settings are read only for a source they can send elsewhere.
    bool office = false;
    for (const char16_t* extension : kPrintPathExtensions)
        office = office || HasExtensionUpper(path, extension);
    if (!office)
        return false;
    std::u16string folder = GetProductDataFolder();
    // Without a data folder the setting cannot be consulted, and the source keeps the print path,
    // as it does with the default "UP_FALSE".
    if (!folder.empty()) {
        std::u16string value = GetProfileText(folder + kSysParam, u"Others", u"PrintQUIR", u"UP_FALSE", kValueUnits);
        if (value == u"UP_TRUE")
            return false;
    }
    return true;
}

bool GetProgramVersion(uint32_t& ms, uint32_t& ls)
{
    ms = static_cast<uint32_t>(DRAVO_VERSION_MAJOR) << 16 | static_cast<uint32_t>(DRAVO_VERSION_MINOR);
    ls = static_cast<uint32_t>(DRAVO_VERSION_PATCH) << 16 | static_cast<uint32_t>(DRAVO_VERSION_TWEAK);
    return true;
}
