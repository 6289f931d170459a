#pragma once
// CSLTextCollector: the page text of a text-capture run. The text-showing
// handler opens a run per shown string, hands every decoded glyph over and
// closes the run; the collector groups glyphs into lines kept in content
// order and in reading order. Coordinates are page space.
#include <cstdint>

class CSLState;
class CSLTextObject;
class CHULTextRects;

struct CSLTextLine {
    double size = 0;
    double orientation = 0;  // fraction of a turn counter-clockwise from +x
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    int32_t* chars = nullptr;
    double* positions = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    CSLTextLine* nextReading = nullptr;
    CSLTextLine* nextContent = nullptr;
    CSLTextLine* prevContent = nullptr;
    uint8_t reversed = 0;
};

class CSLTextCollector {
public:
    CSLTextCollector() = default;
    ~CSLTextCollector();
    CSLTextCollector(const CSLTextCollector&) = delete;
    CSLTextCollector& operator=(const CSLTextCollector&) = delete;

    // Called by the text-showing handler of capture runs.
    void BeginRun(CSLState* state, CSLTextObject* text);
    // (x, y): glyph origin in page space; (w, h): advance in user space;
    // (ox, oy) unused; codes: up to 8 Unicode values of the glyph.
    void AddGlyphs(CSLState* state, double x, double y, double w, double h, double ox, double oy,
                   const int32_t* codes, int32_t n);
    void EndRun();
    // Called by the page around a capture run.
    void Clear();
    void Finish();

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
};
