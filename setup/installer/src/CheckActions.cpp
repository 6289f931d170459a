// The actions that inspect the machine and set properties.
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "InstallerCommon.h"
#include "platform/FolderNames.h"
#include "settings/IniFile.h"

namespace {

// The 64-bit package's release configurations.
constexpr const char* kRelease64Names[] = {"X64", "X64_CHS", "X64_ENU", "X64_CHT"};

// Compares ASCII names without regard to case. The cast to unsigned char is needed because tolower
// is undefined for negative char values other than EOF.
bool SameWithoutCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

// "M.N" from a versioned conversion core libQUIRCore.so.M.N in the folder's bin/.
std::optional<std::string> CoreVersion(const std::string& folder)
{
    // The folder must already end in a slash, as "bin" is appended directly. The smart pointer
    // closes the directory on every return path.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir((folder + "bin").c_str()), closedir);
    if (!dir)
        return std::nullopt;
    while (dirent* entry = readdir(dir.get())) {
        std::string_view name = entry->d_name;
        constexpr std::string_view kPrefix = "libQUIRCore.so.";
        if (!name.starts_with(kPrefix))
            continue;
        unsigned major = 0, minor = 0;
        // Both numbers must parse: a suffix of "4.2.1" yields "4.2", while a lone "4" is passed
        // over and the search goes on. The mask keeps each part within 16 bits. sscanf needs a
        // terminated string, hence the copy.
        if (std::sscanf(std::string(name.substr(kPrefix.size())).c_str(), "%u.%u", &major, &minor) == 2)
            return std::to_string(major & 0xFFFF) + "." + std::to_string(minor & 0xFFFF);
    }
    return std::nullopt;
}

}  // namespace

// Reads both values before setting anything, so a missing one returns 5 and leaves both properties
// untouched.
ZUL_ACTION(CheckDravo)
{
    std::optional<std::string> dir = zulinstall::ReadProductValue("3.0", "InstallInfo", "InstallDir");
    std::optional<std::string> version = zulinstall::ReadProductValue("3.0", "Version", "Version");
    if (!dir || !version)
        return 5;
    session->SetProperty("DravoVer", *version);
    session->SetProperty("DravoPath", *dir);
    return zulinstall::kSuccess;
}

// Needs both the install folder and the version key, otherwise it returns 5 with no property set.
// The version shown comes from the core library's file name if a version number is recorded and
// such a file exists: libQUIRCore.so.4.2 gives 4.2. Otherwise it falls back to 4.0.
ZUL_ACTION(CheckDravo4)
{
    std::optional<std::string> dir = zulinstall::ReadProductValue("4.0", "InstallInfo", "InstallDir");
    if (!dir || !zulinstall::ProductKeyExists("HKLM\\Software\\Korrind\\Vemra Dravo\\4.0\\Version"))
        return 5;
    session->SetProperty("Dravo4Exist", "TRUE");
    std::string folder = *dir;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    std::optional<std::string> core;
    if (zulinstall::ReadProductValue("4.0", "Version", "Number"))
        core = CoreVersion(folder);
    session->SetProperty("OLDDRAVO4VERSION", "Vemra Dravo " + core.value_or("4.0"));
    session->SetProperty("SameDravo4VersionNum", "FALSE");
    return zulinstall::kSuccess;
}

// Succeeds whatever it finds. A property is set only on a match, so callers have to treat an unset
// one as not installed. One matching version is enough, so the loop stops there.
ZUL_ACTION(CheckOffice97)
{
    for (const char* version : {"8.0", "9.0", "10.0", "11.0", "12.0", "14.0"}) {
        if (zulinstall::ProductKeyExists(std::string("HKLM\\software\\Microsoft\\Office\\") + version + "\\Word\\InstallRoot")) {
            session->SetProperty("OfficeExist", "TRUE");
            break;
        }
    }
    if (zulinstall::ProductKeyExists("HKLM\\software\\Kingsoft\\Office\\6.0\\Common"))
        session->SetProperty("WPSExist", "TRUE");
    return zulinstall::kSuccess;
}

// Compares the package's word size with the system's. A release flag from the table, in any case,
// means a 64-bit package, and any other value counts as 32-bit. OSVER is set before the
// comparison, so it is available even when the action fails on a mismatch, but not when the flag
// itself is missing.
ZUL_ACTION(GetOsVer)
{
    std::optional<std::string> flags = session->GetProperty("ISReleaseFlags");
    if (!flags)
        return zulinstall::kFailure;
    bool package64 = false;
    for (const char* name : kRelease64Names)
        package64 = package64 || SameWithoutCase(*flags, name);
    const bool system64 = zulinstall::NativeSystemIs64Bit();
    session->SetProperty("OSVER", system64 ? "64" : "32");
    if (package64 == system64)
        return zulinstall::kSuccess;
    const bool english = zulinstall::EnglishInstallation(*session);
    // The sizes are known to differ here, so a 64-bit system implies a 32-bit package and the
    // other way round.
    if (system64)
        session->ShowError(english ? u"This installer can not be installed on 64-bit operating systems,to use the "
                                     u"64-bit installer instead,please!"
                                   : u"本安装程序是32位版本，与操作系统不匹配，请使用64位的安装程序！",
                           zulinstall::kWizardCaption);
    else
        session->ShowError(english ? u"This installer can not be installed on 32-bit operating systems,to use the "
                                     u"32-bit installer instead,please!"
                                   : u"本安装程序是64位版本，与操作系统不匹配，请使用32位的安装程序！",
                           zulinstall::kWizardCaption);
    return zulinstall::kFailure;
}

ZUL_ACTION(SetInstallDir)
{
    std::optional<std::string> dir = zulinstall::ReadProductValue("5.0", "InstallInfo", "InstallDir");
    if (!dir)
        return 5;
    session->SetProperty("INSTALLDIR", *dir);
    return 1;
}

ZUL_ACTION(SetUserName)
{
    std::string name;
    // An account without a passwd entry gives an empty name, and the property is still set.
    if (passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_name != nullptr)
        name = entry->pw_name;
    session->SetProperty("USERNAME", name.substr(0, 256));
    return zulinstall::kSuccess;
}

// Returns success on every path. Cancelling or picking an unusable folder leaves DravoInstallPath
// as it was, so the property and not the result tells whether a choice was accepted.
ZUL_ACTION(GetInstallPath)
{
    std::optional<std::string> chosen = session->BrowseFolder();
    if (!chosen)
        return zulinstall::kSuccess;
    struct stat st {};
    // The empty check comes first and also protects path.back() below, which is undefined on an
    // empty string.
    if (chosen->empty() || stat(chosen->c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(chosen->c_str(), W_OK) != 0) {
        session->Warn(zulinstall::EnglishInstallation(*session) ? u"Install folder specified have no write authority!"
                                                    : u"指定的安装路径没有写权限！",
                      zulinstall::kWizardCaption);
        return zulinstall::kSuccess;
    }
    std::string path = *chosen;
    // "/opt" becomes "/opt/" plus the product folder and a closing slash. A path that already
    // contains the product folder's name is kept exactly as chosen, with no slash added.
    if (path.find("Vemra Dravo 5.0") == std::string::npos) {
        if (path.back() != '/')
            path += '/';
        path += "Vemra Dravo 5.0/";
    }
    session->SetProperty("DravoInstallPath", path);
    return zulinstall::kSuccess;
}

// Records the language in the chosen data folder's settings file, if there is one, and then seeds
// the roaming folder from it. The write comes first so that a fresh roaming copy carries the new
// language. A roaming file that already exists is not changed.
ZUL_ACTION(GetInstallLanguage)
{
    const bool english = zulinstall::EnglishInstallation(*session);
    const std::string sysdata = std::string(platform::kSysdataFolder) + "/SysParam.ini";
    const std::string chosen = zulinstall::ChosenDataFolder() + sysdata;
    if (access(chosen.c_str(), F_OK) == 0) {
        COptimizeIniFile ini(chosen.c_str());
        // The file is written back only after a successful load.
        if (!ini.LoadFailed()) {
            ini.WriteString("LanguageVersion", "Language", english ? "ENU" : "CHS", 0);
            ini.UpdateFile();
        }
    }
    std::error_code ec;
    // The copy below needs its target folder to exist. Errors from both steps go into ec and do
    // not change the action's result.
    std::filesystem::create_directories(zulinstall::RoamingDataFolder() + platform::kSysdataFolder, ec);
    const std::string roaming = zulinstall::RoamingDataFolder() + sysdata;
    if (access(roaming.c_str(), F_OK) != 0 && access(chosen.c_str(), F_OK) == 0)
        std::filesystem::copy_file(chosen, roaming, std::filesystem::copy_options::skip_existing, ec);
    return zulinstall::kSuccess;
}
