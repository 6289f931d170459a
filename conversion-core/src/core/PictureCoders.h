#pragma once
// CPictureCoders: pictures decoded and coded beside the page loop. Jobs are
// handed in page order and waited for in the same order; the threads take
// the oldest job nobody took, and the waiting caller runs jobs itself while
// none has started the one it waits for, so with one thread (a one-core
// machine, DRAVO_THREADS=1) every job runs on the caller, in order. Threads
// are started with the second job only. The destructor lets running jobs
// finish, drops those not started and joins every thread.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

class CPictureCoders
{
public:
    // threads: how many run jobs at once, the caller included (at least one).
    explicit CPictureCoders(size_t threads = DefaultThreads());
    ~CPictureCoders();
    CPictureCoders(const CPictureCoders&) = delete;
    CPictureCoders& operator=(const CPictureCoders&) = delete;

    size_t Threads() const { return m_threads; }
    // Queues a job (it must not throw); its ticket, 0 for the first.
    size_t Submit(std::function<void()> job);
    // Returns once the job of the ticket has run.
    void Wait(size_t ticket);

    // The machine's cores that the process may run on, or DRAVO_THREADS when
    // it holds a number from 1 to 256.
    static size_t DefaultThreads();

private:
    enum class State { Queued, Running, Done };
    struct Job {
        std::function<void()> run;
        State state = State::Queued;
    };
    void Work();
    // Runs job m_next on this thread; the lock is held on entry and on return.
    void RunNext(std::unique_lock<std::mutex>& lock);

    size_t m_threads;
    std::mutex m_lock;
    std::condition_variable m_queued, m_done;
    std::vector<Job> m_jobs;
    size_t m_next = 0;  // the oldest job not taken
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};
