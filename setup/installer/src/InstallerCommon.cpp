// Language, settings and folders of the installer's actions.
#include "InstallerCommon.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/CodePage.h"
#include "platform/FolderNames.h"
#include "platform/Folders.h"
#include "platform/Registry.h"

namespace zulinstall {

namespace {

// ReadProductValue measures this limit in UTF-16 units, not bytes: 259 Chinese characters take
// about 777 bytes of UTF-8 and still pass.
constexpr size_t kMaxValueUnits = 259;

// An unset, empty or relative variable gives "", so callers test one result before falling back to
// a default.
std::string AbsoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value == '/' ? value : "";
}

std::string WithoutTrailingSlash(std::string path)
{
    // The size test keeps the root itself: "/home/u//" becomes "/home/u", while "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// XDG_DESKTOP_DIR of user-dirs.dirs: "$HOME/Desktop" or an absolute path in
// double quotes; empty when the file does not name one.
std::string DesktopOfUserDirs(const std::string& configHome, const std::string& home)
{
    std::ifstream in(configHome + "/user-dirs.dirs");
    std::string line, found;
    // The loop does not stop at a match, so the last usable line wins; a file that cannot be
    // opened yields no lines, and "" is returned.
    while (std::getline(in, line)) {
        constexpr std::string_view kKey = "XDG_DESKTOP_DIR=\"";
        // The key is 17 characters long, so a line needs at least 18 to have a closing quote of
        // its own; without that test the length computed below would wrap around.
        if (!line.starts_with(kKey) || line.size() < kKey.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
        if (value.find('\\') != std::string::npos)
            continue;  // escapes are not for a folder the installer deletes from
        // substr(5) drops "$HOME" and keeps the slash: with home "/home/u", "$HOME/Desktop"
        // becomes "/home/u/Desktop".
        if (value.starts_with("$HOME/"))
            found = home + value.substr(5);
        else if (value.starts_with("/"))
            found = value;
    }
    return found;
}

}  // namespace

bool EnglishInstallation(IInstallSession& session)
{
    std::optional<std::string> language = session.GetProperty("ProductLanguage");
    return language && language->substr(0, 4) == "1033";
}

std::optional<std::string> ReadProductValue(std::string_view version, std::string_view key, std::string_view name)
{
    std::string path = "HKLM\\Software\\Korrind\\Vemra Dravo\\" + std::string(version) + "\\" + std::string(key);
    std::optional<std::string> value = platform::RegistryReadString(path, name);
    if (!value)
        return std::nullopt;
    // The conversion serves the length check and rejects text that does not convert; the caller
    // still gets the UTF-8 string.
    std::optional<std::u16string> units = platform::Utf8ToUtf16(*value);
    if (!units || units->size() > kMaxValueUnits)
        return std::nullopt;
    return value;
}

bool ProductKeyExists(std::string_view path)
{
    std::optional<platform::RegistryFile> file = platform::RegistryFile::Load(platform::RegistryPath());
    return file && file->HasKey(path);
}

bool NativeSystemIs64Bit()
{
    utsname system{};
    if (uname(&system) != 0)
        return false;
    std::string_view machine = system.machine;
    return machine == "x86_64" || machine == "ia64";
}

std::string RoamingDataFolder()
{
    return platform::UserDataFolder() + "/";
}

std::string SpoolFolder()
{
    std::error_code ec;
    return platform::PrivateTempFolder(ec);
}

std::string PrinterDriverFolder()
{
    const std::string spool = SpoolFolder();
    utsname system{};
    if (spool.empty() || uname(&system) != 0)
        return {};
    // CopyPrintFileForX64 cuts the spool folder off the front of this path to learn which folders
    // to make, so the result must begin with exactly that string.
    return spool + "/drivers/" + system.machine;
}

std::string HomeFolder()
{
    std::string home = AbsoluteVariable("HOME");
    if (home.empty()) {
        // The password entry is used when HOME is unset or not absolute; getpwuid returns static
        // storage, so the path is copied at once.
        passwd* entry = getpwuid(getuid());
        if (entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
            home = entry->pw_dir;
    }
    return WithoutTrailingSlash(home);
}

std::string UserDesktopFolder()
{
    const std::string home = HomeFolder();
    std::string desktop = AbsoluteVariable("XDG_DESKTOP_DIR");
    if (desktop.empty()) {
        std::string config = AbsoluteVariable("XDG_CONFIG_HOME");
        if (config.empty() && !home.empty())
            config = home + "/.config";
        // The home folder is needed besides the configuration folder because the entry may begin
        // with "$HOME/".
        if (!config.empty() && !home.empty())
            desktop = DesktopOfUserDirs(config, home);
    }
    if (desktop.empty() && !home.empty())
        desktop = home + "/Desktop";
    return WithoutTrailingSlash(desktop);
}

std::string UserApplicationsFolder()
{
    std::string data = AbsoluteVariable("XDG_DATA_HOME");
    if (data.empty()) {
        const std::string home = HomeFolder();
        if (home.empty())
            return {};
        data = home + "/.local/share";
    }
    return WithoutTrailingSlash(data) + "/applications";
}

std::string CommonApplicationsFolder()
{
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // Without a colon find gives npos and substr takes the whole list; "/opt/share:/usr/share"
    // gives "/opt/share", and a leading colon gives "" and so the default.
    std::string first = dirs != nullptr ? std::string(dirs).substr(0, std::string(dirs).find(':')) : "";
    if (first.empty() || first[0] != '/')
        first = "/usr/local/share";
    return WithoutTrailingSlash(first) + "/applications";
}

std::string ChosenDataFolder()
{
    std::optional<std::string> choice = ReadProductValue("5.0", "InstallInfo", "AppDataFolder");
    // The comparison is exact, so "alluser" chooses the user's folder, as a missing value does.
    if (!choice || *choice != "AllUser" || choice->size() > 63)
        return RoamingDataFolder();
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::string first = dirs != nullptr && *dirs == '/' ? std::string(dirs).substr(0, std::string(dirs).find(':'))
                                                        : "/etc/xdg";
    return first + "/" + platform::kVendorFolder + "/" + platform::kProductFolder + "/" + platform::kVersionFolder +
           "/";
}

}  // namespace zulinstall
