#include "platform/FilterHelpers.h"

#include "platform/PictureCoders.h"

#include <pthread.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

namespace platform {

CFilterHelpers::CFilterHelpers(std::string name, size_t most) : m_name(std::move(name)), m_most(std::max<size_t>(1, most))
{
}

CFilterHelpers::~CFilterHelpers()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

bool CFilterHelpers::Run(std::function<void()> task)
{
    std::unique_lock lock(m_mutex);
    if (m_quit)
        return false;
    try {
        m_tasks.push_back(std::move(task));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Every thread has a task (a helper between the end of its task and its
    // next wait still counts its own): one more starts, up to `most`; past
    // them the task waits for the first helper free.
    if (m_busy >= m_threads.size() && m_threads.size() < m_most) {
        try {
            m_threads.reserve(m_threads.size() + 1);
            m_threads.emplace_back([this] { Serve(); });
        } catch (const std::exception&) {
            // No thread (none could start, or no memory for one): the
            // task is taken back, and the caller does its work.
            m_tasks.pop_back();
            return false;
        }
    }
    ++m_busy;
    lock.unlock();
    m_wake.notify_one();
    return true;
}

size_t CFilterHelpers::Started() const
{
    std::lock_guard lock(m_mutex);
    return m_threads.size();
}

size_t CFilterHelpers::Busy() const
{
    std::lock_guard lock(m_mutex);
    return m_busy;
}

void CFilterHelpers::Serve()
{
    // Linux keeps at most 15 bytes of a thread's name.
    ::pthread_setname_np(::pthread_self(), m_name.substr(0, 15).c_str());
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || !m_tasks.empty(); });
        if (m_tasks.empty())
            return;
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        --m_busy;
    }
}

CFilterHelpers& CFilterHelpers::Process()
{
    static CFilterHelpers helpers(kThreadName, CPictureCoders::DefaultThreads() - 1);
    return helpers;
}

}  // namespace platform
