#pragma once
// Threads kept for tasks that come one after another: a task goes to a
// thread an earlier task started, instead of one started and ended for it
// (each start faults in a stack and an allocator cache, each end returns
// them, and both interrupt the process's other threads). A thread without a
// task sleeps until the next one, or first yields a while for it when the
// tasks are short and close together; the threads end when the pool does.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// How long a waiting thread yields before it sleeps.
inline constexpr auto kSpinTime = std::chrono::microseconds(200);

// Yields until `ready()` holds or the spin time is over; its last answer.
template <typename Ready>
bool SpinFor(Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    for (;;) {
        if (ready())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::yield();
    }
}

class CKeptThreads
{
public:
    // `name`: the threads' name (their "comm" in /proc; empty: the name
    // they inherit); `most`: the threads it starts at most (at least one);
    // `spin`: a thread whose task is over yields for kSpinTime before it
    // sleeps, because waking a sleeping thread costs more than a short task.
    CKeptThreads(std::string name, size_t most, bool spin = false);
    // Runs the tasks handed in and not yet taken, then ends and joins
    // every thread.
    ~CKeptThreads();
    CKeptThreads(const CKeptThreads&) = delete;
    CKeptThreads& operator=(const CKeptThreads&) = delete;

    // Runs `task` on an idle thread, or on one started now when none is
    // idle; with `most` started, the task waits for the first thread to be
    // free. False when no thread could start or no memory was left (the
    // task is not run).
    bool Run(std::function<void()> task);
    // Threads started, and tasks handed in and not yet over.
    size_t Started() const;
    size_t Busy() const;

private:
    void Serve();

    const std::string m_name;
    const size_t m_most;
    const bool m_spin;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::thread> m_threads;
    std::deque<std::function<void()>> m_tasks;
    std::atomic<size_t> m_queued{0};  // m_tasks' size, for the spinning wait
    size_t m_busy = 0;                // tasks queued or running
    size_t m_sleeping = 0;
    bool m_quit = false;
};

}  // namespace platform
