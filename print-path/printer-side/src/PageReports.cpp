// Page records sent from a thread of their own.
#include "PageReports.h"

#include <system_error>

#include "printjob/PrintProgress.h"

namespace printerside {

PageReports::PageReports(int32_t jobId) : m_jobId(jobId) {}

PageReports::~PageReports()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so that Send cannot miss it between testing its condition and
        // falling asleep.
        m_closing = true;
    }
    m_wake.notify_one();
    // Not joinable when no page was reported or no thread could be started.
    if (m_sender.joinable())
        m_sender.join();
}

void PageReports::Page(int page, int pages)
{
    const int32_t percent = pages > 0 ? page * 100 / pages : 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_inline) {
            m_waiting.push_back(percent);
            if (!m_sender.joinable()) {
                try {
                    // Started with the mutex held: Send waits at its first lock until Page leaves
                    // the block.
                    m_sender = std::thread([this] { Send(); });
                } catch (const std::system_error&) {
                    // No thread to be had: this record and the next go out
                    // here, in order.
                    m_waiting.clear();
                    m_inline = true;
                }
            }
        }
    }
    // Read without the lock, which holds because only Page writes it, and on one thread.
    if (m_inline)
        printjob::SendPrintProgress(nullptr, m_jobId, printjob::kPrintMessagePage, percent);
    else
        m_wake.notify_one();
}

void PageReports::Send()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_closing || !m_waiting.empty(); });
        // Closing alone does not end the loop; records still queued are sent first.
        if (m_waiting.empty())
            return;
        const int32_t percent = m_waiting.front();
        m_waiting.pop_front();
        // Unlocked for the send, so that Page can queue more while a receiver is slow to answer.
        lock.unlock();
        printjob::SendPrintProgress(nullptr, m_jobId, printjob::kPrintMessagePage, percent);
        lock.lock();
    }
}

}  // namespace printerside
