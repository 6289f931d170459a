/*
 * Draws paths, images and clips into pixels that someone else owns, through a canvas on a cairo
 * surface. Attach checks the target with Supports, wraps its memory and sets the canvas; drawing
 * and clipping calls do nothing without one. BeginLayer puts the current canvas on a stack and
 * directs drawing into a new bitmap until EndLayer brings the old one back. Pen and brush are
 * created on first use and, together with the image paint, share the low flags written by
 * SetRenderFlags.
 */
#include "render/RasterDevice.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "render/KitImages.h"
#include "render/RenderMath.h"

namespace {

KitRegionOp KitOpOfCombine(int32_t combine)
{
    switch (combine) {
    case ZEM_CLIP_REPLACE: return KIT_OP_REPLACE;
    case ZEM_CLIP_UNION: return KIT_OP_UNION;
    case ZEM_CLIP_XOR: return KIT_OP_XOR;
    case ZEM_CLIP_EXCLUDE: return KIT_OP_DIFFERENCE;
    case ZEM_CLIP_COMPLEMENT: return KIT_OP_REVERSE_DIFFERENCE;
    default: return KIT_OP_INTERSECT;
    }
}

// Bitmaps a creating slot hands out hold pixels.
IZemRenderBitmap* KeepIfPixels(CZemKitBitmap* bitmap)
{
    // Takes ownership: a bitmap without pixels is deleted here, so a creating call returns either
    // a usable bitmap or null.
    if (bitmap && bitmap->Pixels())
        return bitmap;
    delete bitmap;
    return nullptr;
}

}  // namespace

CZemRasterDevice::CZemRasterDevice()
{
    BuildCoverageTable(gamma_, coverage_);
}

CZemRasterDevice::~CZemRasterDevice()
{
    Detach();
}

namespace {

// The DC's bitmap when it is a 32-bit DIB section with top-down rows, which
// the kit can draw into in place.
bool RasterDibOf(const RenderTarget* target, GdiDibSection& dib)
{
    CGdiBitmap* bitmap = target && target->dc ? target->dc->CurrentBitmap() : nullptr;
    // A negative height marks top-down rows, the order in which cairo reads an image surface.
    return bitmap && bitmap->GetDibSection(dib) && dib.bits && dib.bitCount == 32 && dib.height < 0;
}

}  // namespace

bool CZemRasterDevice::Supports(int32_t targetKind, const RenderTarget* target)
{
    GdiDibSection dib;
    if (targetKind == ZEM_TARGET_DC)
        return RasterDibOf(target, dib);
    if (targetKind != ZEM_TARGET_BUFFER || !target)
        return false;
    const RenderTarget& t = *target;
    if (t.width <= 0 || t.height <= 0 || t.dpi <= 0 || !t.pixels ||
        (t.pixelFormat != ZEM_PIXELS_OPAQUE && t.pixelFormat != ZEM_PIXELS_ALPHA))
        return false;
    // Rows must hold the width, and the buffer must fit the kit's 32-bit sizes.
    int64_t rowBytes = int64_t(t.width) * 4;
    // A stride of 0 means tightly packed rows. For a width of 100 that is 400 bytes; a stated
    // stride of 396 is too short and 402 is not a multiple of 4, so both are refused, as is a
    // negative one.
    int64_t stride = t.stride == 0 ? rowBytes : t.stride;
    return stride >= rowBytes && stride % 4 == 0 && stride * t.height <= INT32_MAX;
}

bool CZemRasterDevice::Attach(int32_t targetKind, const RenderTarget* target, bool outlineText, int32_t reserved)
{
    // The old target goes first, so a failed Attach leaves the device detached and not on its
    // previous target.
    Detach();
    if (!Supports(targetKind, target))
        return false;
    if (targetKind == ZEM_TARGET_DC) {
        GdiDibSection dib;
        // The result needs no check, as Supports has just made the same test; this call is for
        // filling in dib.
        RasterDibOf(target, dib);
        // The surface borrows the section's memory without copying it, so the bitmap must outlive
        // the attachment. The height is negated because a top-down section stores it as negative.
        cairo_surface_t* surface =
            cairo_image_surface_create_for_data(dib.bits, CAIRO_FORMAT_RGB24, dib.width, -dib.height, dib.rowBytes);
        auto canvas = std::make_unique<CKitCanvas>(surface);
        // Gives up this method's own reference; the canvas goes on drawing afterwards and so has
        // to hold one itself.
        cairo_surface_destroy(surface);
        if (!canvas->Valid())
            return false;
        canvas_ = std::move(canvas);
        dpiX_ = target->dc->GetDeviceCaps(GDI_LOGPIXELSX);
        dpiY_ = target->dc->GetDeviceCaps(GDI_LOGPIXELSY);
        pixelFormat_ = ZEM_PIXELS_OPAQUE;
        outlineText_ = outlineText;
        reserved_ = reserved;
        return true;
    }
    int32_t stride = target->stride == 0 ? target->width * 4 : target->stride;
    // In RGB24 cairo ignores the top byte of each pixel, while ARGB32 treats it as alpha with the
    // colours premultiplied.
    cairo_format_t format = target->pixelFormat == ZEM_PIXELS_OPAQUE ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(target->pixels), format,
                                                                   target->width, target->height, stride);
    auto canvas = std::make_unique<CKitCanvas>(surface);
    cairo_surface_destroy(surface);
    if (!canvas->Valid())
        return false;
    canvas_ = std::move(canvas);
    dpiX_ = dpiY_ = target->dpi;
    pixelFormat_ = target->pixelFormat;
    outlineText_ = outlineText;
    reserved_ = reserved;
    return true;
}

// Open layers are dropped along with the canvas. The pen, brush and image paint stay, so their
// settings carry over to the next Attach.
bool CZemRasterDevice::Detach()
{
    glyphTable_.reset();
    layers_.clear();
    canvas_.reset();
    dpiX_ = dpiY_ = reserved_ = renderFlags_ = lcdMode_ = 0;
    outlineText_ = false;
    return true;
}

// Returns a cleared bitmap that the caller owns and that receives the drawing until EndLayer. On
// failure the current canvas stays in place.
IZemRenderBitmap* CZemRasterDevice::BeginLayer(int32_t width, int32_t height)
{
    if (!canvas_)
        return nullptr;
    IZemRenderBitmap* bitmap = CreateBitmap(width, height);
    if (!bitmap)
        return nullptr;
    auto* kit = static_cast<CZemKitBitmap*>(bitmap);
    std::fill_n(kit->Pixels(), int64_t(kit->Stride()) * height, uint8_t(0));
    // The pixels were written behind cairo's back, so it has to be told before it draws on the
    // surface again.
    cairo_surface_mark_dirty(kit->Surface());
    auto canvas = std::make_unique<CKitCanvas>(kit->Surface());
    if (!canvas->Valid()) {
        delete bitmap;
        return nullptr;
    }
    layers_.push_back(std::move(canvas_));
    canvas_ = std::move(canvas);
    return bitmap;
}

// Does nothing when no layer is open. The layer's bitmap is neither drawn nor deleted here; that
// is up to whoever called BeginLayer.
void CZemRasterDevice::EndLayer()
{
    if (layers_.empty())
        return;
    canvas_ = std::move(layers_.back());
    layers_.pop_back();
}

void CZemRasterDevice::GetResolution(double* x, double* y)
{
    *x = dpiX_ > 0 ? dpiX_ : 96;
    *y = dpiY_ > 0 ? dpiY_ : 96;
}

CZemKitPen& CZemRasterDevice::Pen()
{
    if (!pen_)
        pen_ = std::make_unique<CZemKitPen>();
    return *pen_;
}

CZemKitBrush& CZemRasterDevice::Brush()
{
    if (!brush_)
        brush_ = std::make_unique<CZemKitBrush>();
    return *brush_;
}

IZemRenderBrush* CZemRasterDevice::GetBrush()
{
    return &Brush();
}

IZemRenderPen* CZemRasterDevice::GetPen()
{
    return &Pen();
}

void CZemRasterDevice::SetRenderFlags(int32_t flags)
{
    renderFlags_ = flags;
    uint32_t d = ((flags & RF_ANTIALIAS) ? KIT_ANTIALIAS : 0) | ((flags & RF_FILTER_BITMAPS) ? KIT_FILTER : 0);
    // Replaces just the low flag bits and keeps the others that each paint carries. Pen() and
    // Brush() create their objects here if needed, so the flags reach them even before the first
    // drawing.
    for (KitPaint* paint : {&imagePaint_, &Pen().paint, &Brush().fillPaint})
        paint->flags = (paint->flags & ~uint32_t(KIT_LOW_FLAGS)) | d;
    UpdateLcdMode();
}

// Subpixel text needs smoothing, an opaque target and no open layer, since coverage per colour
// channel cannot be kept in a single alpha value. The result is 1 for RGB order, 2 for BGR and 0
// for none; RGB wins if both flags are set.
void CZemRasterDevice::UpdateLcdMode()
{
    lcdMode_ = 0;
    if ((renderFlags_ & RF_SMOOTH_TEXT) && layers_.empty() && pixelFormat_ == ZEM_PIXELS_OPAQUE)
        lcdMode_ = (renderFlags_ & RF_LCD_RGB) ? 1 : (renderFlags_ & RF_LCD_BGR) ? 2 : 0;
}

void CZemRasterDevice::SetGamma(double gamma)
{
    if (gamma == gamma_)
        return;
    // The normalised value is what gets stored, and the table is built from that, not from the
    // argument.
    gamma_ = NormalizeGamma(gamma);
    BuildCoverageTable(gamma_, coverage_);
    // The glyph colours are built through the coverage table.
    glyphTable_.reset();
}

IZemRenderPath* CZemRasterDevice::CreatePath(IZemRenderPath* source)
{
    auto* path = new CZemKitPath;
    if (source)
        path->AddPath(source, false);
    return path;
}

void CZemRasterDevice::StrokePath(IZemRenderPath* path)
{
    CKitPath* p = KitPathOf(path);
    if (canvas_ && p)
        canvas_->DrawPath(*p, Pen().paint);
}

void CZemRasterDevice::FillPath(IZemRenderPath* path)
{
    CKitPath* p = KitPathOf(path);
    if (canvas_ && p)
        canvas_->DrawPath(*p, Brush().fillPaint);
}

// Hands out a heap copy as an opaque handle. RestoreClip deletes it after putting it back, and
// DiscardClip deletes it unused, so a handle must not be used again after either.
void* CZemRasterDevice::SaveClip()
{
    return canvas_ ? new CKitRegion(canvas_->Clip()) : nullptr;
}

void CZemRasterDevice::RestoreClip(void* saved)
{
    if (!canvas_ || !saved)
        return;
    auto* region = static_cast<CKitRegion*>(saved);
    canvas_->ClipRegion(*region, KIT_OP_REPLACE);
    delete region;
}

void CZemRasterDevice::DiscardClip(void* saved)
{
    delete static_cast<CKitRegion*>(saved);
}

void CZemRasterDevice::GetClipBounds(double out[4])
{
    // Without a canvas the caller gets zeros, not uninitialised values.
    out[0] = out[1] = out[2] = out[3] = 0;
    if (canvas_)
        canvas_->GetClipBounds(out);
}

void CZemRasterDevice::ClipPath(IZemRenderPath* path, int32_t combine)
{
    CKitPath* p = KitPathOf(path);
    if (canvas_ && p)
        canvas_->ClipPath(*p, KitOpOfCombine(combine));
}

void CZemRasterDevice::ClipRegion(IZemRenderRegion* region, int32_t combine)
{
    auto* kit = dynamic_cast<CZemKitRegion*>(region);
    if (canvas_ && kit)
        canvas_->ClipRegion(kit->region, KitOpOfCombine(combine));
}

void CZemRasterDevice::ClipRect(double x0, double y0, double x1, double y1, int32_t combine)
{
    if (canvas_)
        canvas_->ClipRect(float(x0), float(y0), float(x1), float(y1), KitOpOfCombine(combine));
}

IZemRenderBitmap* CZemRasterDevice::CreateBitmapFromFile(const char16_t* path)
{
    return path ? KeepIfPixels(new CZemKitBitmap(DecodeImageFile(path))) : nullptr;
}

IZemRenderBitmap* CZemRasterDevice::CreateBitmapFromStream(IEosStream* stream)
{
    return stream ? KeepIfPixels(new CZemKitBitmap(DecodeImageStream(stream))) : nullptr;
}

IZemRenderBitmap* CZemRasterDevice::CreateBitmapFromDib(const ZemBitmapInfo* info, const void* bits)
{
    return (info && bits) ? KeepIfPixels(new CZemKitBitmap(DecodeDib(info, bits))) : nullptr;
}

IZemRenderBitmap* CZemRasterDevice::CreateBitmap(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    return KeepIfPixels(new CZemKitBitmap(width, height));
}

void CZemRasterDevice::DrawImage(IZemRenderBitmap* bitmap, const double rect[4], float alpha,
                                 const CFloatMatrix* matrix)
{
    CZemKitBitmap* kit = KitBitmapOf(bitmap);
    // A negative alpha draws nothing, while 1 or more draws with the paint as it is.
    if (!canvas_ || !kit || !rect || alpha < 0)
        return;
    // The image paint is shared between calls, so its alpha is set here and put back to 255 at the
    // end. The cast truncates: 0.5 gives 127.5 and so 127.
    if (alpha < 1)
        imagePaint_.SetAlpha(static_cast<uint8_t>(std::clamp(alpha * 255.0f, 0.0f, 255.0f)));
    // Such a matrix is applied by the canvas, between Save and Restore so that later drawing does
    // not see it. Otherwise the rectangle itself is mapped and snapped, and the canvas matrix is
    // left alone.
    if (matrix && CFloatMatrix::IsNotPlainScale(*matrix)) {
        canvas_->Save();
        cairo_matrix_t m;
        cairo_matrix_init(&m, matrix->a, matrix->b, matrix->c, matrix->d, matrix->e, matrix->f);
        canvas_->Concat(m);
        canvas_->DrawSurface(kit->Surface(), rect, imagePaint_);
        canvas_->Restore();
    } else {
        double r[4];
        MapAndSnapImageRect(rect, matrix, r);
        canvas_->DrawSurface(kit->Surface(), r, imagePaint_);
    }
    if (alpha < 1)
        imagePaint_.SetAlpha(255);
}

void CZemRasterDevice::DrawImageAt(IZemRenderBitmap* bitmap, const double point[2], float alpha,
                                   const CFloatMatrix* matrix)
{
    CZemKitBitmap* kit = KitBitmapOf(bitmap);
    if (!canvas_ || !kit || !point || alpha < 0)
        return;
    // The size comes from the bitmap, so before the matrix one bitmap pixel covers one unit.
    double r[4] = {point[0], point[1], point[0] + kit->GetWidth(), point[1] + kit->GetHeight()};
    DrawImage(bitmap, r, alpha, matrix);
}

void CZemRasterDevice::DrawGlyphPath(IZemRenderPath* path, bool fill, bool stroke)
{
    CKitPath* p = KitPathOf(path);
    if (!canvas_ || !p)
        return;
    KitPaint& penPaint = Pen().paint;
    KitPaint& brushPaint = Brush().fillPaint;
    // Text smoothing replaces the drawing flags for this call. SetRenderFlags gives pen and brush
    // the same low bits, so the pen's are remembered and put back into both.
    uint32_t remembered = penPaint.flags & KIT_LOW_FLAGS;
    uint32_t smooth = IsSmoothingText() ? KIT_ANTIALIAS : 0;
    penPaint.flags = (penPaint.flags & ~uint32_t(KIT_LOW_FLAGS)) | smooth;
    brushPaint.flags = (brushPaint.flags & ~uint32_t(KIT_LOW_FLAGS)) | smooth;
    // The fill comes first, so that the stroke lies on top of it.
    if (fill)
        canvas_->DrawPath(*p, brushPaint);
    if (stroke)
        canvas_->DrawPath(*p, penPaint);
    penPaint.flags = (penPaint.flags & ~uint32_t(KIT_LOW_FLAGS)) | remembered;
    brushPaint.flags = (brushPaint.flags & ~uint32_t(KIT_LOW_FLAGS)) | remembered;
}
