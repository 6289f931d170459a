#include "platform/KeptThreads.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

namespace platform {

CKeptThreads::CKeptThreads(std::string name, size_t most, bool spin)
    : m_name(std::move(name)), m_most(std::max<size_t>(1, most)), m_spin(spin)
{
}

CKeptThreads::~CKeptThreads()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

bool CKeptThreads::Run(std::function<void()> task)
{
    std::unique_lock lock(m_mutex);
    if (m_quit)
        return false;
    try {
        m_tasks.push_back(std::move(task));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Every thread has a task (one between the end of its task and its next
    // wait still counts its own): one more starts, up to `most`; past them
    // the task waits for the first thread free.
    if (m_busy >= m_threads.size() && m_threads.size() < m_most) {
        try {
            m_threads.reserve(m_threads.size() + 1);
            m_threads.emplace_back([this] { Serve(); });
        } catch (const std::exception&) {
            // No thread (none could start, or no memory for one): the task
            // is taken back, and the caller does its work.
            m_tasks.pop_back();
            return false;
        }
    }
    ++m_busy;
    m_queued.fetch_add(1, std::memory_order_release);
    // A thread awake finds the task under the lock, or sees it while it yields.
    const bool wake = m_sleeping > 0;
    lock.unlock();
    if (wake)
        m_wake.notify_one();
    return true;
}

size_t CKeptThreads::Started() const
{
    std::lock_guard lock(m_mutex);
    return m_threads.size();
}

size_t CKeptThreads::Busy() const
{
    std::lock_guard lock(m_mutex);
    return m_busy;
}

void CKeptThreads::Serve()
{
    // Linux keeps at most 15 bytes of a thread's name.
    if (!m_name.empty())
        ::pthread_setname_np(::pthread_self(), m_name.substr(0, 15).c_str());
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (m_tasks.empty() && !m_quit) {
            if (m_spin) {
                lock.unlock();
                SpinFor([this] { return m_queued.load(std::memory_order_acquire) != 0; });
                lock.lock();
            }
            ++m_sleeping;
            m_wake.wait(lock, [this] { return m_quit || !m_tasks.empty(); });
            --m_sleeping;
        }
        if (m_tasks.empty())
            return;
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_queued.fetch_sub(1, std::memory_order_release);
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        --m_busy;
    }
}

}  // namespace platform
