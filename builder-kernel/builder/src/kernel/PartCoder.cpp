/*
 * Finishes coder jobs on background threads, or on the submitting thread when that is asked for or
 * no thread can take them. Submit puts a job in a first-in, first-out queue, Run takes it out and
 * calls Finish without the lock, then sets `done` under the lock so that Wait and Done can report
 * it. One condition variable carries new jobs, finished jobs and the stop. A stop lets the threads
 * empty the queue first, and a later Submit clears it after joining the old threads.
 */
#include "kernel/PartCoder.h"

#include <cstddef>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

// Jobs still queued are finished, not dropped, since Run returns only on an empty queue;
// destruction can therefore take as long as the remaining work.
CPartCoder::~CPartCoder()
{
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

// Runs without the lock, as only the thread holding the job touches it until `done` is set. A
// missing coder, a result other than Done or exhausted memory all leave `coded` false.
void CPartCoder::Finish(Job& job)
{
    try {
        job.coded = job.coder && job.coder->Finish(job.bytes, SIZE_MAX) == SxcMemoryResult::Done;
    } catch (const std::bad_alloc&) {
        job.coded = false;
    }
    // Frees the coder's memory here, on failure too, so a finished job that waits to be collected
    // holds only its bytes.
    job.coder.reset();
}

void CPartCoder::EndThreads()
{
    {
        std::lock_guard guard(m_lock);
        // With no threads there is nothing to end, and leaving m_stop false spares the next Submit
        // the restart path.
        if (m_threads.empty())
            return;
        m_stop = true;
    }
    m_changed.notify_all();
}

void CPartCoder::Submit(const std::shared_ptr<Job>& job, bool beside)
{
    if (beside) {
        std::unique_lock guard(m_lock);
        if (m_stop) {
            // Threads ended by EndThreads return once the queue is empty.
            std::vector<std::thread> ended;
            // The old threads need m_lock to drain the queue and leave, so they are moved to a
            // local list and joined with the lock released; joining them under the lock would
            // deadlock. m_stop stays true until they are gone, as clearing it earlier would send
            // them back to waiting.
            ended.swap(m_threads);
            guard.unlock();
            for (std::thread& thread : ended)
                thread.join();
            guard.lock();
            m_stop = false;
        }
        // At most one thread is added per job: the first job starts one, the second another, and
        // from then on kThreads (2) are running.
        if (!m_failed && m_threads.size() < m_threadsWanted) {
            try {
                m_threads.emplace_back([this] { Run(); });
            } catch (const std::exception&) {
                // Whatever threads there are serve; with none the jobs are finished here.
                m_threadsWanted = m_threads.size();
                m_failed = m_threads.empty();
            }
        }
        if (!m_failed) {
            try {
                m_queue.push_back(job);
                // Must wake all waiters: Wait sleeps on the same condition variable, and a single
                // notification could reach it instead of an idle thread.
                m_changed.notify_all();
                return;
            } catch (const std::bad_alloc&) {
                // finished here
            }
        }
    }
    Finish(*job);
    std::lock_guard guard(m_lock);
    // Set under the lock after the result is written, so a caller that sees `done` through Wait or
    // Done also sees `bytes` and `coded`.
    job->done = true;
}

void CPartCoder::Wait(const Job& job)
{
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [&job] { return job.done; });
}

bool CPartCoder::Done(const Job& job)
{
    std::lock_guard guard(m_lock);
    return job.done;
}

void CPartCoder::Run()
{
    for (;;) {
        // This reference keeps the job alive while it is worked on, even if the submitter lets go
        // of its own. Being local to the loop, it is released before the next wait.
        std::shared_ptr<Job> job;
        {
            std::unique_lock guard(m_lock);
            m_changed.wait(guard, [this] { return m_stop || !m_queue.empty(); });
            // The queue is tested rather than m_stop, so a stop with two jobs queued still gets
            // both finished before the threads return.
            if (m_queue.empty())
                return;  // stopped with nothing left
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        Finish(*job);
        {
            std::lock_guard guard(m_lock);
            job->done = true;
        }
        m_changed.notify_all();
    }
}
