// A run of flushed pages that write alone (PageWritesAlone), written on the
// page writers and the calling thread at once. Only the page writing runs
// there; the package's steps stay on this thread, in page order, exactly as
// FlushPage takes them: the page's folder, its "Content.xml" placeholder, the
// page resource parts (reserved, stored), the page part. A page counts as
// written once stored; the objects of the stored pages go after the run.
// A flush beside the caller (FlushPagesBeside) leaves its last run to the
// writers: its pages are stored, in the same steps, by the next flush. The
// objects of stored pages that DeletesAlone wait in m_released for the
// writers of the next run, which delete them once its pages are taken.
#include <algorithm>
#include <memory>
#include <new>

#include "document/Document.h"
#include "document/Page.h"
#include "document/PageRun.h"
#include "document/PagesAlone.h"
#include "kernel/ItemStore.h"
#include "kernel/PackageWriter.h"
#include "kernel/PageWriters.h"
#include "kernel/XmlPart.h"
#include "platform/PictureCoders.h"
#include "qob/QOBReturnCodes.h"

namespace {

// The fewest pages of a flush that waits that the page writers share; a
// flush beside the caller leaves any number to them.
constexpr size_t kFlushWritersFrom = 3;
// The most pages a run left running holds, those appended by later flushes
// beside the caller included, for each writer and the caller: so many pages
// drawn stay unstored at most (twelve beside three writers). Fewer writers
// keep fewer pages waiting, so that the caller does not draw far ahead of
// them into fresh memory.
constexpr size_t kRunPagesPerThread = 3;

}  // namespace

int32_t CQOBDocument::FlushPagesAlone(CPackageWriter& package, int32_t first, int32_t last, FlushProgress& progress,
                                      bool leaveRunning)
{
    const auto count = static_cast<size_t>(last - first + 1);
    std::unique_ptr<CPageRun> run;
    // One or two pages of a flush that waits are written in place: the
    // writers would mostly wait for the caller, and making them costs more
    // than they save. Beside the caller they take any number.
    try {
        if (count >= kFlushWritersFrom || leaveRunning) {
            if (!m_save->pageWriters) {
                size_t writers = CPageWriters::ForCores(platform::CPictureCoders::DefaultThreads());
                if (m_pageWriterLimit >= 0)
                    writers = std::min(writers, static_cast<size_t>(m_pageWriterLimit));
                m_save->pageWriters = std::make_unique<CPageWriters>(writers);
            }
            const size_t capacity = leaveRunning ? kRunPagesPerThread * (m_save->pageWriters->Threads() + 1) : 0;
            run = std::make_unique<CPageRun>(count, m_save->subset, m_save->version, capacity);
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
    pages->released.TakeFrom(m_released);
    // A run that waits takes no pages after its own.
    if (!leaveRunning)
        pages->Close();
    const size_t threads = StartPageWriters(*pages);
    if (leaveRunning && threads > 0) {
        // The writers go on alone; the next flush stores the pages.
        m_running.run = std::move(run);
        m_running.first = first;
        m_running.last = last;
        return QOB_OK;
    }
    return StorePageRun(package, *pages, first, last, progress);
}

int32_t CQOBDocument::StorePageRun(CPackageWriter& package, CPageRun& pages, int32_t first, int32_t last,
                                   FlushProgress& progress)
{
    int32_t code = QOB_OK;
    int32_t stored = first - 1;
    try {
        for (int32_t number = first; code == QOB_OK && number <= last; ++number) {
            const auto index = static_cast<size_t>(number - first);
            pages.Await(index);
            RunPage& page = pages[index];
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
    pages.Stop();
    if (m_save->pageWriters)
        m_save->pageWriters->Join();
    m_released.TakeFrom(pages.released);
    for (int32_t number = first; number <= stored; ++number)
        ReleaseStoredPage(number, progress);
    return code;
}

bool CQOBDocument::AppendRunningPages(int32_t last)
{
    CPageRun* run = m_running.run.get();
    const int32_t first = m_running.last + 1;
    if (run == nullptr || last < first || last > static_cast<int32_t>(m_pages.size()) ||
        !run->HasRoom(static_cast<size_t>(last - first + 1)))
        return false;
    for (int32_t number = first; number <= last; ++number) {
        const CQOBPage* page = m_pages[static_cast<size_t>(number - 1)].page;
        if (page == nullptr || !PageWritesAlone(*page))
            return false;
    }
    const SchemaRef* schema = DocumentPartSchema(m_key.get(), m_save->subset);
    bool restart = false;
    for (int32_t number = first; number <= last; ++number) {
        const CPageRun::Appended appended = run->Append(m_pages[static_cast<size_t>(number - 1)].page, schema);
        if (appended == CPageRun::Appended::No)
            break;
        restart = restart || appended == CPageRun::Appended::NoWriter;
        m_running.last = number;
    }
    // Without a writer the pages wait for the flush that stores them, which
    // writes them itself.
    if (restart)
        StartPageWriters(*run);
    return m_running.last >= first;
}

size_t CQOBDocument::StartPageWriters(CPageRun& pages)
{
    CPageWriters* writers = m_save->pageWriters.get();
    if (writers == nullptr || writers->Threads() == 0)
        return 0;
    pages.AddServing(writers->Threads());
    CPageRun* run = &pages;
    const size_t threads = writers->Run([run] { run->Serve(); });
    pages.RemoveServing(writers->Threads() - threads);
    return threads;
}

int32_t CQOBDocument::StoreRunningPages(CPackageWriter& package, FlushProgress& progress)
{
    if (!m_running.run)
        return QOB_OK;
    const std::unique_ptr<CPageRun> run = std::move(m_running.run);
    return StorePageRun(package, *run, m_running.first, m_running.last, progress);
}

void CQOBDocument::StopRunningPages()
{
    m_released.DeleteAll();
    if (!m_running.run)
        return;
    m_running.run->Stop();
    if (m_save && m_save->pageWriters)
        m_save->pageWriters->Join();
    m_running.run.reset();
}
