#pragma once
// CZemRasterDevice: the render device of kind 1. It draws with the raster
// kit (cairo and pixman) into 32-bit premultiplied pixels: the caller's
// buffer of a RenderTarget, or the top-down 32-bit DIB section selected into
// a DC. Its paths, regions, pen, brush and bitmaps are the kit objects of
// KitObjects.h.
#include <deque>
#include <memory>
#include <vector>

#include "render/KitCanvas.h"
#include "render/KitObjects.h"
#include "render/RenderDevice.h"

class CZemRasterDevice final : public IZemRenderDevice {
public:
    CZemRasterDevice();
    ~CZemRasterDevice() override;

    int32_t GetKind() override { return ZEM_DEVICE_RASTER; }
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
    int32_t GetLcdMode() override { return lcdMode_; }
    void SetGamma(double gamma) override;
    double GetGamma() override { return gamma_; }
    IZemRenderPath* CreatePath(IZemRenderPath* source) override;
    void StrokePath(IZemRenderPath* path) override;
    void FillPath(IZemRenderPath* path) override;
    void* SaveClip() override;
    void RestoreClip(void* saved) override;
    void DiscardClip(void* saved) override;
    void GetClipBounds(double out[4]) override;
    void ClipPath(IZemRenderPath* path, int32_t combine) override;
    void ClipRegion(IZemRenderRegion* region, int32_t combine) override;
    void ClipRect(double x0, double y0, double x1, double y1, int32_t combine) override;
    IZemRenderRegion* CreateRegion() override { return new CZemKitRegion; }
    IZemRenderBitmap* CreateBitmapFromFile(const char16_t* path) override;
    IZemRenderBitmap* CreateBitmapFromStream(IEosStream* stream) override;
    IZemRenderBitmap* CreateBitmapFromDib(const ZemBitmapInfo* info, const void* bits) override;
    IZemRenderBitmap* CreateBitmap(int32_t width, int32_t height) override;
    void DestroyObject(IZemDeviceObject* object) override { delete object; }
    void DrawImage(IZemRenderBitmap* bitmap, const double rect[4], float alpha, const CFloatMatrix* matrix) override;
    void DrawImageAt(IZemRenderBitmap* bitmap, const double point[2], float alpha, const CFloatMatrix* matrix) override;
    bool WantsOutlineText() override { return outlineText_; }
    void DrawGlyphImage(const ZemGlyphImage* image, double x, double y) override;
    void DrawGlyphPath(IZemRenderPath* path, bool fill, bool stroke) override;
    void DrawAxialShading(int32_t spread, double period, int32_t extend, double x0, double y0, uint32_t color0,
                          double x1, double y1, uint32_t color1) override;
    void DrawRadialShading(int32_t spread, double period, double eccentricity, double angle,
                           const ShadingCircle* start, const ShadingCircle* end) override;
    void DrawGouraudTriangle(const ShadingVertex* v0, const ShadingVertex* v1, const ShadingVertex* v2) override;
    void DrawTilingPattern(IZemRenderBitmap* tile, double xStep, double yStep, const double origin[2],
                           const double box[4], int32_t tilingMode, const CFloatMatrix* matrix) override;

    // Whether the target can be drawn into: a buffer whose rows fit, or a DC
    // whose bitmap is a top-down 32-bit DIB section.
    static bool Supports(int32_t targetKind, const RenderTarget* target);

private:
    CZemKitPen& Pen();
    CZemKitBrush& Brush();
    void UpdateLcdMode();
    void BuildGlyphTable();
    void BlendCoverage(const ZemGlyphImage& image, int32_t x, int32_t y);
    void BlendSubpixel(const ZemGlyphImage& image, double x, double y);
    // Calls blend(row, first column, end column) for the visible spans of the
    // rectangle (x, y, w, h) clipped to the current surface and clip.
    template <class F>
    void ForEachVisibleSpan(int32_t x, int32_t y, int32_t w, int32_t h, F blend);

    int32_t dpiX_ = 0, dpiY_ = 0;
    std::unique_ptr<CKitCanvas> canvas_;
    std::deque<std::unique_ptr<CKitCanvas>> layers_;
    bool outlineText_ = false;
    int32_t reserved_ = 0;
    int32_t pixelFormat_ = 0;
    int32_t renderFlags_ = 0;
    int32_t lcdMode_ = 0;
    double gamma_ = 1.0;
    std::unique_ptr<CZemKitPen> pen_;
    std::unique_ptr<CZemKitBrush> brush_;
    std::unique_ptr<uint32_t[]> glyphTable_;
    uint32_t tableColour_ = 0;
    std::vector<uint8_t> lcdScratch_;
    uint8_t coverage_[256];
    KitPaint imagePaint_;
};
