#pragma once
// CPdfTilingPattern: a tiling pattern (kind 5). ReadDictionary takes the
// pattern stream's keys; the interpreter fills the cell entries from the
// pattern's content; Draw fills a device area with the cell, either as one
// cell-sized layer (an area of at least one cell) or tile by tile. Zero steps
// are refused, and an area that would take more than kMaxTiles tiles is
// not drawn.
#include <cstdint>
#include <vector>

#include "content/ContentStream.h"
#include "content/GraphicObject.h"
#include "hul/PdfValue.h"
#include "render/HULRenderDevice.h"

class CPdfTilingPattern final : public CSLGraphicObject {
public:
    static constexpr int64_t kMaxTiles = 100000;

    CPdfTilingPattern(const CHULObjectHandle& pattern, const CHULObjectHandle& patternRef);
    ~CPdfTilingPattern() override;

    int32_t GetKind() override { return GRAPHIC_TILING_PATTERN; }
    // False for a pattern that is not a stream of PatternType 1 or whose steps are zero.
    bool ReadDictionary();
    void Draw(IHULRenderDevice* device, void* context, const double deviceMatrix[6], const double area[4],
              void* pass, CSLState* state, bool maskFlag, bool passFlag) override;

    // The cell drawn at the device scale of deviceMatrix (with the state's
    // base matrix) into a layer kept by the pattern; null when it cannot be
    // drawn. placement then maps the tile's pixels to the device.
    IHULRenderBitmap* GetPatternImage(IHULRenderDevice* device, void* context, const double deviceMatrix[6],
                                      CSLState* state);
    const CHULObjectHandle& GetStream() const { return m_pattern; }

    // Takes the entries of the cell's run (references and state copies).
    void SetCells(std::vector<CSLDisplayItem> cells);
    bool HasCells() const { return m_hasCells; }
    // Set while the cell's content runs: a cell that selects its own pattern
    // would hold itself.
    bool building = false;

    // The tiles of the area (in pattern space, x0 y0 x1 y1) by columns and
    // rows, inclusive; false when the steps are zero or the tiles too many.
    bool TileRange(const double area[4], int64_t* column0, int64_t* column1, int64_t* row0, int64_t* row1) const;
    // The cell size in device pixels for scale factors sx and sy.
    void CellSize(double sx, double sy, bool maskFlag, int32_t* width, int32_t* height) const;

    int32_t paintType = 1;
    int32_t tilingType = 1;
    double bbox[4] = {0, 0, 1, 1};
    double xStep = 1;
    double yStep = 1;
    double matrix[6] = {1, 0, 0, 1, 0, 0};
    double placement[6] = {1, 0, 0, 1, 0, 0};

private:
    // The device matrix of pattern space: matrix, base matrix, deviceMatrix.
    bool PatternToDevice(const double deviceMatrix[6], CSLState* state, double out[6]) const;
    void DrawCellLayer(IHULRenderDevice* device, void* context, const double patternMatrix[6], void* pass,
                       bool maskFlag, bool passFlag);
    void DrawCells(IHULRenderDevice* device, void* context, const double matrix[6], const double area[4], void* pass,
                   bool maskFlag, bool passFlag);
    IHULRenderBitmap* NewLayer(IHULRenderDevice* device, void* context, int32_t width, int32_t height);

    CHULObjectHandle m_pattern;
    CHULObjectHandle m_patternRef;
    CHULObjectHandle m_resources;
    int32_t m_patternType = 0;
    IHULRenderBitmap* m_layer = nullptr;
    std::vector<CSLDisplayItem> m_cells;
    bool m_hasCells = false;
};
