#pragma once
// The main frame's list of running job processes with their counts per
// process kind (count 0: all; kinds 1 to 3 their own), under one lock. The
// dispatcher thread reads the counts while it holds its queue lock, so no
// operation here calls out while holding this lock.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "ProcessCounts.h"

class ProcessList : public IProcessCounts
{
public:
    // The process object's owner; destroyed when its entry is removed.
    using ProcessHandle = std::shared_ptr<void>;

    // False for a kind outside 0..3 (the entry is then not added).
    bool AddProcess(int pid, int kind, ProcessHandle process = nullptr);
    // The first entry of that process id; nothing when none.
    void RemoveProcess(int pid);
    int CountRunningProcesses(int kind) const override;
    std::size_t Size() const;
    // The process ids above 0, collected under the lock; `onEach` runs for
    // each after the lock is released (mark the job stopped, kill, drop its log).
    void ForEachRunning(const std::function<void(int pid)>& onEach) const;
    void Clear();

private:
    struct Entry {
        int pid;
        int kind;
        ProcessHandle process;
    };
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
    int m_counts[4] = {};
};
