#include "HULGdiDevice.h"

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "HULGdiPrint.h"
#include "platform/GdiRaster.h"
#include "render/KitCanvas.h"

struct CHULGdiContext {
    CGdiDc* dc = nullptr;
    std::unique_ptr<CGdiSurface> surface;
    void* inner = nullptr;  // the raster device's context over the surface
    bool acquired = false;
    // Whether the surface may hold drawing that the DC's bitmap lacks.
    bool dirty = false;
    bool hadClip = false;
    CGdiRegion dcClip;  // the DC's own clip while acquired
};

namespace {

int32_t RoundHalfAway(double v)
{
    if (!std::isfinite(v))
        return 0;
    v = std::round(v);
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
}

}  // namespace

CHULGdiDevice::CHULGdiDevice() : inner_(NewHULRenderDevice(HUL_DEVICE_RASTER))
{
    lock_ = CreateCriticalSectionObject();
    if (!inner_ || !lock_)
        throw std::bad_alloc();
}

CHULGdiDevice::~CHULGdiDevice()
{
    if (pageActive_ && pageContext_)
        ReleaseContext(pageContext_);
    DestroyCriticalSectionObject(lock_);
}

void CHULGdiDevice::SetPrinting(bool printing, const HULPrintOptions* options)
{
    printing_ = printing;
    printOptions_ = options ? *options : HULPrintOptions{0, 2, 0};
}

bool CHULGdiDevice::Lock()
{
    LockCriticalSection(lock_);
    return true;
}

bool CHULGdiDevice::Unlock()
{
    UnlockCriticalSection(lock_);
    return true;
}

void* CHULGdiDevice::Inner(void* context) const
{
    if (!context)
        return nullptr;
    // Every operation through the raster device may draw on the surface.
    Ctx(context)->dirty = true;
    return Ctx(context)->inner;
}

void* CHULGdiDevice::CreateContext(int32_t targetKind, void* target, double* dpiX, double* dpiY)
{
    if (targetKind != HUL_TARGET_DC || target == nullptr)
        return nullptr;
    CGdiDc* dc = *static_cast<CGdiDc**>(target);
    if (dc == nullptr || dc->CurrentBitmap() == nullptr)
        return nullptr;
    auto context = std::make_unique<CHULGdiContext>();
    context->dc = dc;
    context->surface = CGdiSurface::Create(*dc);
    if (!context->surface)
        return nullptr;
    cairo_surface_t* s = context->surface->Surface();
    RenderTarget buffer;
    buffer.width = cairo_image_surface_get_width(s);
    buffer.height = cairo_image_surface_get_height(s);
    buffer.stride = cairo_image_surface_get_stride(s);
    buffer.pixelFormat = ZEM_PIXELS_ALPHA;
    buffer.dpi = dc->GetDeviceCaps(GDI_LOGPIXELSX);
    buffer.pixels = cairo_image_surface_get_data(s);
    double ix = 0, iy = 0;
    context->inner = inner_->CreateContext(HUL_TARGET_BUFFER, &buffer, &ix, &iy);
    if (!context->inner)
        return nullptr;
    cairo_surface_mark_dirty(s);
    if (dpiX)
        *dpiX = dc->GetDeviceCaps(GDI_LOGPIXELSX);
    if (dpiY)
        *dpiY = dc->GetDeviceCaps(GDI_LOGPIXELSY);
    return context.release();
}

void CHULGdiDevice::ReleaseContext(void* context)
{
    if (!context)
        return;
    CHULGdiContext* c = Ctx(context);
    ReleaseDc(context);
    // The drawing reaches the DC's bitmap.
    if (c->dirty)
        c->surface->Store();
    inner_->ReleaseContext(c->inner);
    delete c;
}

CGdiDc* CHULGdiDevice::AcquireDc(void* context)
{
    CHULGdiContext* c = Ctx(context);
    if (!c)
        return nullptr;
    if (c->acquired)
        return c->dc;
    if (c->dirty)
        c->surface->Store();
    c->dirty = false;
    c->hadClip = c->dc->GetClipRegion(c->dcClip);
    // The drawing clip of the surface, in device pixels, within the DC's own clip.
    const CKitRegion& clip = static_cast<CKitCanvas*>(c->inner)->Clip();
    CGdiRegion region;
    CGdiBitmap* bitmap = c->dc->CurrentBitmap();
    const CGdiRegion bounds(0, 0, bitmap->Width(), bitmap->Height());
    clip.ForEachRect([&](const KitIRect& r) {
        CGdiRegion part(r.left, r.top, r.right, r.bottom);
        part.Combine(bounds, 1);
        region.Combine(part, 2);
    });
    if (c->hadClip)
        region.Combine(c->dcClip, 1);
    c->dc->SelectClipRegion(&region);
    c->acquired = true;
    return c->dc;
}

void CHULGdiDevice::ReleaseDc(void* context)
{
    CHULGdiContext* c = Ctx(context);
    if (!c || !c->acquired)
        return;
    c->dc->SelectClipRegion(c->hadClip ? &c->dcClip : nullptr);
    c->surface->Load();
    c->acquired = false;
}

IHULRenderBitmap* CHULGdiDevice::BeginLayer(int32_t width, int32_t height)
{
    IHULRenderBitmap* layer = inner_->BeginLayer(width, height);
    if (layer)
        ++layers_;
    return layer;
}

void CHULGdiDevice::EndLayer()
{
    if (layers_ > 0) {
        --layers_;
        inner_->EndLayer();
    }
}

void* CHULGdiDevice::BeginPageBuffer(void* context, double x0, double y0, double x1, double y1)
{
    if (pageActive_)
        return pageContext_;
    const double w = std::fabs(x1 - x0), h = std::fabs(y1 - y0);
    if (!(w >= 1 && h >= 1 && w <= 32767 && h <= 32767) || !HULBitmapSizeAllowed(int64_t(w), int64_t(h)))
        return nullptr;
    pageDc_ = CGdiDc::CreateDisplayDc();
    pageBitmap_ = CGdiBitmap::CreateDibSection(GdiDibHeader(int32_t(w), int32_t(h), 32));
    if (!pageBitmap_) {
        pageDc_.reset();
        return nullptr;
    }
    GdiDibSection dib;
    pageBitmap_->GetDibSection(dib);
    std::memset(dib.bits, 0xFF, size_t(dib.rowBytes) * size_t(h));
    pageDc_->SelectBitmap(pageBitmap_.get());
    CGdiDc* dc = pageDc_.get();
    double dx = 0, dy = 0;
    pageContext_ = CreateContext(HUL_TARGET_DC, &dc, &dx, &dy);
    if (!pageContext_) {
        pageDc_.reset();
        pageBitmap_.reset();
        return nullptr;
    }
    pageActive_ = true;
    pageOwner_ = context;
    return pageContext_;
}

void* CHULGdiDevice::EndPageBuffer()
{
    if (!pageActive_)
        return pageOwner_;
    ReleaseContext(pageContext_);
    pageContext_ = nullptr;
    pageActive_ = false;
    if (pageOwner_) {
        GdiDibSection dib;
        pageBitmap_->GetDibSection(dib);
        GdiBitmapInfo info{GdiDibHeader(dib.width, dib.height, 32), {0}};
        if (CGdiDc* dc = AcquireDc(pageOwner_)) {
            GdiStretchDIBits(*dc, 0, 0, dib.width, std::abs(dib.height), 0, 0, dib.width, std::abs(dib.height),
                             dib.bits, &info, GDI_DIB_RGB_COLORS, GDI_SRCCOPY);
            ReleaseDc(pageOwner_);
        }
    }
    pageDc_->SelectBitmap(nullptr);
    pageBitmap_.reset();
    pageDc_.reset();
    return pageOwner_;
}

void CHULGdiDevice::GetPageBufferResolution(double* x, double* y)
{
    const double dpi = pageActive_ ? pageDc_->GetDeviceCaps(GDI_LOGPIXELSX) : 72;
    if (x)
        *x = dpi;
    if (y)
        *y = pageActive_ ? pageDc_->GetDeviceCaps(GDI_LOGPIXELSY) : 72;
}

IHULRenderBitmap* CHULGdiDevice::GetPageBufferBitmap()
{
    if (!pageActive_)
        return nullptr;
    CHULGdiContext* c = Ctx(pageContext_);
    ReleaseDc(pageContext_);
    if (c->dirty)
        c->surface->Store();
    c->dirty = false;
    GdiDibSection dib;
    pageBitmap_->GetDibSection(dib);
    GdiBitmapInfo info{GdiDibHeader(dib.width, dib.height, 32), {0}};
    return inner_->CreateBitmapFromDib(&info, dib.bits);
}

void CHULGdiDevice::SetLayerOrigin(void* context, int32_t dx, int32_t dy)
{
    inner_->SetLayerOrigin(Inner(context), dx, dy);
}

int32_t CHULGdiDevice::SaveState(void* context)
{
    ReleaseDc(context);
    return inner_->SaveState(Inner(context));
}

void CHULGdiDevice::RestoreState(void* context, int32_t state, bool print, const HULPrintOptions* options)
{
    ReleaseDc(context);
    inner_->RestoreState(Inner(context), state, Print(print), Options(options));
}

void CHULGdiDevice::ClipRect(void* context, const double rect[4], int32_t combine, bool print,
                             const HULPrintOptions* options)
{
    inner_->ClipRect(Inner(context), rect, combine, Print(print), Options(options));
}

void CHULGdiDevice::ClipPath(void* context, IHULRenderPath* path, int32_t combine, int32_t fillMode,
                             int32_t smoothing, int32_t tolerance, bool print, const HULPrintOptions* options)
{
    inner_->ClipPath(Inner(context), path, combine, fillMode, smoothing, tolerance, Print(print), Options(options));
}

void CHULGdiDevice::ClipPolygons(void* context, const int32_t* points, const int32_t* counts, int32_t polygons,
                                 int32_t fillMode, bool print, const HULPrintOptions* options)
{
    inner_->ClipPolygons(Inner(context), points, counts, polygons, fillMode, Print(print), Options(options));
}

void CHULGdiDevice::GetClipBounds(void* context, double rect[4], bool print, const HULPrintOptions* options)
{
    inner_->GetClipBounds(Inner(context), rect, Print(print), Options(options));
}

void CHULGdiDevice::DrawRectangle(void* context, IHULRenderPen* pen, const double rect[4], int32_t smoothing,
                                  bool print, const HULPrintOptions* options)
{
    inner_->DrawRectangle(Inner(context), pen, rect, smoothing, Print(print), Options(options));
}

void CHULGdiDevice::StrokePath(void* context, IHULRenderPen* pen, IHULRenderPath* path, int32_t smoothing,
                               bool print, const HULPrintOptions* options)
{
    inner_->StrokePath(Inner(context), pen, path, smoothing, Print(print), Options(options));
}

void CHULGdiDevice::FillRectangle(void* context, IHULRenderBrush* brush, const double rect[4], int32_t fillMode,
                                  int32_t smoothing, bool print, const HULPrintOptions* options)
{
    inner_->FillRectangle(Inner(context), brush, rect, fillMode, smoothing, Print(print), Options(options));
}

void CHULGdiDevice::FillPath(void* context, IHULRenderBrush* brush, IHULRenderPath* path, int32_t fillMode,
                             int32_t smoothing, bool print, const HULPrintOptions* options, bool precise,
                             bool withOutline)
{
    inner_->FillPath(Inner(context), brush, path, fillMode, smoothing, Print(print), Options(options), precise,
                     withOutline);
}

void CHULGdiDevice::FillStrokeOutline(void* context, IHULRenderBrush* brush, IHULRenderPen* pen, IHULRenderPath* path,
                                      int32_t fillMode, int32_t smoothing, bool print, const HULPrintOptions* options,
                                      bool forceWinding)
{
    inner_->FillStrokeOutline(Inner(context), brush, pen, path, fillMode, smoothing, Print(print), Options(options),
                              forceWinding);
}

void CHULGdiDevice::DrawBitmap(void* context, double x, double y, double alpha, IHULRenderBitmap* bitmap, bool print,
                               const HULPrintOptions* options)
{
    inner_->DrawBitmap(Inner(context), x, y, alpha, bitmap, Print(print), Options(options));
}

void CHULGdiDevice::DrawDib(void* context, double x, double y, const HULBitmapInfo* info, const void* bits, bool print,
                            const HULPrintOptions* options)
{
    inner_->DrawDib(Inner(context), x, y, info, bits, Print(print), Options(options));
}

void CHULGdiDevice::DrawDibParallelogram(void* context, const uint8_t keyLow[3], const uint8_t keyHigh[3],
                                         const double points[6], const double source[4], const HULBitmapInfo* info,
                                         const void* bits, bool print, const HULPrintOptions* options)
{
    inner_->DrawDibParallelogram(Inner(context), keyLow, keyHigh, points, source, info, bits, Print(print),
                                 Options(options));
}

void CHULGdiDevice::DrawDibKeyed(void* context, const uint8_t keyLow[3], const uint8_t keyHigh[3], const double rect[4],
                                 const double source[4], const HULBitmapInfo* info, const void* bits, bool print,
                                 const HULPrintOptions* options)
{
    inner_->DrawDibKeyed(Inner(context), keyLow, keyHigh, rect, source, info, bits, Print(print), Options(options));
}

void CHULGdiDevice::DrawDibRect(void* context, const double rect[4], const double source[4], const HULBitmapInfo* info,
                                const void* bits, bool print, const HULPrintOptions* options)
{
    inner_->DrawDibRect(Inner(context), rect, source, info, bits, Print(print), Options(options));
}

void CHULGdiDevice::DrawDibTransformed(void* context, const CFloatMatrix* matrix, const HULBitmapInfo* info,
                                       const void* bits, const uint8_t ink[3], uint32_t rop, bool print,
                                       const HULPrintOptions* options, bool encoded)
{
    if (encoded || !matrix)
        return;
    DrawDibAt(context, matrix->e, matrix->f, info, bits, ink, rop, print, options);
}

void CHULGdiDevice::DrawDibAt(void* context, double x, double y, const HULBitmapInfo* info, const void* bits,
                              const uint8_t ink[3], uint32_t rop, bool print, const HULPrintOptions* options)
{
    if (!context || !info || !bits)
        return;
    if (layers_ > 0) {
        inner_->DrawDibAt(Inner(context), x, y, info, bits, ink, rop, Print(print), Options(options));
        return;
    }
    const int32_t h = info->header.height;
    if (info->header.width <= 0 || h == 0 || h == INT32_MIN)
        return;
    std::lock_guard guard(*lock_);
    const uint8_t black[3] = {0, 0, 0};
    const uint8_t* colour = ink ? ink : black;
    auto brush = GdiCreateSolidBrush(uint32_t(colour[2]) | uint32_t(colour[1]) << 8 | uint32_t(colour[0]) << 16);
    CGdiDc* dc = AcquireDc(context);
    const CGdiBrush* old = dc->SelectBrush(brush.get());
    const int32_t px = RoundHalfAway(x), py = RoundHalfAway(y);
    const int32_t w = info->header.width, absH = h < 0 ? -h : h;
    if (Print(print))
        DrawDibForPrinter(*dc, px, py, w, absH, info, bits, rop, brush.get(), Options(options), colour);
    else
        GdiStretchDIBits(*dc, px, py, w, absH, 0, 0, w, absH, bits, info, GDI_DIB_RGB_COLORS, rop);
    dc->SelectBrush(old);
    ReleaseDc(context);
}

void CHULGdiDevice::DrawDibMasked(void* context, double x, double y, const HULBitmapInfo* info, const void* bits,
                                  double maskX, double maskY, const HULBitmapInfo* maskInfo, const void* maskBits,
                                  uint32_t color, bool print, const HULPrintOptions* options)
{
    inner_->DrawDibMasked(Inner(context), x, y, info, bits, maskX, maskY, maskInfo, maskBits, color, Print(print),
                          Options(options));
}

void CHULGdiDevice::DrawBitmapDarken(void* context, double x, double y, double alpha, IHULRenderBitmap* bitmap,
                                     bool print, const HULPrintOptions* options)
{
    inner_->DrawBitmapDarken(Inner(context), x, y, alpha, bitmap, Print(print), Options(options));
}

void CHULGdiDevice::DrawGlyphMask(void* context, const HULGlyphMask* mask, int32_t x, int32_t y, uint32_t argb)
{
    inner_->DrawGlyphMask(Inner(context), mask, x, y, argb);
}

IHULRenderPen* CHULGdiDevice::CreatePen(void* context)
{
    return inner_->CreatePen(Inner(context));
}
