#pragma once
// A system library mapped on its first use instead of at the program's start,
// so that a job loads only what it calls (the print server's client library,
// for one, brings some thirty libraries that a conversion never needs).

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class LazyLibrary {
public:
    // `soname` is the library's versioned name ("libcups.so.2"); `symbols` a
    // null-ended list of the functions it must export, all looked up at once;
    // `onLoad`, when given, runs once right after, before any other caller
    // of Load() goes on (it may call the library through Function()).
    LazyLibrary(const char* soname, const char* const* symbols, void (*onLoad)() = nullptr);
    ~LazyLibrary();
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Maps the library on the first call; false when it or one of its
    // functions is missing (Error() says which). The library stays mapped.
    bool Load();
    // The library stays mapped after the object (a process-wide one is a
    // NeverDestroyed, so it still answers in exit handlers).
    // The address of the index-th function of the list; null unless loaded.
    void* Function(size_t index) const;
    bool IsLoaded() const { return m_loaded.load(std::memory_order_acquire); }
    const std::string& Error() const { return m_error; }

    // Like Load, but a missing library ends the process with the dynamic
    // loader's own status (127) and a line naming it, as a missing library
    // did at start: for libraries the suite's packages always install.
    void Require();

private:
    void Map();

    const char* m_soname;
    const char* const* m_symbols;
    void (*m_onLoad)();
    std::once_flag m_once;
    std::atomic<bool> m_loaded{false};  // mapped, every function found
    std::atomic<bool> m_ready{false};   // and the load hook has run
    void* m_handle = nullptr;
    std::unique_ptr<void*[]> m_functions;
    std::string m_error;
};

}  // namespace platform
