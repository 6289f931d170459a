// A run of flushed pages that write alone (PageWritesAlone), written on the
// page writers and the calling thread at once. Only the page writing runs
// there; the package's steps stay on this thread, in page order, exactly as
// FlushPage takes them: the page's folder, its "Content.xml" placeholder, the
// page resource parts (reserved, stored), the page part. A page counts as
// written once stored; the objects of the stored pages go after the run.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>

#include "document/Document.h"
#include "document/Page.h"
#include "document/PagesAlone.h"
#include "kernel/ItemStore.h"
#include "kernel/PackageWriter.h"
#include "kernel/PageWriters.h"
#include "kernel/XmlPart.h"
#include "qob/QOBReturnCodes.h"

namespace {

// The fewest pages of one flush that the page writers share.
constexpr size_t kFlushWritersFrom = 3;

// A page of the run and what writing it left.
struct RunPage {
    CQOBPage* page = nullptr;
    CXmlPart part;
    DeferredPageParts deferred;
    int32_t code = QOB_OK;
    bool written = false;  // under the run's lock
};

// The pages of one run: every writer takes the next page nobody took.
class CPageRun
{
public:
    CPageRun(size_t count, int32_t subset, int32_t version)
        : m_pages(new RunPage[count]), m_end(count), m_subset(subset), m_version(version)
    {
    }

    RunPage& operator[](size_t index) { return m_pages[index]; }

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
        m_written.notify_all();
        return true;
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

    // No page is taken any more (one failed: those after it are not stored).
    void Stop() { m_end.store(0, std::memory_order_relaxed); }

private:
    std::unique_ptr<RunPage[]> m_pages;
    std::atomic<size_t> m_next{0};
    std::atomic<size_t> m_end;
    const int32_t m_subset;
    const int32_t m_version;
    std::mutex m_lock;
    std::condition_variable m_written;
};

}  // namespace

int32_t CQOBDocument::FlushPagesAlone(CPackageWriter& package, int32_t first, int32_t last, FlushProgress& progress)
{
    const auto count = static_cast<size_t>(last - first + 1);
    std::unique_ptr<CPageRun> run;
    // One or two pages are written in place: the writers would mostly wait
    // for the caller, and making them costs more than they save.
    try {
        if (count >= kFlushWritersFrom) {
            run = std::make_unique<CPageRun>(count, m_save->subset, m_save->version);
            if (!m_save->pageWriters)
                m_save->pageWriters = std::make_unique<CPageWriters>();
        }
    } catch (const std::bad_alloc&) {
        // Without the run's memory the pages are written in place.
    }
    if (!run) {
        int32_t code = QOB_OK;
        for (int32_t number = first; code == QOB_OK && number <= last; ++number)
            code = FlushPage(package, number, progress);
        return code;
    }
    const SchemaRef* schema = DocumentPartSchema(m_key.get(), m_save->subset);
    for (size_t i = 0; i < count; ++i) {
        (*run)[i].page = m_pages[static_cast<size_t>(first - 1) + i].page;
        (*run)[i].deferred.schema = schema;
    }
    CPageRun* pages = run.get();
    CPageWriters* writers = m_save->pageWriters.get();
    if (writers != nullptr)
        writers->Run([pages] {
            while (pages->WriteNext()) {
            }
        });

    int32_t code = QOB_OK;
    int32_t stored = first - 1;
    try {
        for (int32_t number = first; code == QOB_OK && number <= last; ++number) {
            const auto index = static_cast<size_t>(number - first);
            pages->Await(index);
            RunPage& page = (*pages)[index];
            CWideString pageFolder;
            pageFolder.Format(u"Page_%d", number);
            code = EnterFolder(&package, m_save->path, pageFolder.GetText());
            if (code == QOB_OK)
                code = package.ReserveItem(u"Content.xml");
            if (code == QOB_OK) {
                package.SetCurrentPage(number);
                code = StoreDeferredParts(page.deferred, m_key.get(), m_save->subset);
                package.SetCurrentPage(0);
            }
            if (code == QOB_OK)
                code = page.code;
            if (code == QOB_OK)
                code = StorePagePart(u"Content.xml", number, m_save->subset, page.part);
            if (code == QOB_OK) {
                PageStored(package, number, progress);
                stored = number;
            }
        }
    } catch (const std::bad_alloc&) {
        code = QOB_E_NO_MEMORY;
    }
    pages->Stop();
    if (writers != nullptr)
        writers->Join();
    for (int32_t number = first; number <= stored; ++number)
        ReleaseStoredPage(number, progress);
    return code;
}
