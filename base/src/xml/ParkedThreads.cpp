#include "ParkedThreads.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

namespace xmlutf {
namespace {

class CParkedThreads {
public:
  ~CParkedThreads() {
    {
      std::lock_guard lock(m_mutex);
      m_quit = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
      thread.join();
  }

  bool Run(std::function<void()> task) {
    std::unique_lock lock(m_mutex);
    if (m_quit)
      return false;
    if (m_idle == 0) {
      try {
        m_threads.emplace_back([this] { Serve(); });
      } catch (const std::system_error&) {
        return false;
      }
      ++m_idle;
    }
    --m_idle;
    m_tasks.push_back(std::move(task));
    m_queued.fetch_add(1, std::memory_order_release);
    const bool wake = m_sleeping > 0;
    lock.unlock();
    if (wake)
      m_wake.notify_one();
    return true;
  }

private:
  void Serve() {
    std::unique_lock lock(m_mutex);
    for (;;) {
      if (m_tasks.empty() && !m_quit) {
        lock.unlock();
        SpinFor([this] { return m_queued.load(std::memory_order_acquire) != 0; });
        lock.lock();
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
      lock.lock();
      ++m_idle;
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<std::thread> m_threads;
  std::deque<std::function<void()>> m_tasks;
  std::atomic<size_t> m_queued{0};  // m_tasks' size, for the spinning wait
  size_t m_idle = 0;                // threads without a task, counting those not yet serving
  size_t m_sleeping = 0;
  bool m_quit = false;
};

}  // namespace

bool RunOnParkedThread(std::function<void()> task) {
  static CParkedThreads threads;
  try {
    return threads.Run(std::move(task));
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace xmlutf
