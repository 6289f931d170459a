// The actions that remove what earlier versions left.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "InstallerCommon.h"
#include "platform/FolderNames.h"
#include "platform/FolderWalk.h"
#include "platform/Registry.h"

#include <cctype>

namespace {

// Folders an installation of the old product can never be.
constexpr const char* kSystemFolders[] = {"/", "/bin", "/boot", "/dev", "/etc", "/home", "/lib", "/lib32", "/lib64",
                                          "/media", "/mnt", "/opt", "/proc", "/root", "/run", "/sbin", "/srv", "/sys",
                                          "/tmp", "/usr", "/usr/bin", "/usr/lib", "/usr/local", "/usr/share", "/var"};

// The main program of the old product, which every installation of it holds.
constexpr const char* kMarkerFiles[] = {"Bin/VemraDravo.exe", "Bin/VemraDravo", "bin/VemraDravo"};

// The real folder of an old installation, or "" when the path is not one
// that may be deleted: a link, a system or home folder, or a folder without
// the old product's main program.
std::string OldInstallation(const std::string& stored)
{
    std::string path = stored;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    struct stat st {};
    if (path.empty() || path[0] != '/' || lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr)
        return {};
    std::string folder = real;
    for (const char* system : kSystemFolders)
        if (folder == system)
            return {};
    std::string home = zulinstall::HomeFolder();
    if (!home.empty()) {
        char realHome[PATH_MAX];
        if (folder == home || (realpath(home.c_str(), realHome) != nullptr && folder == realHome))
            return {};
    }
    for (const char* marker : kMarkerFiles) {
        struct stat file {};
        if (lstat((folder + "/" + marker).c_str(), &file) == 0 && S_ISREG(file.st_mode))
            return folder;
    }
    return {};
}

}  // namespace

ZUL_ACTION(DeleteDravo)
{
    std::optional<std::string> stored = session->GetProperty("DravoPath");
    if (!stored)
        return zulinstall::kFailure;
    if (stored->empty())
        return zulinstall::kSuccess;
    std::string folder = OldInstallation(*stored);
    if (folder.empty())
        return zulinstall::kSuccess;  // nothing of the old product there: nothing is deleted
    std::error_code ec;
    if (stored->find("Vemra Dravo 3.0") != std::string::npos) {
        platform::RemoveTree(folder, ec);
        return zulinstall::kSuccess;
    }
    for (const char* sub : {"Bin", "Font", "HELP", "History", "Office", "ParamTPL", "PlugIns", "Resource", "SysData",
                            "TEMP", "WPS"}) {
        std::string path = folder + "/" + sub;
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            platform::RemoveTree(path, ec);
    }
    return zulinstall::kSuccess;
}

ZUL_ACTION(DeleteQUIRAParamTPD)
{
    std::string path = zulinstall::ChosenDataFolder() + platform::kParamTplFolder + "/QUIRA.tpdx";
    if (unlink(path.c_str()) == 0 || errno == ENOENT)
        return zulinstall::kSuccess;  // a template that is not there needs no deleting
    return zulinstall::kFailure;
}

namespace {

// The product code of the version 3.0 installer package.
constexpr char kDravo3ProductCode[] = "{4F6E1B2A-3C59-4B0E-9D1A-7E2C8B5F3A10}";

// Deletes a key with its values, unless a key below it holds values (a key
// that still has subkeys stays).
void DeleteLeafKey(platform::RegistryFile& file, const std::string& key)
{
    // Keys are the section names of the file's text, compared without case.
    std::string text = file.Text();
    std::string lowerKey = "[" + key + "\\";
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : lowerKey)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text.find(lowerKey) == std::string::npos)
        file.DeleteKeyTree(key);
}

}  // namespace

ZUL_ACTION(RemoveReg)
{
    platform::RegistryUpdate([](platform::RegistryFile& file) {
        const std::string old = "Software\\Korrind\\Vemra Dravo\\3.0";
        for (const std::string& key :
             {"HKCU\\" + old + "\\version", "HKCU\\" + old, "HKLM\\" + old + "\\version", "HKLM\\" + old + "\\InstallInfo",
              "HKLM\\" + old, std::string("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VemraDravo.exe")})
            DeleteLeafKey(file, key);
        for (const char* root : {"HKCU", "HKLM"})
            for (const char* addin : {"Word\\Addins\\QVWordAddIn.Connect", "PowerPoint\\Addins\\QVPointAddIn.Connect",
                                      "Excel\\Addins\\QVExcelAddIn.Connect"})
                DeleteLeafKey(file, std::string(root) + "\\Software\\Microsoft\\Office\\" + addin);
        DeleteLeafKey(file, std::string("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
                                kDravo3ProductCode);
    });
    return zulinstall::kSuccess;
}
