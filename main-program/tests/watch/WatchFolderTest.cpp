// The watched-folder service over inotify, loaded as the program loads it,
// and the path from a file copied into a watched folder to a queued job.
// inotifywait watches the same folder beside it as the peer.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BatchScan.h"
#include "ProcessCounts.h"
#include "TaskDispatcher.h"
#include "WatchLibrary.h"
#include "WatchedFolders.h"
#include "platform/CodePage.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Text that cannot be converted becomes an empty string, so a bad path shows up as a failed
// comparison.
std::u16string U(const std::string& utf8) { return platform::Utf8ToUtf16(utf8).value_or(u""); }
// A null pointer becomes "", so an event without a second path compares equal to one written with
// "".
std::string N(const char16_t* text) { return text ? platform::Utf16ToUtf8(text).value_or("") : ""; }

struct Event
{
    std::string path, second;
    // In these tests 1 is a file that appeared, 2 one that was deleted or moved out, and 4 a
    // rename, with the old name in `path` and the new one in `second`.
    int action;
    Clock::time_point when;
    // The time is left out, so an expected event can be written with {} in its place.
    bool operator==(const Event& o) const { return path == o.path && second == o.second && action == o.action; }
};

// Collects the service's events.
class Recorder
{
public:
    // Called by the service while a test waits on its own thread, hence the lock. Both texts are
    // copied into strings here, so no pointer is kept after the return.
    bool Handle(const char16_t* path, const char16_t* second, int action)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_events.push_back({N(path), N(second), action, Clock::now()});
        m_changed.notify_all();
        return true;
    }
    // Waits up to `limit` for `count` events.
    std::vector<Event> WaitFor(std::size_t count, std::chrono::milliseconds limit = std::chrono::milliseconds(3000))
    {
        std::unique_lock<std::mutex> hold(m_lock);
        // The wait ends at the count or at the limit, whichever comes first. The copy returned
        // holds everything since the last Clear(), so it can be shorter or longer than `count`,
        // and the tests compare its size themselves.
        m_changed.wait_for(hold, limit, [&] { return m_events.size() >= count; });
        return m_events;
    }
    // Call this only after the expected events have been waited for, or a late one lands in the
    // next step's list.
    void Clear()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_events.clear();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
};

// Each test gets its own temporary folder with in/, which is watched, and outside/, which is not,
// on the same file system so that rename() works between them.
class WatchService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty TMPDIR counts as unset.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/watch-XXXXXX";
        // mkdtemp replaces the X characters in the string itself, so `pattern` holds the real
        // folder name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        fs::create_directories(Path("in"));
        fs::create_directories(Path("outside"));
        Watch([this](const char16_t* p, const char16_t* s, int a) { return m_recorder.Handle(p, s, a); });
    }
    // A new binding of the service with this handler, watching in/.
    void Watch(CWatchFolderLibrary::Handler handler)
    {
        m_library.reset();  // the service ends before a new binding starts
        m_library = std::make_unique<CWatchFolderLibrary>();
        ASSERT_TRUE(m_library->Load(std::move(handler)));
        m_library->BeginWatchFolder(U(Path("in")));
    }
    void TearDown() override
    {
        // The service ends before the folder is removed, so the clean-up is not reported to the
        // recorder. The error code keeps a failed removal from throwing.
        m_library.reset();
        StopPeer();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    // The temporary stream is closed at the end of the statement, so the file is complete and
    // closed when this returns.
    static void Write(const std::string& path, const std::string& data) { std::ofstream(path) << data; }
    static int Sh(const std::string& command) { return std::system(command.c_str()); }

    // inotifywait -m over the same tree, its lines in a file.
    void StartPeer()
    {
        // Without inotifywait m_peer stays -1 and the test runs without the comparison.
        if (Sh("command -v inotifywait >/dev/null 2>&1") != 0)
            return;
        m_peerLog = Path("peer.log");
        // The child sends its output to the log and becomes inotifywait. If that cannot be
        // started, _exit ends the child at once, without running the test program's exit handlers
        // or going on with its tests.
        m_peer = ::fork();
        if (m_peer == 0) {
            const std::string in = Path("in");
            if (std::FILE* out = std::freopen(m_peerLog.c_str(), "w", stdout))
                (void)out;
            std::freopen("/dev/null", "w", stderr);
            ::execlp("inotifywait", "inotifywait", "-m", "-r", "-e", "close_write,moved_to,moved_from,delete",
                     "--format", "%w%f %e", in.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // inotifywait prints "Watches established." on stderr; give it its moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    void StopPeer()
    {
        // The check matters beyond a missing peer: kill() with -1 would signal every process the
        // user may signal. waitpid then collects the child so that no zombie is left.
        if (m_peer > 0) {
            ::kill(m_peer, SIGTERM);
            ::waitpid(m_peer, nullptr, 0);
            m_peer = -1;
        }
    }
    std::string PeerLog()
    {
        // The peer writes its log on its own time; the pause lets the last line arrive.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::ifstream in(m_peerLog);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Declared before the library, so it is destroyed after it and the handler still has its
    // target.
    Recorder m_recorder;
    std::unique_ptr<CWatchFolderLibrary> m_library;
    std::string m_dir;
    std::string m_peerLog;
    pid_t m_peer = -1;
};

TEST_F(WatchService, ACopiedFileIsReportedWithinTwoSecondsAsThePeerSeesIt)
{
    StartPeer();
    // The file is made outside the watched tree, so only the copy can cause an event.
    Write(Path("outside/a.png"), "png bytes");
    const auto before = Clock::now();
    ASSERT_EQ(Sh("cp '" + Path("outside/a.png") + "' '" + Path("in/a.png") + "'"), 0);
    auto events = m_recorder.WaitFor(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (Event{Path("in/a.png"), "", 1, {}}));
    EXPECT_LT(events[0].when - before, std::chrono::seconds(2));
    if (m_peer > 0) {
        EXPECT_NE(PeerLog().find(Path("in/a.png") + " CLOSE_WRITE"), std::string::npos);
    }
}

TEST_F(WatchService, MovesInsideOutOfAndIntoTheTreeAndDeletions)
{
    Write(Path("in/x.png"), "x");
    // The report of the new file is awaited and cleared, so that only the rename is counted below.
    m_recorder.WaitFor(1);
    m_recorder.Clear();
    ASSERT_EQ(::rename(Path("in/x.png").c_str(), Path("in/y.png").c_str()), 0);
    auto events = m_recorder.WaitFor(1);
    ASSERT_EQ(events.size(), 1u);
    // Both names lie in the tree, so the move is one event with both paths, not a deletion and a
    // new file.
    EXPECT_EQ(events[0], (Event{Path("in/x.png"), Path("in/y.png"), 4, {}}));
    m_recorder.Clear();

    ASSERT_EQ(::rename(Path("in/y.png").c_str(), Path("outside/y.png").c_str()), 0);
    Write(Path("outside/z.png"), "z");
    ASSERT_EQ(::rename(Path("outside/z.png").c_str(), Path("in/z.png").c_str()), 0);
    events = m_recorder.WaitFor(2);
    ASSERT_EQ(events.size(), 2u);
    // With one end outside the tree, a move out looks like a deletion and a move in like a new
    // file.
    EXPECT_EQ(events[0], (Event{Path("in/y.png"), "", 2, {}}));
    EXPECT_EQ(events[1], (Event{Path("in/z.png"), "", 1, {}}));
    m_recorder.Clear();

    ASSERT_EQ(::unlink(Path("in/z.png").c_str()), 0);
    events = m_recorder.WaitFor(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (Event{Path("in/z.png"), "", 2, {}}));
}

TEST_F(WatchService, FoldersMadeOrMovedInLaterAreWatchedAndLinksAreNot)
{
    fs::create_directories(Path("in/sub"));
    // Gives the service time to start watching the new folder before a file is written into it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Write(Path("in/sub/a.pdf"), "a");
    // A folder with files of its own moved in: its files are reported.
    fs::create_directories(Path("outside/tree/deep"));
    Write(Path("outside/tree/deep/b.pdf"), "b");
    // The kernel reports only the folder's own move, not the files in it, so b.pdf can be found
    // only by listing the tree.
    ASSERT_EQ(::rename(Path("outside/tree").c_str(), Path("in/tree").c_str()), 0);
    auto events = m_recorder.WaitFor(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (Event{Path("in/sub/a.pdf"), "", 1, {}}));
    EXPECT_EQ(events[1], (Event{Path("in/tree/deep/b.pdf"), "", 1, {}}));
    m_recorder.Clear();
    // The moved-in tree is watched: a file written there is seen.
    Write(Path("in/tree/deep/c.pdf"), "c");
    events = m_recorder.WaitFor(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (Event{Path("in/tree/deep/c.pdf"), "", 1, {}}));
    m_recorder.Clear();
    // A link to a folder outside is not followed.
    fs::create_directories(Path("far"));
    fs::create_directory_symlink(Path("far"), Path("in/link"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Write(Path("far/d.pdf"), "d");
    // An empty result takes the full half second, since the wait has no event to end it.
    EXPECT_TRUE(m_recorder.WaitFor(1, std::chrono::milliseconds(500)).empty());
    // A renamed folder's files are reported under their new names.
    ASSERT_EQ(::rename(Path("in/tree").c_str(), Path("in/renamed").c_str()), 0);
    events = m_recorder.WaitFor(2);
    // One folder rename gives one event for each file in it, here b.pdf and c.pdf. Their order is
    // not fixed by the test, so only the action is checked.
    ASSERT_EQ(events.size(), 2u);
    for (const auto& event : events)
        EXPECT_EQ(event.action, 4);
    Write(Path("in/renamed/deep/e.pdf"), "e");
    // The list was not cleared, so the new file is the third event.
    events = m_recorder.WaitFor(3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2], (Event{Path("in/renamed/deep/e.pdf"), "", 1, {}}));
}

TEST_F(WatchService, AFolderChosenThroughALinkIsWatched)
{
    fs::create_directories(Path("real"));
    fs::create_directory_symlink(Path("real"), Path("chosen"));
    m_library->BeginWatchFolder(U(Path("chosen")));
    Write(Path("real/a.png"), "a");
    auto events = m_recorder.WaitFor(1);
    ASSERT_EQ(events.size(), 1u);
    // A link chosen as the watched folder is followed, unlike one found inside the tree, and the
    // path is reported under the chosen name, not under real/.
    EXPECT_EQ(events[0], (Event{Path("chosen/a.png"), "", 1, {}}));
}

TEST_F(WatchService, AnEndedWatchReportsNothing)
{
    // The library stays loaded; only this folder's watch ends.
    m_library->EndWatchFolder(U(Path("in")));
    Write(Path("in/a.png"), "a");
    EXPECT_TRUE(m_recorder.WaitFor(1, std::chrono::milliseconds(500)).empty());
}

// The kernel's event queue overflows (more events than the queue holds,
// the system's own limit, while the service's thread is held in the
// callback): the tree is listed again and every file made or deleted
// meanwhile is reported once, none twice.
TEST_F(WatchService, AnOverflowedEventQueueIsMadeGoodByARescan)
{
    // If the file cannot be opened, the read leaves 16384 in place.
    long limit = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    // Each new file is two events (made, closed after writing).
    const int files = static_cast<int>(limit / 2 + 1000);
    // With a limit of 16384 this makes 9192 files and so 18384 events, more than the queue holds.
    // A system with a very high limit would need too many files, so the test is skipped there.
    if (files > 200000)
        GTEST_SKIP() << "the event queue holds " << limit << " events";
    for (int i = 0; i < 10; ++i)
        Write(Path("in/gone-" + std::to_string(i) + ".png"), "g");
    ASSERT_EQ(m_recorder.WaitFor(10).size(), 10u);  // the first binding's reports
    m_recorder.Clear();
    std::mutex gateLock;
    std::condition_variable gateChanged;
    bool entered = false, open = false;
    // The files already there are known to the new binding, not reported.
    Watch([&](const char16_t* p, const char16_t* s, int a) {
        {
            // The first callback stops here until `open` is set; later ones pass straight through.
            // The wait releases gateLock, so the test can read `entered` and set `open` meanwhile.
            std::unique_lock<std::mutex> hold(gateLock);
            entered = true;
            gateChanged.notify_all();
            gateChanged.wait(hold, [&] { return open; });
        }
        return m_recorder.Handle(p, s, a);
    });
    Write(Path("in/first.png"), "1");
    {
        std::unique_lock<std::mutex> hold(gateLock);
        // The flood must not start before the service is held, or it would empty the queue as fast
        // as it fills.
        ASSERT_TRUE(gateChanged.wait_for(hold, std::chrono::seconds(5), [&] { return entered; }));
    }
    for (int i = 0; i < files; ++i)
        Write(Path("in/f-" + std::to_string(i) + ".png"), "f");
    // The deletions come last, when the queue is meant to be full already, so the rescan has to
    // notice that these known files are gone.
    for (int i = 0; i < 10; ++i)
        fs::remove(Path("in/gone-" + std::to_string(i) + ".png"));
    {
        std::lock_guard<std::mutex> hold(gateLock);
        open = true;
    }
    gateChanged.notify_all();
    // One for first.png, one for each new file and ten deletions: 9203 with a limit of 16384.
    const std::size_t expected = 1 + static_cast<std::size_t>(files) + 10;
    std::vector<Event> events = m_recorder.WaitFor(expected, std::chrono::seconds(60));
    // Nothing more follows.
    events = m_recorder.WaitFor(expected + 1, std::chrono::milliseconds(300));
    // Grouping by path shows duplicates: a file reported twice has {1, 1}, which is not equal to
    // {1}.
    std::map<std::string, std::vector<int>> seen;
    for (const Event& e : events)
        seen[e.path].push_back(e.action);
    EXPECT_EQ(events.size(), expected);
    EXPECT_EQ(seen[Path("in/first.png")], std::vector<int>{1});
    // A path never reported gives an empty list and adds nothing, so each total is reached only if
    // every file has exactly its one event.
    int madeOnce = 0, goneOnce = 0;
    for (int i = 0; i < files; ++i)
        madeOnce += seen[Path("in/f-" + std::to_string(i) + ".png")] == std::vector<int>{1} ? 1 : 0;
    for (int i = 0; i < 10; ++i)
        goneOnce += seen[Path("in/gone-" + std::to_string(i) + ".png")] == std::vector<int>{2} ? 1 : 0;
    EXPECT_EQ(madeOnce, files);
    EXPECT_EQ(goneOnce, 10);
}

TEST(WatchServiceMissing, WithoutTheLibraryNothingIsWatched)
{
    CWatchFolderLibrary library;
    // The folder given has no library to load, so Load must answer false, and the calls after it
    // must return without one.
    EXPECT_FALSE(library.Load([](const char16_t*, const char16_t*, int) { return true; }, "/nonexistent/"));
    EXPECT_FALSE(library.Watching());
    library.BeginWatchFolder(u"/tmp");  // does nothing
    library.EndWatchFolder(u"/tmp");
}

// Answers 0 for any kind asked, so the queue does not depend on what runs on the machine.
class NoProcesses : public IProcessCounts
{
public:
    int CountRunningProcesses(int) const override { return 0; }
};

// Keeps a copy of each row and hands the job on to the real queue, which takes over the record.
class QueueSink : public IBatchJobSink
{
public:
    explicit QueueSink(CTaskDispatcher& queue) : m_queue(queue) {}
    void QueueJob(std::unique_ptr<JobStartRecord> record, const BatchTaskRow& row) override
    {
        {
            // The lock covers only the row list and is released before AddJob, so it is never held
            // while the queue works.
            std::lock_guard<std::mutex> hold(lock);
            rows.push_back(row);
        }
        m_queue.AddJob(std::move(record));
    }
    void ReportScriptFailure(const std::u16string&) override {}
    std::mutex lock;
    std::vector<BatchTaskRow> rows;

private:
    CTaskDispatcher& m_queue;
};

// The whole road of a watched file: service, callback, rules, queue.
TEST_F(WatchService, ACopiedFileBecomesAWaitingJobAndItsRemovalTakesItOut)
{
    NoProcesses processes;
    CTaskDispatcher queue(processes);
    QueueSink sink(queue);
    CBatchTargetNames names;
    std::vector<BatchFolderEntry> entries(1);
    ASSERT_TRUE(MakeBatchFolderEntry(U(Path("in")), U(Path("out")), u"QUIR", entries[0]));
    // Atomic because the ids are drawn in the service's callback while the test runs on another
    // thread.
    std::atomic<int> ids{20000};
    std::vector<int> removed;
    // The context refers to the locals above, so they must outlive the service that calls into it.
    WatchContext context{queue,
                         sink,
                         names,
                         [&] { return ids++; },
                         [&] { return entries; },
                         [](const std::u16string& p) { return IsConvertFileType(p, {u"*.png"}); },
                         [&](int id) { removed.push_back(id); }};
    Watch([&](const char16_t* p, const char16_t* s, int a) {
        // The event is recorded only after it has been dispatched. When WaitFor returns, the queue
        // and `removed` already show its effect, and the checks below rely on this order.
        const bool answer = DispatchWatchEvent(context, p, s, a);
        m_recorder.Handle(p, s, a);
        return answer;
    });
    Write(Path("outside/a.png"), "a");
    const auto before = Clock::now();
    ASSERT_EQ(Sh("cp '" + Path("outside/a.png") + "' '" + Path("in/a.png") + "'"), 0);
    ASSERT_EQ(m_recorder.WaitFor(1).size(), 1u);
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(2));
    EXPECT_NE(queue.FindJobIdBySource(U(Path("in/a.png"))), 0);
    ASSERT_EQ(::unlink(Path("in/a.png").c_str()), 0);
    // The count goes on from the copy's event, so the removal is the second.
    ASSERT_EQ(m_recorder.WaitFor(2).size(), 2u);
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_EQ(removed.size(), 1u);
    // The service stops before the queue and the context go.
    m_library.reset();
}

}  // namespace
