#pragma once
// CPageWriters: threads kept for the flushes of one progressive save, which
// write pages beside the caller. Run gives every thread the same task (each
// takes pages from a shared counter until none is left) and returns at once;
// Join returns once every thread is through with it. One caller at a time.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CPageWriters
{
public:
    // Threads beside the caller, which writes pages too.
    static constexpr size_t kThreads = 3;
    // The name of the writers' threads (their "comm" in /proc).
    static constexpr const char* kThreadName = "PageWriter";

    // At most `threads` threads (none: the caller writes every page).
    explicit CPageWriters(size_t threads = kThreads) : m_count(threads) {}
    // The writers beside the caller for a process that may run `cores`
    // threads at once (platform::CPictureCoders::DefaultThreads: the cores,
    // or DRAVO_THREADS): one core fewer, at most kThreads.
    static size_t ForCores(size_t cores) { return cores <= 1 ? 0 : (cores - 1 < kThreads ? cores - 1 : kThreads); }
    // Joins the threads (a task still running is waited for).
    ~CPageWriters();
    CPageWriters(const CPageWriters&) = delete;
    CPageWriters& operator=(const CPageWriters&) = delete;

    // Starts `task` on every thread, making them on first use; the number
    // running it (0 when none could be made: the caller does the work).
    size_t Run(std::function<void()> task);
    // The threads it makes at most (0: the caller does all the work).
    size_t Threads() const { return m_count; }
    // Waits until every thread has returned from the task of the last Run.
    void Join();
    // No Run follows: the threads end once through with the last task,
    // without being waited for here, so that the destructor seldom wakes a
    // sleeping thread. A later Run starts nothing (0).
    void EndThreads();

private:
    void Serve(uint64_t round);

    const size_t m_count;
    std::mutex m_lock;
    std::condition_variable m_wake;  // a new round or the stop
    std::condition_variable m_idle;  // m_busy reached 0
    std::function<void()> m_task;
    uint64_t m_round = 0;
    size_t m_busy = 0;
    bool m_stop = false;
    bool m_failed = false;  // a thread could not be made: no more are tried
    std::vector<std::thread> m_threads;
};
