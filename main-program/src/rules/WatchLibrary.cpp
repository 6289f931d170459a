/*
 * Binds the folder-watching service at run time and passes its events to a single handler. Load
 * resolves the entry points with dlsym, publishes the address of the stored handler in a
 * process-wide atomic and then registers Trampoline, which finds the handler through that atomic.
 * The destructor runs the service's destroy entry before it clears the atomic and closes the
 * library.
 */
#include "WatchLibrary.h"

#include <dlfcn.h>

#include <atomic>

#include "platform/Folders.h"

namespace watch_library_detail {
std::atomic<CWatchFolderLibrary::Handler*> g_handler{nullptr};
}

unsigned char CWatchFolderLibrary::Trampoline(const char16_t* path, const char16_t* second, int action)
{
    // A plain function pointer carries no object, so the handler is fetched from the global. A
    // null pointer or an empty handler answers 0.
    CWatchFolderLibrary::Handler* handler = watch_library_detail::g_handler.load();
    return handler && *handler && (*handler)(path, second, action) ? 1 : 0;
}

bool CWatchFolderLibrary::Load(Handler handler, const std::string& folder)
{
    // A second Load opens nothing and ignores its arguments; it only reports the state the first
    // one reached.
    if (m_library)
        return Watching();
    const std::string where = folder.empty() ? platform::InstallFolder() + "/" : folder;
    // The service's thread and state stay mapped with it (RTLD_NODELETE).
    m_library = ::dlopen((where + "libZulWatchFolder.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_library)
        return false;
    m_init = reinterpret_cast<Init>(::dlsym(m_library, "WatchFolderInit"));
    m_destroy = reinterpret_cast<Destroy>(::dlsym(m_library, "WatchFolderDestroy"));
    m_begin = reinterpret_cast<Watch>(::dlsym(m_library, "BeginWatch"));
    m_end = reinterpret_cast<Watch>(::dlsym(m_library, "EndWatch"));
    m_setCallback = reinterpret_cast<SetCallback>(::dlsym(m_library, "SetDirectoryWatchCallBack"));
    if (!Watching())
        return false;
    m_handler = std::move(handler);
    // Stored before the callback is registered, so that the first event already finds its handler.
    // The pointer leads into this object.
    watch_library_detail::g_handler.store(&m_handler);
    m_init();
    m_setCallback(&CWatchFolderLibrary::Trampoline);
    return true;
}

void CWatchFolderLibrary::BeginWatchFolder(const std::u16string& folder)
{
    if (!folder.empty() && Watching() && m_begin)
        m_begin(folder.c_str());
}

void CWatchFolderLibrary::EndWatchFolder(const std::u16string& folder)
{
    if (!folder.empty() && Watching() && m_end)
        m_end(folder.c_str());
}

CWatchFolderLibrary::~CWatchFolderLibrary()
{
    if (!m_library)
        return;
    if (m_destroy)
        m_destroy();
    // Cleared only while it still points to this object's handler; another binding's pointer
    // stays.
    if (watch_library_detail::g_handler.load() == &m_handler)
        watch_library_detail::g_handler.store(nullptr);
    ::dlclose(m_library);
}
