/*
 * Runs one shared task on a small set of reusable threads, round by round. Run waits out the
 * previous round, stores the task, advances m_round and sets m_busy to the number of threads;
 * Serve sees the changed number, runs the task and counts m_busy down, and the thread that brings
 * it to 0 wakes whoever waits in Run or Join. m_lock guards this state, but the task itself runs
 * without it, so the threads work side by side. Stopping sets a flag that a thread obeys only
 * after it has served the current round.
 */
#include "kernel/PageWriters.h"

#include <pthread.h>

#include <exception>
#include <utility>

CPageWriters::~CPageWriters()
{
    Join();
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

size_t CPageWriters::Run(std::function<void()> task)
{
    std::unique_lock guard(m_lock);
    // m_task must not be replaced while a thread still runs it through a reference, so a new round
    // waits here even if the caller did not call Join.
    m_idle.wait(guard, [this] { return m_busy == 0; });
    if (m_stop)
        return 0;
    // Threads from earlier rounds are kept and only the shortfall is made. With m_count 3 and a
    // failure on the second thread, the loop ends with one thread, Run returns 1, and later rounds
    // go on with that one.
    while (!m_failed && m_threads.size() < m_count) {
        try {
            // A new thread takes the round begun below.
            m_threads.emplace_back([this, round = m_round] { Serve(round); });
        } catch (const std::exception&) {
            m_failed = true;
        }
    }
    // Threads made above block on m_lock until the unlock below, so they see the task, the round
    // and the busy count change together.
    m_task = std::move(task);
    ++m_round;
    // Each thread owes exactly one decrement per round. With no threads this is 0, so Join returns
    // at once and the caller does the work.
    m_busy = m_threads.size();
    guard.unlock();
    m_wake.notify_all();
    return m_threads.size();
}

void CPageWriters::EndThreads()
{
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
}

void CPageWriters::Join()
{
    std::unique_lock guard(m_lock);
    m_idle.wait(guard, [this] { return m_busy == 0; });
    // Drops whatever the task captured now, rather than at the next Run; no thread refers to it
    // once m_busy is 0.
    m_task = nullptr;
}

// `round` is the last round this thread has dealt with. Comparing numbers instead of waiting for a
// signal means a wake-up sent while the thread was still busy is not lost: it finds m_round
// changed at its next wait. An exception leaving the task would end the process, as nothing here
// catches it.
void CPageWriters::Serve(uint64_t round)
{
    // Linux takes at most 15 characters for a thread name; a longer one is refused, not cut.
    pthread_setname_np(pthread_self(), kThreadName);
    std::unique_lock guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this, round] { return m_stop || m_round != round; });
        // A round begun before the stop is still served (Join counts on it).
        if (m_round == round)
            return;
        round = m_round;
        // A reference is enough, without copying the function: m_task is changed only when m_busy
        // is 0, and this thread is still counted in it.
        const std::function<void()>& task = m_task;
        guard.unlock();
        task();
        guard.lock();
        if (--m_busy == 0)
            m_idle.notify_all();
    }
}
