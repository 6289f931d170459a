/*
 * Runs submitted jobs on worker threads and on the threads that wait for them. Submit appends a
 * job and returns its index as the ticket; workers and Wait both take jobs in that order through
 * RunNext, which advances m_next. m_lock guards the queue, the job states and the stop flag, and
 * is released while a job runs.
 */
#include "core/PictureCoders.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

size_t CPictureCoders::DefaultThreads()
{
    if (const char* text = std::getenv("DRAVO_THREADS")) {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // The whole text must be a number from 1 to 256: "8" is taken, while "8x", "0" and an
        // empty value fall through to the core count.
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

CPictureCoders::CPictureCoders(size_t threads) : m_threads(threads == 0 ? 1 : threads) {}

CPictureCoders::~CPictureCoders()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Set under the lock so that a worker cannot test the flag and then miss the wake-up.
        // Running jobs finish before join returns; jobs not yet taken are dropped.
        m_stopping = true;
    }
    m_queued.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

size_t CPictureCoders::Submit(std::function<void()> job)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_jobs.push_back(Job{std::move(job)});
    const size_t ticket = m_jobs.size() - 1;
    // The caller counts as one thread; the others start once there is a second job.
    if (ticket >= 1 && m_workers.size() + 1 < m_threads) {
        lock.unlock();
        try {
            while (m_workers.size() + 1 < m_threads)
                m_workers.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // Fewer threads: the caller runs what none takes.
        }
        lock.lock();
    }
    lock.unlock();
    m_queued.notify_one();
    return ticket;
}

void CPictureCoders::RunNext(std::unique_lock<std::mutex>& lock)
{
    const size_t ticket = m_next++;
    m_jobs[ticket].state = State::Running;
    std::function<void()> run = std::move(m_jobs[ticket].run);
    lock.unlock();
    run();
    lock.lock();
    // Looked up by index again, since Submit may have grown m_jobs while the lock was released.
    m_jobs[ticket].state = State::Done;
    m_done.notify_all();
}

void CPictureCoders::Wait(size_t ticket)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (ticket >= m_jobs.size())
        return;
    while (m_jobs[ticket].state != State::Done) {
        // The job is still queued, so the caller helps: with m_next 2 and ticket 3 it runs job 2,
        // then job 3 unless a worker took it meanwhile.
        if (m_next <= ticket)
            RunNext(lock);
        else
            m_done.wait(lock);
    }
}

void CPictureCoders::Work()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_queued.wait(lock, [this] { return m_stopping || m_next < m_jobs.size(); });
        if (m_stopping)
            return;
        RunNext(lock);
    }
}
