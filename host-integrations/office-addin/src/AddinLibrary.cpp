// Run-time libraries by absolute path.
#include "office-addin/AddinLibrary.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <utility>

namespace officeaddin {

std::string OwnPath()
{
    // Looking up this function's own address finds the module that contains it, so inside a host
    // it names the add-in and not the host program.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&OwnPath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    // A program started by a relative path is named so: the absolute one.
    char resolved[PATH_MAX];
    return ::realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string();
}

std::string OwnFolder()
{
    const std::string path = OwnPath();
    const size_t slash = path.rfind('/');
    // Keeps the slash: /a/b/x.so gives /a/b/. An empty path gives an empty folder, which
    // LoadedLibrary refuses.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

LoadedLibrary::LoadedLibrary(const std::string& folder, const std::string& name)
{
    // A relative folder would be resolved against the host's working folder, so it is refused
    // before any file is touched.
    if (folder.empty() || folder.front() != '/') {
        m_error = 2;
        return;
    }
    const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
    struct stat info {};
    // dlopen returns null for every failure; checking the file first tells an absent one (2) from
    // one that does not load (193).
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        m_error = 2;  // ERROR_FILE_NOT_FOUND
        return;
    }
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr)
        m_error = 193;  // ERROR_BAD_EXE_FORMAT: there, but not a library that loads
}

LoadedLibrary::~LoadedLibrary()
{
    Free();
}

// Empties the source, so that only one object closes the handle.
LoadedLibrary::LoadedLibrary(LoadedLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(other.m_error)
{
}

LoadedLibrary& LoadedLibrary::operator=(LoadedLibrary&& other) noexcept
{
    if (this != &other) {
        Free();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_error = other.m_error;
    }
    return *this;
}

void* LoadedLibrary::Symbol(const char* name) const
{
    return m_handle ? ::dlsym(m_handle, name) : nullptr;
}

// Clearing the handle makes a second call harmless; pointers obtained from Symbol must not be used
// afterwards.
void LoadedLibrary::Free()
{
    if (m_handle)
        ::dlclose(m_handle);
    m_handle = nullptr;
}

}  // namespace officeaddin
