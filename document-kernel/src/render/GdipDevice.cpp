/*
 * Draws paths, images and clips through a canvas that lies over either a device context or a layer
 * bitmap. Attach puts the DC's graphics in graphics_; BeginLayer stacks them in layers_ and puts a
 * bitmap's graphics in their place until EndLayer. Drawing goes through Canvas(), which first
 * leaves GDI mode, and ends with Commit, which stores the touched pixels in the DC and does
 * nothing for a layer. Without graphics_, the public drawing and clipping calls here have no
 * effect.
 */
#include "render/GdipDevice.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "render/KitImages.h"
#include "render/RenderMath.h"

namespace {

KitRegionOp GdipCombineOp(int32_t combine)
{
    static const KitRegionOp ops[] = {KIT_OP_REPLACE, KIT_OP_INTERSECT, KIT_OP_UNION, KIT_OP_XOR, KIT_OP_DIFFERENCE,
                                      KIT_OP_REVERSE_DIFFERENCE};
    // Codes outside 0 to 5 fall back to intersecting, which can only narrow the clip.
    return combine >= 0 && combine <= 5 ? ops[combine] : KIT_OP_INTERSECT;
}

IZemRenderBitmap* GdipBitmapFrom(cairo_surface_t* surface)
{
    // GDI+ hands out bitmaps even when they hold no image.
    return new CZemGdipBitmap(surface);
}

}  // namespace

CZemGdipDevice::CZemGdipDevice()
{
    // Fills the table for the default gamma of 1.0, as SetGamma rebuilds it only when the value
    // changes.
    BuildCoverageTable(gamma_, coverage_);
}

CZemGdipDevice::~CZemGdipDevice()
{
    LeaveGdiMode();
}

// Accepts only a DC target. The old graphics go first and the new ones are installed only once
// both surface and canvas have proved usable, so after a failure graphics_ is empty and drawing
// calls do nothing.
bool CZemGdipDevice::Attach(int32_t targetKind, const RenderTarget* target, bool outlineText, int32_t reserved)
{
    graphics_.reset();
    if (targetKind != ZEM_TARGET_DC || !target || !target->dc)
        return false;
    LeaveGdiMode();
    layers_.clear();
    CGdiDc& dc = *target->dc;
    dpiX_ = dc.GetDeviceCaps(GDI_LOGPIXELSX);
    dpiY_ = dc.GetDeviceCaps(GDI_LOGPIXELSY);
    dib_ = GdiDibSection{};
    hasDibBits_ = dc.CurrentBitmap() && dc.CurrentBitmap()->GetDibSection(dib_) && dib_.bits;
    // The row order comes from the sign of the DIB's height: nothing is drawn
    // into the caller's picture to find it out.
    dibTopDown_ = hasDibBits_ && dib_.height < 0;
    auto graphics = std::make_unique<GdipGraphics>();
    graphics->dcSurface = CGdiSurface::Create(dc);
    if (!graphics->dcSurface)
        return false;
    graphics->canvas = std::make_unique<CKitCanvas>(graphics->dcSurface->Surface());
    if (!graphics->canvas->Valid())
        return false;
    graphics_ = std::move(graphics);
    targetDc_ = &dc;
    outlineText_ = outlineText;
    reserved_ = reserved;
    // Pen and brush start out opaque white, the same defaults GetPen and GetBrush use when they
    // have to create one.
    pen_ = std::make_unique<CZemGdipPen>();
    pen_->SetColor(0xFFFFFFFF);
    brush_ = std::make_unique<CZemGdipBrush>(0xFFFFFFFF);
    return true;
}

bool CZemGdipDevice::Detach()
{
    LeaveGdiMode();
    pen_.reset();
    brush_.reset();
    graphics_.reset();
    layers_.clear();
    targetDc_ = nullptr;
    dib_ = GdiDibSection{};
    hasDibBits_ = dibTopDown_ = outlineText_ = false;
    reserved_ = 0;
    return true;
}

// Redirects drawing to a new, fully transparent bitmap. The caller owns the returned bitmap and
// calls EndLayer once for each one it gets; on null the current graphics stay in place and no
// EndLayer is due.
IZemRenderBitmap* CZemGdipDevice::BeginLayer(int32_t width, int32_t height)
{
    LeaveGdiMode();
    std::unique_ptr<IZemRenderBitmap> bitmap(CreateBitmap(width, height));
    CZemGdipBitmap* gdip = GdipBitmapOf(bitmap.get());
    if (!gdip)
        return nullptr;
    // The byte count is formed in 64 bits: a stride of 40,000 over 60,000 rows is 2,400,000,000,
    // more than an int32_t holds.
    std::fill_n(gdip->Kit().Pixels(), int64_t(gdip->Kit().Stride()) * height, uint8_t(0));
    // The pixels were written behind cairo's back, and cairo requires this call before it uses the
    // surface again.
    cairo_surface_mark_dirty(gdip->Kit().Surface());
    auto graphics = std::make_unique<GdipGraphics>();
    graphics->canvas = std::make_unique<CKitCanvas>(gdip->Kit().Surface());
    if (!graphics->canvas->Valid())
        return nullptr;
    if (graphics_)
        layers_.push_back(std::move(graphics_));
    graphics_ = std::move(graphics);
    // New graphics start with smoothing and filtering off, so the device's current flags are
    // applied to them again.
    SetRenderFlags(renderFlags_);
    return bitmap.release();
}

void CZemGdipDevice::EndLayer()
{
    LeaveGdiMode();
    graphics_.reset();
    // The previous graphics come back with the clip, matrix and settings of their own canvas, as
    // each layer had a separate one.
    if (!layers_.empty()) {
        graphics_ = std::move(layers_.back());
        layers_.pop_back();
    }
}

// Reports the DC's resolution, also while a layer is active, and 96 in both directions when
// nothing is attached.
void CZemGdipDevice::GetResolution(double* x, double* y)
{
    *x = graphics_ ? dpiX_ : 96;
    *y = graphics_ ? dpiY_ : 96;
}

IZemRenderBrush* CZemGdipDevice::GetBrush()
{
    if (!brush_)
        brush_ = std::make_unique<CZemGdipBrush>(0xFFFFFFFF);
    return brush_.get();
}

IZemRenderPen* CZemGdipDevice::GetPen()
{
    if (!pen_) {
        pen_ = std::make_unique<CZemGdipPen>();
        pen_->SetColor(0xFFFFFFFF);
    }
    return pen_.get();
}

void CZemGdipDevice::SetRenderFlags(int32_t flags)
{
    // Without graphics the call is ignored and the flags are not remembered, so set them after
    // Attach.
    if (!graphics_)
        return;
    LeaveGdiMode();
    renderFlags_ = flags;
    graphics_->filtering = (flags & RF_FILTER_BITMAPS) != 0;
    graphics_->smoothing = (flags & RF_ANTIALIAS) != 0;
}

void CZemGdipDevice::SetGamma(double gamma)
{
    if (gamma == gamma_)
        return;
    gamma_ = NormalizeGamma(gamma);
    BuildCoverageTable(gamma_, coverage_);
    // The glyph table is dropped with the old coverage values so that none made under the previous
    // gamma is used again.
    glyphTable_.reset();
}

// Drawing and clipping must get the canvas here and not straight from graphics_, since leaving GDI
// mode is what brings the surface back into step with the DC.
CKitCanvas* CZemGdipDevice::Canvas()
{
    LeaveGdiMode();
    return graphics_ ? graphics_->canvas.get() : nullptr;
}

void CZemGdipDevice::DrawKitPath(const CKitPath& path, KitPaint paint, bool smooth)
{
    CKitCanvas* canvas = Canvas();
    if (!canvas)
        return;
    // Replaces whatever flags the paint came with; only the smooth argument decides on
    // antialiasing.
    paint.flags = smooth ? KIT_ANTIALIAS : 0;
    canvas->DrawPath(path, paint);
    // The pixels the path can reach: its points' box through the canvas
    // matrix, grown by the stroke and its miters.
    double b[4];
    path.GetBounds(b);
    const cairo_matrix_t& m = canvas->Matrix();
    // A stroke of width 2 with miter limit 10 gives a margin of 2 + 2 * 10 = 22. Widths and limits
    // below 1 count as 1, and a fill gets just the 2.
    double margin = 2 + (paint.stroke ? std::max(1.0, paint.strokeWidth) * std::max(1.0, paint.miterLimit) : 0);
    double xs[4] = {b[0], b[2], b[2], b[0]}, ys[4] = {b[1], b[1], b[3], b[3]};
    double l = 1e300, t = 1e300, r = -1e300, bt = -1e300;
    // All four corners are needed because the matrix may rotate. A box from 0,0 to 10,10 turned by
    // 45 degrees puts two opposite corners at x = 0, while the other two reach about 7.07 to
    // either side.
    for (int i = 0; i < 4; ++i) {
        cairo_matrix_transform_point(&m, &xs[i], &ys[i]);
        l = std::min(l, xs[i]);
        r = std::max(r, xs[i]);
        t = std::min(t, ys[i]);
        bt = std::max(bt, ys[i]);
    }
    auto edge = [](double v) { return static_cast<int32_t>(std::clamp(std::floor(v), -2147483648.0, 2147483647.0)); };
    KitIRect area{edge(l - margin), edge(t - margin), edge(r + margin) + 1, edge(bt + margin) + 1};
    // With fewer than two points the box says nothing useful, so the whole clip is stored.
    graphics_->Commit(path.CountPoints() < 2 ? nullptr : &area);
}

void CZemGdipDevice::StrokePath(IZemRenderPath* path)
{
    CZemGdipPath* p = GdipPathOf(path);
    // graphics_ is tested here, ahead of the check in DrawKitPath, because its smoothing setting
    // is read for the call.
    if (p && graphics_)
        DrawKitPath(p->ToKitPath(), static_cast<CZemGdipPen*>(GetPen())->Paint(), graphics_->smoothing);
}

void CZemGdipDevice::FillPath(IZemRenderPath* path)
{
    CZemGdipPath* p = GdipPathOf(path);
    if (!p || !graphics_)
        return;
    KitPaint paint;
    paint.color = static_cast<CZemGdipBrush*>(GetBrush())->Color();
    DrawKitPath(p->ToKitPath(), paint, graphics_->smoothing);
}

void CZemGdipDevice::DrawGlyphPath(IZemRenderPath* path, bool fill, bool stroke)
{
    CZemGdipPath* p = GdipPathOf(path);
    if (!p || !graphics_)
        return;
    CKitPath kit = p->ToKitPath();
    // Glyph outlines follow the text smoothing flag, not the antialiasing flag that StrokePath and
    // FillPath go by.
    bool smooth = IsSmoothingText() != 0;
    if (fill) {
        KitPaint paint;
        paint.color = static_cast<CZemGdipBrush*>(GetBrush())->Color();
        DrawKitPath(kit, paint, smooth);
    }
    // The stroke comes second so that it lies on top of the fill.
    if (stroke)
        DrawKitPath(kit, static_cast<CZemGdipPen*>(GetPen())->Paint(), smooth);
}

// Hands the caller a heap copy of the clip, or null without graphics. It must go to either
// RestoreClip or DiscardClip, once, as both free it.
void* CZemGdipDevice::SaveClip()
{
    CKitCanvas* canvas = Canvas();
    return canvas ? new CKitRegion(canvas->Clip()) : nullptr;
}

void CZemGdipDevice::RestoreClip(void* saved)
{
    auto* region = static_cast<CKitRegion*>(saved);
    if (!region)
        return;
    // Replacing, not intersecting, lets the clip grow back to the saved shape. The copy is freed
    // even when there is no canvas left to take it.
    if (CKitCanvas* canvas = Canvas())
        canvas->ClipRegion(*region, KIT_OP_REPLACE);
    delete region;
}

void CZemGdipDevice::DiscardClip(void* saved)
{
    // Freed even after Detach: the caller hands each saved clip back once.
    delete static_cast<CKitRegion*>(saved);
}

void CZemGdipDevice::GetClipBounds(double out[4])
{
    // In GDI mode the DC already holds the drawing clip, so its box is read directly and the mode
    // is kept.
    if (inGdiMode_ && gdiDc_) {
        int32_t box[4];
        gdiDc_->GetClipBox(box);
        for (int i = 0; i < 4; ++i)
            out[i] = box[i];
        return;
    }
    if (!graphics_) {
        // No graphics means no limit, given as the full int range.
        out[0] = out[1] = INT_MIN;
        out[2] = out[3] = INT_MAX;
        return;
    }
    graphics_->canvas->GetClipBounds(out, 0);
}

void CZemGdipDevice::ClipPath(IZemRenderPath* path, int32_t combine)
{
    CZemGdipPath* p = GdipPathOf(path);
    // A path of another device's kind gives null and is ignored before Canvas() is called, so it
    // does not end GDI mode.
    if (CKitCanvas* canvas = p ? Canvas() : nullptr)
        canvas->ClipPath(p->ToKitPath(), GdipCombineOp(combine));
}

void CZemGdipDevice::ClipRegion(IZemRenderRegion* region, int32_t combine)
{
    auto* r = dynamic_cast<CZemGdipRegion*>(region);
    if (CKitCanvas* canvas = r ? Canvas() : nullptr)
        canvas->ClipRegion(r->Pixels(), GdipCombineOp(combine));
}

void CZemGdipDevice::ClipRect(double x0, double y0, double x1, double y1, int32_t combine)
{
    if (CKitCanvas* canvas = Canvas())
        canvas->ClipRect(x0, y0, x1, y1, GdipCombineOp(combine));
}

IZemRenderBitmap* CZemGdipDevice::CreateBitmapFromFile(const char16_t* path)
{
    // The result is an object even for a null path, so a caller cannot tell a failed load by
    // testing the pointer for null.
    return GdipBitmapFrom(path ? DecodeImageFile(path) : nullptr);
}

IZemRenderBitmap* CZemGdipDevice::CreateBitmapFromStream(IEosStream* stream)
{
    return GdipBitmapFrom(stream ? DecodeImageStream(stream) : nullptr);
}

IZemRenderBitmap* CZemGdipDevice::CreateBitmapFromDib(const ZemBitmapInfo* info, const void* bits)
{
    return GdipBitmapFrom(DecodeDib(info, bits));
}

IZemRenderBitmap* CZemGdipDevice::CreateBitmap(int32_t width, int32_t height)
{
    return new CZemGdipBitmap(width, height);
}

void CZemGdipDevice::DrawImage(IZemRenderBitmap* bitmap, const double rect[4], float alpha, const CFloatMatrix* matrix)
{
    CZemGdipBitmap* image = GdipBitmapOf(bitmap);
    if (!graphics_ || !image || !rect || alpha < 0)
        return;
    // Not null here: Attach and BeginLayer install graphics only with a valid canvas.
    CKitCanvas* canvas = Canvas();
    KitPaint paint;
    paint.flags = graphics_->filtering ? KIT_FILTER : 0;
    // The fraction is cut off, so 0.5 gives 127. At 1 or more the paint keeps its default alpha.
    if (alpha < 1)
        paint.SetAlpha(static_cast<uint8_t>(std::clamp(alpha * 255.0f, 0.0f, 255.0f)));
    if (matrix && CFloatMatrix::IsNotPlainScale(*matrix)) {
        // Upper-left, upper-right and lower-left corners mapped by the matrix.
        CGeoPoint ul(rect[0], rect[1]), ur(rect[2], rect[1]), ll(rect[0], rect[3]);
        CFloatMatrix::TransformPoint(*matrix, ul);
        CFloatMatrix::TransformPoint(*matrix, ur);
        CFloatMatrix::TransformPoint(*matrix, ll);
        double w = image->GetWidth(), h = image->GetHeight();
        cairo_matrix_t m;
        // Maps image pixels to the parallelogram; the fourth corner follows from the other three.
        // For a 100 x 50 image in the rectangle 0,0 to 200,100 under a quarter turn (x,y to -y,x),
        // the corners are 0,0, 0,200 and -100,0, which gives the columns 0,2 and -2,0. Pixel
        // corner 100,50 then lands on -100,200.
        cairo_matrix_init(&m, (ur.x - ul.x) / w, (ur.y - ul.y) / w, (ll.x - ul.x) / h, (ll.y - ul.y) / h, ul.x, ul.y);
        // The matrix applies to this image only; Restore keeps it from moving later drawing.
        canvas->Save();
        canvas->Concat(m);
        const double whole[4] = {0, 0, w, h};
        // Slanted edges are smoothed here even when the antialiasing flag is off.
        paint.flags |= KIT_ANTIALIAS;
        canvas->DrawSurface(image->Kit().Surface(), whole, paint);
        canvas->Restore();
    } else {
        double r[4];
        MapAndSnapImageRect(rect, matrix, r);
        canvas->DrawSurface(image->Kit().Surface(), r, paint);
    }
    // No area is passed, so the whole clip is stored in the DC.
    graphics_->Commit();
}

void CZemGdipDevice::DrawImageAt(IZemRenderBitmap* bitmap, const double point[2], float alpha,
                                 const CFloatMatrix* matrix)
{
    CZemGdipBitmap* image = GdipBitmapOf(bitmap);
    if (!graphics_ || !image || !point || alpha < 0)
        return;
    // One pixel counts as one unit before the matrix applies: a 40 x 30 image at 10,20 fills 10,20
    // to 50,50.
    double r[4] = {point[0], point[1], point[0] + image->GetWidth(), point[1] + image->GetHeight()};
    DrawImage(bitmap, r, alpha, matrix);
}

// Needs graphics_ to be set, because smoothing is read before DrawKitPath makes its own check.
void CZemGdipDevice::FillDeviceRect(const double rect[4], uint32_t argb)
{
    CKitPath path;
    path.AddRect(rect[0], rect[1], rect[2], rect[3]);
    KitPaint paint;
    paint.color = argb;
    DrawKitPath(path, paint, graphics_->smoothing);
}
