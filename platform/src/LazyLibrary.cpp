/*
 * Opens a shared library on first use and looks up its functions by name, all or none. Load runs
 * Map and the optional hook once, on whichever thread comes first; later calls read the stored
 * outcome, and a library that failed to load is not tried again. Function serves the pointers by
 * index, and Require ends the process when loading fails.
 */
#include "platform/LazyLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// The library whose first load (and load hook) this thread is running: the
// hook's own calls go through without waiting for the load to end.
thread_local const LazyLibrary* t_lazyLibraryLoading = nullptr;

}  // namespace

LazyLibrary::LazyLibrary(const char* soname, const char* const* symbols, void (*onLoad)())
    : m_soname(soname), m_symbols(symbols), m_onLoad(onLoad)
{
}

LazyLibrary::~LazyLibrary() = default;

bool LazyLibrary::Load()
{
    if (m_ready.load(std::memory_order_acquire))
        return true;
    // The hook may call Load again on this thread; entering call_once a second time would
    // deadlock.
    if (t_lazyLibraryLoading == this)
        return IsLoaded();
    std::call_once(m_once, [this] {
        t_lazyLibraryLoading = this;
        Map();
        if (IsLoaded() && m_onLoad)
            m_onLoad();
        t_lazyLibraryLoading = nullptr;
        // Set after the hook, so other threads do not get true before it has finished.
        m_ready.store(IsLoaded(), std::memory_order_release);
    });
    return m_ready.load(std::memory_order_acquire);
}

void LazyLibrary::Map()
{
    size_t count = 0;
    while (m_symbols[count])
        ++count;
    void* handle = ::dlopen(m_soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        m_error = why ? why : std::string(m_soname) + ": cannot be loaded";
        return;
    }
    static_assert(sizeof(void*) == sizeof(void (*)()));
    auto functions = std::make_unique<void*[]>(count + 1);
    for (size_t k = 0; k < count; ++k) {
        ::dlerror();
        functions[k] = ::dlsym(handle, m_symbols[k]);
        // One missing name fails the whole load, so a loaded table has no null entry among its
        // names.
        if (functions[k] == nullptr) {
            m_error = std::string(m_soname) + ": no function " + m_symbols[k];
            ::dlclose(handle);
            return;
        }
    }
    m_handle = handle;
    m_functions = std::move(functions);
    m_loaded.store(true, std::memory_order_release);
}

void* LazyLibrary::Function(size_t index) const
{
    return IsLoaded() ? m_functions[index] : nullptr;
}

void LazyLibrary::Require()
{
    if (Load())
        return;
    const std::string line = "error while loading shared libraries: " + m_error + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    // Ends at once, without running exit handlers or static destructors.
    std::_Exit(127);
}

}  // namespace platform
