/*
 * Turns the PDF kernel's page drawing calls into cairo drawing on 32-bit pixels. A caller takes a
 * context from CreateContext, passes it to the drawing slots and gives it back to ReleaseContext.
 * Between BeginLayer and EndLayer the same calls land in the newest canvas of layers_ instead, so
 * a layer has to be closed before its bitmap is composited. Resolution, gamma, blend mode and
 * glyph buffers are fields of the device and not of a context, so the contexts of one device share
 * them.
 */
#pragma once
// CHULRasterDevice: the PDF kernel's device of kind 1. It draws with the
// raster kit (CKitCanvas: cairo with a pixman clip) into a RenderTarget's
// pixels or the top-down 32-bit DIB section selected into a DC; its contexts
// are kit canvases. It has no page buffer.
#include <deque>
#include <memory>
#include <vector>

#include "HULRasterObjects.h"
#include "hul/PdfHelpers.h"
#include "render/KitCanvas.h"

class CHULRasterDevice final : public IHULRenderDevice {
public:
    CHULRasterDevice();
    ~CHULRasterDevice() override;
    // A copy would hold the same raw lock_ and pageContext_ pointers as the original, and layers_
    // has a single owner per canvas.
    CHULRasterDevice(const CHULRasterDevice&) = delete;
    CHULRasterDevice& operator=(const CHULRasterDevice&) = delete;

    int32_t GetKind() override { return HUL_DEVICE_RASTER; }
    // The returned bitmap belongs to the caller, who deletes it only after EndLayer, as
    // DrawTransparencyGroup does. Until then drawing still goes into it.
    IHULRenderBitmap* BeginLayer(int32_t width, int32_t height) override;
    void EndLayer() override;
    void* CreateContext(int32_t targetKind, void* target, double* dpiX, double* dpiY) override;
    void ReleaseContext(void* context) override;
    void* BeginPageBuffer(void* context, double, double, double, double) override;
    // DrawPageThroughDevice does not reach this call on a raster device, because
    // IsPageBufferActive is false. A direct call copies nothing and just returns the stored
    // pointer.
    void* EndPageBuffer() override { return pageContext_; }
    // DrawTransparencyGroup passes the negated group position. For a group at (100, 50) that is
    // (-100, -50), so page pixel (120, 60) lands on layer pixel (20, 10). It clips to the layer
    // first, while coordinates still start at the layer's corner.
    void SetLayerOrigin(void* context, int32_t dx, int32_t dy) override;
    // The context is ignored: the mode is kept on the device and stays in force for later calls on
    // other contexts too.
    void SetBlendMode(void*, int32_t mode) override { blendMode_ = mode; }
    // For a group, take the state before BeginLayer and restore it after EndLayer, so that both
    // calls act on the outer context and not on the layer.
    int32_t SaveState(void* context) override;
    void RestoreState(void* context, int32_t state, bool, const HULPrintOptions*) override;
    void GetPageBufferResolution(double* x, double* y) override;
    bool QueryReserved() override { return false; }
    bool IsYAxisDown() override { return true; }
    bool Lock() override;
    bool Unlock() override;
    IHULRenderBitmap* GetPageBufferBitmap() override { return nullptr; }
    bool IsPageBufferActive() override { return false; }
    void SetGamma(double gamma) override;
    double GetGamma() override { return gamma_; }
    IHULRenderPath* CreatePath(IHULRenderPath* source) override;
    void ClipRect(void* context, const double rect[4], int32_t combine, bool, const HULPrintOptions*) override;
    void ClipPath(void* context, IHULRenderPath* path, int32_t combine, int32_t fillMode, int32_t, int32_t, bool,
                  const HULPrintOptions*) override;
    void ClipPolygons(void* context, const int32_t* points, const int32_t* counts, int32_t polygons,
                      int32_t fillMode, bool, const HULPrintOptions*) override;
    void GetClipBounds(void* context, double rect[4], bool, const HULPrintOptions*) override;
    void DrawRectangle(void* context, IHULRenderPen* pen, const double rect[4], int32_t smoothing, bool print,
                       const HULPrintOptions* options) override;
    void StrokePath(void* context, IHULRenderPen* pen, IHULRenderPath* path, int32_t smoothing, bool,
                    const HULPrintOptions*) override;
    void FillRectangle(void* context, IHULRenderBrush* brush, const double rect[4], int32_t fillMode,
                       int32_t smoothing, bool print, const HULPrintOptions* options) override;
    void FillPath(void* context, IHULRenderBrush* brush, IHULRenderPath* path, int32_t fillMode, int32_t smoothing,
                  bool, const HULPrintOptions*, bool, bool withOutline) override;
    void FillStrokeOutline(void* context, IHULRenderBrush* brush, IHULRenderPen* pen, IHULRenderPath* path,
                           int32_t fillMode, int32_t smoothing, bool, const HULPrintOptions*, bool) override;
    IHULRenderBitmap* CreateBitmapFromDib(const HULBitmapInfo* info, const void* bits) override;
    IHULRenderBitmap* CreateBitmap(int32_t width, int32_t height) override;
    void DrawBitmap(void* context, double x, double y, double alpha, IHULRenderBitmap* bitmap, bool,
                    const HULPrintOptions*) override;
    void DrawDib(void* context, double x, double y, const HULBitmapInfo* info, const void* bits, bool,
                 const HULPrintOptions*) override;
    // The six doubles are three corners as x, y pairs; the fourth corner follows from the
    // parallelogram.
    void DrawDibParallelogram(void* context, const uint8_t keyLow[3], const uint8_t keyHigh[3],
                              const double points[6], const double source[4], const HULBitmapInfo* info,
                              const void* bits, bool, const HULPrintOptions*) override;
    // Both key bounds are inclusive in ClearKeyedPixels, so equal low and high keys pick out a
    // single colour.
    void DrawDibKeyed(void* context, const uint8_t keyLow[3], const uint8_t keyHigh[3], const double rect[4],
                      const double source[4], const HULBitmapInfo* info, const void* bits, bool,
                      const HULPrintOptions*) override;
    void DrawDibRect(void* context, const double rect[4], const double source[4], const HULBitmapInfo* info,
                     const void* bits, bool print, const HULPrintOptions* options) override;
    // With encoded set, bits holds encoded image bytes instead of DIB rows. The ink matters for
    // stencils, which are marked by HUL_ROP_STENCIL.
    void DrawDibTransformed(void* context, const CFloatMatrix* matrix, const HULBitmapInfo* info, const void* bits,
                            const uint8_t ink[3], uint32_t rop, bool, const HULPrintOptions*, bool encoded) override;
    void DrawDibAt(void* context, double x, double y, const HULBitmapInfo* info, const void* bits,
                   const uint8_t ink[3], uint32_t rop, bool, const HULPrintOptions*) override;
    void DrawDibMasked(void* context, double x, double y, const HULBitmapInfo* info, const void* bits, double maskX,
                       double maskY, const HULBitmapInfo* maskInfo, const void* maskBits, uint32_t color, bool,
                       const HULPrintOptions*) override;
    // DrawTransparencyGroup composites with this instead of DrawBitmap when the group's blend mode
    // is HUL_BLEND_MULTIPLY.
    void DrawBitmapDarken(void* context, double x, double y, double alpha, IHULRenderBitmap* bitmap, bool,
                          const HULPrintOptions*) override;
    void DrawGlyphMask(void* context, const HULGlyphMask* mask, int32_t x, int32_t y, uint32_t argb) override;
    IHULRenderBrush* CreateSolidBrush(const uint8_t bgra[4]) override;
    IHULRenderBrush* CreateTextureBrush(IHULRenderBitmap* bitmap, int32_t, const CFloatMatrix* matrix) override;
    IHULRenderBrush* CreateTextureRectBrush(IHULRenderBitmap* bitmap, int32_t, double x, double y, double width,
                                            double height) override;
    IHULRenderBrush* CreateLinearGradientBrush(const double point1[2], const double point2[2],
                                               const uint8_t color1[3], const uint8_t color2[3]) override;
    // Elliptical gradients are not offered by this device, so callers must be ready for null and
    // paint such a fill another way.
    IHULRenderBrush* CreateEllipseGradientBrush(double, double, double, double, const double*) override
    {
        return nullptr;
    }
    IHULRenderPen* CreatePen(void* context) override;

    // A context over a buffer whose pixels the caller keeps opaque (alpha
    // 255 wherever it is drawn on): the pixels are not touched here.
    void* CreateOpaqueContext(RenderTarget* target);

    // Points into the device itself, so it must not be kept beyond the device's lifetime. It has
    // the 256 entries that BuildGlyphColourTable expects.
    const uint8_t* GammaTable() const { return gamma8_; }
    int32_t BlendMode() const { return blendMode_; }

private:
    void* MakeContext(int32_t targetKind, void* target, double* dpiX, double* dpiY, bool setAlpha);
    // Gives the canvas to draw on: the top layer if one is open, else the context. The result is
    // borrowed, and drawing slots must do nothing when there is neither.
    CKitCanvas* Target(void* context) const;
    // The kit bitmap of a DIB (or of encoded image bytes), within the size limit.
    std::unique_ptr<CZemKitBitmap> Decode(const HULBitmapInfo* info, const void* bits, bool encoded = false) const;
    // Draws the surface's source rectangle (left, top, right, bottom) into the
    // destination rectangle, or through the matrix when given.
    void DrawImage(CKitCanvas& canvas, cairo_surface_t* image, const double source[4], const double dest[4],
                   const cairo_matrix_t* matrix, uint8_t alpha, cairo_operator_t op);
    void DrawAtPixelSize(void* context, double x, double y, CZemKitBitmap* bitmap, uint8_t alpha, cairo_operator_t op);
    // Takes the concrete brush type because it needs the paints and the cairo pattern, which the
    // brush interface does not expose. Only brushes made by this device may be cast to it.
    void FillKitPath(CKitCanvas& canvas, CHULRasterBrush& brush, const CKitPath& path, bool antialias);

    // At 72 dpi one PDF point is one pixel, the same default that DrawPageThroughDevice starts
    // from.
    double dpiX_ = 72, dpiY_ = 72;
    double gamma_ = 1.0;
    uint8_t gamma8_[256];
    // Entries from BuildGlyphColourTable depend on both the glyph colour and the gamma table, so a
    // kept table is out of date once either changes.
    std::unique_ptr<uint32_t[]> glyphTable_;
    uint32_t glyphColour_ = 0;
    // Shared by the whole device, so its use has to stay under the device lock.
    std::vector<uint32_t> glyphScratch_;
    PdfCriticalSection* lock_ = nullptr;
    // The back and front can grow or shrink without moving the canvases, since each is held by
    // pointer.
    std::deque<std::unique_ptr<CKitCanvas>> layers_;
    void* pageContext_ = nullptr;
    KitPaint imagePaint_;
    // Starts as HUL_BLEND_NORMAL.
    int32_t blendMode_ = 0;
};
