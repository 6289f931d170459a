#pragma once
// CZemGdipDevice: the render device of kind 2. It draws on any device context
// of the GDI layer through a 32-bit drawing surface kept in step with the
// DC's bitmap (16, 24 or 32 bits, either row order), with the GDI+ flavour
// of the device objects. Glyph coverage masks go to the DC in GDI mode: the
// surface is written back, the DC gets the drawing clip, and the glyph is
// written straight into the DIB section's bits (or blended through a 32-bit
// memory DC); the next drawing slot leaves GDI mode and reloads the surface.
#include <algorithm>
#include <deque>
#include <memory>

#include "platform/Gdi.h"
#include "platform/GdiSurface.h"
#include "render/GdipObjects.h"
#include "render/KitCanvas.h"
#include "render/RenderDevice.h"

// A drawing surface with its settings: over a DC (written back after each
// drawing) or over a layer bitmap.
struct GdipGraphics {
    std::unique_ptr<CGdiSurface> dcSurface;
    std::unique_ptr<CKitCanvas> canvas;
    bool smoothing = false;
    bool filtering = false;
    // Writes the drawing back to the DC: the pixels of the clip, or of the
    // clip within the area (device pixels) that the drawing touched.
    void Commit(const KitIRect* area = nullptr)
    {
        if (!dcSurface || !canvas)
            return;
        KitIRect b = canvas->Clip().Bounds();
        if (area)
            b = KitIRect{std::max(b.left, area->left), std::max(b.top, area->top), std::min(b.right, area->right),
                         std::min(b.bottom, area->bottom)};
        if (b.left >= b.right || b.top >= b.bottom)
            return;
        const int32_t box[4] = {b.left, b.top, b.right, b.bottom};
        dcSurface->Store(box);
    }
};

class CZemGdipDevice final : public IZemRenderDevice {
public:
    CZemGdipDevice();
    ~CZemGdipDevice() override;

    int32_t GetKind() override { return ZEM_DEVICE_GDIP; }
    bool Attach(int32_t targetKind, const RenderTarget* target, bool outlineText, int32_t reserved) override;
    bool Detach() override;
    IZemRenderBitmap* BeginLayer(int32_t width, int32_t height) override;
    void EndLayer() override;
    int32_t PassValue(int32_t value) override { return value; }
    void ReservedNoOp(int32_t, int32_t, int32_t, int32_t) override {}
    void GetResolution(double* x, double* y) override;
    bool GetOutlineText() override { return outlineText_; }
    IZemRenderBrush* GetBrush() override;
    IZemRenderPen* GetPen() override;
    void SetRenderFlags(int32_t flags) override;
    int32_t GetRenderFlags() override { return renderFlags_; }
    int32_t IsFilteringBitmaps() override { return (renderFlags_ & RF_FILTER_BITMAPS) ? 1 : 0; }
    int32_t IsAntialiasing() override { return (renderFlags_ & RF_ANTIALIAS) ? 1 : 0; }
    int32_t IsSmoothingText() override { return (renderFlags_ & RF_SMOOTH_TEXT) ? 1 : 0; }
    int32_t GetLcdMode() override { return 0; }
    void SetGamma(double gamma) override;
    double GetGamma() override { return gamma_; }
    IZemRenderPath* CreatePath(IZemRenderPath*) override { return new CZemGdipPath; }
    void StrokePath(IZemRenderPath* path) override;
    void FillPath(IZemRenderPath* path) override;
    void* SaveClip() override;
    void RestoreClip(void* saved) override;
    void DiscardClip(void* saved) override;
    void GetClipBounds(double out[4]) override;
    void ClipPath(IZemRenderPath* path, int32_t combine) override;
    void ClipRegion(IZemRenderRegion* region, int32_t combine) override;
    void ClipRect(double x0, double y0, double x1, double y1, int32_t combine) override;
    IZemRenderRegion* CreateRegion() override { return new CZemGdipRegion; }
    IZemRenderBitmap* CreateBitmapFromFile(const char16_t* path) override;
    IZemRenderBitmap* CreateBitmapFromStream(IEosStream* stream) override;
    IZemRenderBitmap* CreateBitmapFromDib(const ZemBitmapInfo* info, const void* bits) override;
    IZemRenderBitmap* CreateBitmap(int32_t width, int32_t height) override;
    void DestroyObject(IZemDeviceObject* object) override { delete object; }
    void DrawImage(IZemRenderBitmap* bitmap, const double rect[4], float alpha, const CFloatMatrix* matrix) override;
    void DrawImageAt(IZemRenderBitmap* bitmap, const double point[2], float alpha, const CFloatMatrix* matrix) override;
    bool WantsOutlineText() override { return outlineText_ || !layers_.empty(); }
    void DrawGlyphImage(const ZemGlyphImage* image, double x, double y) override;
    void DrawGlyphPath(IZemRenderPath* path, bool fill, bool stroke) override;
    void DrawAxialShading(int32_t spread, double period, int32_t extend, double x0, double y0, uint32_t color0,
                          double x1, double y1, uint32_t color1) override;
    void DrawRadialShading(int32_t spread, double period, double eccentricity, double angle,
                           const ShadingCircle* start, const ShadingCircle* end) override;
    void DrawGouraudTriangle(const ShadingVertex* v0, const ShadingVertex* v1, const ShadingVertex* v2) override;
    void DrawTilingPattern(IZemRenderBitmap* tile, double xStep, double yStep, const double origin[2],
                           const double box[4], int32_t tilingMode, const CFloatMatrix* matrix) override;

    // Whether the DIB rows run from the top (from the sign of its height).
    bool DibTopDown() const { return dibTopDown_; }
    bool InGdiMode() const { return inGdiMode_; }
    // The blend DC's bitmap size (0 before the first blended glyph).
    void GetBlendSize(int32_t& width, int32_t& height) const;

private:
    // The current canvas after leaving GDI mode, or null without graphics.
    CKitCanvas* Canvas();
    void EnterGdiMode();
    void LeaveGdiMode();
    void DrawKitPath(const CKitPath& path, KitPaint paint, bool smooth);
    void FillDeviceRect(const double rect[4], uint32_t argb);
    void BuildGlyphTable(uint32_t colour);
    void WriteGlyphToDib(const ZemGlyphImage& image, int32_t x, int32_t y);
    void BlendGlyph(const ZemGlyphImage& image, int32_t x, int32_t y);

    std::deque<std::unique_ptr<GdipGraphics>> layers_;
    std::unique_ptr<GdipGraphics> graphics_;
    std::unique_ptr<CZemGdipPen> pen_;
    std::unique_ptr<CZemGdipBrush> brush_;
    CGdiDc* targetDc_ = nullptr;
    CGdiDc* gdiDc_ = nullptr;
    int32_t viewportX_ = 0, viewportY_ = 0;
    std::unique_ptr<CGdiRegion> gdiClip_;
    std::unique_ptr<CGdiRegion> savedDcClip_;
    bool inGdiMode_ = false;
    bool hasDibBits_ = false;
    bool dibTopDown_ = false;
    GdiDibSection dib_;
    std::unique_ptr<CGdiDc> blendDc_;
    std::unique_ptr<CGdiBitmap> blendBitmap_;
    uint32_t tableColour_ = 0;
    std::unique_ptr<uint8_t[]> glyphTable_;
    double gamma_ = 1.0;
    uint8_t coverage_[256];
    int32_t dpiX_ = 0, dpiY_ = 0;
    int32_t renderFlags_ = 0;
    bool outlineText_ = false;
    int32_t reserved_ = 0;
};
