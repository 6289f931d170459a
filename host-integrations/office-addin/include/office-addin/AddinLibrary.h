#pragma once
// Libraries the add-in loads at run time, always by absolute path from a
// folder it names (its own, or the installation's bin/): the host's working
// folder is the user's and never changes.
#include <string>

namespace officeaddin {

// The folder of the library (or program) holding this code, ending in '/'.
std::string OwnFolder();
// The path of that library (or program).
std::string OwnPath();

class LoadedLibrary {
public:
    LoadedLibrary() = default;
    // dlopen of folder + name; Loaded() false with Error() set when it fails.
    LoadedLibrary(const std::string& folder, const std::string& name);
    ~LoadedLibrary();
    LoadedLibrary(LoadedLibrary&& other) noexcept;
    LoadedLibrary& operator=(LoadedLibrary&& other) noexcept;
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    // The system's reason when the load failed; a non-zero number for the
    // messages that show one (2: no such file, 193: not a loadable library).
    int ErrorNumber() const { return m_error; }
    void* Symbol(const char* name) const;
    template <typename F>
    F Function(const char* name) const
    {
        return reinterpret_cast<F>(Symbol(name));
    }
    void Free();

private:
    void* m_handle = nullptr;
    int m_error = 0;
};

}  // namespace officeaddin
