#include "platform/PictureCoders.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace platform {

size_t CPictureCoders::DefaultThreads()
{
    if (const char* text = std::getenv("DRAVO_THREADS")) {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && value >= 1 && value <= 256)
            return static_cast<size_t>(value);
    }
    // The cores this process may run on (taskset, a container's CPU set),
    // where the system tells them, within the machine's.
    size_t cores = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        cores = cores == 0 ? size_t(CPU_COUNT(&allowed)) : std::min(cores, size_t(CPU_COUNT(&allowed)));
    return cores == 0 ? 1 : cores;
}

CPictureCoders::CPictureCoders(size_t threads, size_t budget) : m_threads(threads == 0 ? 1 : threads), m_budget(budget)
{
}

CPictureCoders::~CPictureCoders()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
    }
    m_queued.notify_all();
    std::lock_guard<std::mutex> workers(m_workersLock);
    for (std::thread& worker : m_workers)
        worker.join();
}

size_t CPictureCoders::Submit(std::function<void()> job, size_t bytes)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_jobs.push_back(Job{std::move(job), bytes});
    const size_t ticket = m_jobs.size() - 1;
    // The caller counts as one thread. From the second job on, one more
    // starts when more jobs wait than idle threads could take: pictures
    // coded as fast as they come keep a thread or two, not every core (a
    // thread's start and end cost the page loop more than a small picture).
    // A large first job does not wait for the caller's turn to wait for it.
    const size_t waiting = m_jobs.size() - m_next;
    if ((ticket >= 1 || bytes >= kEarlyStartBytes) && waiting > m_idle &&
        m_started + 1 < m_threads.load(std::memory_order_relaxed)) {
        ++m_idle;  // the new thread, until it takes a job
        ++m_started;
        lock.unlock();
        try {
            std::lock_guard<std::mutex> workers(m_workersLock);
            m_workers.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // Fewer threads: the caller runs what none takes.
            lock.lock();
            --m_idle;
            --m_started;
            lock.unlock();
        }
    } else {
        lock.unlock();
    }
    m_queued.notify_one();
    return ticket;
}

bool CPictureCoders::NextFits() const
{
    if (m_next >= m_jobs.size())
        return false;
    const size_t bytes = m_jobs[m_next].bytes;
    return m_running == 0 || (bytes <= m_budget && m_runningBytes <= m_budget - bytes);
}

void CPictureCoders::RunNext(std::unique_lock<std::mutex>& lock)
{
    const size_t ticket = m_next++;
    Job& job = m_jobs[ticket];
    job.state = State::Running;
    const size_t bytes = job.bytes;
    m_runningBytes += bytes;
    ++m_running;
    std::function<void()> run = std::move(job.run);
    lock.unlock();
    run();
    run = nullptr;  // what the job held goes before its bytes are counted free
    lock.lock();
    m_jobs[ticket].state = State::Done;
    m_runningBytes -= bytes;
    --m_running;
    m_done.notify_all();
    // A job that did not fit may fit now.
    if (bytes > 0 && m_next < m_jobs.size())
        m_queued.notify_all();
}

void CPictureCoders::Wait(size_t ticket, size_t helpUpTo)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (ticket >= m_jobs.size())
        return;
    const size_t last = std::max(ticket, std::min(helpUpTo, m_jobs.size() - 1));
    while (m_jobs[ticket].state != State::Done) {
        if (m_next <= last && NextFits())
            RunNext(lock);
        else
            m_done.wait(lock);
    }
}

void CPictureCoders::LimitThreads(size_t threads)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_threads.store(std::max<size_t>(1, std::min(threads, m_threads.load(std::memory_order_relaxed))),
                    std::memory_order_relaxed);
}

void CPictureCoders::EndIdleThreads()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_ending = true;
    }
    m_queued.notify_all();
}

void CPictureCoders::Work()
{
    // Named, so that a pool's threads can be told from the process's others.
    ::pthread_setname_np(::pthread_self(), kThreadName);
    std::unique_lock<std::mutex> lock(m_lock);
    // Counted idle from its start (Submit) and between jobs.
    for (;;) {
        m_queued.wait(lock, [this] { return m_stopping || (m_ending && m_next >= m_jobs.size()) || NextFits(); });
        --m_idle;
        if (m_stopping || !NextFits())
            return;
        RunNext(lock);
        ++m_idle;
    }
}

}  // namespace platform
