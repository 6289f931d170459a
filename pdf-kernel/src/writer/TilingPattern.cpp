// Tiling patterns: the dictionary, the cell sizes and tile ranges, drawing.
#include "writer/TilingPattern.h"

#include <algorithm>
#include <cmath>

#include "content/FormObject.h"
#include "content/GraphicsState.h"
#include "hul/PdfGeometry.h"

namespace {

// Reads a tiling pattern's dictionary and renders its cell into a layer bitmap, leaving in
// placement the matrix that carries layer pixels to the device. ReadDictionary and SetCells come
// first: until SetCells has run, Draw does nothing and GetPatternImage returns null. Draw picks
// between one cell-sized layer and an area-sized layer filled tile by tile, while GetPatternImage
// makes a bitmap spanning one step. Both share m_layer and placement, so a later call overwrites
// the result of an earlier one.
PdfMatrix ToPdfMatrix(const double m[6])
{
    return PdfMatrix{m[0], m[1], m[2], m[3], m[4], m[5]};
}

void FromPdfMatrix(const PdfMatrix& m, double out[6])
{
    const double values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    std::copy_n(values, 6, out);
}

// Leaves *out untouched when the element is not a number, so a caller that ignores the result
// keeps the value already there. A BBox of [0 0 /X 5] read over the defaults 0 0 1 1 gives 0 0 1
// 5.
bool PatternNumberAt(const CHULObjectHandle& array, int32_t index, double* out)
{
    CHULObjectHandle element = array.ArrayGetAt(index);
    if (!element.IsNumber())
        return false;
    *out = element.GetNumber();
    return true;
}

}  // namespace

CPdfTilingPattern::CPdfTilingPattern(const CHULObjectHandle& pattern, const CHULObjectHandle& patternRef)
    : m_pattern(pattern), m_patternRef(patternRef)
{
}

CPdfTilingPattern::~CPdfTilingPattern()
{
    SetCells({});
    delete m_layer;
}

// Takes over one object reference and one state per entry and gives up those of the previous list.
// m_hasCells becomes true even for an empty list, which tells a cell that paints nothing from one
// that was not filled yet.
void CPdfTilingPattern::SetCells(std::vector<CSLDisplayItem> cells)
{
    for (CSLDisplayItem& item : m_cells) {
        item.object->Release();
        delete item.state;
    }
    m_cells = std::move(cells);
    m_hasCells = true;
}

// Optional keys of the wrong type fall back to a default instead of failing. The steps are checked
// last, so a false result can leave some fields already filled.
bool CPdfTilingPattern::ReadDictionary()
{
    if (m_pattern.GetType() != PDFOBJ_STREAM)
        return false;
    CHULObjectHandle dict = m_pattern.GetStreamDict();
    CHULObjectHandle type = dict.DictGetResolvedByName("PatternType");
    if (type.GetType() != PDFOBJ_INTEGER || type.GetInteger() != 1)
        return false;
    m_patternType = 1;
    CHULObjectHandle value = dict.DictGetResolvedByName("PaintType");
    paintType = value.GetType() == PDFOBJ_INTEGER ? value.GetInteger() : 1;
    value = dict.DictGetResolvedByName("TilingType");
    tilingType = value.GetType() == PDFOBJ_INTEGER ? value.GetInteger() : 1;
    value = dict.DictGetResolvedByName("BBox");
    if (value.GetType() == PDFOBJ_ARRAY && value.ArrayGetCount() == 4)
        for (int32_t i = 0; i < 4; ++i)
            PatternNumberAt(value, i, &bbox[i]);
    value = dict.DictGetResolvedByName("XStep");
    xStep = value.IsNumber() ? value.GetNumber() : 1;
    value = dict.DictGetResolvedByName("YStep");
    yStep = value.IsNumber() ? value.GetNumber() : 1;
    value = dict.DictGetResolvedByName("Resources");
    m_resources = value.GetType() == PDFOBJ_DICTIONARY ? value : CHULObjectHandle();
    // Reset first, so an absent or malformed Matrix means identity, and a non-number inside the
    // array keeps the identity's value for its slot.
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::copy_n(identity, 6, matrix);
    value = dict.DictGetResolvedByName("Matrix");
    if (value.GetType() == PDFOBJ_ARRAY && value.ArrayGetCount() == 6)
        for (int32_t i = 0; i < 6; ++i)
            PatternNumberAt(value, i, &matrix[i]);
    // A zero step tiles nothing (and would divide by zero).
    return xStep != 0 && yStep != 0 && std::isfinite(xStep) && std::isfinite(yStep);
}

// Each side is the smaller of box and step at the given scale, rounded up to whole pixels. A box
// 10 wide with xStep 12 and sx 1.5 gives 15 against 18, so 15; with maskFlag it is rounded up to a
// multiple of 8, here 16.
void CPdfTilingPattern::CellSize(double sx, double sy, bool maskFlag, int32_t* width, int32_t* height) const
{
    const double bw = bbox[2] - bbox[0], bh = bbox[3] - bbox[1];
    const double w = std::min(std::fabs(bw * sx), std::fabs(xStep * sx));
    const double h = std::min(std::fabs(bh * sy), std::fabs(yStep * sy));
    // The cap of 1048576 is applied while the value is still a double, so a huge scale cannot
    // overflow the conversion to int32_t.
    const double limit = 1 << 20;
    *width = static_cast<int32_t>(std::ceil(std::min(w, limit)));
    *height = static_cast<int32_t>(std::ceil(std::min(h, limit)));
    if (maskFlag)
        *width = (*width + 7) / 8 * 8;
}

// Column j starts at minX + j * |xStep|, so an edge's column is the floor of its distance from
// minX in steps. With minX 0 and step 10, an area from 5 to 25 gives columns 0 to 2. The outputs
// are written only on success.
bool CPdfTilingPattern::TileRange(const double area[4], int64_t* column0, int64_t* column1, int64_t* row0,
                                  int64_t* row1) const
{
    const double sx = std::fabs(xStep), sy = std::fabs(yStep);
    if (sx == 0 || sy == 0)
        return false;
    const double minX = std::min(bbox[0], bbox[2]), minY = std::min(bbox[1], bbox[3]);
    const double c0 = std::floor((area[0] - minX) / sx), c1 = std::floor((area[2] - minX) / sx);
    const double r0 = std::floor((area[1] - minY) / sy), r1 = std::floor((area[3] - minY) / sy);
    if (!std::isfinite(c0) || !std::isfinite(c1) || !std::isfinite(r0) || !std::isfinite(r1))
        return false;
    // Counted in double, so an enormous range compares as too many instead of wrapping. 1000
    // columns by 100 rows is exactly kMaxTiles and still passes.
    const double tiles = (std::fabs(c1 - c0) + 1) * (std::fabs(r1 - r0) + 1);
    if (tiles > static_cast<double>(kMaxTiles))
        return false;
    *column0 = static_cast<int64_t>(std::min(c0, c1));
    *column1 = static_cast<int64_t>(std::max(c0, c1));
    *row0 = static_cast<int64_t>(std::min(r0, r1));
    *row1 = static_cast<int64_t>(std::max(r0, r1));
    return true;
}

// Replaces the layer the pattern owns, so a bitmap returned earlier by GetPatternImage is gone
// after this call, and callers must not delete the result. A non-null result has to be finished
// with EndLayer.
IHULRenderBitmap* CPdfTilingPattern::NewLayer(IHULRenderDevice* device, void* context, int32_t width, int32_t height)
{
    delete m_layer;
    m_layer = width > 0 && height > 0 ? device->BeginLayer(width, height) : nullptr;
    if (m_layer != nullptr) {
        const uint8_t clear[4] = {0, 0, 0, 0};
        if (IHULRenderBrush* brush = device->CreateSolidBrush(clear)) {
            const double rect[4] = {0, 0, static_cast<double>(width), static_cast<double>(height)};
            device->FillRectangle(context, brush, rect, 0, 0, false, nullptr);
            delete brush;
        }
    }
    return m_layer;
}

void CPdfTilingPattern::DrawCells(IHULRenderDevice* device, void* context, const double cellMatrix[6],
                                  const double area[4], void* pass, bool maskFlag, bool passFlag)
{
    DrawDisplayItems(m_cells, device, context, cellMatrix, area, pass, maskFlag, passFlag);
}

// A point goes through the pattern's matrix, then the base matrix, then deviceMatrix; the order
// matters. The result is false when either axis collapses to zero length, because the callers use
// those lengths as scales.
bool CPdfTilingPattern::PatternToDevice(const double deviceMatrix[6], CSLState* state, double out[6]) const
{
    if (deviceMatrix == nullptr || state == nullptr)
        return false;
    PdfMatrix m, step;
    PdfMatrixConcat(ToPdfMatrix(matrix), ToPdfMatrix(state->GetBaseMatrix()), &step);
    PdfMatrixConcat(step, ToPdfMatrix(deviceMatrix), &m);
    FromPdfMatrix(m, out);
    return std::hypot(m.a, m.b) != 0 && std::hypot(m.c, m.d) != 0;
}

// Cell path: one cell drawn at its device scale into a layer.
void CPdfTilingPattern::DrawCellLayer(IHULRenderDevice* device, void* context, const double patternMatrix[6],
                                      void* pass, bool maskFlag, bool passFlag)
{
    const PdfMatrix m = ToPdfMatrix(patternMatrix);
    const double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
    const PdfMatrix scale{sx, 0, 0, sy, 0, 0};
    PdfMatrix inverse, placed;
    if (!PdfMatrixInvert(scale, &inverse))
        return;
    // The layer is drawn with scale only; rotation, skew and offset stay in placement. For m = 0 2
    // -2 0 100 0 both scales are 2 and placement becomes 0 1 -1 0 100 0.
    PdfMatrixConcat(inverse, m, &placed);
    FromPdfMatrix(placed, placement);
    int32_t cellW = 0, cellH = 0;
    CellSize(sx, sy, maskFlag, &cellW, &cellH);
    double q[4];
    PdfMatrixTransformRect(scale, bbox, q);
    if (NewLayer(device, context, cellW, cellH) == nullptr)
        return;
    device->ClipRect(context, q, 1, false, nullptr);
    const int32_t saved = device->SaveState(context);
    double cellMatrix[6];
    FromPdfMatrix(scale, cellMatrix);
    DrawCells(device, context, cellMatrix, q, pass, maskFlag, passFlag);
    device->RestoreState(context, saved, false, nullptr);
    device->EndLayer();
}

IHULRenderBitmap* CPdfTilingPattern::GetPatternImage(IHULRenderDevice* device, void* context,
                                                     const double deviceMatrix[6], CSLState* state)
{
    double pm[6];
    if (device == nullptr || !m_hasCells || !PatternToDevice(deviceMatrix, state, pm))
        return nullptr;
    // The tile spans one step from the box's low corner, its pixels scaled so
    // that a whole number of them makes one step and the repeat stays exact.
    const PdfMatrix m = ToPdfMatrix(pm);
    const double stepX = std::fabs(xStep), stepY = std::fabs(yStep);
    const double limit = 1 << 20;
    // A step of 10 at scale 1.23 covers 12.3 device pixels and gets a tile 13 pixels wide.
    const double w = std::ceil(std::min(stepX * std::hypot(m.a, m.b), limit));
    const double h = std::ceil(std::min(stepY * std::hypot(m.c, m.d), limit));
    // Written as a negated test so that a NaN size is refused along with one below a pixel.
    if (!(w >= 1 && h >= 1))
        return nullptr;
    // Pixels per pattern unit of the rounded tile: 13 / 10 = 1.3 in the case above. placement
    // takes the excess back, shrinking 13 pixels to 12.3.
    const double kx = w / stepX, ky = h / stepY;
    const double x0 = std::min(bbox[0], bbox[2]), y0 = std::min(bbox[1], bbox[3]);
    const PdfMatrix scale{kx, 0, 0, ky, -x0 * kx, -y0 * ky};
    PdfMatrix inverse, placed;
    if (!PdfMatrixInvert(scale, &inverse))
        return nullptr;
    PdfMatrixConcat(inverse, m, &placed);
    FromPdfMatrix(placed, placement);
    if (NewLayer(device, context, static_cast<int32_t>(w), static_cast<int32_t>(h)) == nullptr)
        return nullptr;
    double q[4];
    PdfMatrixTransformRect(scale, bbox, q);
    device->ClipRect(context, q, 1, false, nullptr);
    const int32_t saved = device->SaveState(context);
    double cellMatrix[6];
    FromPdfMatrix(scale, cellMatrix);
    DrawCells(device, context, cellMatrix, q, nullptr, false, false);
    device->RestoreState(context, saved, false, nullptr);
    device->EndLayer();
    return m_layer;
}

void CPdfTilingPattern::Draw(IHULRenderDevice* device, void* context, const double deviceMatrix[6],
                             const double area[4], void* pass, CSLState* state, bool maskFlag, bool passFlag)
{
    double pm[6];
    if (device == nullptr || state == nullptr || !m_hasCells || area == nullptr ||
        !PatternToDevice(deviceMatrix, state, pm))
        return;
    const PdfMatrix m = ToPdfMatrix(pm);
    const double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
    int32_t cellW = 0, cellH = 0;
    CellSize(sx, sy, false, &cellW, &cellH);
    const double areaW = std::fabs(area[2] - area[0]), areaH = std::fabs(area[3] - area[1]);
    // Pixel counts are compared, not sides: for a 20 by 20 cell, an area of 30 by 10 (300 against
    // 400) goes tile by tile and 30 by 20 (600) takes the cell path. The product is a double
    // because two capped sides reach 2^40.
    if (areaW * areaH >= static_cast<double>(cellW) * cellH) {
        DrawCellLayer(device, context, pm, pass, maskFlag, passFlag);
        return;
    }
    // Area path: the tiles that cover the area, each clipped to its box.
    PdfMatrix inverse;
    // PatternToDevice lets two parallel axes through, and such a matrix has no inverse.
    if (!PdfMatrixInvert(m, &inverse))
        return;
    double pattern[4];
    PdfMatrixTransformRect(inverse, area, pattern);
    const double bounds[4] = {std::min(pattern[0], pattern[2]), std::min(pattern[1], pattern[3]),
                              std::max(pattern[0], pattern[2]), std::max(pattern[1], pattern[3])};
    int64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    if (!TileRange(bounds, &c0, &c1, &r0, &r1))
        return;
    const double x0 = std::min(area[0], area[2]), y0 = std::min(area[1], area[3]);
    // Puts layer pixel 0, 0 on the area's low corner; p then maps pattern space straight to layer
    // pixels.
    const PdfMatrix place{1, 0, 0, 1, x0, y0};
    FromPdfMatrix(place, placement);
    PdfMatrix unplace, p;
    PdfMatrixInvert(place, &unplace);
    PdfMatrixConcat(m, unplace, &p);
    int32_t width = static_cast<int32_t>(std::ceil(std::min(areaW, 1.0 * (1 << 20))));
    if (maskFlag)
        width = (width + 7) / 8 * 8;
    NewLayer(device, context, width, static_cast<int32_t>(std::ceil(std::min(areaH, 1.0 * (1 << 20)))));
    const int32_t saved = device->SaveState(context);
    // One path object serves all tiles. If none can be created the loop is skipped, but the state
    // is still restored.
    IHULRenderPath* path = device->CreatePath(nullptr);
    const double sxStep = std::fabs(xStep), syStep = std::fabs(yStep);
    const double minX = std::min(bbox[0], bbox[2]), minY = std::min(bbox[1], bbox[3]);
    const double rect[4] = {0, 0, areaW, areaH};
    for (int64_t i = r0; i <= r1 && path != nullptr; ++i)
        for (int64_t j = c0; j <= c1; ++j) {
            // The shift is in pattern units and comes before p, so it follows the pattern's
            // rotation and scale. Column 2, row -1 with steps of 10 shifts by 20, -10.
            const PdfMatrix tile{1, 0, 0, 1, static_cast<double>(j) * sxStep, static_cast<double>(i) * syStep};
            PdfMatrix tileMatrix;
            PdfMatrixConcat(tile, p, &tileMatrix);
            // Listed in order around the box so that the outline does not cross itself. A rotated
            // or skewed cell is no longer an upright rectangle, hence a path and not a rectangle
            // for the clip.
            const double corners[4][2] = {{minX, minY},
                                          {minX + std::fabs(bbox[2] - bbox[0]), minY},
                                          {minX + std::fabs(bbox[2] - bbox[0]), minY + std::fabs(bbox[3] - bbox[1])},
                                          {minX, minY + std::fabs(bbox[3] - bbox[1])}};
            path->Reset();
            for (int32_t k = 0; k < 4; ++k) {
                double x = 0, y = 0;
                PdfMatrixTransformPoint(corners[k][0], corners[k][1], &x, &y, tileMatrix);
                if (k == 0)
                    path->MoveTo(x, y);
                else
                    path->LineTo(x, y);
            }
            path->CloseFigure();
            device->ClipPath(context, path, 1, 0, 0, 0, false, nullptr);
            double cellMatrix[6];
            FromPdfMatrix(tileMatrix, cellMatrix);
            DrawCells(device, context, cellMatrix, rect, pass, maskFlag, passFlag);
        }
    delete path;
    device->RestoreState(context, saved, false, nullptr);
    if (m_layer != nullptr)
        device->EndLayer();
}
