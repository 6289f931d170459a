#pragma once
// CPictureCoders: pictures decoded and coded beside the page loop. Jobs are
// handed in page order and waited for in the same order; the threads take
// the oldest job nobody took, and the waiting caller runs jobs itself while
// none has started the one it waits for (or, asked to, later ones while the
// awaited job runs elsewhere), so with one thread (a one-core machine,
// DRAVO_THREADS=1) every job runs on the caller, in order. Threads are
// started from the second job on, or from the first when it names at least
// kEarlyStartBytes, one at a time, while more jobs wait than idle threads
// could take, up to the pool's count. A job may name the
// memory it will hold (its decoded picture and the coder's buffers): a job
// starts only while those of the running jobs and its own stay within the
// pool's budget, or when none runs, so that many large pictures are not
// decoded at once. Several threads may hand in jobs and wait at once (a
// page reader's and the page loop's). The destructor lets running jobs
// finish, drops those not started and joins every thread.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace platform {

class CPictureCoders
{
public:
    // threads: how many run jobs at once, the caller included (at least one);
    // budget: the bytes the running jobs may name together.
    explicit CPictureCoders(size_t threads = DefaultThreads(), size_t budget = kDefaultBudget);
    ~CPictureCoders();
    CPictureCoders(const CPictureCoders&) = delete;
    CPictureCoders& operator=(const CPictureCoders&) = delete;

    size_t Threads() const { return m_threads.load(std::memory_order_relaxed); }
    // From now on no thread starts past `threads` (the caller included, at
    // least one); threads already started stay. Never raises the count.
    void LimitThreads(size_t threads);
    // Queues a job (it must not throw) that holds about `bytes` while it
    // runs; its ticket, 0 for the first.
    size_t Submit(std::function<void()> job, size_t bytes = 0);
    // Returns once the job of the ticket has run.
    void Wait(size_t ticket) { Wait(ticket, ticket); }
    // The same, the caller running queued jobs up to the ticket `helpUpTo`
    // (one it will wait for next) while the awaited one runs elsewhere.
    void Wait(size_t ticket, size_t helpUpTo);
    // The threads end once no job is queued for them, without being waited
    // for here: a pool whose last job was handed out is then destroyed
    // without waking and joining idle threads on the caller's path. Jobs
    // queued afterwards run on the caller's waits.
    void EndIdleThreads();

    // The machine's cores that the process may run on, or DRAVO_THREADS when
    // it holds a number from 1 to 256.
    static size_t DefaultThreads();
    // The name of the pool's own threads (their "comm" in /proc).
    static constexpr const char* kThreadName = "PictureCoder";
    // 64 MiB: eight scanned A4 pages of 150 dpi, one 16-megapixel photograph.
    static constexpr size_t kDefaultBudget = size_t(64) << 20;
    // 1 MiB: a first job naming as much (a picture of some 300 x 300 pixels
    // with its coder's buffers) runs beside the caller at once; a thread's
    // start costs far less than its coding.
    static constexpr size_t kEarlyStartBytes = size_t(1) << 20;

private:
    enum class State { Queued, Running, Done };
    struct Job {
        std::function<void()> run;
        size_t bytes = 0;
        State state = State::Queued;
    };
    void Work();
    // Whether job m_next may start now (the lock held).
    bool NextFits() const;
    // Runs job m_next on this thread; the lock is held on entry and on return.
    void RunNext(std::unique_lock<std::mutex>& lock);

    std::atomic<size_t> m_threads;  // changed under m_lock
    size_t m_budget;
    size_t m_runningBytes = 0;  // named by the running jobs
    size_t m_running = 0;
    size_t m_idle = 0;  // threads started and not running a job
    size_t m_started = 0;  // threads started (or starting)
    std::mutex m_lock;
    std::condition_variable m_queued, m_done;
    std::vector<Job> m_jobs;
    size_t m_next = 0;  // the oldest job not taken
    bool m_stopping = false;
    bool m_ending = false;  // EndIdleThreads
    std::mutex m_workersLock;  // guards m_workers, started outside m_lock
    std::vector<std::thread> m_workers;
};

}  // namespace platform
