// Watch events, a Start's scan and deletions at once: the watched-folder
// thread, a scanning thread and this thread change the queue and the page's
// lists together (run under ThreadSanitizer with the tsan preset).
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "BatchPageRules.h"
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

}  // namespace
