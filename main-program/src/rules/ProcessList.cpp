/*
 * Keeps the running processes and their counts together under one lock, so a count can be read
 * without walking the entries. Adding, removing and clearing change both in the same locked
 * section, which keeps m_counts[0] equal to the number of entries. Process owners and callbacks
 * run outside the lock.
 */
#include "ProcessList.h"

#include <algorithm>

bool ProcessList::AddProcess(int pid, int kind, ProcessHandle process)
{
    if (kind < 0 || kind > 3)
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    m_entries.push_back({pid, kind, std::move(process)});
    // Kind 0 has no counter of its own and shows only in the total.
    if (kind > 0)
        ++m_counts[kind];
    ++m_counts[0];
    return true;
}

void ProcessList::RemoveProcess(int pid)
{
    ProcessHandle released;  // destroyed after the lock is given up
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.pid == pid; });
    if (it == m_entries.end())
        return;
    if (it->kind > 0)
        --m_counts[it->kind];
    --m_counts[0];
    released = std::move(it->process);
    m_entries.erase(it);
}

int ProcessList::CountRunningProcesses(int kind) const
{
    if (kind < 0 || kind > 3)
        return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    return m_counts[kind];
}

std::size_t ProcessList::Size() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_entries.size();
}

void ProcessList::ForEachRunning(const std::function<void(int pid)>& onEach) const
{
    std::vector<int> pids;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const Entry& e : m_entries)
            if (e.pid > 0)
                pids.push_back(e.pid);
    }
    // Works on a copy, so onEach may call RemoveProcess without deadlock.
    for (int pid : pids)
        onEach(pid);
}

void ProcessList::Clear()
{
    // Declared before the lock, hence destroyed after its release.
    std::vector<Entry> gone;
    std::lock_guard<std::mutex> lock(m_lock);
    gone.swap(m_entries);
    std::fill(std::begin(m_counts), std::end(m_counts), 0);
}
