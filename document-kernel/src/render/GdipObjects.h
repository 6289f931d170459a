#pragma once
// The GDI+ flavour of the device objects, made and taken by the GDI+ device.
// Paths keep GDI+'s model (points with types: 0 start, 1 line, 3 Bezier, 0x80
// closes the figure) and its rules where they differ from the raster kit's:
// a tracked current point, arcs by GDI+'s ellipse angles, connect flags,
// no flattening out. Regions are kept in whole device pixels by their pixel
// centres, without rounding. The pen keeps GDI+'s width and dash model
// (dash lengths in multiples of the width); bitmaps are 32-bit ARGB whose
// pixels read and write unpremultiplied. Drawing goes through the raster
// kit's paths and paints.
#include <memory>
#include <vector>

#include "render/KitObjects.h"

enum GdipPointType : uint8_t { GDIP_START = 0, GDIP_LINE = 1, GDIP_BEZIER = 3, GDIP_TYPE_MASK = 7, GDIP_CLOSE = 0x80 };

class CZemGdipPen;

class CZemGdipPath final : public IZemRenderPath {
public:
    std::vector<KitPoint> points;
    std::vector<uint8_t> types;
    int32_t fillMode = 1;  // 0 alternate, 1 winding

    void GetLastPoint(double& x, double& y) override;
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void QuadTo(double cx, double cy, double x, double y) override;
    void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) override;
    void AddArc(const double rect[4], double startDegrees, double sweepDegrees, const CFloatMatrix* matrix) override;
    void Reset() override;
    void StartFigure() override { newFigure_ = true; }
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
    // Widens, then flattens the outline at the flatness (device pixels).
    void WidenAt(IZemRenderPen* pen, double flatness);
    // Curves become lines within the flatness (0.25 when it is not positive).
    void FlattenAt(double flatness);
    bool Flatten(double, std::vector<double>&, std::vector<int32_t>&) override { return false; }
    void Transform(const CFloatMatrix& matrix) override;
    bool SnapRectangle() override;
    bool IsVisible(double x, double y) override;
    bool IsOutlineVisible(double x, double y, IZemRenderPen* pen) override;

    // GDI+'s own arc: angles on the ellipse (degrees from the x axis to the
    // point), connected to the open figure.
    void AddEllipseArc(double x, double y, double width, double height, double startAngle, double sweepAngle);
    CKitPath ToKitPath() const;
    void FromKitPath(const CKitPath& path);

private:
    void AddPoint(double x, double y, uint8_t type);
    // Starts the figure at (x, y), or connects the open figure to it.
    void Connect(double x, double y);
    double currentX_ = 0, currentY_ = 0;
    bool newFigure_ = true;
};

class CZemGdipRegion final : public IZemRenderRegion {
public:
    bool infinite = true;
    CKitRegion region;  // when not infinite

    void SetInfinite() override { infinite = true; }
    void IntersectRegion(IZemRenderRegion* other) override { CombineRegion(other, 1); }
    void IntersectPath(IZemRenderPath* path) override { CombinePath(path, 1); }
    void IntersectRect(double left, double top, double right, double bottom) override
    {
        CombineRect(left, top, right, bottom, 1);
    }
    bool IsVisiblePoint(double x, double y) override;
    bool IsVisibleRect(double left, double top, double right, double bottom) override;
    bool ContainsRect(double left, double top, double right, double bottom) override;
    void UnionRegion(IZemRenderRegion* other) override { CombineRegion(other, 2); }
    void UnionPath(IZemRenderPath* path) override { CombinePath(path, 2); }
    void UnionRect(double left, double top, double right, double bottom) override
    {
        CombineRect(left, top, right, bottom, 2);
    }
    void GetBounds(double out[4]) override;

    // The region as pixels (the plane's rectangle when infinite).
    CKitRegion Pixels() const;
    // Combines with the pixels of another shape by a combine code.
    void Combine(const CKitRegion& other, bool otherInfinite, int32_t combine);
    void CombineRegion(IZemRenderRegion* other, int32_t combine);
    void CombinePath(IZemRenderPath* path, int32_t combine);
    void CombineRect(double left, double top, double right, double bottom, int32_t combine);
};

// Pixels whose centres lie in the rectangle (no rounding of the edges).
KitIRect PixelCentreRect(double left, double top, double right, double bottom);

class CZemGdipPen final : public IZemRenderPen {
public:
    void SetWidth(double width) override;
    void SetColor(uint32_t argb) override { color_ = argb; }
    void SetLineCaps(int32_t start, int32_t end, int32_t dashCap) override;
    void SetLineCap(int32_t cap) override;
    void SetMiterLimit(double limit) override;
    void SetLineJoin(int32_t join) override;
    void SetDashPattern(const double* lengths, int32_t count, double offset) override;
    void SetDashStyle(int32_t style) override { dashStyle_ = style == ZEM_DASH_CUSTOM ? ZEM_DASH_CUSTOM : 0; }
    void SetBrush(IZemRenderBrush* brush) override;
    void SetTransform(const CFloatMatrix& matrix) override;

    double Width() const { return width_; }
    uint32_t Color() const { return color_; }
    const std::vector<double>& DashArray() const { return dashArray_; }
    double DashOffset() const { return dashOffset_; }
    int32_t StartCap() const { return startCap_; }
    int32_t DashCap() const { return dashCap_; }
    // The kit paint that strokes as this pen, in device pixels.
    KitPaint Paint() const;

private:
    uint32_t color_ = 0xFF000000;
    double width_ = 1;
    double scale_ = 1;
    int32_t startCap_ = 0, endCap_ = 0, dashCap_ = 0;
    int32_t join_ = 0;
    double miterLimit_ = 10;
    int32_t dashStyle_ = 0;
    std::vector<double> dashArray_;
    double dashOffset_ = 0;
};

class CZemGdipBrush final : public IZemRenderBrush {
public:
    explicit CZemGdipBrush(uint32_t argb) : color_(argb) {}
    int32_t GetKind() override { return 0; }
    void GetColor(uint8_t bgra[4]) override;
    void SetColor(uint32_t argb) override { color_ = argb; }
    uint32_t Color() const { return color_; }

private:
    uint32_t color_;
};

// A 32-bit ARGB bitmap (kept premultiplied in a cairo surface).
class CZemGdipBitmap final : public IZemRenderBitmap {
public:
    explicit CZemGdipBitmap(_cairo_surface* surface) : kit_(surface) {}
    CZemGdipBitmap(int32_t width, int32_t height) : kit_(width, height) {}

    IZemRenderBitmap* Clone() override;
    void* GetNative() override { return kit_.GetNative(); }
    int32_t GetWidth() override { return kit_.GetWidth(); }
    int32_t GetHeight() override { return kit_.GetHeight(); }
    void GetPixel(int32_t x, int32_t y, uint8_t bgra[4]) override;
    void SetPixel(int32_t x, int32_t y, const uint8_t bgra[4]) override;
    bool IsRasterKit() override { return false; }
    void MultiplyAlphaBySamples(int32_t maskWidth, int32_t maskHeight, int32_t bitsPerSample, const uint8_t* data,
                                int64_t dataBytes) override;
    IZemRenderBitmap* MaskByLuminosity(IZemRenderBitmap* mask, const double* destRect, const double* sourceRect,
                                       const ZemLuminosityTransfer* transfer) override;
    bool ReservedQuery(int32_t) override { return false; }

    CZemKitBitmap& Kit() { return kit_; }

private:
    CZemKitBitmap kit_;
};

CZemGdipPath* GdipPathOf(IZemRenderPath* path);
CZemGdipBitmap* GdipBitmapOf(IZemRenderBitmap* bitmap);
