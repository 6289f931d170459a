#pragma once
// The GDI+ forms of the GDI device's drawing objects: the GDI+ bitmap and pen
// of the document kernel, the pen with the GDI pen it makes for printing, and
// the GDI brush that carries a GDI+ brush, a GDI brush and a GDI pen. (The
// device itself hands out the raster device's pens and brushes and makes its
// printer pens from them, HULGdiDevice.cpp.) Colours arrive as bytes blue, green, red, alpha: the GDI+ colour is
// those bytes read as ARGB, the GDI colour their COLORREF (alpha dropped).
#include <memory>

#include "HULRenderDevice.h"
#include "platform/Gdi.h"
#include "platform/GdiPens.h"
#include "render/GdipObjects.h"

using CHULGdipBitmap = CZemGdipBitmap;

// A GDI+ bitmap of a GDI bitmap's pixels, read as opaque RGB (no palette);
// null without a bitmap or pixels.
CHULGdipBitmap* NewGdipBitmapFromGdi(CGdiBitmap* bitmap);

// GDI+ dash styles as the pen keeps them: 0 solid, 1 dash, 2 dot, 3 dash-dot,
// 4 dash-dot-dot, 5 custom.
class CHULGdipPen final : public IHULRenderPen {
public:
    void SetWidth(double width) override;
    void SetColor(uint32_t argb) override;
    void SetLineCaps(int32_t start, int32_t end, int32_t dashCap) override;
    void SetLineCap(int32_t cap) override;
    void SetMiterLimit(double limit) override { pen_.SetMiterLimit(limit); }
    void SetLineJoin(int32_t join) override;
    // The lengths become the GDI+ dash array as they are (not divided by the width).
    void SetDashPattern(const double* lengths, int32_t count, double offset) override;
    void SetDashStyle(int32_t style) override;
    void SetBrush(IHULRenderBrush* brush) override;
    void SetTransform(const CFloatMatrix& matrix) override { pen_.SetTransform(matrix); }

    // Replaces the GDI pen by one made from the pen's state; null when GDI refuses.
    CGdiPen* MakePrinterPen();
    CGdiPen* PrinterPen() const { return printerPen_.get(); }
    const std::vector<float>& DashArray() const { return dashArray_; }
    double DashOffset() const { return dashOffset_; }
    CZemGdipPen& Gdip() { return pen_; }

private:
    CZemGdipPen pen_;
    double width_ = 1;
    uint32_t color_ = 0xFF000000;
    bool solidFill_ = true;
    int32_t startCap_ = 0;
    int32_t join_ = 0;
    int32_t dashStyle_ = 0;
    std::vector<float> dashArray_;
    double dashOffset_ = 0;
    std::unique_ptr<CGdiPen> printerPen_;
};

// GDI+ brush types.
enum HULGdipBrushType : int32_t { HUL_GDIP_SOLID = 0, HUL_GDIP_TEXTURE = 2, HUL_GDIP_PATH_GRADIENT = 3,
                                  HUL_GDIP_LINEAR_GRADIENT = 4 };

class CHULGdiBrush final : public IHULRenderBrush {
public:
    static CHULGdiBrush* Solid(const uint8_t bgra[4]);
    static CHULGdiBrush* LinearGradient(const double point1[2], const double point2[2], const uint8_t color1[3],
                                        const uint8_t color2[3]);
    // A tiled bitmap (texture or image rectangle) with its GDI pattern brush
    // over the bitmap's HBITMAP, which the caller keeps alive.
    static CHULGdiBrush* Texture(const CGdiBitmap* bitmap);
    static CHULGdiBrush* EllipseGradient(double x0, double y0, double x1, double y1, const double centre[2]);

    int32_t GetKind() override { return type_; }
    // The solid colour's four bytes; zero for other brush types.
    void GetColor(uint8_t bgra[4]) override;
    void SetColor(uint32_t argb) override { argb_ = argb; }
    uint32_t GdipColor() const { return argb_; }
    CGdiBrush* GdiBrush() const { return gdiBrush_.get(); }
    CGdiPen* GdiPen() const { return gdiPen_.get(); }
    const double* EllipseCentre() const { return centre_; }

private:
    int32_t type_ = HUL_GDIP_SOLID;
    uint32_t argb_ = 0;
    double centre_[2] = {0, 0};
    std::unique_ptr<CGdiBrush> gdiBrush_;
    std::unique_ptr<CGdiPen> gdiPen_;
};

// The COLORREF of bytes blue, green, red.
inline uint32_t HULColorRef(const uint8_t bgr[3])
{
    return uint32_t(bgr[2]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[0]) << 16;
}
