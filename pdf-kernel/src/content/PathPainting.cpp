// Drawing paths on a render device: replay, solid fills and strokes, clips.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "content/GraphicsState.h"
#include "content/Path.h"
#include "content/PathBuilder.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfGeometry.h"
#include "writer/TilingPattern.h"

namespace {

PdfMatrix AsPdfMatrix(const double m[6])
{
    return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

// The negated test also sends NaN to 0, which a plain comparison with 0 would let through to the
// cast. Values between are cut off, so 0.5 gives 127.
uint8_t ColorByte(double value)
{
    if (!(value > 0))
        return 0;
    return value >= 1 ? 255 : static_cast<uint8_t>(value * 255);
}

bool PaintsWithPattern(const CPdfColorSpace* space)
{
    return space != nullptr && space->GetFamily() == PDFCS_PATTERN;
}

// The state's blend mode on the device (Normal is mode 0 there).
int32_t DeviceBlendMode(const CSLState& state)
{
    // The state's modes 0 and 1 both mean Normal; higher ones are passed on unchanged.
    return state.blendMode <= 1 ? HUL_BLEND_NORMAL : state.blendMode;
}

// Paints with one colour. The blend mode is set around the call and put back to normal, so later
// drawing on the same context does not inherit it.
void FillPathSolid(IHULRenderDevice* device, void* context, IHULRenderPath* path, const CSLState& state,
                   int32_t fillMode)
{
    double rgb[3] = {0, 0, 0};
    state.GetFillColorRGB(rgb);
    // The brush takes its bytes in the order blue, green, red, alpha.
    const uint8_t bgra[4] = {ColorByte(rgb[2]), ColorByte(rgb[1]), ColorByte(rgb[0]), ColorByte(state.fillAlpha)};
    std::unique_ptr<IHULRenderBrush> brush(device->CreateSolidBrush(bgra));
    if (!brush)
        return;
    device->SetBlendMode(context, DeviceBlendMode(state));
    device->FillPath(context, brush.get(), path, fillMode, HUL_SMOOTH_ANTIALIAS, false, nullptr, false, false);
    device->SetBlendMode(context, HUL_BLEND_NORMAL);
}

// The path is already in device coordinates when Draw passes it; the matrix is for the pen, whose
// width is still in the units of the state.
void StrokePathSolid(IHULRenderDevice* device, void* context, IHULRenderPath* path, const CSLState& state,
                     const double matrix[6])
{
    std::unique_ptr<IHULRenderPen> pen(device->CreatePen(context));
    if (!pen)
        return;
    ConfigurePen(device, pen.get(), &state, matrix, false);
    device->SetBlendMode(context, DeviceBlendMode(state));
    device->StrokePath(context, pen.get(), path, HUL_SMOOTH_ANTIALIAS, false, nullptr);
    device->SetBlendMode(context, HUL_BLEND_NORMAL);
}

// The tile of an uncoloured pattern (PaintType 2) in one colour: every
// pixel keeps its coverage and takes the colour (premultiplied).
std::unique_ptr<IHULRenderBitmap> RecolouredTile(IHULRenderBitmap* tile, const double rgb[3])
{
    // Works on a copy, so the pattern's own tile keeps its pixels for a use in another colour.
    std::unique_ptr<IHULRenderBitmap> copy(tile->Clone());
    if (!copy)
        return nullptr;
    const int32_t width = copy->GetWidth(), height = copy->GetHeight();
    const uint8_t colour[3] = {ColorByte(rgb[2]), ColorByte(rgb[1]), ColorByte(rgb[0])};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t px[4];
            copy->GetPixel(x, y, px);
            // The fourth byte is the coverage and stays as it is. A colour byte of 200 at coverage
            // 128 becomes 200 * 128 / 255 = 100.
            for (int32_t c = 0; c < 3; ++c)
                px[c] = static_cast<uint8_t>(colour[c] * px[3] / 255);
            copy->SetPixel(x, y, px);
        }
    return copy;
}

// Paints the path with the tile of a tiling pattern repeated on the device:
// fills it, or fills the outline of its stroke when a pen is given. The
// tile of an uncoloured pattern takes the colour of the fill or stroke.
void PaintPathTiling(IHULRenderDevice* device, void* context, IHULRenderPath* path, CSLState* state,
                     CSLGraphicObject* object, int32_t fillMode, const double matrix[6], IHULRenderPen* pen)
{
    // A missing pattern or one of another kind paints nothing, which is why FillPathWithPattern
    // can pass on whatever is not a shading.
    if (object == nullptr || object->GetKind() != GRAPHIC_TILING_PATTERN)
        return;
    auto* pattern = static_cast<CPdfTilingPattern*>(object);
    // The tile is borrowed from the pattern and is not deleted here.
    IHULRenderBitmap* tile = pattern->GetPatternImage(device, context, matrix, state);
    if (tile == nullptr)
        return;
    // Owns the recoloured copy. It is declared out here because the tile pointer refers to it
    // until the fill is done.
    std::unique_ptr<IHULRenderBitmap> recoloured;
    if (pattern->paintType == 2) {
        double rgb[3] = {0, 0, 0};
        if (pen != nullptr)
            state->GetStrokeColorRGB(rgb);
        else
            state->GetFillColorRGB(rgb);
        recoloured = RecolouredTile(tile, rgb);
        if (!recoloured)
            return;
        tile = recoloured.get();
    }
    std::unique_ptr<IHULRenderPath> outline;
    if (pen != nullptr) {
        // Widen changes the path it is called on, so it gets a copy and the caller's path stays
        // usable for a clip later.
        outline.reset(device->CreatePath(path));
        if (!outline)
            return;
        outline->Widen(pen);
        path = outline.get();
        // The outline of a stroke can overlap itself, where the even-odd rule would leave holes; 1
        // selects the nonzero rule.
        fillMode = 1;
    }
    const double* p = pattern->placement;
    const CFloatMatrix placement{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
                                 static_cast<float>(p[3]), static_cast<float>(p[4]), static_cast<float>(p[5])};
    std::unique_ptr<IHULRenderBrush> brush(device->CreateTextureBrush(tile, pattern->paintType, &placement));
    if (!brush)
        return;
    device->SetBlendMode(context, DeviceBlendMode(*state));
    device->FillPath(context, brush.get(), path, fillMode, HUL_SMOOTH_ANTIALIAS, false, nullptr, false, false);
    device->SetBlendMode(context, HUL_BLEND_NORMAL);
}

// A stroke with a tiling pattern: the outline of the stroke the solid pen
// would draw, filled with the pattern's tile.
void StrokePathTiling(IHULRenderDevice* device, void* context, IHULRenderPath* path, CSLState* state,
                      const double deviceMatrix[6], const double matrix[6])
{
    std::unique_ptr<IHULRenderPen> pen(device->CreatePen(context));
    if (!pen)
        return;
    // The pen needs the full matrix, including the state's own, while the tile below is placed
    // with the outer matrix alone.
    ConfigurePen(device, pen.get(), state, deviceMatrix, false);
    PaintPathTiling(device, context, path, state, state->strokePattern, 1, matrix, pen.get());
}

// A fill with the state's shading pattern: the shading drawn inside the path.
void FillPathShading(IHULRenderDevice* device, void* context, IHULRenderPath* path, CSLState* state,
                     int32_t fillMode, const double matrix[6])
{
    // The clip confines the shading to the path, and the saved state takes that clip away again,
    // so save, clip, draw and restore must stay in this order. The pattern is used without a null
    // test: callers check that its kind is a shading first.
    const int32_t saved = device->SaveState(context);
    device->ClipPath(context, path, 1, fillMode, HUL_SMOOTH_ANTIALIAS, state->flatness, false, nullptr);
    device->SetBlendMode(context, DeviceBlendMode(*state));
    state->fillPattern->Draw(device, context, matrix, nullptr, nullptr, state, false, false);
    device->SetBlendMode(context, HUL_BLEND_NORMAL);
    device->RestoreState(context, saved, false, nullptr);
}

// The kind of the state's pattern of the fill or stroke, or -1.
int32_t PatternKind(CSLGraphicObject* pattern)
{
    // The -1 stands for no pattern and lets callers compare kinds without a null test of their
    // own.
    return pattern != nullptr ? pattern->GetKind() : -1;
}

}  // namespace

// Fills a ready path with the state's pattern for callers outside this file. It does not look at
// the colour space, so the caller decides that a pattern applies.
void FillPathWithPattern(IHULRenderDevice* device, void* context, IHULRenderPath* path, CSLState* state,
                         int32_t fillMode, const double matrix[6])
{
    if (device == nullptr || path == nullptr || state == nullptr)
        return;
    if (PatternKind(state->fillPattern) == GRAPHIC_SHADING)
        FillPathShading(device, context, path, state, fillMode, matrix);
    else
        PaintPathTiling(device, context, path, state, state->fillPattern, fillMode, matrix, nullptr);
}

// Sets up a pen from the state in one of two ways. With scaled, width, miter limit and dashes are
// mapped by the matrix here; without it, width and miter stay as they are and raster and GDI pens
// receive the matrix as a transform.
void ConfigurePen(IHULRenderDevice* device, IHULRenderPen* pen, const CSLState* state, const double matrix[6],
                  bool scaled)
{
    if (device == nullptr || pen == nullptr || state == nullptr)
        return;
    const PdfMatrix m = AsPdfMatrix(matrix);
    double width = state->lineWidth;
    double miter = state->miterLimit;
    if (scaled) {
        width = PdfMatrixTransformLength(m, width);
        miter = PdfMatrixTransformLength(m, miter);
    }
    // Joins 0 miter, 1 round, 2 bevel and caps 0 butt, 1 round, 2 square in
    // the device's numbering.
    static constexpr int32_t kJoins[3] = {ZEM_JOIN_MITER, ZEM_JOIN_ROUND, ZEM_JOIN_BEVEL};
    static constexpr int32_t kCaps[3] = {ZEM_CAP_FLAT, ZEM_CAP_ROUND, ZEM_CAP_SQUARE};
    // A join or cap outside 0 to 2 falls back to miter or flat, which also keeps the table index
    // in range.
    const int32_t join = state->lineJoin >= 0 && state->lineJoin <= 2 ? kJoins[state->lineJoin] : ZEM_JOIN_MITER;
    const int32_t cap = state->lineCap >= 0 && state->lineCap <= 2 ? kCaps[state->lineCap] : ZEM_CAP_FLAT;
    // The caps inside a dash pattern know round and flat; a square cap becomes flat there.
    const int32_t dashCap = cap == ZEM_CAP_ROUND ? ZEM_CAP_ROUND : ZEM_CAP_FLAT;

    const double* array = nullptr;
    int32_t count = 0;
    double phase = 0;
    state->GetDash(&array, &count, &phase);
    std::vector<double> dashes;
    // Unscaled dashes are stored as multiples of the line width. A width near zero would blow them
    // up or divide by zero, so 1 is used in its place.
    const double divisor = std::fabs(width) < 0.05 ? 1.0 : width;
    auto scaleDash = [&](double value) {
        double out = PdfMatrixTransformLength(m, value);
        if (!scaled)
            out /= divisor;
        // A dash of no length becomes a tiny one, so the pattern holds no zero entry.
        return std::fabs(out) < 0.0001 ? 0.001 : out;
    };
    if (array != nullptr && count > 0) {
        for (int32_t i = 0; i < count; ++i)
            dashes.push_back(scaleDash(array[i]));
        // The phase is mapped and divided like the dashes, but zero is a valid phase and is kept.
        phase = PdfMatrixTransformLength(m, phase);
        if (!scaled)
            phase /= divisor;
    }

    double rgb[3] = {0, 0, 0};
    state->GetStrokeColorRGB(rgb);
    // Alpha is in the top byte, then red, green and blue: opaque red is 0xFFFF0000.
    const uint32_t argb = uint32_t(ColorByte(state->strokeAlpha)) << 24 | uint32_t(ColorByte(rgb[0])) << 16 |
                          uint32_t(ColorByte(rgb[1])) << 8 | ColorByte(rgb[2]);
    pen->SetColor(argb);
    pen->SetWidth(width);
    pen->SetMiterLimit(miter);
    pen->SetLineJoin(join);
    if (!dashes.empty()) {
        pen->SetLineCaps(cap, cap, dashCap);
        // Both devices' pens are the raster kit's: dash lengths in device units.
        if (device->GetKind() == HUL_DEVICE_RASTER || device->GetKind() == HUL_DEVICE_GDI)
            for (double& dash : dashes)
                dash *= width;
        pen->SetDashPattern(dashes.data(), static_cast<int32_t>(dashes.size()), phase);
        pen->SetDashStyle(ZEM_DASH_CUSTOM);
    } else {
        pen->SetLineCaps(cap, cap, dashCap);
        pen->SetDashStyle(1);
    }
    // A scaled pen already has the matrix in its width, so giving it the transform too would apply
    // the matrix twice.
    if ((device->GetKind() == HUL_DEVICE_RASTER || device->GetKind() == HUL_DEVICE_GDI) && !scaled)
        pen->SetTransform(CFloatMatrix(float(matrix[0]), float(matrix[1]), float(matrix[2]), float(matrix[3]),
                                       float(matrix[4]), float(matrix[5])));
}

// Replays the stored items into a device path, then fills, strokes and clips with that one path,
// in this order, so the stroke lies over the fill.
void CSLPath::Draw(IHULRenderDevice* device, void* context, const double matrix[6], const double*, void*,
                   CSLState* state, bool, bool)
{
    if (device == nullptr || state == nullptr)
        return;
    PdfMatrix combined;
    const PdfMatrix outer = matrix != nullptr ? AsPdfMatrix(matrix) : PdfMatrix{};
    // The state's matrix applies first and the caller's matrix after it.
    PdfMatrixConcat(AsPdfMatrix(state->ctm), outer, &combined);
    const double deviceMatrix[6] = {combined.a, combined.b, combined.c, combined.d, combined.e, combined.f};
    std::unique_ptr<IHULRenderPath> path(device->CreatePath(nullptr));
    if (!path)
        return;
    // The builder does not own the path and maps each point as it is fed, so the device path comes
    // out in device coordinates.
    CSLPathBuilder builder(path.get(), deviceMatrix, device->IsYAxisDown());
    for (const auto& [opcode, value] : Items())
        builder.Feed(opcode, value);

    const int32_t kind = paintKind;
    // A path that already ends with a close is not closed twice.
    const bool closed = !Items().empty() && Items().back().first == 6;
    if (!closed && (kind == PAINT_CLOSE_STROKE || kind == PAINT_CLOSE_FILL_STROKE || kind == PAINT_CLOSE_EOFILL_STROKE))
        path->CloseFigure();
    // The stroke-only kinds get 0 here as well, which does no harm because just the fills use
    // fillMode.
    const bool winding = kind == PAINT_FILL || kind == PAINT_FILL_STROKE || kind == PAINT_CLOSE_FILL_STROKE;
    const int32_t fillMode = winding ? 1 : 0;
    const bool fills = kind == PAINT_FILL || kind == PAINT_EOFILL || kind == PAINT_FILL_STROKE ||
                       kind == PAINT_EOFILL_STROKE || kind == PAINT_CLOSE_FILL_STROKE ||
                       kind == PAINT_CLOSE_EOFILL_STROKE;
    const bool strokes = kind >= PAINT_STROKE && kind <= PAINT_CLOSE_EOFILL_STROKE;
    if (fills && !PaintsWithPattern(state->fillColorSpace))
        FillPathSolid(device, context, path.get(), *state, fillMode);
    else if (fills) {
        // A pattern is placed relative to its content stream and not to the current matrix, so it
        // gets the outer matrix without the state's.
        const double outerMatrix[6] = {outer.a, outer.b, outer.c, outer.d, outer.e, outer.f};
        if (PatternKind(state->fillPattern) == GRAPHIC_SHADING)
            FillPathShading(device, context, path.get(), state, fillMode, outerMatrix);
        else
            PaintPathTiling(device, context, path.get(), state, state->fillPattern, fillMode, outerMatrix, nullptr);
    }
    // A shading pattern strokes with the solid stroke colour.
    if (strokes && (!PaintsWithPattern(state->strokeColorSpace) || PatternKind(state->strokePattern) == GRAPHIC_SHADING))
        StrokePathSolid(device, context, path.get(), *state, deviceMatrix);
    else if (strokes && PatternKind(state->strokePattern) == GRAPHIC_TILING_PATTERN) {
        // Reached for a tiling pattern alone: with a pattern colour space but no usable pattern,
        // nothing is stroked.
        const double outerMatrix[6] = {outer.a, outer.b, outer.c, outer.d, outer.e, outer.f};
        StrokePathTiling(device, context, path.get(), state, deviceMatrix, outerMatrix);
    }
    // Clipping comes last so that it does not cut this path's own stroke to its inner half. Mode 1
    // is nonzero and mode 2 even-odd, and the clip stays on the context after the return.
    if (clipMode == 1 || clipMode == 2)
        device->ClipPath(context, path.get(), 1, clipMode == 1 ? 1 : 0, HUL_SMOOTH_ANTIALIAS, state->flatness, false,
                         nullptr);
}
