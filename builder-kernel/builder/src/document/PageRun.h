#pragma once
// The pages of one run of a flush that the page writers write
// (DocumentFlush.cpp): every writer, and the caller while it waits, takes
// the next page nobody took. A run may outlive the flush that began it
// (IQOBDoc::FlushPagesBeside): the document stores its pages at its next
// flush, and stops and joins it before its pages go. Its writers, once no
// page is left to take, delete the objects of pages stored before
// (`released`) until the run stops.
#include <atomic>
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
    CPageRun(size_t count, int32_t subset, int32_t version)
        : m_pages(new RunPage[count]), m_count(count), m_end(count), m_subset(subset), m_version(version)
    {
    }

    RunPage& operator[](size_t index) { return m_pages[index]; }

    // The objects of pages stored before, deleted by the writers once no
    // page is left (given before the writers start, taken back once joined).
    CReleasedObjects released;

    // A writer's task: pages until none is left, then the released objects
    // until none is left or the run stops (the pages never wait for them).
    void Serve()
    {
        while (WriteNext()) {
        }
        released.DeleteBatches();
    }

    // Writes the next page not taken; false when none is left.
    bool WriteNext()
    {
        const size_t index = m_next.fetch_add(1, std::memory_order_relaxed);
        if (index >= m_end.load(std::memory_order_relaxed))
            return false;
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

    // Whether every page is written (no writer holds one any more but to
    // tell its waiters), without waiting.
    bool AllWritten() const { return m_writtenCount.load(std::memory_order_acquire) == m_count; }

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

    // No page is taken any more (one failed: those after it are not stored),
    // nor a batch of released objects.
    void Stop()
    {
        m_end.store(0, std::memory_order_relaxed);
        released.Stop();
    }

private:
    std::unique_ptr<RunPage[]> m_pages;
    const size_t m_count;
    std::atomic<size_t> m_writtenCount{0};
    std::atomic<size_t> m_next{0};
    std::atomic<size_t> m_end;
    const int32_t m_subset;
    const int32_t m_version;
    std::mutex m_lock;
    std::condition_variable m_written;
};
