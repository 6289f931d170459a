#pragma once
// CZemFlowLayout: lays a story's pieces out through the stream block
// processor into glyphs, lines and line runs, hit tests and draws them. One
// per story; it holds the font cache's lock around every pass. Results: 0,
// 1 failure, 5 bad arguments, 8 no memory.
#include <cstdint>
#include <vector>

#include "reflow/LayoutContext.h"
#include "reflow/ReflowItems.h"

class CQuirFileContext;
class CZemFontEngine;
struct CQuirStyleTable;
class IZemRenderDevice;
namespace ostral {
class IStreamBlockProcessor;
}

// One laid-out glyph (or picture) of the driver, in layout order.
struct ZemFlowGlyph {
    double x = 0.0, y = 0.0;  // origin; 0, 0 for glyphs that are not positioned
    double box[4] = {};       // x0, y0, x1, y1
    uint16_t count = 1;       // characters covered
    uint16_t character = 0;
    int32_t number = 0;       // character number from the start of the pieces
    int32_t kind = 0;         // the layout library's glyph kind
    bool visible = false;
    int32_t glyphRotation = 0;  // degrees
    int32_t lineRotation = 0;
    int32_t piece = -1;         // index of its piece in the laid-out pieces
    uint32_t verticalGlyph = 0;  // the face's vertical form chosen by the layout; 0 none
};

struct ZemFlowLine {
    int32_t firstGlyph = 0;
    int32_t glyphCount = 0;
    double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
    int32_t sharing = 0;  // following lines that may share its row
    // A glyph the layout added at the line's end (a hyphen), kept apart so
    // that the glyph records follow the characters.
    bool hasLineEnd = false;
    ZemFlowGlyph lineEnd;
};

// One character or object of a line, from GetLineBoxes: kind 1 a character
// (its code), kind 2 an object (its unit and resource IDs).
struct ZemFlowItem {
    int32_t kind = 0;
    uint32_t code = 0;
    int32_t flags = 0;
    int32_t references[2] = {0, 0};
    int32_t glyph = -1;  // index of its glyph record; -1 for a line-end glyph
    double x = 0.0, y = 0.0;
    double box[4] = {};  // x0, y0, x1, y1
};

struct ZemFlowLineRun {
    double top = 0.0;
    double bottom = 0.0;
    int32_t lineCount = 0;
};

// The reflow layout context of a story: device sizes at its resolution and
// zoom, and the item source that feeds the block processor.
double PointsToDevice(const CQuirLayoutContext* context, double points);
double UnitsToDevice(const CQuirLayoutContext* context, double units);
// True while an item was produced.
bool NextContentItem(CQuirLayoutContext* context, ostral::BlockContentItem* item);

class CZemFlowLayout {
public:
    explicit CZemFlowLayout(CQuirFileContext* context);
    ~CZemFlowLayout();
    CZemFlowLayout(const CZemFlowLayout&) = delete;
    CZemFlowLayout& operator=(const CZemFlowLayout&) = delete;

    void Reset();
    bool SetupProcessor(bool paged);
    int32_t LayoutPage(CQuirLayoutContext* load, CQuirReflowItemList* pieces, int32_t startOffset,
                       int32_t* laidOut, bool* pageFull);
    int32_t LayoutRegion(CQuirLayoutContext* load, CQuirReflowItemList* pieces, int32_t startOffset, bool paged,
                         double anchorY);
    void BuildLineRuns();
    int32_t RunOfGlyph(int32_t glyph, int32_t* run);
    // Up to *glyphCount items of the line (all when items is null), the line
    // end glyph too unless closed; *glyphCount becomes the number given.
    int32_t GetLineBoxes(int32_t line, int32_t* glyphCount, bool closed, ZemFlowItem* items, double dx, double dy);
    // The glyph record under the point (the nearest line's nearest glyph).
    int32_t HitTestLines(double x, double y, int32_t firstLine, int32_t lineCount, double dx, double dy,
                         int32_t* glyphOffset);
    int32_t DrawGlyphs(int32_t offsetShift, int32_t firstLine, CQuirLayoutContext* load, IZemRenderDevice* device,
                       int32_t lastLine, double dx, double dy);

    // The box, zoom and resolution of the next layout; the reflow options
    // come from the style table (none: horizontal, no hyphenation).
    void SetBox(double width, double height, double zoom, int32_t resolution);
    void SetStyleTable(const CQuirStyleTable* styles) { m_styles = styles; }
    const std::vector<ZemFlowGlyph>& Glyphs() const { return m_glyphs; }
    const std::vector<ZemFlowLine>& Lines() const { return m_lines; }
    const std::vector<ZemFlowLineRun>& Runs() const { return m_runs; }
    int32_t FirstLine() const { return m_firstLine; }
    const CQuirReflowItemList* Pieces() const { return m_pieces; }
    // The block's transform of the last region layout (a, b, c, d, e, f).
    const double* ViewMatrix() const { return m_viewMatrix; }

private:
    // Prepares the pieces and sums their characters: -1 for bad arguments.
    int32_t PreparePieces(CQuirLayoutContext* load, CQuirReflowItemList* pieces, int32_t startOffset);
    void ResetFeeder(CQuirLayoutContext* load, CQuirReflowItemList* pieces, int32_t startOffset);
    // Lays out under the font cache's lock: the processor's result.
    int RunLayout(bool startOfContent, int measureOnly);
    void ReadRecords();
    // The index of the piece that holds character `number`; -1 past the end.
    int32_t PieceOfCharacter(int32_t number) const;
    // Glyphs of one text piece in the piece's font, size and colour.
    int32_t DrawTextRun(CQuirLayoutContext* load, const CQuirReflowItem& piece, const ZemFlowGlyph* const* glyphs,
                        int32_t count, IZemRenderDevice* device, double dx, double dy);
    void DrawObjectPiece(CQuirLayoutContext* load, const CQuirReflowItem& piece, const ZemFlowGlyph& glyph,
                         IZemRenderDevice* device, double dx, double dy);

    CQuirFileContext* m_context = nullptr;
    const CQuirStyleTable* m_styles = nullptr;
    double m_width = 0.0, m_height = 0.0, m_zoom = 1.0;
    int32_t m_resolution = 96;
    std::vector<ZemFlowGlyph> m_glyphs;
    std::vector<ZemFlowLine> m_lines;
    std::vector<ZemFlowLineRun> m_runs;
    int32_t m_firstLine = 0;
    bool m_vertical = false;
    CQuirReflowItemList* m_pieces = nullptr;
    std::vector<int32_t> m_pieceStarts;  // first character of each piece
    ostral::IStreamBlockProcessor* m_processor = nullptr;
    CQuirLayoutContext m_feeder{nullptr};
    CZemFontEngine* m_fontEngine = nullptr;
    double m_viewMatrix[6] = {1, 0, 0, 1, 0, 0};
};
