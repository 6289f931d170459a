#pragma once
// CSLTextCollector: the page text of a text-capture run. The text-showing
// handler opens a run per shown string, hands every decoded glyph over and
// closes the run; the collector groups glyphs into lines kept in content
// order and in reading order, and Finish merges the fragments of one line.
// Coordinates are page space (y up). The collector owns every line of both
// lists (distinct objects) and the result list of the last query; it takes no
// lock and is filled and read on one thread.
#include <cstdint>
#include <string>

class CSLState;
class CSLTextObject;
class CHULTextRects;

struct CSLTextLine {
    double size = 0;
    double orientation = 0;  // fraction of a turn counter-clockwise from +x
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    int32_t* chars = nullptr;
    double* positions = nullptr;  // per character, its end on the reading axis
    int32_t capacity = 0;
    int32_t count = 0;
    CSLTextLine* nextReading = nullptr;
    CSLTextLine* nextContent = nullptr;
    CSLTextLine* prevContent = nullptr;
    uint8_t reversed = 0;

    bool IsVertical() const { return orientation == 0.25 || orientation == 0.75; }
};

// Lines from the heap: a new empty line, a deep copy (reversed cleared; null
// when memory runs out) and its release. GrowTextLine makes room for
// capacity entries in both arrays; false (line unchanged) when memory runs out.
CSLTextLine* NewTextLine(double size);
CSLTextLine* CopyTextLine(const CSLTextLine& line);
void DestroyTextLine(CSLTextLine* line);
bool GrowTextLine(CSLTextLine* line, int32_t capacity);

// The font height in page space of a run that begins a line: the length of
// (0, font size) through the text matrix and the CTM's linear part, times the
// width of code 1 for fonts drawn by glyph procedures.
double TextObjectCaptureSize(const CSLTextObject* text, const CSLState* state);
// The state's font size through the CTM's linear part (runs without a text object).
double StateFontHeight(const CSLState* state);

class CSLTextCollector {
public:
    CSLTextCollector() = default;
    ~CSLTextCollector();
    CSLTextCollector(const CSLTextCollector&) = delete;
    CSLTextCollector& operator=(const CSLTextCollector&) = delete;

    // Called by the text-showing handler of capture runs.
    void BeginRun(CSLState* state, CSLTextObject* text);
    // (x, y): glyph origin in page space; (w, h): advance in user space;
    // (ox, oy) unused; codes: up to 8 Unicode values of the glyph (a ligature
    // becomes n equal characters).
    void AddGlyphs(CSLState* state, double x, double y, double w, double h, double ox, double oy,
                   const int32_t* codes, int32_t n);
    void EndRun();
    // Called by the page around a capture run.
    void Clear();
    void Finish();

    // Queries. Each one replaces the result list, which the collector keeps
    // (the caller reads it without owning it).
    // The text of the content list; withBreaks puts "\r\n" between text bands.
    std::u16string GetPageText(bool withBreaks) const;
    // The text of the lines whose middle lies between lowY and highY.
    std::u16string GetTextInRect(double left, double lowY, double right, double highY) const;
    // mode 1: a drag from (x0, y0) to (x1, y1); other modes: a rectangle.
    CHULTextRects* Select(double x0, double y0, double x1, double y1, int32_t mode);
    CHULTextRects* SelectRect(double x0, double y0, double x1, double y1);
    // Indices -1 stand for the line's start or end.
    CHULTextRects* SelectRange(const CSLTextLine* first, int32_t firstIndex, const CSLTextLine* last,
                               int32_t lastIndex);
    bool HitTestRect(double x0, double y0, double x1, double y1) const;
    bool HitTestPoint(double x, double y) const;

    // Search (variantMode 0 plain, 1 simplified also finds traditional, 2 the
    // reverse). FindText: the next match from (startLine, startChar) of the
    // content list; null when the pattern holds no value.
    CHULTextRects* FindText(const int32_t* pattern, int32_t length, bool matchCase, bool wholeWord, bool anyWord,
                            int32_t startLine, int32_t startChar, int32_t context, int32_t variantMode);
    // The first (or last) match in the reading list between the start and
    // end points; null when the pattern holds no value.
    CHULTextRects* FindTextInRegion(const int32_t* pattern, int32_t length, bool fromPageStart, bool toPageEnd,
                                    bool findLast, bool matchCase, bool wholeWord, double startX, double endY,
                                    double endX, double startY, int32_t context, int32_t variantMode);
    CHULTextRects* GetResults() const { return results; }

    CSLTextLine* current = nullptr;
    CSLTextObject* textObject = nullptr;
    double size = 0;
    CSLTextLine* readingHead = nullptr;
    CSLTextLine* contentHead = nullptr;
    CSLTextLine* lastInserted = nullptr;
    CSLTextLine* insertHint = nullptr;
    CSLTextLine* contentTail = nullptr;
    int32_t depth = 0;
    CHULTextRects* results = nullptr;

private:
    bool IsDuplicate(int32_t code, double x, double y, double dx, double dy) const;
    void AppendChar(CSLState* state, double x, double y, double dx, double dy, int32_t code);
    void InsertReading(CSLTextLine* line);
    void MergeReading();
    void MergeContent();
    CHULTextRects* NewResults();
};
