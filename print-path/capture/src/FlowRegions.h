#pragma once
// The Word paragraph areas of one printed page (the reflow structure of
// Word sources): each area of the Word structure file becomes a region of
// the page; printed objects are sorted into the region that holds them, each
// run of uniform style in a region getting a page block of its own, from
// which the job's structure is built at the save.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CPrnQUIRPage;
class IQOBPageBlock;
struct TextRecord;
struct FontRecord;

// Region kinds.
enum FlowKind : int32_t { kFlowParagraph = 0, kFlowPicture = 2, kFlowTable = 3, kFlowFormula = 4 };

// One run of uniform style inside a region.
struct FlowEntry {
    std::u16string face;  // empty: made without a font
    bool hasFace = false;
    int32_t italic = 0, bold = 0;
    double size = 10.0;
    int32_t color = 0;
    int32_t align = 0;
    int32_t kind = kFlowParagraph;
    IQOBPageBlock* block = nullptr;
    IQOBPageBlock* inner = nullptr;  // tables and formulas: the block inside the frame
};

// One Word area of a page, in page units.
struct FlowRegion {
    double left = 0, top = 0, right = 0, bottom = 0;
    std::vector<FlowEntry> entries;  // the last one is the current entry
    int32_t kind = kFlowParagraph;
    int32_t align = 0;
    int32_t continuesPrevious = 0, continuesNext = 0, listNumber = 0;
    // Word's own area type (1 table, 4 ...), which orders the chain.
    int32_t wordType = 0;

    bool Holds(double x, double y) const { return left <= x && x <= right && top <= y && y <= bottom; }
    bool IsBoxed() const { return kind == kFlowTable || kind == kFlowFormula; }
};

class CFlowPage {
public:
    explicit CFlowPage(CPrnQUIRPage& page) : m_page(page) {}

    // Reads the page's areas (page n = index + 1) from the job's Word
    // structure file; a failed read leaves the page without regions.
    void ReadFlowInfo();
    // Regions as read, for tests: left, top, right, bottom, kind.
    const std::list<FlowRegion>& Regions() const { return m_regions; }

    // The block of a text run (origin x, y; em from its size), or null; a
    // run placed inside a table or formula gets that region's origin.
    IQOBPageBlock* TextBlock(const TextRecord& run, const FontRecord& font, double origin[2]);
    // The block of an image rectangle: mode 0 a new block, mode 1 the
    // block inserted at blockNumber.
    IQOBPageBlock* ImageBlock(double x0, double y0, double x1, double y1, int32_t mode, int32_t blockNumber,
                              double origin[2]);
    // The block of a path, by the centre of its bounds; points are x, y pairs.
    IQOBPageBlock* PathBlock(double cx, double cy, const std::vector<double>& points, double origin[2]);
    // Whether two consecutive runs may share one text object.
    bool SameFlowArea(double prevX, double prevY, double x, double y, double size) const;
    // A body block made while the feature is on: a paragraph of its own.
    void RegisterBodyBlock(IQOBPageBlock* block);

    // The last result code of a frame that could not be made (0: none).
    int32_t LastError() const { return m_error; }

private:
    using Region = std::list<FlowRegion>::iterator;
    IQOBPageBlock* NewBlock(const FlowRegion& region, int32_t mode, int32_t number);
    bool MakeFrame(FlowRegion& region);
    static bool GlyphBoxIn(const FlowRegion& region, double x, double y, double em);
    bool InRegion(const FlowRegion& region, double x, double y, double em) const;

    CPrnQUIRPage& m_page;
    std::list<FlowRegion> m_regions;
    Region m_current = m_regions.end();
    int32_t m_error = 0;
};
