#pragma once
// CPdfPageReader: the data objects of a range of pages, parsed by the PDF
// kernel on a thread of its own one page ahead of the caller: page N+1 is
// parsed while page N is drawn and written. At most one page waits parsed besides the
// one the caller holds, so memory does not grow with the range.
//
// The kernel's values count references without atomics: every other kernel
// call made while the reader lives takes KernelLock(), which a parse holds
// throughout. The thread therefore parses page N+1 only once the caller has
// read what it needs of the kernel for page N (MayReadOn), handed it back
// (Release) or asked for the next (Next), so that drawing does not wait for
// a whole parse. The thread releases the data handed back
// (HUL_ReleasePageData) before it parses the next page. Without a thread
// (it could not be started) the pages are parsed in Next and released in
// Release.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "hul/HULDataObjs.h"

class CDLDoc;
class CDLPage;

struct PdfPageData {
    int32_t number = 0;         // 1-based page of the document
    CDLPage* page = nullptr;    // null: the document has no such page
    bool parsed = false;        // the kernel read the whole content
    CHULDataObjs objects;
    CHULFontResMap fonts;
    // Per font of the page: how many glyphs the kernel's font registry listed
    // once this page was parsed (later parses append to the list).
    std::map<int32_t, size_t> registered;
};

class CPdfPageReader
{
public:
    // Starts reading pages first..last (1-based) of `document`.
    CPdfPageReader(CDLDoc* document, int32_t first, int32_t last);
    // Stops the thread and releases the data of pages parsed and not taken.
    ~CPdfPageReader();
    CPdfPageReader(const CPdfPageReader&) = delete;
    CPdfPageReader& operator=(const CPdfPageReader&) = delete;

    // The next page of the range, waiting for its parse; false after the last.
    bool Next(PdfPageData& out);
    // The page Next handed out last needs the kernel no more (its records
    // stay): the thread may parse the next one.
    void MayReadOn();
    // The page Next handed out last is drawn: its data (null: none) is no
    // longer used, released now or by the thread before its next parse,
    // which may begin.
    void Release(CDLPage* page);
    std::mutex& KernelLock() { return m_kernel; }

private:
    void Run(int32_t first);
    // Parses page `number` under the kernel lock.
    PdfPageData Read(int32_t number);
    // Releases the data of `pages` under the kernel lock.
    void ReleaseNow(const std::vector<CDLPage*>& pages);

    CDLDoc* m_document;
    int32_t m_next;   // the page Next hands out next
    int32_t m_last;
    std::mutex m_kernel;
    std::mutex m_lock;  // guards m_ready, m_released, m_mayParse, m_done and m_stop
    std::condition_variable m_changed;
    std::optional<PdfPageData> m_ready;
    std::vector<CDLPage*> m_released;  // handed back, released by the thread next
    int32_t m_mayParse;                // the last page the thread may parse yet
    bool m_done = false;               // the thread releases nothing more
    bool m_stop = false;
    std::thread m_thread;
};
