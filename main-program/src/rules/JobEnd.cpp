/*
 * Lets each job end once, whichever comes first: the runner's final record, the end of its process
 * or a failed start. JobEndTracker keeps a finished flag per job id under one mutex. OnRecord sets
 * it when a final record passes, while the other two paths build a record and send it through
 * FinishLocked, which returns it only if the job was still open.
 */
#include "JobEnd.h"

bool IsFinalJobRecord(const JobInfoRecord& record)
{
    return record.Type == kJobInfoSucceeded || record.Type == kJobInfoEnded;
}

bool IsSuccessRecord(const JobInfoRecord& record)
{
    return record.Type == kJobInfoSucceeded || (record.Type == kJobInfoEnded && record.Value == 0);
}

JobInfoRecord FinalRecordFromExit(int32_t jobId, const ProcessExit& exit)
{
    JobInfoRecord record{};
    record.JobId = jobId;
    record.Type = kJobInfoEnded;
    // Without its final record the job never succeeded, whatever the status.
    record.Value = (!exit.signalled && exit.status >= 1 && exit.status <= 254) ? exit.status : kJobUnknownFailure;
    return record;
}

std::optional<JobInfoRecord> JobEndTracker::FinishLocked(const JobInfoRecord& record)
{
    // The caller must hold m_lock. An id not seen before is inserted here as unfinished.
    bool& finished = m_finished[record.JobId];
    if (finished)
        return std::nullopt;
    finished = true;
    return record;
}

bool JobEndTracker::OnRecord(const JobInfoRecord& record)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_finished.find(record.JobId);
    if (it != m_finished.end() && it->second)
        return false;
    // Ordinary progress records add nothing to the map; only a final one does.
    if (IsFinalJobRecord(record))
        m_finished[record.JobId] = true;
    return true;
}

std::optional<JobInfoRecord> JobEndTracker::OnProcessEnded(int32_t jobId, const ProcessExit& exit)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return FinishLocked(FinalRecordFromExit(jobId, exit));
}

std::optional<JobInfoRecord> JobEndTracker::FailStart(int32_t jobId, int32_t code)
{
    JobInfoRecord record{};
    record.JobId = jobId;
    record.Type = kJobInfoEnded;
    record.Value = code;
    std::lock_guard<std::mutex> lock(m_lock);
    return FinishLocked(record);
}

bool JobEndTracker::IsFinished(int32_t jobId) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_finished.find(jobId);
    // An id that was never seen, or was forgotten, counts as unfinished.
    return it != m_finished.end() && it->second;
}

void JobEndTracker::Forget(int32_t jobId)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Once the flag is gone, a late record for this id would be accepted again.
    m_finished.erase(jobId);
}
