// Language, settings and folders of the installer's actions.
#include "InstallerCommon.h"

#include <sys/utsname.h>

#include <cstdlib>

#include "platform/CodePage.h"
#include "platform/FolderNames.h"
#include "platform/Folders.h"
#include "platform/Registry.h"

namespace zulinstall {

namespace {
constexpr size_t kMaxValueUnits = 259;
}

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

std::string ChosenDataFolder()
{
    std::optional<std::string> choice = ReadProductValue("5.0", "InstallInfo", "AppDataFolder");
    if (!choice || *choice != "AllUser" || choice->size() > 63)
        return RoamingDataFolder();
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    std::string first = dirs != nullptr && *dirs == '/' ? std::string(dirs).substr(0, std::string(dirs).find(':'))
                                                        : "/etc/xdg";
    return first + "/" + platform::kVendorFolder + "/" + platform::kProductFolder + "/" + platform::kVersionFolder +
           "/";
}

}  // namespace zulinstall
