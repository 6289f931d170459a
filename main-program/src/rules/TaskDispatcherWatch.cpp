// The queue operations of the watched folders and the job history.
#include <algorithm>

#include "TaskDispatcher.h"

// Only the first source of each record is compared, by exact text and whatever the job's state; 0
// means no match.
int CTaskDispatcher::FindJobIdBySource(const std::u16string& path) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& r : m_records)
        if (!r->Sources.empty() && path == r->Sources.front().Path)
            return r->JobId;
    return 0;
}

int CTaskDispatcher::RemoveWaitingJobBySource(const std::u16string& path)
{
    // Locals are destroyed in reverse order, so this must stay declared above the lock.
    std::unique_ptr<JobStartRecord> gone;  // freed after the lock is given up
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = std::find_if(m_records.begin(), m_records.end(), [&](const auto& r) {
        return r->State == kJobWaiting && !r->Sources.empty() && path == r->Sources.front().Path;
    });
    if (it == m_records.end())
        return 0;
    const int jobId = (*it)->JobId;
    // Moved out before the erase, which would otherwise destroy the record while the lock is held.
    gone = std::move(*it);
    m_records.erase(it);
    ChangedLocked();
    return jobId;
}

std::vector<std::u16string> CTaskDispatcher::QueuedTargets() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::u16string> targets;
    targets.reserve(m_records.size());
    for (const auto& r : m_records)
        targets.push_back(r->TargetPath);
    return targets;
}

void CTaskDispatcher::ForEachRecord(const std::function<void(const JobStartRecord&)>& use) const
{
    // The callback runs under m_lock, a plain non-recursive mutex, so it must not call the methods
    // above that take the lock.
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& r : m_records)
        use(*r);
}
