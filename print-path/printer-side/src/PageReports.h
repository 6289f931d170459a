#pragma once
// The page records of a job (message type 1, the share of the pages done),
// sent in order from a thread of their own: each record waits for its
// receiver's answer (the main window writes it to Message.ini first), and
// the pages need not wait with it. The thread starts with the first record;
// the destructor returns once every record was sent (or found no receiver),
// so that the job's end record, sent after it, comes last.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace printerside {

class PageReports {
public:
    explicit PageReports(int32_t jobId);
    ~PageReports();
    PageReports(const PageReports&) = delete;
    PageReports& operator=(const PageReports&) = delete;

    // Page `page` of `pages` is done; called from one thread.
    void Page(int page, int pages);

private:
    void Send();

    const int32_t m_jobId;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<int32_t> m_waiting;
    bool m_closing = false;
    // No thread could be started: records are sent by Page itself.
    bool m_inline = false;
    std::thread m_sender;
};

}  // namespace printerside
