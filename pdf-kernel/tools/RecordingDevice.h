/*
 * Paths, pens and brushes only remember what they are told; the device turns them into a line when
 * a clip, stroke or fill call uses them, and appends it to calls in the order the calls arrive. A
 * path carries its segments as ready text, which is added to the end of that line. The device
 * casts paths, pens and brushes back without a check, so they must come from its own CreatePath,
 * CreatePen and CreateSolidBrush. Several drawing methods are empty and leave no line. The public
 * fields kind, yDown and clipBounds set what a drawing run is told about the device.
 */
#pragma once
// A device that writes the calls a drawing run makes as lines of text (paths
// with their segments, fills, strokes, clips, saves, restores, layers) and
// draws nothing. Numbers are printed rounded to 0.01.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "render/HULRenderDevice.h"

// Builds its text as the segments are added and keeps no geometry apart from the last point, so
// questions about bounds, visibility or flattening are answered with false.
class CRecordingPath final : public IHULRenderPath {
public:
    // Reports the end point set by MoveTo, LineTo, QuadTo or CubicTo, the only methods that update
    // it. Before any of them it is 0, 0.
    void GetLastPoint(double& x, double& y) override { x = lastX, y = lastY; }
    void MoveTo(double x, double y) override { Add("m", {x, y}), lastX = x, lastY = y; }
    void LineTo(double x, double y) override { Add("l", {x, y}), lastX = x, lastY = y; }
    void QuadTo(double cx, double cy, double x, double y) override { Add("q", {cx, cy, x, y}), lastX = x, lastY = y; }
    void CubicTo(double a, double b, double c, double d, double x, double y) override
    {
        Add("c", {a, b, c, d, x, y}), lastX = x, lastY = y;
    }
    // Only the name is recorded, without the numbers, so two different arcs read the same in the
    // output. AddBezier and AddEllipse do likewise.
    void AddArc(const double*, double, double, const CFloatMatrix*) override { Add("arc", {}); }
    void Reset() override { text.clear(); }
    void StartFigure() override {}
    void CloseFigure() override { Add("h", {}); }
    void AddLine(double x1, double y1, double x2, double y2) override { Add("line", {x1, y1, x2, y2}); }
    void AddBezier(double, double, double, double, double, double, double, double) override { Add("bezier", {}); }
    void AddEllipse(double, double, double, double) override { Add("ellipse", {}); }
    void AddRectangle(double x, double y, double w, double h) override { Add("re", {x, y, w, h}); }
    void Rotate(double) override {}
    void AddPath(IHULRenderPath*, bool) override {}
    void SetFillMode(int32_t) override {}
    bool GetBounds(double*, double) override { return false; }
    // No copy is made; a caller has to cope with the null.
    IHULRenderPath* Clone() override { return nullptr; }
    void Reverse() override {}
    void Widen(IHULRenderPen*) override {}
    bool Flatten(double, std::vector<double>&, std::vector<int32_t>&) override { return false; }
    void Transform(const CFloatMatrix&) override {}
    bool SnapRectangle() override { return false; }
    bool IsVisible(double, double) override { return false; }
    bool IsOutlineVisible(double, double, IHULRenderPen*) override { return false; }

    // Rounds to 0.01 and prints with %g, which drops trailing zeros and keeps six significant
    // digits: 12.346 becomes 12.35, and 123456.78 becomes 123457.
    static std::string Number(double value)
    {
        char text[32];
        double rounded = std::round(value * 100) / 100;
        // Rounding -0.004 gives negative zero, which would print as "-0". It compares equal to 0
        // and is replaced by a plain zero, so the text does not depend on the sign.
        std::snprintf(text, sizeof text, "%g", rounded == 0 ? 0.0 : rounded);
        return text;
    }
    // Puts a space before the operator and before each value, so the text can follow a call name
    // directly: "l" with 1 and 2.5 adds " l 1 2.5".
    void Add(const char* op, std::vector<double> values)
    {
        text += " ";
        text += op;
        for (double value : values) {
            text += ' ';
            text += Number(value);
        }
    }
    std::string text;
    double lastX = 0, lastY = 0;
};

// Holds the settings until StrokePath reads them. That method prints colour, scaled width and dash
// lengths; caps, join, dash style and phase are kept here but do not reach its line.
class CRecordingPen final : public IHULRenderPen {
public:
    void SetWidth(double w) override { width = w; }
    void SetColor(uint32_t argb) override { color = argb; }
    // Keeps the start cap only; the other two arguments are dropped.
    void SetLineCaps(int32_t start, int32_t, int32_t) override { cap = start; }
    void SetLineCap(int32_t c) override { cap = c; }
    void SetMiterLimit(double) override {}
    void SetLineJoin(int32_t j) override { join = j; }
    void SetDashPattern(const double* lengths, int32_t count, double offset) override
    {
        // Copies the lengths, so the caller's array need not outlive the call. A count of 0
        // empties the list, and the stroke line then shows no dashes.
        dashes.assign(lengths, lengths + count);
        phase = offset;
    }
    void SetDashStyle(int32_t style) override { dashStyle = style; }
    void SetBrush(IHULRenderBrush*) override {}
    // Reduces the matrix to one factor, the square root of the area scale. Factors 2 and 8 on the
    // axes give 4, a pure rotation gives 1, and a mirrored matrix counts as its positive size.
    // Each call replaces the factor of the one before.
    void SetTransform(const CFloatMatrix& m) override { scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }
    double width = 1, phase = 0, scale = 1;
    // Opaque black, alpha in the top byte; this is what a pen shows if SetColor is never called.
    uint32_t color = 0xff000000;
    int32_t cap = 0, join = 0, dashStyle = 1;
    std::vector<double> dashes;
};

class CRecordingBrush final : public IHULRenderBrush {
public:
    // Packs blue, green, red, alpha bytes into 0xAARRGGBB: 10 20 30 ff becomes ff302010. Alpha is
    // widened to unsigned before the shift, since 0x80 or more shifted by 24 does not fit a signed
    // int.
    explicit CRecordingBrush(const uint8_t bgra[4]) : color(uint32_t(bgra[3]) << 24 | bgra[2] << 16 | bgra[1] << 8 | bgra[0]) {}
    int32_t GetKind() override { return 0; }
    void GetColor(uint8_t bgra[4]) override
    {
        // Undoes the constructor's packing: byte 0 is the lowest eight bits, blue, and byte 3 is
        // alpha.
        for (int i = 0; i < 4; ++i)
            bgra[i] = uint8_t(color >> (8 * i));
    }
    void SetColor(uint32_t argb) override { color = argb; }
    uint32_t color;
};

class CRecordingDevice final : public IHULRenderDevice {
public:
    static std::string Hex(uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", value);
        return text;
    }
    // Returns a reference into the path itself, so it is good only while that path exists.
    static const std::string& PathText(IHULRenderPath* path) { return static_cast<CRecordingPath*>(path)->text; }

    int32_t GetKind() override { return kind; }
    // Leaves its line but hands back no bitmap to draw into.
    IHULRenderBitmap* BeginLayer(int32_t, int32_t) override { return Log("begin_layer"), nullptr; }
    void EndLayer() override { Log("end_layer"); }
    // A non-null handle is all a caller gets; the methods that take a context ignore it.
    void* CreateContext(int32_t, void*, double*, double*) override { return this; }
    void ReleaseContext(void*) override {}
    void* BeginPageBuffer(void*, double, double, double, double) override { return nullptr; }
    void* EndPageBuffer() override { return nullptr; }
    void SetLayerOrigin(void*, int32_t, int32_t) override {}
    void SetBlendMode(void*, int32_t mode) override
    {
        // Mode 0 is not recorded, so a return to it leaves no line between the calls.
        if (mode != 0)
            Log("blend " + std::to_string(mode));
    }
    // Numbers the saves from 1 and never counts down on a restore, so each number is used once and
    // "restore 2" belongs to the second "save" line.
    int32_t SaveState(void*) override { return Log("save"), ++saves; }
    void RestoreState(void*, int32_t state, bool, const HULPrintOptions*) override
    {
        Log("restore " + std::to_string(state));
    }
    void GetPageBufferResolution(double* x, double* y) override { *x = *y = 72; }
    bool QueryReserved() override { return false; }
    bool IsYAxisDown() override { return yDown; }
    bool Lock() override { return true; }
    bool Unlock() override { return true; }
    IHULRenderBitmap* GetPageBufferBitmap() override { return nullptr; }
    bool IsPageBufferActive() override { return false; }
    void SetGamma(double) override {}
    double GetGamma() override { return 1; }
    // Each call makes a new, empty path and the argument is ignored. The device keeps no pointer
    // to it.
    IHULRenderPath* CreatePath(IHULRenderPath*) override { return new CRecordingPath; }
    void ClipRect(void*, const double*, int32_t, bool, const HULPrintOptions*) override { Log("clip_rect"); }
    void ClipPath(void*, IHULRenderPath* path, int32_t, int32_t fillMode, int32_t, int32_t, bool,
                  const HULPrintOptions*) override
    {
        // Fill mode 0 is even-odd and any other value nonzero, here as in FillPath. No space is
        // added because the path text begins with one.
        Log(std::string(fillMode == 0 ? "clip_eo" : "clip_nz") + PathText(path));
    }
    void ClipPolygons(void*, const int32_t*, const int32_t*, int32_t, int32_t, bool, const HULPrintOptions*) override {}
    void GetClipBounds(void*, double* rect, bool, const HULPrintOptions*) override
    {
        // The answer is fixed: recorded clips do not narrow it. Set clipBounds before a run to
        // test with a smaller area.
        std::copy(clipBounds, clipBounds + 4, rect);
    }
    void DrawRectangle(void*, IHULRenderPen*, const double*, int32_t, bool, const HULPrintOptions*) override {}
    void StrokePath(void*, IHULRenderPen* pen, IHULRenderPath* path, int32_t, bool, const HULPrintOptions*) override
    {
        auto* p = static_cast<CRecordingPen*>(pen);
        // Width is printed after scaling, so a width of 1.5 under a factor of 2 shows "w 3". A
        // dashed line reads like "stroke ff000000 w 1 d 3 m 0 0 l 10 0".
        std::string line = "stroke " + Hex(p->color) + " w " + CRecordingPath::Number(p->width * p->scale);
        for (double dash : p->dashes)
            line += " d " + CRecordingPath::Number(dash);
        Log(line + PathText(path));
    }
    void FillRectangle(void*, IHULRenderBrush* brush, const double* rect, int32_t, int32_t, bool,
                       const HULPrintOptions*) override
    {
        // The four numbers are printed in the order of the array passed in, with no conversion
        // between corners and sizes.
        Log("fill_rect " + Hex(static_cast<CRecordingBrush*>(brush)->color) + " " + CRecordingPath::Number(rect[0]) +
            " " + CRecordingPath::Number(rect[1]) + " " + CRecordingPath::Number(rect[2]) + " " +
            CRecordingPath::Number(rect[3]));
    }
    void FillPath(void*, IHULRenderBrush* brush, IHULRenderPath* path, int32_t fillMode, int32_t, bool,
                  const HULPrintOptions*, bool, bool) override
    {
        Log(std::string(fillMode == 0 ? "fill_eo " : "fill_nz ") + Hex(static_cast<CRecordingBrush*>(brush)->color) +
            PathText(path));
    }
    void FillStrokeOutline(void*, IHULRenderBrush*, IHULRenderPen*, IHULRenderPath*, int32_t, int32_t, bool,
                           const HULPrintOptions*, bool) override {}
    IHULRenderBitmap* CreateBitmapFromDib(const HULBitmapInfo*, const void*) override { return nullptr; }
    IHULRenderBitmap* CreateBitmap(int32_t, int32_t) override { return nullptr; }
    void DrawBitmap(void*, double, double, double, IHULRenderBitmap*, bool, const HULPrintOptions*) override {}
    void DrawDib(void*, double, double, const HULBitmapInfo*, const void*, bool, const HULPrintOptions*) override {}
    void DrawDibParallelogram(void*, const uint8_t*, const uint8_t*, const double*, const double*, const HULBitmapInfo*,
                              const void*, bool, const HULPrintOptions*) override {}
    void DrawDibKeyed(void*, const uint8_t* low, const uint8_t* high, const double* rect, const double*,
                      const HULBitmapInfo* info, const void*, bool, const HULPrintOptions*) override
    {
        // Both key colours arrive blue first and are printed red first, with zero in the top byte.
        // Only the first two values of the rectangle are shown.
        Log("dib_keyed " + Hex(low[2] << 16 | low[1] << 8 | low[0]) + " " + Hex(high[2] << 16 | high[1] << 8 | high[0]) +
            " " + Num(rect[0]) + " " + Num(rect[1]) + " " + Size(info));
    }
    void DrawDibRect(void*, const double*, const double*, const HULBitmapInfo*, const void*, bool,
                     const HULPrintOptions*) override {}
    void DrawDibTransformed(void*, const CFloatMatrix* m, const HULBitmapInfo* info, const void*, const uint8_t*,
                            uint32_t rop, bool, const HULPrintOptions*, bool encoded) override
    {
        // Matrix values go through Num and not Number, since rounding to 0.01 would wipe out small
        // factors.
        Log("dib_matrix " + Num(m->a) + " " + Num(m->b) + " " + Num(m->c) + " " + Num(m->d) + " " + Num(m->e) + " " +
            Num(m->f) + " " + Size(info) + " rop " + Hex(rop) + (encoded ? " encoded" : ""));
    }
    void DrawDibAt(void*, double x, double y, const HULBitmapInfo* info, const void*, const uint8_t* ink,
                   uint32_t rop, bool, const HULPrintOptions*) override
    {
        // The ink colour is optional; without one the line ends after the raster operation.
        Log("dib_at " + Num(x) + " " + Num(y) + " " + Size(info) + " rop " + Hex(rop) +
            (ink != nullptr ? " ink " + Hex(ink[2] << 16 | ink[1] << 8 | ink[0]) : ""));
    }
    void DrawDibMasked(void*, double x, double y, const HULBitmapInfo* info, const void*, double, double,
                       const HULBitmapInfo* mask, const void*, uint32_t, bool, const HULPrintOptions*) override
    {
        Log("dib_masked " + Num(x) + " " + Num(y) + " " + Size(info) + " mask " + Size(mask));
    }
    void DrawBitmapDarken(void*, double, double, double, IHULRenderBitmap*, bool, const HULPrintOptions*) override {}
    void DrawGlyphMask(void*, const HULGlyphMask* mask, int32_t x, int32_t y, uint32_t argb) override
    {
        Log("glyph " + Hex(argb) + " " + std::to_string(mask->width) + "x" + std::to_string(mask->height) + " at " +
            std::to_string(x) + " " + std::to_string(y));
    }
    IHULRenderBrush* CreateSolidBrush(const uint8_t bgra[4]) override { return new CRecordingBrush(bgra); }
    // Solid brushes are the only kind this device makes; requests for textures and gradients get
    // null.
    IHULRenderBrush* CreateTextureBrush(IHULRenderBitmap*, int32_t, const CFloatMatrix*) override { return nullptr; }
    IHULRenderBrush* CreateTextureRectBrush(IHULRenderBitmap*, int32_t, double, double, double, double) override
    {
        return nullptr;
    }
    IHULRenderBrush* CreateLinearGradientBrush(const double*, const double*, const uint8_t*, const uint8_t*) override
    {
        return nullptr;
    }
    IHULRenderBrush* CreateEllipseGradientBrush(double, double, double, double, const double*) override
    {
        return nullptr;
    }
    IHULRenderPen* CreatePen(void*) override { return new CRecordingPen; }

    void Log(const std::string& line) { calls.push_back(line); }
    // Prints with six significant digits and no rounding to 0.01: 0.123456 stays whole here, while
    // Number gives 0.12.
    static std::string Num(double value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }
    // Width x height and bits of a bitmap.
    static std::string Size(const HULBitmapInfo* info)
    {
        // A bitmap header may carry a negative height to mark rows stored top-down, so the sign is
        // dropped: 8 by -16 at 1 bit prints "8x16x1".
        return std::to_string(info->header.width) + "x" + std::to_string(std::abs(info->header.height)) + "x" +
               std::to_string(info->header.bitCount);
    }
    // Grows for as long as the device lives; nothing here clears it, so a device used for a second
    // run holds the lines of both.
    std::vector<std::string> calls;
    int32_t saves = 0;
    // What GetClipBounds answers (x0, y0, x1, y1).
    double clipBounds[4] = {-10000, -10000, 10000, 10000};
    // Returned by GetKind; it can be changed before a run to see what the drawing code does for
    // another kind of device.
    int32_t kind = HUL_DEVICE_RASTER;
    bool yDown = true;
};
