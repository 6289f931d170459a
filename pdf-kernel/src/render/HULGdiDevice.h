#pragma once
// CHULGdiDevice: the PDF kernel's device of kind 2. It draws on a device
// context of the GDI layer: the screen's memory DCs (any bitmap the GDI layer
// keeps: 16, 24 or 32 bits, either row order) or a printer DC. Vector
// drawing, glyphs and GDI+-style images go through a 32-bit drawing surface
// over the DC's bitmap (CGdiSurface) with the raster kit's device; images
// placed with a raster operation borrow the DC: the surface is written back,
// the DC gets the drawing clip, GDI draws (StretchDIBits with the ink's brush,
// or, while printing, the printer path of stencils, bands and subsampling),
// and the surface is loaded again.
//
// While printing (SetPrinting) every operation runs with the print flag and
// the job's options, whatever its caller passes: the content drawing of the
// kernel does not hand them down.
#include <memory>

#include "HULFaxStencil.h"
#include "HULGdiPaths.h"
#include "HULRenderDevice.h"
#include "hul/PdfHelpers.h"
#include "platform/Gdi.h"
#include "platform/GdiSurface.h"

struct CHULGdiContext;
class CKitCanvas;

class CHULGdiDevice final : public IHULRenderDevice, public IHULFaxStencilTarget {
public:
    CHULGdiDevice();
    ~CHULGdiDevice() override;
    CHULGdiDevice(const CHULGdiDevice&) = delete;
    CHULGdiDevice& operator=(const CHULGdiDevice&) = delete;

    void SetPrinting(bool printing, const HULPrintOptions* options);
    // Fax stencils go out as their coded data while printing with image
    // masks passed through (method 1, output mode 1) to a driver that offers
    // pass-through, outside layers.
    bool TakesFaxStencil(void* context) override;
    bool DrawFaxStencil(void* context, const int32_t box[4], const HULFaxStencil& stencil,
                        const uint8_t ink[3]) override;

    int32_t GetKind() override { return HUL_DEVICE_GDI; }
    IHULRenderBitmap* BeginLayer(int32_t width, int32_t height) override;
    void EndLayer() override;
    // Target kind 2 only, with a pointer to a word holding a DC that has a bitmap.
    void* CreateContext(int32_t targetKind, void* target, double* dpiX, double* dpiY) override;
    void ReleaseContext(void* context) override;
    void* BeginPageBuffer(void* context, double x0, double y0, double x1, double y1) override;
    void* EndPageBuffer() override;
    void SetLayerOrigin(void* context, int32_t dx, int32_t dy) override;
    // Blend modes reach the drawing through the surface (GDI output ignores them).
    void SetBlendMode(void* context, int32_t mode) override;
    int32_t SaveState(void* context) override;
    void RestoreState(void* context, int32_t state, bool print, const HULPrintOptions* options) override;
    void GetPageBufferResolution(double* x, double* y) override;
    bool QueryReserved() override { return false; }
    bool IsYAxisDown() override { return true; }
    bool Lock() override;
    bool Unlock() override;
    IHULRenderBitmap* GetPageBufferBitmap() override;
    bool IsPageBufferActive() override { return pageActive_; }
    void SetGamma(double gamma) override { inner_->SetGamma(gamma); }
    double GetGamma() override { return inner_->GetGamma(); }
    // A device path (GDI+ points and types); a copy of the source when it is one.
    IHULRenderPath* CreatePath(IHULRenderPath* source) override;
    void ClipRect(void* context, const double rect[4], int32_t combine, bool print,
                  const HULPrintOptions* options) override;
    void ClipPath(void* context, IHULRenderPath* path, int32_t combine, int32_t fillMode, int32_t smoothing,
                  int32_t tolerance, bool print, const HULPrintOptions* options) override;
    void ClipPolygons(void* context, const int32_t* points, const int32_t* counts, int32_t polygons,
                      int32_t fillMode, bool print, const HULPrintOptions* options) override;
    void GetClipBounds(void* context, double rect[4], bool print, const HULPrintOptions* options) override;
    void DrawRectangle(void* context, IHULRenderPen* pen, const double rect[4], int32_t smoothing, bool print,
                       const HULPrintOptions* options) override;
    void StrokePath(void* context, IHULRenderPen* pen, IHULRenderPath* path, int32_t smoothing, bool print,
                    const HULPrintOptions* options) override;
    void FillRectangle(void* context, IHULRenderBrush* brush, const double rect[4], int32_t fillMode,
                       int32_t smoothing, bool print, const HULPrintOptions* options) override;
    void FillPath(void* context, IHULRenderBrush* brush, IHULRenderPath* path, int32_t fillMode, int32_t smoothing,
                  bool print, const HULPrintOptions* options, bool precise, bool withOutline) override;
    void FillStrokeOutline(void* context, IHULRenderBrush* brush, IHULRenderPen* pen, IHULRenderPath* path,
                           int32_t fillMode, int32_t smoothing, bool print, const HULPrintOptions* options,
                           bool forceWinding) override;
    IHULRenderBitmap* CreateBitmapFromDib(const HULBitmapInfo* info, const void* bits) override
    {
        return inner_->CreateBitmapFromDib(info, bits);
    }
    IHULRenderBitmap* CreateBitmap(int32_t width, int32_t height) override
    {
        return inner_->CreateBitmap(width, height);
    }
    void DrawBitmap(void* context, double x, double y, double alpha, IHULRenderBitmap* bitmap, bool print,
                    const HULPrintOptions* options) override;
    void DrawDib(void* context, double x, double y, const HULBitmapInfo* info, const void* bits, bool print,
                 const HULPrintOptions* options) override;
    void DrawDibParallelogram(void* context, const uint8_t keyLow[3], const uint8_t keyHigh[3],
                              const double points[6], const double source[4], const HULBitmapInfo* info,
                              const void* bits, bool print, const HULPrintOptions* options) override;
    void DrawDibKeyed(void* context, const uint8_t keyLow[3], const uint8_t keyHigh[3], const double rect[4],
                      const double source[4], const HULBitmapInfo* info, const void* bits, bool print,
                      const HULPrintOptions* options) override;
    void DrawDibRect(void* context, const double rect[4], const double source[4], const HULBitmapInfo* info,
                     const void* bits, bool print, const HULPrintOptions* options) override;
    // Encoded data draws nothing; otherwise DrawDibAt at the matrix's
    // translation (scale and rotation are not applied on this device).
    void DrawDibTransformed(void* context, const CFloatMatrix* matrix, const HULBitmapInfo* info, const void* bits,
                            const uint8_t ink[3], uint32_t rop, bool print, const HULPrintOptions* options,
                            bool encoded) override;
    void DrawDibAt(void* context, double x, double y, const HULBitmapInfo* info, const void* bits,
                   const uint8_t ink[3], uint32_t rop, bool print, const HULPrintOptions* options) override;
    void DrawDibMasked(void* context, double x, double y, const HULBitmapInfo* info, const void* bits, double maskX,
                       double maskY, const HULBitmapInfo* maskInfo, const void* maskBits, uint32_t color, bool print,
                       const HULPrintOptions* options) override;
    void DrawBitmapDarken(void* context, double x, double y, double alpha, IHULRenderBitmap* bitmap, bool print,
                          const HULPrintOptions* options) override;
    void DrawGlyphMask(void* context, const HULGlyphMask* mask, int32_t x, int32_t y, uint32_t argb) override;
    IHULRenderBrush* CreateSolidBrush(const uint8_t bgra[4]) override { return inner_->CreateSolidBrush(bgra); }
    IHULRenderBrush* CreateTextureBrush(IHULRenderBitmap* bitmap, int32_t unused, const CFloatMatrix* matrix) override
    {
        return inner_->CreateTextureBrush(bitmap, unused, matrix);
    }
    IHULRenderBrush* CreateTextureRectBrush(IHULRenderBitmap* bitmap, int32_t unused, double x, double y, double width,
                                            double height) override
    {
        return inner_->CreateTextureRectBrush(bitmap, unused, x, y, width, height);
    }
    IHULRenderBrush* CreateLinearGradientBrush(const double point1[2], const double point2[2],
                                               const uint8_t color1[3], const uint8_t color2[3]) override
    {
        return inner_->CreateLinearGradientBrush(point1, point2, color1, color2);
    }
    IHULRenderBrush* CreateEllipseGradientBrush(double x0, double y0, double x1, double y1,
                                                const double centre[2]) override
    {
        return inner_->CreateEllipseGradientBrush(x0, y0, x1, y1, centre);
    }
    IHULRenderPen* CreatePen(void* context) override;

    // Copies the bitmap with BitBlt through a temporary DC to (x, y) plus the
    // context's translation, with the raster operation.
    virtual void BlitBitmap(void* context, int32_t x, int32_t y, CGdiBitmap* bitmap, int32_t width, int32_t height,
                            uint32_t rop);

    // Borrowing a context's DC (tests): the surface written back and the
    // drawing clip selected; Release loads the surface again.
    CGdiDc* AcquireDc(void* context);
    void ReleaseDc(void* context);

private:
    // The context's canvas over the DC's surface.
    CKitCanvas* Canvas(void* context) const;
    // The path's integer polygons in device pixels.
    void Flatten(void* context, IHULRenderPath* path, double tolerance, bool closeAgain, int32_t minimum,
                 HULPolygonBuffer& out) const;
    // Intersects (or combines) the region into the context's drawing clip.
    void ClipToRegion(void* context, const CGdiRegion& region, int32_t combine);
    // Fills on the borrowed DC with GDI: PolyPolygon by the fill mode, and
    // with `outline` the same points as polylines.
    void FillWithGdi(void* context, uint32_t colorref, IHULRenderPath* path, int gdiFillMode, bool outline);
    bool StrokeWithGdi(void* context, IHULRenderPen* pen, IHULRenderPath* path);
    CHULGdiContext* Ctx(void* context) const { return static_cast<CHULGdiContext*>(context); }
    // The raster device's context for a drawing operation (the surface may
    // change), or for one that only reads or sets state.
    void* Inner(void* context) const;
    void* State(void* context) const;
    bool Print(bool print) const { return print || printing_; }
    const HULPrintOptions* Options(const HULPrintOptions* options) const
    {
        return printing_ || !options ? &printOptions_ : options;
    }

    std::unique_ptr<IHULRenderDevice> inner_;
    PdfCriticalSection* lock_ = nullptr;
    int32_t layers_ = 0;
    bool printing_ = false;
    HULPrintOptions printOptions_{0, 2, 0};
    // The page buffer: a 32-bit DIB in a memory DC of the DISPLAY.
    bool pageActive_ = false;
    std::unique_ptr<CGdiDc> pageDc_;
    std::unique_ptr<CGdiBitmap> pageBitmap_;
    void* pageOwner_ = nullptr;
    void* pageContext_ = nullptr;
    // The glyph scratch surface (a 32-bit top-down DIB in a memory DC, at
    // least 100 x 100, grown to the largest glyph) and the colour table of
    // the colour drawn last.
    std::unique_ptr<CGdiDc> scratchDc_;
    std::unique_ptr<CGdiBitmap> scratchBitmap_;
    int32_t scratchWidth_ = 0, scratchHeight_ = 0;
    std::unique_ptr<uint32_t[]> glyphTable_;
    uint32_t glyphColour_ = 0;
    // Fills the scratch surface with the glyph's pixels through the colour
    // table; false when it cannot grow to the glyph.
    bool PrepareGlyphScratch(const HULGlyphMask* mask);
};
