// The watched-folder service over inotify: one descriptor, one thread, a
// watch per folder of each tree and the set of files each tree holds (so a
// rescan after an overflow reports only what changed).
#include "ZulWatchFolder.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/CodePage.h"
#include "platform/FolderWalk.h"

namespace {

// Turns the kernel's inotify events into reports of files added, removed or renamed, and hands
// them to one callback. The exported calls change the watched roots under m_lock, while the thread
// in Run polls, updates the same maps in HandleLocked and gathers the reports. Deliver then passes
// them on after m_lock is released. The two halves of a move arrive as separate events, so the
// first is kept in the m_move fields until its partner, another event or a timeout settles it.
// Init must come before Begin, and Destroy joins the thread before it closes anything.
constexpr uint32_t kFolderMask = IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_CREATE | IN_ONLYDIR |
                                 IN_DONT_FOLLOW | IN_EXCL_UNLINK;
// How long a move out waits for its other half before it counts as a removal.
constexpr int kMovePairMs = 50;

// `second` is filled only for action 4, where `path` is the old name and `second` the new one.
struct Report
{
    std::string path, second;
    int action;
};

// The character after the prefix must be a slash: "/a/bc" starts with "/a/b" but has 'c' at index
// 4, so it is not under it. A folder counts as under itself.
bool IsUnder(const std::string& path, const std::string& folder)
{
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

// Methods ending in Locked expect the caller to hold m_lock. They append to `out` and never call
// the callback themselves.
class WatchService
{
public:
    int Init()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_inotify >= 0)
            return 0;
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify < 0)
            return -1;
        m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_wake < 0) {
            ::close(m_inotify);
            // Init and Begin take a negative m_inotify to mean "not started", so a failed start
            // has to restore it for a later try.
            m_inotify = -1;
            return -1;
        }
        m_stop = false;
        m_thread = std::thread([this] { Run(); });
        return 0;
    }

    // Must not be called from the callback: that runs on the service's thread, which cannot join
    // itself.
    int Destroy()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_inotify < 0)
                return 0;
            m_stop = true;
            const uint64_t one = 1;
            // Run may be sleeping in poll without a time limit, and this write wakes it. Nobody
            // reads the counter back, as the thread leaves on m_stop.
            [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
        }
        // The join happens with m_lock released, because Run needs that lock to see m_stop. Only
        // afterwards is it certain that no one polls the two descriptors.
        if (m_thread.joinable())
            m_thread.join();
        std::lock_guard<std::mutex> hold(m_lock);
        ::close(m_inotify);
        ::close(m_wake);
        m_inotify = m_wake = -1;
        m_watches.clear();
        m_roots.clear();
        m_files.clear();
        return 0;
    }

    void SetCallback(DirectoryWatchCallBack callback)
    {
        std::lock_guard<std::mutex> hold(m_callbackLock);
        m_callback = callback;
    }

    int Begin(const std::string& folder)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The folder the user chose may itself be a link; links inside it are not followed.
        struct stat st {};
        if (m_inotify < 0 || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return -1;
        // Roots are not counted: after two calls for the same folder, a single End ends the watch.
        if (m_roots.count(folder))
            return 0;
        m_roots.insert(folder);
        // Stays empty, since the tree is added with reporting off.
        std::vector<Report> none;
        AddTreeLocked(folder, false, none, true);
        return 0;
    }

    int End(const std::string& folder)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The root is taken out first, so UnderOtherRoot below asks only about the roots that
        // remain. With roots "/a" and "/a/b", ending "/a/b" keeps its watches, because "/a" still
        // covers them.
        if (!m_roots.erase(folder))
            return -1;
        for (auto it = m_watches.begin(); it != m_watches.end();) {
            if (IsUnder(it->second, folder) && !UnderOtherRoot(it->second)) {
                ::inotify_rm_watch(m_inotify, it->first);
                it = m_watches.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = m_files.lower_bound(folder); it != m_files.end() && IsUnder(*it, folder);)
            it = UnderOtherRoot(*it) ? std::next(it) : m_files.erase(it);
        return 0;
    }

private:
    bool UnderOtherRoot(const std::string& path) const
    {
        for (const auto& root : m_roots)
            if (IsUnder(path, root))
                return true;
        return false;
    }

    // Watches the folder and its subfolders; their files become known (and
    // are reported as added when `report`).
    void AddTreeLocked(const std::string& folder, bool report, std::vector<Report>& out, bool root = false)
    {
        // The watch is set before the folder is listed, so a file that appears in between is met
        // by the listing or by an event. IN_ONLYDIR makes the call fail for anything but a folder,
        // and IN_DONT_FOLLOW is lifted for a root only.
        const int wd = ::inotify_add_watch(m_inotify, folder.c_str(), root ? kFolderMask & ~IN_DONT_FOLLOW : kFolderMask);
        if (wd < 0)
            return;
        // inotify answers with the same number for a folder already watched, so nested roots share
        // one entry here.
        m_watches[wd] = folder;
        std::error_code ec;
        for (const auto& entry : platform::ListFolder(folder, ec)) {
            const std::string path = folder + "/" + entry.name;
            if (entry.kind == platform::EntryKind::Folder) {
                AddTreeLocked(path, report, out);
            } else if (entry.kind == platform::EntryKind::File) {
                // Only a file not yet known is reported, so one that was met before the listing is
                // not reported twice by it.
                if (m_files.insert(path).second && report)
                    out.push_back({path, {}, 1});
            }
        }
    }

    // Used when a folder has left the tree. Its watches would otherwise live on, as they belong to
    // the folder itself and not to its path.
    void ForgetTreeLocked(const std::string& folder, bool report, std::vector<Report>& out)
    {
        for (auto it = m_watches.begin(); it != m_watches.end();) {
            if (IsUnder(it->second, folder)) {
                ::inotify_rm_watch(m_inotify, it->first);
                it = m_watches.erase(it);
            } else {
                ++it;
            }
        }
        // The added slash matters for the order of the set: "/a-b" sorts between "/a" and "/a/",
        // and starting at it would end the loop at once.
        for (auto it = m_files.lower_bound(folder + "/"); it != m_files.end() && IsUnder(*it, folder);) {
            if (report)
                out.push_back({*it, {}, 2});
            it = m_files.erase(it);
        }
    }

    // The kernel's watches move along with the folders, so only the stored paths change. From
    // "/w/old" to "/w/new", the file "/w/old/x.txt" keeps its part from index 6, "/x.txt", and
    // becomes "/w/new/x.txt". Each known file gets its own action 4.
    void RenameTreeLocked(const std::string& from, const std::string& to, std::vector<Report>& out)
    {
        for (auto& [wd, path] : m_watches)
            if (IsUnder(path, from))
                path = to + path.substr(from.size());
        std::vector<std::string> moved;
        for (auto it = m_files.lower_bound(from + "/"); it != m_files.end() && IsUnder(*it, from);) {
            moved.push_back(*it);
            it = m_files.erase(it);
        }
        for (const auto& old : moved) {
            const std::string now = to + old.substr(from.size());
            m_files.insert(now);
            out.push_back({old, now, 4});
        }
    }

    // After an overflow: every tree listed again, the difference reported.
    void RescanLocked(std::vector<Report>& out)
    {
        for (const auto& [wd, path] : m_watches)
            ::inotify_rm_watch(m_inotify, wd);
        // Events still queued for the old watches find no entry here and are dropped by
        // HandleLocked.
        m_watches.clear();
        std::set<std::string> before;
        before.swap(m_files);
        std::vector<Report> none;
        for (const auto& root : m_roots)
            AddTreeLocked(root, false, none, true);
        // A file found in both sets is not reported, even if it was written while events were
        // lost.
        for (const auto& path : m_files)
            if (!before.count(path))
                out.push_back({path, {}, 1});
        for (const auto& path : before)
            if (!m_files.count(path))
                out.push_back({path, {}, 2});
    }

    // Settles a move whose second half did not come: the file or the folder's files are reported
    // as deleted. Does nothing when no move is waiting.
    void FlushMoveLocked(std::vector<Report>& out)
    {
        if (!m_moveCookie)
            return;
        if (m_moveIsFolder)
            ForgetTreeLocked(m_movePath, true, out);
        else if (m_files.erase(m_movePath))
            out.push_back({m_movePath, {}, 2});
        m_moveCookie = 0;
    }

    void HandleLocked(const inotify_event& event, std::vector<Report>& out)
    {
        if (event.mask & IN_Q_OVERFLOW) {
            FlushMoveLocked(out);
            RescanLocked(out);
            return;
        }
        // The kernel sends this after a watch is gone, whether removed here or because its folder
        // was deleted. The entry may already have been erased.
        if (event.mask & IN_IGNORED) {
            m_watches.erase(event.wd);
            return;
        }
        auto folder = m_watches.find(event.wd);
        // A length of 0 means that the event carries no name and so concerns the watched folder
        // itself.
        if (folder == m_watches.end() || event.len == 0)
            return;
        const std::string path = folder->second + "/" + event.name;
        const bool isFolder = (event.mask & IN_ISDIR) != 0;
        if (event.mask & IN_MOVED_TO) {
            // Both halves of one rename carry the same cookie, which tells a move inside the trees
            // from an arrival from outside.
            if (m_moveCookie && m_moveCookie == event.cookie) {
                m_moveCookie = 0;
                if (m_moveIsFolder) {
                    RenameTreeLocked(m_movePath, path, out);
                } else {
                    m_files.erase(m_movePath);
                    m_files.insert(path);
                    out.push_back({m_movePath, path, 4});
                }
                return;
            }
            // An earlier move out is settled first, so its removal is reported before this
            // arrival.
            FlushMoveLocked(out);
            if (isFolder)
                AddTreeLocked(path, true, out);
            else {
                m_files.insert(path);
                out.push_back({path, {}, 1});
            }
            return;
        }
        // No other event may overtake a waiting move. If its old name is being used again, the
        // removal has to be reported before the new file.
        FlushMoveLocked(out);
        if (event.mask & IN_MOVED_FROM) {
            // Nothing is reported yet; the next matching IN_MOVED_TO makes it a rename, otherwise
            // FlushMoveLocked makes it a removal.
            m_moveCookie = event.cookie;
            m_movePath = path;
            m_moveIsFolder = isFolder;
            m_moveSeen = std::chrono::steady_clock::now();
        } else if (event.mask & IN_CREATE) {
            // A new file is left until it is closed after writing. A new folder is taken in at
            // once, with whatever was put into it before its watch existed.
            if (isFolder)
                AddTreeLocked(path, true, out);
        } else if (event.mask & IN_CLOSE_WRITE) {
            if (!isFolder) {
                // The file is reported even if it was already known, so every close after writing
                // gives a report.
                m_files.insert(path);
                out.push_back({path, {}, 1});
            }
        } else if (event.mask & IN_DELETE) {
            // Deleted folders need nothing here, as their files had delete events of their own.
            if (!isFolder && m_files.erase(path))
                out.push_back({path, {}, 2});
        }
    }

    // The callback lock is held for the whole batch, so SetCallback waits until a running batch is
    // done. The callback itself must therefore not set a new callback.
    void Deliver(const std::vector<Report>& reports)
    {
        std::lock_guard<std::mutex> hold(m_callbackLock);
        if (!m_callback)
            return;
        for (const auto& report : reports) {
            auto path = platform::Utf8ToUtf16(report.path, platform::OnInvalid::Fail);
            auto second = platform::Utf8ToUtf16(report.second, platform::OnInvalid::Fail);
            if (!path || !second)
                continue;
            // The strings live only for this call; a callback that needs them later has to copy
            // them.
            m_callback(path->c_str(), report.action == 4 ? second->c_str() : nullptr, report.action);
        }
    }

    void Run()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            int timeout = -1;
            {
                std::lock_guard<std::mutex> hold(m_lock);
                if (m_stop)
                    return;
                if (m_moveCookie) {
                    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - m_moveSeen).count();
                    // Waits only for the rest of the time: 20 ms after the first half, poll gets
                    // 30. From 50 ms on it gets 0, which still picks up an event that is already
                    // there.
                    timeout = waited >= kMovePairMs ? 0 : static_cast<int>(kMovePairMs - waited);
                }
            }
            // The descriptors are read without the lock, since Destroy changes them only after
            // this thread has ended.
            pollfd fds[2] = {{m_inotify, POLLIN, 0}, {m_wake, POLLIN, 0}};
            const int ready = ::poll(fds, 2, timeout);
            if (ready < 0 && errno != EINTR)
                return;
            std::vector<Report> reports;
            {
                std::lock_guard<std::mutex> hold(m_lock);
                // Destroy may have set the flag during the poll.
                if (m_stop)
                    return;
                // Poll has a time limit only while a move is waiting, so running out of time means
                // that its other half did not come.
                if (ready == 0) {
                    FlushMoveLocked(reports);
                } else if (ready > 0 && (fds[0].revents & POLLIN)) {
                    const ssize_t n = ::read(m_inotify, buffer, sizeof buffer);
                    for (ssize_t at = 0; n > 0 && at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                        HandleLocked(*event, reports);
                        // Each event is followed by a name of `len` bytes, padding included, so
                        // the step differs from event to event.
                        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    }
                }
            }
            // m_lock is free here, so the callback may itself call BeginWatch or EndWatch.
            Deliver(reports);
        }
    }

    // Guards the state below except m_callback, which has its own lock. The service does not take
    // m_callbackLock while holding m_lock.
    std::mutex m_lock;
    std::mutex m_callbackLock;
    DirectoryWatchCallBack m_callback = nullptr;
    int m_inotify = -1;
    int m_wake = -1;
    bool m_stop = false;
    std::thread m_thread;
    // From watch number to the folder's current path, which RenameTreeLocked keeps up to date.
    std::map<int, std::string> m_watches;
    std::set<std::string> m_roots;
    std::set<std::string> m_files;
    // 0 means that no move is waiting; the three fields below count only while it is set.
    uint32_t m_moveCookie = 0;
    std::string m_movePath;
    bool m_moveIsFolder = false;
    std::chrono::steady_clock::time_point m_moveSeen;
};

WatchService& Service()
{
    static WatchService* service = new WatchService();  // lives as long as the process (threads may outlive statics)
    return *service;
}

// Gives an empty string for a null, empty or unconvertible path. Trailing slashes go, so "/data//"
// and "/data" name the same root, while "/" alone stays.
std::string FolderOf(const char16_t* folder)
{
    if (!folder || !*folder)
        return {};
    std::string path = platform::Utf16ToUtf8(folder, platform::OnInvalid::Fail).value_or(std::string());
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

DRAVO_EXPORT int WatchFolderInit() { return Service().Init(); }

DRAVO_EXPORT int WatchFolderDestroy() { return Service().Destroy(); }

// May be called before WatchFolderInit, and the callback survives WatchFolderDestroy. A null
// callback drops the reports while the known files are still kept up to date.
DRAVO_EXPORT int SetDirectoryWatchCallBack(DirectoryWatchCallBack callback)
{
    Service().SetCallback(callback);
    return 0;
}

DRAVO_EXPORT int BeginWatch(const char16_t* folder)
{
    const std::string path = FolderOf(folder);
    return path.empty() ? -1 : Service().Begin(path);
}

// Roots are compared as text, so the folder must be written as it was for BeginWatch, apart from
// trailing slashes. The answer is -1 for one that is not a root.
DRAVO_EXPORT int EndWatch(const char16_t* folder)
{
    const std::string path = FolderOf(folder);
    return path.empty() ? -1 : Service().End(path);
}
