#pragma once
// The task dispatcher's binding of the watched-folder service
// (libZulWatchFolder.so, loaded from the program folder). Without the
// library, or without WatchFolderInit or SetDirectoryWatchCallBack, nothing
// is watched and every call does nothing.
//
// The handler runs on the service's thread. One binding per process: the
// service has one callback.
#include <functional>
#include <string>

class CWatchFolderLibrary
{
public:
    // path, second path (null unless action 4), action -> the answer.
    using Handler = std::function<bool(const char16_t* path, const char16_t* second, int action)>;

    CWatchFolderLibrary() = default;
    CWatchFolderLibrary(const CWatchFolderLibrary&) = delete;
    CWatchFolderLibrary& operator=(const CWatchFolderLibrary&) = delete;
    // WatchFolderDestroy (the handler is not called after it), then the library goes.
    ~CWatchFolderLibrary();

    // Loads the library from `folder` (ending with '/'; empty: the program
    // folder) and hands it the handler. False when watching is off.
    bool Load(Handler handler, const std::string& folder = {});
    bool Watching() const { return m_init != nullptr && m_setCallback != nullptr; }
    // Nothing for an empty folder or without the entry.
    void BeginWatchFolder(const std::u16string& folder);
    void EndWatchFolder(const std::u16string& folder);

private:
    static unsigned char Trampoline(const char16_t* path, const char16_t* second, int action);

    void* m_library = nullptr;
    using Init = int (*)();
    using Destroy = int (*)();
    using Watch = int (*)(const char16_t*);
    using SetCallback = int (*)(unsigned char (*)(const char16_t*, const char16_t*, int));
    Init m_init = nullptr;
    Destroy m_destroy = nullptr;
    Watch m_begin = nullptr;
    Watch m_end = nullptr;
    SetCallback m_setCallback = nullptr;
    Handler m_handler;
};
