#pragma once
// CPdfPageReader: the data objects of a range of pages, parsed by the PDF
// kernel on a thread of its own ahead of the caller: later pages are parsed
// while page N is drawn and written. At most kAhead parsed pages wait besides
// the one the caller holds (enough for the caller's flush of several pages
// not to stop the parse), so memory does not grow with the range.
//
// The kernel's values count references without atomics: every other kernel
// call made while the reader lives takes KernelLock(), which a parse holds
// throughout. So that drawing does not wait for parses, the thread reads
// with each page's records what drawing needs of the kernel besides them:
// the page's links and their target pages, and the registry's glyphs the
// page added. Pages are handed out in order; the caller hands each one back
// (Release) once drawn, and the thread releases its data
// (HUL_ReleasePageData) before its next parse. Without a thread (it could
// not be started) the pages are parsed in Next and released in Release.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "hul/HULDataObjs.h"
#include "hul/HULKernel.h"

class CDLDoc;
class CDLPage;
class CPdfAnnotEntry;
class IHULFontFace;

// A font program the engine reads of the kernel holds at most this many bytes.
inline constexpr int64_t kPdfMaxProgramBytes = int64_t(64) << 20;

// Maps user-space points of one page into book coordinates.
struct PdfPageMap {
    bool loaded = false;  // false: no page, or the kernel gave no base matrix
    double m[6] = {1, 0, 0, 1, 0, 0};
    double unit = 1.0;
    double box[4] = {0, 0, 0, 0};  // the visible box (CropBox, else MediaBox)

    // Reads the page's base matrix, user unit and box (under the kernel lock).
    bool Load(CDLPage* page);
    // False for a point that is damage rather than a place on the page.
    bool Map(double x, double y, double* bx, double* by) const;
};

struct PdfPageData {
    int32_t number = 0;         // 1-based page of the document
    CDLPage* page = nullptr;    // null: the document has no such page
    bool parsed = false;        // the kernel read the whole content
    CHULDataObjs objects;
    CHULFontResMap fonts;
    // Per font of the page: how many glyphs the kernel's font registry listed
    // once this page was parsed (later parses append to the list).
    std::map<int32_t, size_t> registered;
    // What drawing needs of the kernel besides the records, read with them:
    // the page's Link annotations (they live as long as the page) and its
    // map, the pages of the range the links go to (by 0-based page) ...
    bool linksLoaded = false;
    std::vector<const CPdfAnnotEntry*> links;
    PdfPageMap linkMap;
    std::map<int32_t, PdfPageMap> targets;
    // ... and per font the registry's glyphs this page added: from `first`
    // of the registry's list on.
    struct AddedGlyphs {
        size_t first = 0;
        std::vector<HUL_DATA_FONT_GLYPH> glyphs;
    };
    std::map<int32_t, AddedGlyphs> addedGlyphs;
    // ... and the bitmaps the page data kept of its image objects that are
    // not passed through as JPEG (by object number), whose pictures then
    // start on the pool when the page comes, without the kernel.
    std::map<int32_t, HULKeptPageImage> keptImages;
    // ... and per font whose glyphs the registry first listed with this page,
    // what the font's first use reads of the kernel: its registry entry with
    // the program (`found`: HUL_GetEmbedFont's answer) and the kernel's face
    // of the program (null: none), so that the first use does not wait for
    // the parse of a later page. Programs past the reader's budget waiting in
    // parsed pages are not read: their first use reads the kernel itself.
    struct FirstFont {
        bool found = false;
        HULEmbedFont registry;
        std::shared_ptr<const IHULFontFace> face;
    };
    std::map<int32_t, FirstFont> firstFonts;
    size_t firstFontBytes = 0;  // of their programs
};

class CPdfPageReader
{
public:
    // The bytes of font programs that parsed pages waiting for the caller
    // hold in their firstFonts, at most.
    static constexpr size_t kFirstFontBytes = size_t(8) << 20;

    // Told, on the thread that parses page `page` and under the kernel lock,
    // of each image entry the kernel's store keeps during the parse, as
    // soon as it is kept (HUL_SetKeptImageListener): its pixels may go to
    // the pool before the rest of the page is parsed.
    using KeptImageHandler = std::function<void(int32_t page, int32_t objectNumber, int32_t maskKind,
                                                const HULKeptPageImage& kept)>;

    // Starts reading pages first..last (1-based) of `document`; the pages
    // waiting hold at most `firstFontBytes` of font programs. `onKept`
    // (none: empty) hears of the image entries kept until the reader ends.
    CPdfPageReader(CDLDoc* document, int32_t first, int32_t last, size_t firstFontBytes = kFirstFontBytes,
                   KeptImageHandler onKept = {});
    // Stops the thread and releases the data of pages parsed and not taken.
    ~CPdfPageReader();
    CPdfPageReader(const CPdfPageReader&) = delete;
    CPdfPageReader& operator=(const CPdfPageReader&) = delete;

    // The next page of the range, waiting for its parse; false after the last.
    bool Next(PdfPageData& out);
    // The pages after it that are parsed already, at most `count`, in order,
    // without waiting: valid, and the caller's to read only, until its next
    // call of Next.
    std::vector<const PdfPageData*> Ready(size_t count);
    // Whether Next would wait for the thread's parse of the next page now.
    bool WouldWait();
    // A page Next handed out is drawn: its data (null: none) is no longer
    // used, released now or by the thread before its next parse.
    void Release(CDLPage* page);
    std::mutex& KernelLock() { return m_kernel; }

private:
    void Run(int32_t first);
    // Parses page `number` under the kernel lock.
    PdfPageData Read(int32_t number);
    // Reads into data.firstFonts what the first use of a font whose first
    // `count` glyphs this page registered reads of the kernel, within
    // the reader's budget; whether the registry holds the font.
    bool ReadFirstFont(int32_t objectNumber, size_t count, PdfPageData& data);
    // Releases the data of `pages` under the kernel lock.
    void ReleaseNow(const std::vector<CDLPage*>& pages);
    // The kernel store's listener: hands the entry to m_onKept with the page parsed.
    static void HearKept(void* context, int32_t objectNumber, int32_t maskKind, const HULKeptPageImage& kept);

    static constexpr size_t kAhead = 10;
    // The fewest pages of a range that are parsed on a thread of their own.
    static constexpr int32_t kThreadFrom = 3;

    CDLDoc* m_document;
    int32_t m_first;
    int32_t m_next;   // the page Next hands out next
    int32_t m_last;
    // Per font: the registry's glyphs handed out with the pages read so far (Read).
    std::map<int32_t, size_t> m_glyphsRead;
    // Of the pages parsed and not handed out, the bytes of their firstFonts'
    // programs, and the most they may hold.
    std::atomic<size_t> m_firstFontBytes{0};
    const size_t m_firstFontBudget;
    KeptImageHandler m_onKept;
    int32_t m_parsing = 0;  // the page Read parses (under the kernel lock)
    std::mutex m_kernel;
    std::mutex m_lock;  // guards m_ready, m_released, m_done and m_stop
    std::condition_variable m_changed;
    std::deque<PdfPageData> m_ready;   // parsed, in order
    std::vector<CDLPage*> m_released;  // handed back, released by the thread next
    bool m_done = false;               // the thread releases nothing more
    bool m_stop = false;
    std::thread m_thread;
};
