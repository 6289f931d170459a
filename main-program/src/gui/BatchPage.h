#pragma once
// What the main frame and the task list need of the batch page. Its rows go
// to the task list through the frame's AddTaskRow and RemoveWaitingTaskRow.
#include <memory>
#include <string>
#include <vector>

#include "BatchFolders.h"
#include "BatchScan.h"
#include "Pages.h"

class IBatchPage : public IMainPage
{
public:
    // The scan of the new folder pairs (the dispatcher thread's batch step).
    virtual int QueueBatchFolders() = 0;
    // A batch job's end reaches HandleSourceAfterJob of IMainPage (the task list, on the UI thread).
    // The job history queued again at start, with state 0 (run) or 4 (stopped).
    virtual int ResumeJobHistory(int state) = 0;
    virtual std::vector<BatchFolderEntry> GetFolderList() = 0;
};

// The batch page of a frame (null when the frame's batch page is another).
class CTovikMainFrame;
IBatchPage* BatchPageOf(CTovikMainFrame& frame);

class CTaskDispatcher;
// At close: when jobs wait or were stopped, the kept answer of dirtpl.map or
// the end-of-run question decides whether they go into the job history.
// At the close: the unfinished jobs are kept for the next start, as the user
// answers (or answered for good). Without a window to ask over, they are kept.
void KeepUnfinishedJobs(CTovikMainFrame& frame, CTaskDispatcher& queue, bool mayAsk);
// At start, after the splash: when the job history lists jobs, the kept
// answer or the start-of-run question decides whether they run (state 0) or
// are listed as stopped (4); the batch page queues them.
void ResumeJobHistoryAtStart(CTovikMainFrame* frame);

// A factory making the batch page and the batch settings and confirm dialogs,
// handing every other page and dialog to `inner`.
std::unique_ptr<IPageFactory> MakeBatchPageFactory(std::unique_ptr<IPageFactory> inner);
