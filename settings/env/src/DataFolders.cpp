#include "settings_env/DataFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/CodePage.h"
#include "platform/FolderNames.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "settings_env/FileIO.h"
#include "settings_env/ProfileFile.h"

namespace {

constexpr char kInstallInfoKey[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo";
// The file whose presence marks an installation root.
constexpr char16_t kInstallMarker[] = u"bin/libZidCore.so";
constexpr char16_t kSysParamFile[] = u"Sysdata/SysParam.ini";

std::u16string FolderWithSlash(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    std::u16string folder = platform::Utf8ToUtf16(utf8).value_or(u"");
    if (!folder.empty() && folder.back() != u'/')
        folder += u'/';
    return folder;
}

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// True when the folder that is to hold `path` exists. A copy is never made
// into a missing folder, and the folder is not created here: the per-user
// Sysdata/ and ParamTPL/ are made by the main program's start, so a job run
// without them (a batch, a service) reads the defaults and writes nothing.
bool ParentFolderExists(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return false;
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Copies without overwriting: the new file appears whole or not at all.
bool CopyNoOverwrite(const std::string& from, const std::string& to)
{
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0)
        return false;
    std::string bytes;
    if (ReadWholeFileBytes(from, bytes) != FileReadResult::Ok)
        return false;
    std::string candidate = to + ".new-" + std::to_string(::getpid());
    if (!ReplaceFileAtomically(candidate, bytes))
        return false;
    bool linked = ::link(candidate.c_str(), to.c_str()) == 0;
    ::unlink(candidate.c_str());
    return linked;
}

}  // namespace

std::u16string GetAppDataDir()
{
    return FolderWithSlash(platform::UserDataFolder());
}

std::u16string GetUserDataFolder()
{
    // The installation's data lies beside the programs; a machine setting
    // AppDataFolder other than "AllUser" moves it to the per-user folder.
    auto where = platform::RegistryReadString(kInstallInfoKey, "AppDataFolder");
    if (where && *where != "AllUser")
        return GetAppDataDir();
    return FolderWithSlash(platform::InstallFolder());
}

int GetInstallRoot(std::u16string& out)
{
    out = FolderWithSlash(platform::InstallPrefix());
    if (!out.empty() && PathExists(out + kInstallMarker))
        return 0;
    auto dir = platform::RegistryReadString(kInstallInfoKey, "InstallDir");
    if (!dir)
        return -1;
    out = FolderWithSlash(*dir);
    if (out.size() >= kSettingsMaxPath)
        return -1;
    return !out.empty() && PathExists(out + kInstallMarker) ? 0 : -1;
}

bool CopyDataFileToUserFolder(std::u16string_view relativeName, std::u16string& out)
{
    std::u16string target = GetAppDataDir();
    if (target.empty() || relativeName.empty())
        return false;
    target += relativeName;
    auto to = ToSystemPath(target);
    // The target's folder first: without it no copy can be made, and neither
    // the machine settings nor the installation's file need to be read.
    if (!to || !ParentFolderExists(*to))
        return false;
    std::u16string source = GetUserDataFolder();
    if (source.empty())
        return false;
    source += relativeName;
    if (source == target)
        return false;
    auto from = ToSystemPath(source);
    if (!from || !CopyNoOverwrite(*from, *to))
        return false;
    out = target;
    return true;
}

int GetUILanguage()
{
    std::u16string folder = GetAppDataDir();
    if (folder.empty())
        return 0;
    std::u16string path = folder + kSysParamFile;
    if (!PathExists(path)) {
        std::u16string copied;
        CopyDataFileToUserFolder(kSysParamFile, copied);
    }
    std::u16string language = GetProfileText(path, u"LanguageVersion", u"Language", u"CHS", 10);
    return language == u"ENU" ? 1 : 0;
}

bool PathExists(std::u16string_view path)
{
    auto system = ToSystemPath(path);
    struct stat st {};
    return system && !system->empty() && ::stat(system->c_str(), &st) == 0;
}

bool HasExtension(std::u16string_view name, std::u16string_view extension)
{
    if (name.size() < 4 || name.size() > kSettingsMaxPath)
        return false;
    std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return false;
    std::u16string_view tail = name.substr(dot + 1);
    if (tail.size() != extension.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (LowerAscii(tail[i]) != LowerAscii(extension[i]))
            return false;
    return true;
}
