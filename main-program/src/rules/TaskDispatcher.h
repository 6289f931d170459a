#pragma once
// The queue of every job the main program runs. One lock guards the list;
// each operation takes it once for its whole run. `TakeNextJob` reads the
// process counts while it holds the queue lock, so the order is queue lock,
// then process-list lock, and nothing calls into the queue while it holds the
// process-list lock.
//
// The dispatcher thread sleeps on the queue's condition between passes:
// `AddJob`, `RequeueJob`, `RemoveJob` and `NotifyProcessEnded` wake it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "JobStartRecord.h"
#include "ProcessCounts.h"


class CTaskDispatcher
{
public:
    // Kills a job process (signal 9, no wait); the default sends SIGKILL.
    using ProcessKiller = std::function<void(int pid)>;

    explicit CTaskDispatcher(const IProcessCounts& processes, ProcessKiller kill = {});
    CTaskDispatcher(const CTaskDispatcher&) = delete;
    CTaskDispatcher& operator=(const CTaskDispatcher&) = delete;
    virtual ~CTaskDispatcher();

    bool PrepareQueue() { return true; }
    // The queue takes the record and wakes the dispatcher thread.
    void AddJob(std::unique_ptr<JobStartRecord> record);
    // The oldest waiting non-batch job whose kind may run, else the oldest
    // waiting job whose kind may run; it is marked started. Null when none.
    // The record stays owned by the queue; a UI-thread `RemoveJob` may free it.
    JobStartRecord* TakeNextJob();
    // The same, answering the job's id (0 when none): safe to hand to another thread.
    int TakeNextJobId();
    void SetJobState(int jobId, int state);
    int GetJobState(int jobId) const;
    void SetJobProcessId(int jobId, int pid);
    int GetJobProcessId(int jobId) const;
    // State 4; with kill, the job's process (when it has one) gets signal 9.
    void StopJob(int jobId, bool kill);
    void RequeueJob(int jobId);
    // Takes the record out of the queue and frees it.
    void RemoveJob(int jobId);
    bool IsTargetQueued(const std::u16string& path) const;
    int FindJobIdByProcessId(int pid) const;
    int StopJobByProcessId(int pid, int state);
    int CountUnfinishedJobs() const;
    std::size_t Size() const;
    // Runs `use` with the job's record under the queue lock (null when none);
    // `use` must not call back into the queue.
    void WithJob(int jobId, const std::function<void(JobStartRecord*)>& use);
    void WithJob(int jobId, const std::function<void(const JobStartRecord*)>& use) const;

    // Watched folders and the job history (TaskDispatcherWatch.cpp).
    // The job id of the first record whose first source is the path (exact
    // text: the file system tells case apart), 0 when none.
    int FindJobIdBySource(const std::u16string& path) const;
    // Takes the first waiting record with that first source out of the queue
    // and answers its job id, 0 when none waits: a started job runs on and
    // its end is still shown.
    int RemoveWaitingJobBySource(const std::u16string& path);
    // The targets of every record (for the batch scan's name lookups).
    std::vector<std::u16string> QueuedTargets() const;
    // Runs `use` with each record in queue order under the queue lock; `use`
    // must not call back into the queue.
    void ForEachRecord(const std::function<void(const JobStartRecord&)>& use) const;

    // A job process ended: wakes the dispatcher thread.
    void NotifyProcessEnded();
    void Wake() { NotifyProcessEnded(); }
    // The number of changes that may let a job start (for WaitForChange).
    uint64_t ChangeCount() const;
    // Sleeps until the change count differs from `seen`, `stop()` holds or
    // the timeout passes.
    void WaitForChange(uint64_t seen, std::chrono::milliseconds timeout, const std::function<bool()>& stop);
    // Sleeps for the timeout unless `stop()` comes to hold (tested at each wake).
    void Pause(std::chrono::milliseconds timeout, const std::function<bool()>& stop);

private:
    bool CanRunKind(int kind) const;
    JobStartRecord* FindLocked(int jobId) const;
    JobStartRecord* TakeNextLocked();
    void ChangedLocked();

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    uint64_t m_changes = 0;
    std::vector<std::unique_ptr<JobStartRecord>> m_records;
    const IProcessCounts& m_processes;
    ProcessKiller m_kill;
};
