#pragma once
// The device objects that render devices hand out and take back: paths,
// regions, the pen, the solid brush and bitmaps. Each device kind makes and
// accepts only its own implementation; an argument of another kind, or null,
// makes an operation do nothing. Objects a device creates belong to the
// caller, who destroys them through the device's DestroyObject or their
// virtual destructor. No operation reports an error: an object whose native
// part could not be made ignores setters and answers false, zero or the empty
// rectangle (0, 0, -1, -1).
//
// Coordinates are doubles in device pixels, y downwards; rectangles are
// (left, top, right, bottom) unless named (x, y, width, height); angles in
// degrees. Colours are 32-bit ARGB words, not premultiplied; four-byte colours
// are blue, green, red, alpha (the same word stored little-endian).
#include <cstdint>
#include <vector>

#include "base/FloatMatrix.h"
#include "platform/Gdi.h"

class IEosStream;

// Cap numbers: 0 flat, 1 square, 2 round, 3 triangle, 17 square anchor,
// 18 round anchor. Join numbers: 0 miter, 1 bevel, 2 round, 3 clipped miter.
enum ZemLineCap : int32_t { ZEM_CAP_FLAT = 0, ZEM_CAP_SQUARE = 1, ZEM_CAP_ROUND = 2, ZEM_CAP_TRIANGLE = 3 };
enum ZemLineJoin : int32_t { ZEM_JOIN_MITER = 0, ZEM_JOIN_BEVEL = 1, ZEM_JOIN_ROUND = 2, ZEM_JOIN_MITER_CLIPPED = 3 };
// Dash style 3 makes a pen dashed; any other is solid.
constexpr int32_t ZEM_DASH_CUSTOM = 3;

class IZemRenderPen;

// What every device object derives from first: DestroyObject deletes through it.
class IZemDeviceObject {
public:
    virtual ~IZemDeviceObject() = default;
};

// A device path. Figures are built from moves, lines and curves; the fill
// rule is winding until SetFillMode(0).
class IZemRenderPath : public IZemDeviceObject {
public:
    virtual void GetLastPoint(double& x, double& y) = 0;
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    virtual void QuadTo(double cx, double cy, double x, double y) = 0;
    virtual void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) = 0;
    // The arc of the ellipse inscribed in the rectangle, mapped by the matrix.
    virtual void AddArc(const double rect[4], double startDegrees, double sweepDegrees, const CFloatMatrix* matrix) = 0;
    virtual void Reset() = 0;
    virtual void StartFigure() = 0;
    virtual void CloseFigure() = 0;
    virtual void AddLine(double x1, double y1, double x2, double y2) = 0;
    virtual void AddBezier(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) = 0;
    virtual void AddEllipse(double x, double y, double width, double height) = 0;
    virtual void AddRectangle(double x, double y, double width, double height) = 0;
    virtual void Rotate(double degrees) = 0;
    virtual void AddPath(IZemRenderPath* other, bool connect) = 0;
    // 0 even-odd (alternate), 1 winding.
    virtual void SetFillMode(int32_t mode) = 0;
    // Bounds of the points widened by half the pen width.
    virtual bool GetBounds(double out[4], double penWidth) = 0;
    virtual IZemRenderPath* Clone() = 0;
    virtual void Reverse() = 0;
    // Replaces the path by the outline of its stroke with the pen.
    virtual void Widen(IZemRenderPen* pen) = 0;
    // Line runs within the tolerance: points (x, y) and the index of each
    // figure's first point.
    virtual bool Flatten(double tolerance, std::vector<double>& points, std::vector<int32_t>& figureStarts) = 0;
    virtual void Transform(const CFloatMatrix& matrix) = 0;
    // An axis-parallel rectangle path becomes the same rectangle snapped to
    // whole pixels (true); any other path is left (false).
    virtual bool SnapRectangle() = 0;
    virtual bool IsVisible(double x, double y) = 0;
    virtual bool IsOutlineVisible(double x, double y, IZemRenderPen* pen) = 0;
};

// A device region; a new one is infinite.
class IZemRenderRegion : public IZemDeviceObject {
public:
    virtual void SetInfinite() = 0;
    virtual void IntersectRegion(IZemRenderRegion* other) = 0;
    virtual void IntersectPath(IZemRenderPath* path) = 0;
    virtual void IntersectRect(double left, double top, double right, double bottom) = 0;
    virtual bool IsVisiblePoint(double x, double y) = 0;
    virtual bool IsVisibleRect(double left, double top, double right, double bottom) = 0;
    virtual bool ContainsRect(double left, double top, double right, double bottom) = 0;
    virtual void UnionRegion(IZemRenderRegion* other) = 0;
    virtual void UnionPath(IZemRenderPath* path) = 0;
    virtual void UnionRect(double left, double top, double right, double bottom) = 0;
    // The empty rectangle for an infinite region; (0, 0, 0, 0) for an empty one.
    virtual void GetBounds(double out[4]) = 0;
};

// The operations a brush shares with the document model's image sources:
// kind (0 solid colour), colour as four bytes and a new colour.
class IZemBrushBase : public IZemDeviceObject {
public:
    virtual int32_t GetKind() = 0;
    virtual void GetColor(uint8_t bgra[4]) = 0;
    virtual void SetColor(uint32_t argb) = 0;
};

// The device's solid brush; the device owns it.
class IZemRenderBrush : public IZemBrushBase {};

// The device's pen; the device owns it. A new pen is black, one unit wide,
// miter limit 4, solid.
class IZemRenderPen : public IZemDeviceObject {
public:
    virtual void SetWidth(double width) = 0;
    virtual void SetColor(uint32_t argb) = 0;
    virtual void SetLineCaps(int32_t start, int32_t end, int32_t dashCap) = 0;
    virtual void SetLineCap(int32_t cap) = 0;
    virtual void SetMiterLimit(double limit) = 0;
    virtual void SetLineJoin(int32_t join) = 0;
    // count lengths (dash, gap, dash ...) starting at the offset.
    virtual void SetDashPattern(const double* lengths, int32_t count, double offset) = 0;
    virtual void SetDashStyle(int32_t style) = 0;
    virtual void SetBrush(IZemRenderBrush* brush) = 0;
    // The line-width scale of the matrix applies to later strokes.
    virtual void SetTransform(const CFloatMatrix& matrix) = 0;
};

// The luminosity transfer of MaskByLuminosity: function(luminosity, context).
struct ZemLuminosityTransfer {
    uint32_t (*function)(uint32_t luminosity, void* context);
    void* context;
};

// A 32-bit bitmap, premultiplied, bytes blue, green, red, alpha. Callers pass
// pixel coordinates inside the bitmap.
class IZemRenderBitmap : public IZemDeviceObject {
public:
    virtual IZemRenderBitmap* Clone() = 0;
    virtual void* GetNative() = 0;
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual void GetPixel(int32_t x, int32_t y, uint8_t bgra[4]) = 0;
    virtual void SetPixel(int32_t x, int32_t y, const uint8_t bgra[4]) = 0;
    virtual bool IsRasterKit() = 0;
    // Multiplies the pixels by a grid of samples (1, 2, 4, 8, 16 or 32 bits,
    // rows packed without padding) stretched over the bitmap.
    virtual void MultiplyAlphaBySamples(int32_t maskWidth, int32_t maskHeight, int32_t bitsPerSample,
                                        const uint8_t* data, int64_t dataBytes) = 0;
    virtual IZemRenderBitmap* MaskByLuminosity(IZemRenderBitmap* mask, const double* destRect,
                                               const double* sourceRect, const ZemLuminosityTransfer* transfer) = 0;
    virtual bool ReservedQuery(int32_t value) = 0;
};

// A device-independent bitmap as GDI keeps it: the 40-byte header, then the
// colour table; rows bottom-up unless the height is negative, each padded to
// 4 bytes.
using ZemBitmapInfoHeader = GdiBitmapInfoHeader;
using ZemBitmapInfo = GdiBitmapInfo;
