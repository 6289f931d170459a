#pragma once
// CHULTextPage: the text of one page for queries, selections and searches.
// The page object (CDLPage) makes it on first demand, fills its collector by
// a text-capture run and keeps it; the text page owns the collector. Result
// lists belong to the collector and live until the next query.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/TextCollector.h"

class CDLPage;

// One selection or search result.
struct CHULTextRect {
    double orientation = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double caret[2] = {0, 0};  // search in a region: a point next to the match
    int32_t lineIndex = 0;     // FindText: where the next search resumes
    int32_t charIndex = 0;
    int32_t start = 0;  // FindText: the match inside the text
    int32_t end = 0;
    std::u16string text = u" ";
};

// An owning list of results.
class CHULTextRects {
public:
    CHULTextRects() = default;
    CHULTextRects(const CHULTextRects&) = delete;
    CHULTextRects& operator=(const CHULTextRects&) = delete;

    int32_t GetCount() const { return static_cast<int32_t>(m_rects.size()); }
    // Null out of range.
    const CHULTextRect* GetAt(int32_t index) const;
    CHULTextRect* Add();
    void Clear() { m_rects.clear(); }

private:
    std::vector<std::unique_ptr<CHULTextRect>> m_rects;
};

// The image under a point, as the page reports it: its device rectangle
// (left, top, right, bottom), bitmap header and rows (kept by the image).
struct HULTextPageImage {
    double rect[4] = {0, 0, 0, 0};
    const void* header = nullptr;
    const uint8_t* rows = nullptr;
};

// The link annotation under a point.
struct HULTextPageLink {
    int32_t kind = 0;
    int32_t flag = 0;
    double rect[4] = {0, 0, 0, 0};
    const void* destination = nullptr;
};

// Rows of bottom-up images turned top-down: one reversed copy per image, made
// on its first request and kept; the image's own rows are never changed.
class CPdfReversedRowsCache {
public:
    // rowBytes = ((width x bitsPerPixel + 31) / 32) x 4; null when the sizes are
    // not positive or the rows do not fit in memory.
    const uint8_t* Get(const void* image, const uint8_t* rows, int32_t width, int32_t height, int32_t bitsPerPixel);

private:
    std::map<const void*, std::vector<uint8_t>> m_copies;
};

class CHULTextPage {
public:
    explicit CHULTextPage(CDLPage* page) : m_page(page) {}
    virtual ~CHULTextPage();
    CHULTextPage(const CHULTextPage&) = delete;
    CHULTextPage& operator=(const CHULTextPage&) = delete;

    // Clears the collector and deletes the text page.
    virtual void Destroy(int32_t flags);
    // This object for interface ids 0 and 4, else null.
    virtual CHULTextPage* Cast(int32_t id);
    // 1 when (x0, y0) is on or near text, the side taken from the direction
    // towards (x1, y1).
    virtual int32_t HitTestRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // The orientation of the first rectangle of a drag selection; 0 when empty.
    virtual double SelectionOrientation(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // 1 when a line strictly contains the point.
    virtual int32_t HitTestPoint(int32_t x, int32_t y);
    // Image and link probes through the page: 0 when the page is not ready,
    // has no object group or annotations, or nothing lies at the point.
    virtual int32_t HasImageAt(int32_t x, int32_t y);
    virtual int32_t GetImageAt(int32_t x, int32_t y, HULTextPageImage* out);
    virtual int32_t GetLinkAt(int32_t x, int32_t y, HULTextPageLink* out);
    virtual int32_t GetLinkActionAt(int32_t x, int32_t y, int32_t ignored, const void** out);

    CSLTextCollector* GetCollector() { return &m_collector; }
    const CSLTextCollector* GetCollector() const { return &m_collector; }
    CDLPage* GetPage() const { return m_page; }

    // The searches with the pattern as wide text (converted to Unicode values).
    CHULTextRects* FindText(std::u16string_view pattern, bool matchCase, bool wholeWord, bool anyWord,
                            int32_t startLine, int32_t startChar, int32_t context, int32_t variantMode);
    CHULTextRects* FindTextInRegion(std::u16string_view pattern, bool fromPageStart, bool toPageEnd, bool findLast,
                                    bool matchCase, bool wholeWord, double startX, double endY, double endX,
                                    double startY, int32_t context, int32_t variantMode);

private:
    CDLPage* m_page;
    CSLTextCollector m_collector;
    CPdfReversedRowsCache m_reversedRows;
};

// The wide text of Unicode values (values that are no character left out).
void AppendTextValues(const int32_t* values, int32_t count, std::u16string& text);
