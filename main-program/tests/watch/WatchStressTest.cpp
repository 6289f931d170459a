// Watch events, a Start's scan and deletions at once: the watched-folder
// thread, a scanning thread and this thread change the queue and the page's
// lists together (run under ThreadSanitizer with the tsan preset).
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "BatchPageRules.h"
#include "BatchSettings.h"
#include "JobExecuteLoop.h"
#include "ProcessCounts.h"
#include "TaskDispatcher.h"
#include "WatchLibrary.h"
#include "platform/CodePage.h"

namespace {

namespace fs = std::filesystem;

class Idle : public IProcessCounts
{
public:
    int CountRunningProcesses(int) const override { return 0; }
};

class Sink : public IBatchJobSink
{
public:
    explicit Sink(CTaskDispatcher& queue) : m_queue(queue) {}
    void QueueJob(std::unique_ptr<JobStartRecord> record, const BatchTaskRow&) override
    {
        ++queued;
        m_queue.AddJob(std::move(record));
    }
    void ReportScriptFailure(const std::u16string&) override {}
    std::atomic<int> queued{0};

private:
    CTaskDispatcher& m_queue;
};

std::u16string W(const std::string& s) { return platform::Utf8ToUtf16(s).value_or(u""); }

TEST(WatchStress, EventsAScanAndDeletionsAtOnce)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/stress-XXXXXX";
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    fs::create_directories(root + "/in/sub");
    fs::create_directories(root + "/out");
    fs::create_directories(root + "/in2");
    for (int i = 0; i < 50; ++i)
        std::ofstream(root + "/in/sub/old" + std::to_string(i) + ".png") << "x";
    std::ofstream(root + "/BatchConvert.ini") << "[HomeQUIRConvertFileType]\r\nConvertFileCount=1\r\nConvertFile11=*.png\r\n";
    {
        Idle idle;
        CTaskDispatcher queue(idle);
        Sink sink(queue);
        CBatchPageRules rules(CBatchPageRules::Files{W(root + "/dirtpl.map"), W(root + "/BatchConvert.ini")});
        ASSERT_EQ(rules.AddPair(W(root + "/in"), W(root + "/out"), u"QUIR"), FolderPairCheck::Accepted);
        ASSERT_EQ(rules.AddPair(W(root + "/in2"), W(root + "/out"), u"QUIR"), FolderPairCheck::Accepted);
        rules.ReadBatchSettings();
        std::atomic<int> ids{20000};
        WatchContext context = rules.MakeWatchContext(queue, sink, [&] { return ids++; }, [](int) {});
        {
            CWatchFolderLibrary library;
            ASSERT_TRUE(library.Load([&](const char16_t* p, const char16_t* s, int a) {
                return DispatchWatchEvent(context, p, s, a);
            }));
            library.BeginWatchFolder(W(root + "/in"));
            std::atomic<bool> done{false};
            std::thread writer([&] {
                for (int i = 0; i < 200; ++i) {
                    const std::string file = root + "/in/new" + std::to_string(i) + ".png";
                    std::ofstream(file) << "x";
                    if (i % 3 == 0)
                        fs::rename(file, root + "/in/sub/moved" + std::to_string(i) + ".png");
                    if (i % 5 == 0)
                        fs::remove(root + "/in/sub/old" + std::to_string(i % 50) + ".png");
                }
                done = true;
            });
            std::thread scanner([&] { rules.QueueBatchFolders(queue, sink, [&] { return ids++; }); });
            // This thread deletes pairs and waiting jobs meanwhile.
            while (!done) {
                rules.Folders().RemoveAt(1);
                for (const auto& target : queue.QueuedTargets())
                    (void)target;
                queue.RemoveJob(ids.load() - 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            writer.join();
            scanner.join();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }  // the service ends before the queue and the rules go
        EXPECT_GT(sink.queued.load(), 0);
    }
    fs::remove_all(root);
}


// A job's end as the task list hands it to the page on the UI thread.
struct EndedJob
{
    int id;
    int result;
    std::u16string source, target;
};

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Jobs taken and ended while they are still being queued: the dispatcher
// loop scans the pairs on its thread and takes the jobs the scan and the
// watched-folder thread queue; this thread, as the UI does, ends each one and
// moves or keeps its source (failed ones into "error"), rewrites the batch
// settings and adds a pair meanwhile. Every file made is still there, once,
// wherever it went.
TEST(WatchStress, JobsEndWhileScansAndEventsQueueAndTheSettingsChange)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/ends-XXXXXX";
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    for (const char* folder : {"in/a", "in/b", "in3/c", "watched", "out", "out3", "outw", "moved"})
        fs::create_directories(root + "/" + folder);
    int made = 0;
    auto make = [&](const std::string& path) { std::ofstream(path) << "file " << made++ << " " << path; };
    for (int i = 0; i < 40; ++i) {
        make(root + "/in/a/p" + std::to_string(i) + ".png");
        make(root + "/in/b/p" + std::to_string(i) + ".png");  // the same names: moved ones get numbers
        make(root + "/in3/c/p" + std::to_string(i) + ".png");
    }
    const std::u16string settingsPath = W(root + "/BatchConvert.ini");
    auto writeSettings = [&](int mode) {
        BatchSettings settings;
        settings.convertTypes = {u"*.png"};
        settings.sourceMode = mode;
        settings.moveFolder = W(root + "/moved");
        return WriteBatchSettings(settingsPath, settings) == BatchSettingsWrite::Written;
    };
    ASSERT_TRUE(writeSettings(kSourceMoveToFolder));
    {
        Idle idle;
        CTaskDispatcher queue(idle);
        Sink sink(queue);
        CBatchPageRules rules(CBatchPageRules::Files{W(root + "/dirtpl.map"), settingsPath});
        ASSERT_EQ(rules.AddPair(W(root + "/in"), W(root + "/out"), u"QUIR"), FolderPairCheck::Accepted);
        ASSERT_EQ(rules.AddPair(W(root + "/watched"), W(root + "/outw"), u"QUIR"), FolderPairCheck::Accepted);
        rules.ReadBatchSettings();
        std::atomic<int> ids{20000};
        WatchContext context = rules.MakeWatchContext(queue, sink, [&] { return ids++; }, [](int) {});
        std::atomic<bool> writing{true};
        {
            CWatchFolderLibrary library;
            ASSERT_TRUE(library.Load([&](const char16_t* p, const char16_t* s, int a) {
                return DispatchWatchEvent(context, p, s, a);
            }));
            library.BeginWatchFolder(W(root + "/watched"));
            // The dispatcher thread's own loop: it runs the page's scan when
            // asked and hands each job it takes to the UI thread.
            std::mutex takenLock;
            std::deque<int> taken;
            CJobExecuteLoop loop(
                queue, idle, 4,
                [&](int id) {
                    std::lock_guard<std::mutex> hold(takenLock);
                    taken.push_back(id);
                },
                [&] { rules.QueueBatchFolders(queue, sink, [&] { return ids++; }); });
            loop.SetPauses(std::chrono::milliseconds(0), std::chrono::milliseconds(5));
            std::thread dispatcher([&] { loop.Run(); });
            loop.RequestBatchStep();
            std::thread writer([&] {
                for (int i = 0; i < 120; ++i) {
                    const std::string file = root + "/watched/w" + std::to_string(i) + ".png";
                    make(file);
                    if (i % 4 == 0) {
                        std::error_code ec;  // the page may have moved it already
                        fs::rename(file, root + "/watched/r" + std::to_string(i) + ".png", ec);
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                }
                writing = false;
            });
            // The UI thread: ends jobs, changes the settings, adds a pair.
            int handled = 0;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (std::chrono::steady_clock::now() < until) {
                std::deque<int> batch;
                {
                    std::lock_guard<std::mutex> hold(takenLock);
                    batch.swap(taken);
                }
                for (const int id : batch) {
                    // The job "ran": every fourth fails.
                    EndedJob job{id, id % 4 == 0 ? 1 : 0, {}, {}};
                    queue.WithJob(id, [&](const JobStartRecord* r) {
                        if (r && !r->Sources.empty())
                            job.source = r->Sources.front().Path;
                        if (r)
                            job.target = r->TargetPath;
                    });
                    queue.SetJobState(id, job.result == 0 ? kJobSucceeded : kJobFailed);
                    if (!job.source.empty())
                        rules.HandleSourceAfterJob(job.result, job.source, job.target);
                    queue.RemoveJob(job.id);
                    if (++handled % 25 == 0) {
                        EXPECT_TRUE(writeSettings(handled % 50 == 0 ? kSourceKeep : kSourceMoveToFolder));
                    }
                    if (handled == 30) {
                        EXPECT_EQ(rules.AddPair(W(root + "/in3"), W(root + "/out3"), u"QUIR"),
                                  FolderPairCheck::Accepted);
                        loop.RequestBatchStep();
                    }
                }
                if (!writing && batch.empty() && queue.CountUnfinishedJobs() == 0 && handled >= 120)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            writer.join();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            loop.Stop();
            dispatcher.join();
            EXPECT_GE(handled, 120);
        }  // the service ends before the queue and the rules go
    }
    // Every file made is somewhere under the root, once.
    std::map<std::string, int> seen;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().extension() == ".png")
            ++seen[ReadWhole(entry.path())];
    EXPECT_EQ(static_cast<int>(seen.size()), made);
    for (const auto& [text, count] : seen)
        EXPECT_EQ(count, 1) << text;
    EXPECT_TRUE(fs::exists(root + "/moved/error"));
    fs::remove_all(root);
}

}  // namespace
