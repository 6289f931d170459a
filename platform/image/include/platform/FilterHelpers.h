#pragma once
// Threads kept for the PNG writer's row filtering: a picture hands its
// blocks of rows to helpers that an earlier picture started, instead of
// starting and ending threads of its own (each start faults in a stack and
// an allocator cache, each end returns them, and both interrupt the
// process's other threads). A helper without a task sleeps until the next
// one; the threads end when the pool does.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class CFilterHelpers
{
public:
    // `name`: the helpers' name (their "comm" in /proc); `most`: the
    // threads it starts at most (at least one).
    CFilterHelpers(std::string name, size_t most);
    // Runs the tasks handed in and not yet taken, then ends and joins
    // every thread.
    ~CFilterHelpers();
    CFilterHelpers(const CFilterHelpers&) = delete;
    CFilterHelpers& operator=(const CFilterHelpers&) = delete;

    // Runs `task` on an idle helper, or on one started now when none is
    // idle; with `most` started, the task waits for the first helper to be
    // free. False when no thread could start (the task is not run).
    bool Run(std::function<void()> task);
    // Threads started, and tasks handed in and not yet over.
    size_t Started() const;
    size_t Busy() const;

    // The process's helpers, named kThreadName, one fewer than the cores
    // it may run on (at least one); they end at its exit.
    static CFilterHelpers& Process();
    static constexpr const char* kThreadName = "PngFilter";

private:
    void Serve();

    const std::string m_name;
    const size_t m_most;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::thread> m_threads;
    std::deque<std::function<void()>> m_tasks;
    size_t m_busy = 0;  // tasks queued or running
    bool m_quit = false;
};

}  // namespace platform
