#pragma once
// CPdfPageReader: the data objects of a range of pages, parsed by the PDF
// kernel on a thread of its own one page ahead of the caller: page N+1 is
// parsed while page N is drawn and written. At most one page waits parsed
// besides the one the caller holds, so memory does not grow with the range.
//
// The kernel's values count references without atomics: every other kernel
// call made while the reader lives takes KernelLock(). Pages are handed out
// in order; the caller releases each one's data (HUL_ReleasePageData, under
// the lock) when it is drawn. Without a thread (it could not be started) the
// pages are parsed in Next.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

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
    std::mutex& KernelLock() { return m_kernel; }

private:
    void Run(int32_t first);
    // Parses page `number` under the kernel lock.
    PdfPageData Read(int32_t number);

    CDLDoc* m_document;
    int32_t m_next;   // the page Next hands out next
    int32_t m_last;
    std::mutex m_kernel;
    std::mutex m_lock;  // guards m_ready and m_stop
    std::condition_variable m_changed;
    std::optional<PdfPageData> m_ready;
    bool m_stop = false;
    std::thread m_thread;
};
