// vemdravo-batch-scan SOURCE TARGET TYPE...: the batch page's folder scan of
// one folder pair as a whole process (each matching file queued as a job
// into a queue of its own, with its output name chosen); prints the number
// of jobs queued. For the scan's benchmark next to find.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BatchPageRules.h"
#include "ProcessCounts.h"
#include "TaskDispatcher.h"
#include "platform/CodePage.h"

namespace {

class NoRunningJobs : public IProcessCounts
{
public:
    int CountRunningProcesses(int) const override { return 0; }
};

class QueueOnly : public IBatchJobSink
{
public:
    explicit QueueOnly(CTaskDispatcher& queue) : m_queue(queue) {}
    void QueueJob(std::unique_ptr<JobStartRecord> record, const BatchTaskRow&) override
    {
        m_queue.AddJob(std::move(record));
    }
    void ReportScriptFailure(const std::u16string&) override {}

private:
    CTaskDispatcher& m_queue;
};

std::u16string Wide(const char* text) { return platform::Utf8ToUtf16(text).value_or(u""); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SOURCE TARGET TYPE...\n", argv[0]);
        return 2;
    }
    NoRunningJobs processes;
    CTaskDispatcher queue(processes);
    QueueOnly sink(queue);
    CBatchFolderList folders;
    BatchFolderEntry entry;
    if (!MakeBatchFolderEntry(Wide(argv[1]), Wide(argv[2]), u"QUIR", entry)) {
        std::fprintf(stderr, "a folder path is too long\n");
        return 2;
    }
    folders.Append(entry);
    std::vector<std::u16string> types;
    for (int i = 3; i < argc; ++i)
        types.push_back(Wide(argv[i]));
    CBatchTargetNames names;
    names.AddTaken(queue.QueuedTargets());
    int id = 20000;
    BatchScanContext context{sink, names, [&id] { return id++; }};
    const int queued = QueueBatchFolders(folders, types, context);
    std::printf("%d\n", queued);
    std::fflush(stdout);
    // The queue would be freed only to end the process: the process ends.
    std::_Exit(queued >= 0 ? 0 : 1);
}
