#pragma once
// The pages of one run of a flush that the page writers write
// (DocumentFlush.cpp): every writer, and the caller while it waits, takes
// the next page nobody took. A run may outlive the flush that began it
// (IQOBDoc::FlushPagesBeside): later flushes beside the caller append their
// pages to it while it has room, and the document stores its pages at a
// flush that waits or once all are written, and stops and joins it before
// its pages go. Its writers, once no page is left to take, delete the
// objects of pages stored before (`released`) and wait a little for
// appended pages before they return.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>

#include "document/PagesAlone.h"
#include "document/ReleasedObjects.h"
#include "kernel/XmlPart.h"
#include "qob/QOBReturnCodes.h"

class CQOBPage;

// A page of the run and what writing it left.
struct RunPage {
    CQOBPage* page = nullptr;
    CXmlPart part;
    DeferredPageParts deferred;
    int32_t code = QOB_OK;
    bool written = false;  // under the run's lock
};

class CPageRun
{
public:
    // `count` pages to write; a run left running (IQOBDoc::FlushPagesBeside)
    // takes up to `capacity` in all, those of later flushes appended while
    // its writers go on.
    CPageRun(size_t count, int32_t subset, int32_t version, size_t capacity = 0)
        : m_capacity(capacity > count ? capacity : count), m_pages(new RunPage[m_capacity]), m_added(count),
          m_subset(subset), m_version(version)
    {
    }

    RunPage& operator[](size_t index) { return m_pages[index]; }

    // The objects of pages stored before, deleted by the writers once no
    // page is left (given before the writers start, taken back once joined).
    CReleasedObjects released;

    // A writer's task: pages until none is left, then the released objects
    // a batch at a time, looking for appended pages between batches (the
    // pages never wait for them), then appended pages for a while.
    void Serve()
    {
        for (;;) {
            while (WriteNext()) {
            }
            if (released.DeleteBatch())
                continue;
            // A writer with nothing left waits a little for appended pages,
            // then returns: the run's end then mostly wakes and joins no
            // sleeping thread, and a page appended once every writer
            // returned starts them again.
            std::unique_lock guard(m_lock);
            m_more.wait_for(guard, kIdleWait, [this] { return !m_open || Untaken(); });
            if (!Untaken()) {
                --m_serving;
                return;
            }
        }
    }

    // The writers about to serve the run (before CPageWriters::Run), and
    // those of them that did not start (after it).
    void AddServing(size_t count)
    {
        std::lock_guard guard(m_lock);
        m_serving += count;
    }
    void RemoveServing(size_t count)
    {
        std::lock_guard guard(m_lock);
        m_serving -= count;
    }

    enum class Appended { No, Yes, NoWriter };
    // Adds a page after the others, for the writers to take, while the run is
    // open and has room (No otherwise: the page is not the run's); NoWriter:
    // every writer returned, the caller starts them again.
    Appended Append(CQOBPage* page, const SchemaRef* schema)
    {
        bool serving = false;
        {
            std::lock_guard guard(m_lock);
            const size_t index = m_added.load(std::memory_order_relaxed);
            if (!m_open || index >= m_capacity)
                return Appended::No;
            m_pages[index].page = page;
            m_pages[index].deferred.schema = schema;
            m_added.store(index + 1, std::memory_order_release);
            serving = m_serving > 0;
        }
        if (!serving)
            return Appended::NoWriter;
        // A writer serving the run takes it, waiting or before it returns.
        m_more.notify_one();
        return Appended::Yes;
    }

    // Room for `count` more pages.
    bool HasRoom(size_t count)
    {
        std::lock_guard guard(m_lock);
        return m_open && m_added.load(std::memory_order_relaxed) + count <= m_capacity;
    }

    // Writes the next page not taken; false when none is left.
    bool WriteNext()
    {
        size_t index = m_next.load(std::memory_order_relaxed);
        do {
            if (m_stopped.load(std::memory_order_relaxed) || index >= m_added.load(std::memory_order_acquire))
                return false;
        } while (!m_next.compare_exchange_weak(index, index + 1, std::memory_order_acquire, std::memory_order_relaxed));
        RunPage& run = m_pages[index];
        try {
            run.code = WritePagePartAlone(run.page, m_subset, m_version, run.part, run.deferred);
        } catch (const std::bad_alloc&) {
            run.code = QOB_E_NO_MEMORY;
        }
        {
            std::lock_guard guard(m_lock);
            run.written = true;
        }
        m_writtenCount.fetch_add(1, std::memory_order_release);
        m_written.notify_all();
        return true;
    }

    // Whether every page added is written (no writer holds one any more but
    // to tell its waiters), without waiting.
    bool AllWritten() const
    {
        return m_writtenCount.load(std::memory_order_acquire) == m_added.load(std::memory_order_acquire);
    }

    // Whether every page added is written and every writer returned: the
    // run then stops and joins without waking a writer that waits for
    // appended pages.
    bool Settled()
    {
        std::lock_guard guard(m_lock);
        return m_serving == 0 && AllWritten();
    }

    // Writes pages here until page `index` is written, or waits for it.
    void Await(size_t index)
    {
        for (;;) {
            {
                std::lock_guard guard(m_lock);
                if (m_pages[index].written)
                    return;
            }
            if (!WriteNext())
                break;
        }
        std::unique_lock guard(m_lock);
        m_written.wait(guard, [&] { return m_pages[index].written; });
    }

    // No page is added any more: waiting writers return.
    void Close()
    {
        {
            std::lock_guard guard(m_lock);
            m_open = false;
        }
        m_more.notify_all();
    }

    // No page is taken any more (one failed: those after it are not stored),
    // nor a batch of released objects.
    void Stop()
    {
        m_stopped.store(true, std::memory_order_relaxed);
        released.Stop();
        Close();
    }

private:
    // Under m_lock: a page added that no writer took, while not stopped.
    bool Untaken() const
    {
        return !m_stopped.load(std::memory_order_relaxed) &&
               m_next.load(std::memory_order_relaxed) < m_added.load(std::memory_order_relaxed);
    }

    // How long a writer with nothing left waits for appended pages.
    static constexpr std::chrono::microseconds kIdleWait{200};

    const size_t m_capacity;
    std::unique_ptr<RunPage[]> m_pages;
    std::atomic<size_t> m_added;
    std::atomic<size_t> m_writtenCount{0};
    std::atomic<size_t> m_next{0};
    std::atomic<bool> m_stopped{false};
    bool m_open = true;     // under m_lock
    size_t m_serving = 0;   // under m_lock
    const int32_t m_subset;
    const int32_t m_version;
    std::mutex m_lock;
    std::condition_variable m_written;
    std::condition_variable m_more;  // a page appended, or the run closed
};
