/*
 * Adapts the kit's plain value types to the IZemRender interfaces, so callers work through virtual
 * calls while this back end reads the public kit members. The path casts another path or a pen
 * handed to it back to its kit class to reach that member. Beside its geometry the path carries a
 * flag that decides how the next added line joins on. The pen keeps its inputs and recomputes its
 * paint from them, so width and transform may be set in either order. The brush mirrors one colour
 * into a fill and a stroke paint.
 */
#pragma once
// The raster kit's device objects: path, region, pen, brush and bitmap over
// CKitPath, CKitRegion, KitPaint and cairo image surfaces. The raster device
// makes them and reaches their kit parts directly.
#include <memory>

#include "render/KitPaint.h"
#include "render/KitPath.h"
#include "render/KitRegion.h"
#include "render/RenderObjects.h"

struct _cairo_surface;

class CZemKitPath final : public IZemRenderPath {
public:
    CKitPath path;
    // True when the next AddLine or AddBezier must open a new figure with a move; false when it
    // joins on from the last point. Code that writes to the path member directly leaves this flag
    // as it was.
    bool figureStart = true;

    void GetLastPoint(double& x, double& y) override;
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void QuadTo(double cx, double cy, double x, double y) override;
    void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override;
    void AddArc(const double rect[4], double startDegrees, double sweepDegrees, const CFloatMatrix* matrix) override;
    void Reset() override;
    void StartFigure() override;
    void CloseFigure() override;
    void AddLine(double x1, double y1, double x2, double y2) override;
    void AddBezier(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) override;
    void AddEllipse(double x, double y, double width, double height) override;
    void AddRectangle(double x, double y, double width, double height) override;
    void Rotate(double degrees) override;
    void AddPath(IZemRenderPath* other, bool connect) override;
    void SetFillMode(int32_t mode) override;
    bool GetBounds(double out[4], double penWidth) override;
    IZemRenderPath* Clone() override;
    void Reverse() override;
    void Widen(IZemRenderPen* pen) override;
    bool Flatten(double tolerance, std::vector<double>& points, std::vector<int32_t>& figureStarts) override;
    void Transform(const CFloatMatrix& matrix) override;
    bool SnapRectangle() override;
    bool IsVisible(double x, double y) override;
    bool IsOutlineVisible(double x, double y, IZemRenderPen* pen) override;

private:
    void StartAt(double x, double y);
};

class CZemKitRegion final : public IZemRenderRegion {
public:
    CKitRegion region;

    // The explicit call makes a new region infinite, whatever state CKitRegion itself starts in.
    CZemKitRegion() { region.SetInfinite(); }
    void SetInfinite() override { region.SetInfinite(); }
    void IntersectRegion(IZemRenderRegion* other) override;
    void IntersectPath(IZemRenderPath* path) override;
    void IntersectRect(double left, double top, double right, double bottom) override;
    bool IsVisiblePoint(double x, double y) override;
    bool IsVisibleRect(double left, double top, double right, double bottom) override;
    bool ContainsRect(double left, double top, double right, double bottom) override;
    void UnionRegion(IZemRenderRegion* other) override;
    void UnionPath(IZemRenderPath* path) override;
    void UnionRect(double left, double top, double right, double bottom) override;
    void GetBounds(double out[4]) override;
};

class CZemKitPen final : public IZemRenderPen {
public:
    KitPaint paint;

    CZemKitPen();
    void SetWidth(double width) override;
    void SetColor(uint32_t argb) override { paint.color = argb; }
    // KitPaint has a single cap for both ends, so the start cap decides and the other two
    // arguments are ignored.
    void SetLineCaps(int32_t start, int32_t, int32_t) override { SetLineCap(start); }
    void SetLineCap(int32_t cap) override;
    void SetMiterLimit(double limit) override;
    void SetLineJoin(int32_t join) override;
    void SetDashPattern(const double* lengths, int32_t count, double offset) override;
    void SetDashStyle(int32_t style) override;
    // Keeps the bare pointer without taking ownership or copying the brush's colour into paint;
    // the stroke colour comes from SetColor.
    void SetBrush(IZemRenderBrush* brush) override { brush_ = brush; }
    void SetTransform(const CFloatMatrix& matrix) override;

    // The width as set, before the scale and the 0.75 minimum that go into paint.strokeWidth.
    double Width() const { return width_; }

private:
    void ApplyDash();
    // Kept while another dash style is chosen, so a later switch to the custom style can still
    // apply it.
    std::vector<double> dashValues_;  // offset, then the lengths
    int32_t dashStyle_ = 1;
    double width_ = 1.0;
    // Length scale from the last SetTransform. Until SetWidth or SetTransform runs,
    // paint.strokeWidth stays at KitPaint's 0, which draws as a hairline, whatever width_ and
    // scale_ hold.
    double scale_ = 1.0;
    IZemRenderBrush* brush_ = nullptr;
};

class CZemKitBrush final : public IZemRenderBrush {
public:
    KitPaint fillPaint;
    KitPaint strokePaint;

    CZemKitBrush();
    int32_t GetKind() override { return 0; }
    void GetColor(uint8_t bgra[4]) override;
    void SetColor(uint32_t argb) override;
    uint32_t Color() const { return color_; }

private:
    // Held apart from the two paints, so GetColor and Color still report the colour set last if a
    // caller alters a paint, for instance its alpha.
    uint32_t color_ = 0xFFFFFFFF;
};

// Owns a premultiplied 32-bit cairo image surface, or nothing.
class CZemKitBitmap : public IZemRenderBitmap {
public:
    CZemKitBitmap() = default;
    // An 8888 bitmap, pixels not cleared; none when a side is 0 or less.
    CZemKitBitmap(int32_t width, int32_t height);
    // Takes over the surface (null: none).
    explicit CZemKitBitmap(_cairo_surface* surface);
    ~CZemKitBitmap() override;
    // Copying is barred because two objects would then own the same surface.
    CZemKitBitmap(const CZemKitBitmap&) = delete;
    CZemKitBitmap& operator=(const CZemKitBitmap&) = delete;

    IZemRenderBitmap* Clone() override;
    void* GetNative() override { return surface_; }
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    void GetPixel(int32_t x, int32_t y, uint8_t bgra[4]) override;
    void SetPixel(int32_t x, int32_t y, const uint8_t bgra[4]) override;
    bool IsRasterKit() override { return true; }
    void MultiplyAlphaBySamples(int32_t maskWidth, int32_t maskHeight, int32_t bitsPerSample, const uint8_t* data,
                                int64_t dataBytes) override;
    IZemRenderBitmap* MaskByLuminosity(IZemRenderBitmap*, const double*, const double*,
                                       const ZemLuminosityTransfer*) override
    {
        return nullptr;
    }
    bool ReservedQuery(int32_t) override { return false; }

    _cairo_surface* Surface() const { return surface_; }
    // First byte of the pixels, null without them.
    uint8_t* Pixels() const;
    int32_t Stride() const;
    void Replace(_cairo_surface* surface);

private:
    _cairo_surface* surface_ = nullptr;
};

// The kit part of an object of this back end, or null.
CKitPath* KitPathOf(IZemRenderPath* path);
CZemKitBitmap* KitBitmapOf(IZemRenderBitmap* bitmap);
