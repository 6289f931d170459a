#include "platform/Folders.h"

#include "platform/FolderNames.h"

#include "ErrnoCode.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace platform {
namespace {

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// An environment variable that holds an absolute path, else empty.
std::string AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return {};
    return WithoutTrailingSlash(value);
}

std::string HomeFolder() {
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty())
        return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/')
        return {};
    return WithoutTrailingSlash(found->pw_dir);
}

// <base>/Korrind/Vemra Dravo/5.0, the base from an XDG variable or the home folder.
std::string XdgProductFolder(const char* variable, const char* underHome) {
    std::string base = AbsoluteEnv(variable);
    if (base.empty()) {
        std::string home = HomeFolder();
        if (home.empty())
            return {};
        base = (home == "/" ? std::string() : home) + "/" + underHome;
    }
    if (base == "/")
        base.clear();
    return base + "/" + kVendorFolder + "/" + kProductFolder + "/" + kVersionFolder;
}

}  // namespace

std::string UserDataFolder() { return XdgProductFolder("XDG_CONFIG_HOME", ".config"); }

std::string UserCacheFolder() { return XdgProductFolder("XDG_CACHE_HOME", ".cache"); }

std::string UserSysdataFolder() {
    std::string data = UserDataFolder();
    return data.empty() ? data : data + "/" + kSysdataFolder;
}

std::string UserParamTplFolder() {
    std::string data = UserDataFolder();
    return data.empty() ? data : data + "/" + kParamTplFolder;
}

std::string PrivateTempFolder(std::error_code& ec) {
    ec.clear();
    std::string folder;
    std::string runtime = AbsoluteEnv("XDG_RUNTIME_DIR");
    struct stat st;
    if (!runtime.empty() && stat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        folder = (runtime == "/" ? "" : runtime) + "/" + kTempFolder;
    } else {
        std::string tmp = AbsoluteEnv("TMPDIR");
        if (tmp.empty())
            tmp = "/tmp";
        folder = (tmp == "/" ? "" : tmp) + "/" + kTempFolder + "-" + std::to_string(geteuid());
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        ec = LastError();
        return {};
    }
    // O_NOFOLLOW refuses a symbolic link planted in the folder's place.
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ec = LastError();
        return {};
    }
    bool ok = fstat(fd, &st) == 0;
    if (!ok)
        ec = LastError();
    else if (st.st_uid != geteuid())
        ec = std::make_error_code(std::errc::permission_denied);
    else if ((st.st_mode & 07777) != 0700 && fchmod(fd, 0700) != 0)
        ec = LastError();
    close(fd);
    return ec ? std::string() : folder;
}

std::string InstallFolder() {
    // Found once a process: the module's file stays where it was loaded from.
    static const std::string folder = [] {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::path module;
        Dl_info info{};
        // For the main program dladdr reports argv[0], which may be relative or
        // made up; /proc/self/exe is the real file then.
        if (dladdr(reinterpret_cast<void*>(&InstallFolder), &info) != 0 && info.dli_fname &&
            info.dli_fname[0] == '/' && std::strcmp(info.dli_fname, program_invocation_name) != 0) {
            module = info.dli_fname;
        } else {
            // The kernel names the program's file by its resolved path already.
            module = fs::read_symlink("/proc/self/exe", ec);
            return module.empty() ? std::string() : module.parent_path().string();
        }
        if (module.empty())
            return std::string();
        // The module's real path (its file exists: realpath(3) resolves it
        // in one pass, as weakly_canonical would, without a status of every prefix).
        char* real = ::realpath(module.c_str(), nullptr);
        if (real == nullptr)
            return module.parent_path().string();
        const fs::path resolved(real);
        std::free(real);
        return resolved.parent_path().string();
    }();
    return folder;
}

std::string InstallPrefix() {
    std::string folder = InstallFolder();
    if (folder.empty())
        return folder;
    return std::filesystem::path(folder).parent_path().string();
}

}  // namespace platform
