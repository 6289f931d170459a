/*
 * Holds the job records in the order they were added and hands out the next one to run, while
 * other threads may add, stop, requeue or remove jobs. Methods ending in Locked expect the caller
 * to hold m_lock, which one thread cannot take twice. Changes that may let a job start raise a
 * counter and wake the sleepers. A dispatcher should read ChangeCount before looking for work and
 * pass it to WaitForChange, so that a change made in between is not slept through.
 */
#include "TaskDispatcher.h"

#include <algorithm>
#include <csignal>

#include <signal.h>

CTaskDispatcher::CTaskDispatcher(const IProcessCounts& processes, ProcessKiller kill)
    : m_processes(processes), m_kill(std::move(kill))
{
    // Calling an empty std::function throws, so a default is set here and StopJob can call m_kill
    // without a test.
    if (!m_kill)
        m_kill = [](int pid) { ::kill(pid, SIGKILL); };
}

CTaskDispatcher::~CTaskDispatcher() = default;

void CTaskDispatcher::ChangedLocked()
{
    // Raised under the lock that waiters hold while testing it, so no change can slip in between
    // their test and their sleep.
    ++m_changes;
    m_changed.notify_all();
}

JobStartRecord* CTaskDispatcher::FindLocked(int jobId) const
{
    // The pointer found here is good only while the lock is held, since RemoveJob may free the
    // record afterwards.
    for (const auto& r : m_records)
        if (r->JobId == jobId)
            return r.get();
    return nullptr;
}

void CTaskDispatcher::AddJob(std::unique_ptr<JobStartRecord> record)
{
    if (!record)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_records.push_back(std::move(record));
    ChangedLocked();
}

bool CTaskDispatcher::CanRunKind(int kind) const
{
    // Kind 0 has no limit; a job of another kind must wait while a process of its kind is running.
    if (kind == 0)
        return true;
    return m_processes.CountRunningProcesses(kind) < 1;
}

JobStartRecord* CTaskDispatcher::TakeNextJob()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return TakeNextLocked();
}

int CTaskDispatcher::TakeNextJobId()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // The id is read before the lock is released, when the record cannot yet have been freed.
    const JobStartRecord* r = TakeNextLocked();
    return r ? r->JobId : 0;
}

JobStartRecord* CTaskDispatcher::TakeNextLocked()
{
    JobStartRecord* found = nullptr;
    // A job whose kind is busy is passed over and does not hold up those behind it. If a batch job
    // and then a normal job wait, both of kind 0, the normal one is taken first.
    for (const auto& r : m_records)
        if (r->State == kJobWaiting && r->Type != kJobBatch && CanRunKind(r->Kind)) {
            found = r.get();
            break;
        }
    if (!found)
        for (const auto& r : m_records)
            if (r->State == kJobWaiting && CanRunKind(r->Kind)) {
                found = r.get();
                break;
            }
    // Marked under the same lock as the search, so two callers cannot take one record.
    if (found)
        found->State = kJobStarted;
    return found;
}

void CTaskDispatcher::SetJobState(int jobId, int state)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (JobStartRecord* r = FindLocked(jobId))
        r->State = state;
}

int CTaskDispatcher::GetJobState(int jobId) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const JobStartRecord* r = FindLocked(jobId);
    return r ? r->State : 0;
}

void CTaskDispatcher::SetJobProcessId(int jobId, int pid)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (JobStartRecord* r = FindLocked(jobId))
        r->ProcessId = pid;
}

int CTaskDispatcher::GetJobProcessId(int jobId) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    const JobStartRecord* r = FindLocked(jobId);
    return r ? r->ProcessId : 0;
}

void CTaskDispatcher::StopJob(int jobId, bool kill)
{
    std::lock_guard<std::mutex> lock(m_lock);
    JobStartRecord* r = FindLocked(jobId);
    if (!r)
        return;
    // Set before the kill and under the lock, so code that looks the job up after the process has
    // died finds it stopped. The pid must be positive, because kill gives zero and negative
    // numbers a wider meaning, such as a whole process group.
    r->State = kJobStopped;
    if (kill && r->ProcessId > 0)
        m_kill(r->ProcessId);
}

void CTaskDispatcher::RequeueJob(int jobId)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (JobStartRecord* r = FindLocked(jobId)) {
        r->State = kJobWaiting;
        // The old process may still be reported as ended; with its pid cleared, that report no
        // longer finds this job.
        r->ProcessId = -1;
        ChangedLocked();
    }
}

void CTaskDispatcher::RemoveJob(int jobId)
{
    // Must be declared before the lock: locals are destroyed in reverse order.
    std::unique_ptr<JobStartRecord> gone;  // freed after the lock is given up
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = std::find_if(m_records.begin(), m_records.end(), [&](const auto& r) { return r->JobId == jobId; });
    if (it == m_records.end())
        return;
    gone = std::move(*it);
    m_records.erase(it);
    ChangedLocked();
}

bool CTaskDispatcher::IsTargetQueued(const std::u16string& path) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Compares the exact text, so two spellings of one path count as different targets.
    return std::any_of(m_records.begin(), m_records.end(),
                       [&](const auto& r) { return path == r->TargetPath; });
}

int CTaskDispatcher::FindJobIdByProcessId(int pid) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& r : m_records)
        if (r->ProcessId == pid)
            return r->JobId;
    return 0;
}

int CTaskDispatcher::StopJobByProcessId(int pid, int state)
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& r : m_records)
        if (r->ProcessId == pid) {
            // A runner that already reported its job's end is only on its way
            // out: the job keeps its result and is not stopped again.
            if (r->State == kJobSucceeded || r->State == kJobFailed)
                return 0;
            r->State = state;
            return r->JobId;
        }
    // The caller gets 0 both for an unknown pid and for a job that had already finished.
    return 0;
}

int CTaskDispatcher::CountUnfinishedJobs() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(std::count_if(m_records.begin(), m_records.end(), [](const auto& r) {
        return r->State == kJobWaiting || r->State == kJobStopped;
    }));
}

std::size_t CTaskDispatcher::Size() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records.size();
}

void CTaskDispatcher::WithJob(int jobId, const std::function<void(JobStartRecord*)>& use)
{
    std::lock_guard<std::mutex> lock(m_lock);
    use(FindLocked(jobId));
}

void CTaskDispatcher::WithJob(int jobId, const std::function<void(const JobStartRecord*)>& use) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    use(FindLocked(jobId));
}

void CTaskDispatcher::NotifyProcessEnded()
{
    std::lock_guard<std::mutex> lock(m_lock);
    ChangedLocked();
}

uint64_t CTaskDispatcher::ChangeCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_changes;
}

void CTaskDispatcher::WaitForChange(uint64_t seen, std::chrono::milliseconds timeout,
                                    const std::function<bool()>& stop)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The condition is tested before sleeping: if `seen` is 7 and the count is already 8, the call
    // returns at once. `stop` runs with the queue lock held, so it must not call into the queue.
    m_changed.wait_for(lock, timeout, [&] { return m_changes != seen || stop(); });
}

void CTaskDispatcher::Pause(std::chrono::milliseconds timeout, const std::function<bool()>& stop)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // A queue change wakes this wait but does not end it; unless `stop` holds, it sleeps on for
    // the rest of the timeout.
    m_changed.wait_for(lock, timeout, [&] { return stop(); });
}
