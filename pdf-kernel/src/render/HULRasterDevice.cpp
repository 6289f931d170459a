/*
 * Draws through cairo into 32-bit pixels that belong to the caller's buffer, to a DC's bitmap or
 * to a layer. MakeContext wraps those pixels in a canvas, and the drawing methods ask Target for
 * the canvas to use, which is the top layer while one is open, whatever context they were given.
 * Vector work ends in FillKitPath or the canvas's DrawPath; images are turned into cairo surfaces
 * by Decode and placed by DrawImage. The blend mode, the image filter and the glyph tables are
 * device state shared by these calls. Saves and restores act on the top canvas of the moment, so
 * they must be balanced inside the layer where they began.
 */
#include "HULRasterDevice.h"

#include "HULGdiDevice.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "render/KitImages.h"
#include "render/RasterDevice.h"
#include "render/RenderMath.h"

namespace {

// Maps the device's combine number to the kit's region operation. Value 1 and unknown values fall
// to the default and intersect, so an unexpected number can shrink the clip but not widen it.
KitRegionOp RegionOpOfCombine(int32_t combine)
{
    switch (combine) {
    case 0: return KIT_OP_REPLACE;
    case 2: return KIT_OP_UNION;
    case 3: return KIT_OP_XOR;
    case 4: return KIT_OP_DIFFERENCE;
    case 5: return KIT_OP_REVERSE_DIFFERENCE;
    default: return KIT_OP_INTERSECT;
    }
}

// Modes without a case here, the normal one among them, are drawn with plain source-over
// compositing.
cairo_operator_t OperatorOfBlend(int32_t mode)
{
    switch (mode) {
    case HUL_BLEND_MULTIPLY: return CAIRO_OPERATOR_MULTIPLY;
    case HUL_BLEND_SCREEN: return CAIRO_OPERATOR_SCREEN;
    case HUL_BLEND_OVERLAY: return CAIRO_OPERATOR_OVERLAY;
    case HUL_BLEND_DARKEN: return CAIRO_OPERATOR_DARKEN;
    case HUL_BLEND_LIGHTEN: return CAIRO_OPERATOR_LIGHTEN;
    case HUL_BLEND_COLOR_DODGE: return CAIRO_OPERATOR_COLOR_DODGE;
    case HUL_BLEND_COLOR_BURN: return CAIRO_OPERATOR_COLOR_BURN;
    case HUL_BLEND_HARD_LIGHT: return CAIRO_OPERATOR_HARD_LIGHT;
    case HUL_BLEND_SOFT_LIGHT: return CAIRO_OPERATOR_SOFT_LIGHT;
    case HUL_BLEND_DIFFERENCE: return CAIRO_OPERATOR_DIFFERENCE;
    case HUL_BLEND_EXCLUSION: return CAIRO_OPERATOR_EXCLUSION;
    default: return CAIRO_OPERATOR_OVER;
    }
}

// Values other than 0 and 1 leave the path's own rule in place. FillRectangle and the page's paper
// fill go through here as well.
void SetFillRule(CKitPath& path, int32_t fillMode)
{
    if (fillMode == 0)
        path.evenOdd = true;
    else if (fillMode == 1)
        path.evenOdd = false;
}

// Orders two opposite corners as left, top, right, bottom, so callers may give them in either
// order: {30, 5, 10, 25} becomes {10, 5, 30, 25}.
void Normalise(const double in[4], double out[4])
{
    out[0] = std::min(in[0], in[2]);
    out[1] = std::min(in[1], in[3]);
    out[2] = std::max(in[0], in[2]);
    out[3] = std::max(in[1], in[3]);
}

// Swaps rows top for bottom.
void FlipRows(CZemKitBitmap& bitmap)
{
    uint8_t* p = bitmap.Pixels();
    int32_t h = bitmap.GetHeight(), stride = bitmap.Stride();
    // The two indexes meet in the middle, so with three rows 0 and 2 change places and row 1
    // stays. The offsets are computed in 64 bits because row times stride can pass the int32_t
    // range.
    for (int32_t top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(p + int64_t(top) * stride, p + int64_t(top + 1) * stride, p + int64_t(bottom) * stride);
    // cairo must be told when pixels are changed behind its back, or it may go on using what it
    // knew of the surface before.
    cairo_surface_mark_dirty(bitmap.Surface());
}

}  // namespace

bool HULBitmapSizeAllowed(int64_t width, int64_t height)
{
    // The width limit keeps a row of width * 4 bytes within int32_t. Together with the height
    // limit it also keeps the 64-bit product from overflowing, as it stays below 2^60. The test
    // comes before allocation and decoding in the methods that use it.
    return width > 0 && height > 0 && width <= INT32_MAX / 4 && height <= INT32_MAX &&
           width * height <= HUL_MAX_BITMAP_BYTES / 4;
}

IHULRenderDevice* NewHULRenderDevice(int32_t type)
{
    // The GDI device's constructor can throw, so the exception is turned into the null that
    // callers test for.
    if (type == HUL_DEVICE_GDI) {
        try {
            return new CHULGdiDevice;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    // Type 0 is accepted as another way to ask for the raster device; other unknown numbers give
    // null.
    if (type != 0 && type != HUL_DEVICE_RASTER)
        return nullptr;
    return new (std::nothrow) CHULRasterDevice;
}

CHULRasterDevice::CHULRasterDevice()
{
    // The coverage table is built here so that glyphs can be drawn before SetGamma is ever called.
    BuildCoverageTable(gamma_, gamma8_);
    lock_ = CreateCriticalSectionObject();
    if (!lock_)
        throw std::bad_alloc();
    // With KIT_FILTER set, DrawImage samples images bilinearly; without it the nearest pixel would
    // be used.
    imagePaint_.flags = KIT_ANTIALIAS | KIT_FILTER;
}

CHULRasterDevice::~CHULRasterDevice()
{
    // Layers left open are dropped while the lock object still exists.
    layers_.clear();
    DestroyCriticalSectionObject(lock_);
}

// Takes the same lock that the path, glyph and masked-image methods take for themselves. The
// result is fixed at true, and a matching Unlock must follow.
bool CHULRasterDevice::Lock()
{
    LockCriticalSection(lock_);
    return true;
}

bool CHULRasterDevice::Unlock()
{
    UnlockCriticalSection(lock_);
    return true;
}

CKitCanvas* CHULRasterDevice::Target(void* context) const
{
    // An open layer overrides the context argument. This is how content drawn with the page's
    // context ends up in the layer without its callers knowing, and why a null context can still
    // draw while a layer is open.
    return layers_.empty() ? static_cast<CKitCanvas*>(context) : layers_.back().get();
}

void* CHULRasterDevice::CreateContext(int32_t targetKind, void* target, double* dpiX, double* dpiY)
{
    return MakeContext(targetKind, target, dpiX, dpiY, true);
}

// Passes false for setAlpha, so the alpha bytes already in the caller's buffer are left as they
// are.
void* CHULRasterDevice::CreateOpaqueContext(RenderTarget* target)
{
    return MakeContext(HUL_TARGET_BUFFER, target, nullptr, nullptr, false);
}

// Checks the target, finds its pixels and resolution, and returns a new canvas over them, which
// ReleaseContext deletes. Null means the target was refused or the canvas could not be made.
void* CHULRasterDevice::MakeContext(int32_t targetKind, void* target, double* dpiX, double* dpiY, bool setAlpha)
{
    RenderTarget wrapped;
    const RenderTarget* checked = nullptr;
    GdiDibSection dib;
    if (targetKind == HUL_TARGET_BUFFER) {
        checked = static_cast<const RenderTarget*>(target);
    } else if (targetKind == HUL_TARGET_DC && target) {
        // The target is the address of a DC pointer here. Wrapping it in a local RenderTarget lets
        // Supports check both target kinds through one type.
        wrapped.dc = *static_cast<CGdiDc**>(target);
        checked = &wrapped;
    }
    // Rows that hold the width and a buffer whose size fits; a DC's bitmap a
    // top-down 32-bit DIB section.
    if (!checked || !CZemRasterDevice::Supports(targetKind, checked))
        return nullptr;
    int32_t width = 0, height = 0, stride = 0;
    uint8_t* pixels = nullptr;
    if (targetKind == HUL_TARGET_DC) {
        CGdiBitmap* bitmap = wrapped.dc->CurrentBitmap();
        if (!bitmap || !bitmap->GetDibSection(dib))
            return nullptr;
        // A top-down DIB section stores its height as a negative number, so -600 becomes 600 rows.
        width = dib.width, height = -dib.height, stride = dib.rowBytes, pixels = dib.bits;
        dpiX_ = wrapped.dc->GetDeviceCaps(GDI_LOGPIXELSX);
        dpiY_ = wrapped.dc->GetDeviceCaps(GDI_LOGPIXELSY);
    } else {
        width = checked->width, height = checked->height;
        // A stride of 0 means packed rows: a width of 100 gives 400 bytes. Rows with padding keep
        // the stride given.
        stride = checked->stride == 0 ? width * 4 : checked->stride;
        pixels = static_cast<uint8_t*>(checked->pixels);
        dpiX_ = dpiY_ = checked->dpi;
    }
    // Makes the existing pixels opaque without touching their colour, so that they act as a solid
    // backdrop for compositing. Byte 3 is the alpha byte of a little-endian ARGB32 pixel. Padding
    // after the width is not written.
    for (int32_t y = 0; setAlpha && y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[int64_t(y) * stride + int64_t(x) * 4 + 3] = 255;
    // cairo is reached on the first drawing, not here: a printed page that
    // only passes PostScript through never loads it.
    auto* canvas = new (std::nothrow) CKitCanvas(KitPixels{pixels, width, height, stride, CAIRO_FORMAT_ARGB32});
    if (!canvas || !canvas->Valid()) {
        delete canvas;
        return nullptr;
    }
    // Both resolution pointers are optional, as CreateOpaqueContext passes null for them, and they
    // are written just when a context is really returned.
    if (dpiX)
        *dpiX = dpiX_;
    if (dpiY)
        *dpiY = dpiY_;
    return canvas;
}

void CHULRasterDevice::ReleaseContext(void* context)
{
    delete static_cast<CKitCanvas*>(context);
    // The scratch grows to the largest glyph drawn. Clearing alone would keep that memory, so
    // shrink_to_fit asks for it to be given back.
    glyphScratch_.clear();
    glyphScratch_.shrink_to_fit();
}

// No second buffer is made: the context itself is returned, the rectangle is ignored and the
// drawing goes directly to the target.
void* CHULRasterDevice::BeginPageBuffer(void* context, double, double, double, double)
{
    pageContext_ = context;
    return context;
}

// Reports a fixed 72 in both directions, independent of the dpi that MakeContext stored.
void CHULRasterDevice::GetPageBufferResolution(double* x, double* y)
{
    if (x)
        *x = 72;
    if (y)
        *y = 72;
}

// Opens a transparent layer and returns its bitmap, which the caller owns. From the push_back
// until EndLayer, Target sends drawing into this bitmap.
IHULRenderBitmap* CHULRasterDevice::BeginLayer(int32_t width, int32_t height)
{
    // The downcast holds because CreateBitmap makes no other bitmap type.
    auto* bitmap = static_cast<CHULRasterBitmap*>(CreateBitmap(width, height));
    if (!bitmap)
        return nullptr;
    // Zero bytes are transparent black in premultiplied ARGB, so areas the layer does not paint
    // leave no trace when it is composited.
    std::fill_n(bitmap->Pixels(), int64_t(bitmap->Stride()) * height, uint8_t(0));
    cairo_surface_mark_dirty(bitmap->Surface());
    std::unique_ptr<CKitCanvas> canvas(new (std::nothrow) CKitCanvas(bitmap->Surface()));
    if (!canvas || !canvas->Valid()) {
        delete bitmap;
        return nullptr;
    }
    layers_.push_back(std::move(canvas));
    return bitmap;
}

// Drops the canvas and not the bitmap, which the caller still holds and can now draw onto the
// canvas below. An extra call with no layer open does nothing.
void CHULRasterDevice::EndLayer()
{
    if (!layers_.empty())
        layers_.pop_back();
}

void CHULRasterDevice::SetLayerOrigin(void*, int32_t dx, int32_t dy)
{
    // Shifts the top layer so that page coordinates fall inside its smaller bitmap. Without a
    // layer the call has no effect, since the context argument is ignored.
    if (!layers_.empty())
        layers_.back()->Translate(dx, dy);
}

// The result is 1 for a saved state and 0 for no canvas. It is not a depth: RestoreState ignores
// it and undoes one save per call, so the calls must pair one to one.
int32_t CHULRasterDevice::SaveState(void* context)
{
    CKitCanvas* canvas = Target(context);
    if (!canvas)
        return 0;
    canvas->Save();
    return 1;
}

void CHULRasterDevice::RestoreState(void* context, int32_t, bool, const HULPrintOptions*)
{
    if (CKitCanvas* canvas = Target(context))
        canvas->Restore();
}

void CHULRasterDevice::SetGamma(double gamma)
{
    // Compares the value as given with the normalised one in use. A value that NormalizeGamma
    // changes therefore rebuilds the tables on each call, with the same result.
    if (gamma == gamma_)
        return;
    gamma_ = NormalizeGamma(gamma);
    BuildCoverageTable(gamma_, gamma8_);
    // The glyph table has the old gamma baked in. Dropping it makes DrawGlyphMask build a new one
    // even if the colour stays the same.
    glyphTable_.reset();
}

// Makes an empty path or a copy of the source. A source from another device fails the cast and
// yields an empty path. The copy is independent, so later changes to one do not reach the other.
IHULRenderPath* CHULRasterDevice::CreatePath(IHULRenderPath* source)
{
    auto* path = new (std::nothrow) CHULRasterPath;
    if (path && source)
        if (auto* kit = dynamic_cast<CHULRasterPath*>(source)) {
            path->path = kit->path;
            path->figureStart = kit->figureStart;
        }
    return path;
}

void CHULRasterDevice::ClipRect(void* context, const double rect[4], int32_t combine, bool, const HULPrintOptions*)
{
    CKitCanvas* canvas = Target(context);
    if (!canvas || !rect)
        return;
    double r[4];
    Normalise(rect, r);
    // A corner that is not a number clips to nothing; infinities to the kit's range.
    for (double& v : r)
        v = std::isnan(rect[0] + rect[1] + rect[2] + rect[3]) ? 0 : std::clamp(v, -1e9, 1e9);
    canvas->ClipRect(r[0], r[1], r[2], r[3], RegionOpOfCombine(combine));
}

void CHULRasterDevice::ClipPath(void* context, IHULRenderPath* path, int32_t combine, int32_t fillMode, int32_t,
                                int32_t, bool, const HULPrintOptions*)
{
    CKitCanvas* canvas = Target(context);
    CKitPath* kit = KitPathOf(path);
    if (!canvas || !kit)
        return;
    // Works on a copy because SetFillRule writes to the path, and the caller's path must keep its
    // own rule.
    CKitPath filled = *kit;
    SetFillRule(filled, fillMode);
    canvas->ClipPath(filled, RegionOpOfCombine(combine));
}

// The points are one flat list of x, y pairs, and counts tells how many pairs each polygon takes.
// With counts {3, 0, 4}, the first polygon reads values 0 to 5 and the last one starts at value 6.
void CHULRasterDevice::ClipPolygons(void* context, const int32_t* points, const int32_t* counts, int32_t polygons,
                                    int32_t fillMode, bool, const HULPrintOptions*)
{
    CKitCanvas* canvas = Target(context);
    if (!canvas || !points || !counts || polygons <= 0)
        return;
    CKitPath path;
    const int32_t* p = points;
    for (int32_t i = 0; i < polygons; ++i) {
        // A polygon without points is passed over and consumes nothing from the list, so p stays
        // where it is.
        if (counts[i] <= 0)
            continue;
        path.MoveTo(p[0], p[1]);
        for (int32_t k = 1; k < counts[i]; ++k)
            path.LineTo(p[2 * k], p[2 * k + 1]);
        path.Close();
        p += 2 * int64_t(counts[i]);
    }
    // The polygons form one path, so the fill rule works across them: under even-odd, an area
    // covered by two of them is left out of the clip.
    SetFillRule(path, fillMode);
    canvas->ClipPath(path, KIT_OP_INTERSECT);
}

void CHULRasterDevice::GetClipBounds(void* context, double rect[4], bool, const HULPrintOptions*)
{
    CKitCanvas* canvas = Target(context);
    if (!canvas || !rect)
        return;
    // The kit's anti-aliased bounds are a pixel larger on every side; these are not.
    canvas->GetClipBounds(rect, 0);
}

void CHULRasterDevice::DrawRectangle(void* context, IHULRenderPen* pen, const double rect[4], int32_t smoothing,
                                     bool print, const HULPrintOptions* options)
{
    if (!rect)
        return;
    double r[4];
    Normalise(rect, r);
    // The path lives on the stack for this call, which is enough as StrokePath draws before it
    // returns.
    CHULRasterPath path;
    path.path.AddRect(r[0], r[1], r[2], r[3]);
    StrokePath(context, pen, &path, smoothing, print, options);
}

void CHULRasterDevice::StrokePath(void* context, IHULRenderPen* pen, IHULRenderPath* path, int32_t smoothing, bool,
                                  const HULPrintOptions*)
{
    CKitCanvas* canvas = Target(context);
    // A pen made by another device type, or a null one, fails the cast and nothing is drawn.
    // FillPath and FillStrokeOutline treat their brushes and pens the same way.
    auto* kitPen = dynamic_cast<CHULRasterPen*>(pen);
    CKitPath* kitPath = KitPathOf(path);
    if (!canvas || !kitPen || !kitPath)
        return;
    std::lock_guard guard(*lock_);
    // A copy, so that the hairline width and the smoothing flag set below do not stick to the
    // caller's pen.
    KitPaint paint = kitPen->paint;
    if (kitPen->Width() == 0)
        paint.strokeWidth = 0;  // a hairline: one device pixel
    // Smoothing can add anti-aliasing but not take it away. Pens from CreatePen start with the
    // flag set, so they are smoothed whatever is passed here.
    if (smoothing == HUL_SMOOTH_ANTIALIAS)
        paint.flags |= KIT_ANTIALIAS;
    cairo_t* cr = canvas->Begin();
    if (!cr)
        return;
    // The canvas draws with the operator currently set on the cairo context. It is put back to
    // OVER afterwards, because this method has no cairo save around it and the blend would leak
    // into later drawing.
    cairo_set_operator(cr, OperatorOfBlend(blendMode_));
    canvas->DrawPath(*kitPath, paint);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

void CHULRasterDevice::FillRectangle(void* context, IHULRenderBrush* brush, const double rect[4], int32_t fillMode,
                                     int32_t smoothing, bool print, const HULPrintOptions* options)
{
    if (!rect)
        return;
    double r[4];
    Normalise(rect, r);
    // Widens thin rectangles to one unit, growing right and down: 10.2 to 10.5 becomes 10.2 to
    // 11.2. Rules and table lines thus stay visible, and an empty rectangle still paints.
    if (r[2] - r[0] < 1)
        r[2] = r[0] + 1;
    if (r[3] - r[1] < 1)
        r[3] = r[1] + 1;
    CHULRasterPath path;
    path.path.AddRect(r[0], r[1], r[2], r[3]);
    FillPath(context, brush, &path, fillMode, smoothing, print, options, false, false);
}

void CHULRasterDevice::FillKitPath(CKitCanvas& canvas, CHULRasterBrush& brush, const CKitPath& path, bool antialias)
{
    cairo_t* cr = canvas.Begin();
    if (!cr)
        return;
    // The source, anti-aliasing, fill rule and operator set below are undone by the matching
    // restore. The path is not part of cairo's saved state, but cairo_fill clears it.
    cairo_save(cr);
    path.AppendTo(cr);
    ApplyKitPaint(cr, brush.fillPaint);
    // Has to come after ApplyKitPaint, so that a texture or gradient replaces the plain colour as
    // the source.
    if (brush.Shader())
        cairo_set_source(cr, brush.Shader());
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, path.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_set_operator(cr, OperatorOfBlend(blendMode_));
    cairo_fill(cr);
    cairo_restore(cr);
}

void CHULRasterDevice::FillPath(void* context, IHULRenderBrush* brush, IHULRenderPath* path, int32_t fillMode,
                                int32_t smoothing, bool, const HULPrintOptions*, bool, bool withOutline)
{
    CKitCanvas* canvas = Target(context);
    auto* kitBrush = dynamic_cast<CHULRasterBrush*>(brush);
    CKitPath* kitPath = KitPathOf(path);
    if (!canvas || !kitBrush || !kitPath || !kitBrush->Usable())
        return;
    std::lock_guard guard(*lock_);
    // The fill rule holds for this call only.
    bool evenOdd = kitPath->evenOdd;
    // Unlike ClipPath, this changes the caller's path in place, to avoid a copy. The old rule is
    // put back on the last line, so an early return added in between would leave the path altered.
    SetFillRule(*kitPath, fillMode);
    bool antialias = smoothing == HUL_SMOOTH_ANTIALIAS || (kitBrush->fillPaint.flags & KIT_ANTIALIAS);
    // The outline goes first, and the fill then covers the inner half of it. Both conditions are
    // needed: the caller must ask for it and the brush must have one.
    if (withOutline && kitBrush->hasOutline) {
        if (cairo_t* cr = canvas->Begin()) {
            cairo_set_operator(cr, OperatorOfBlend(blendMode_));
            canvas->DrawPath(*kitPath, kitBrush->strokePaint);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        }
    }
    // FillKitPath takes no lock itself, so it can be called while this method holds it. It also
    // handles a canvas that gives no cairo context.
    FillKitPath(*canvas, *kitBrush, *kitPath, antialias);
    kitPath->evenOdd = evenOdd;
}

// Paints the area of a stroke with a brush: the pen gives the width and the other line settings,
// and the brush gives the colour or pattern. The fill mode is unnamed because a stroke has no use
// for it.
void CHULRasterDevice::FillStrokeOutline(void* context, IHULRenderBrush* brush, IHULRenderPen* pen,
                                         IHULRenderPath* path, int32_t, int32_t smoothing, bool,
                                         const HULPrintOptions*, bool)
{
    CKitCanvas* canvas = Target(context);
    auto* kitBrush = dynamic_cast<CHULRasterBrush*>(brush);
    auto* kitPen = dynamic_cast<CHULRasterPen*>(pen);
    CKitPath* kitPath = KitPathOf(path);
    if (!canvas || !kitBrush || !kitPen || !kitPath || !kitBrush->Usable())
        return;
    std::lock_guard guard(*lock_);
    cairo_t* cr = canvas->Begin();
    if (!cr)
        return;
    // cairo strokes with the brush's source: the stroke's area filled.
    KitPaint paint = kitPen->paint;
    if (kitPen->Width() == 0)
        paint.strokeWidth = 0;
    // Replaces the pen's colour in the copied paint. If the brush has a shader, that in turn
    // replaces this colour below.
    paint.color = kitBrush->fillPaint.color;
    cairo_save(cr);
    kitPath->AppendTo(cr);
    ApplyKitPaint(cr, paint);
    if (kitBrush->Shader())
        cairo_set_source(cr, kitBrush->Shader());
    cairo_set_antialias(cr, smoothing == HUL_SMOOTH_ANTIALIAS || (paint.flags & KIT_ANTIALIAS)
                                ? CAIRO_ANTIALIAS_DEFAULT
                                : CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, OperatorOfBlend(blendMode_));
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Turns a DIB or an encoded image into a bitmap of its own with a cairo surface, or returns null
// when the input is missing, too large or unreadable. Callers may then change the pixels, as the
// keying, stencil and mask methods do.
std::unique_ptr<CZemKitBitmap> CHULRasterDevice::Decode(const HULBitmapInfo* info, const void* bits,
                                                        bool encoded) const
{
    if (!info || !bits)
        return nullptr;
    cairo_surface_t* surface = nullptr;
    if (encoded) {
        const auto* data = static_cast<const uint8_t*>(bits);
        int32_t w = 0, h = 0;
        // The dimensions are read and checked before decoding, so that a small file claiming a
        // huge image is refused before its pixels are unpacked. For encoded data, sizeImage is the
        // byte length of the data.
        if (!ImageSizeOfBytes(data, info->header.sizeImage, w, h) || !HULBitmapSizeAllowed(w, h))
            return nullptr;
        surface = DecodeImageBytes(data, info->header.sizeImage);
    } else {
        // A DIB's height is negative for top-down rows. Holding it in 64 bits lets the sign be
        // turned even for the lowest int32_t value.
        int64_t h = info->header.height;
        if (!HULBitmapSizeAllowed(info->header.width, h < 0 ? -h : h))
            return nullptr;
        surface = DecodeDib(info, bits);
    }
    if (!surface)
        return nullptr;
    std::unique_ptr<CZemKitBitmap> bitmap(new (std::nothrow) CHULRasterBitmap(surface));
    if (!bitmap) {
        // Without a bitmap object nobody else holds the surface, so it is destroyed by hand here.
        cairo_surface_destroy(surface);
        return nullptr;
    }
    if (!bitmap->Pixels())
        return nullptr;
    return bitmap;
}

IHULRenderBitmap* CHULRasterDevice::CreateBitmapFromDib(const HULBitmapInfo* info, const void* bits)
{
    // Gives up the unique_ptr, so the returned bitmap belongs to the caller; a failed decode
    // yields null.
    return Decode(info, bits).release();
}

IHULRenderBitmap* CHULRasterDevice::CreateBitmap(int32_t width, int32_t height)
{
    // Guards against zero, negative and oversized dimensions. BeginLayer and
    // CreateTextureRectBrush clear the pixels themselves afterwards and do not count on finding
    // them zeroed.
    if (!HULBitmapSizeAllowed(width, height))
        return nullptr;
    auto* bitmap = new (std::nothrow) CHULRasterBitmap(width, height);
    if (bitmap && bitmap->Pixels())
        return bitmap;
    delete bitmap;
    return nullptr;
}

// Places the source rectangle of an image either into dest or through matrix. One of the two may
// be null, but not both: dest is read just when there is no matrix. It takes no lock, so callers
// may already hold it.
void CHULRasterDevice::DrawImage(CKitCanvas& canvas, cairo_surface_t* image, const double source[4],
                                 const double dest[4], const cairo_matrix_t* matrix, uint8_t alpha,
                                 cairo_operator_t op)
{
    cairo_t* cr = canvas.Begin();
    // The source extents are tested with negated comparisons below, which rejects empty and
    // reversed rectangles as well as NaN.
    double sw = source[2] - source[0], sh = source[3] - source[1];
    if (!cr || !(sw > 0) || !(sh > 0))
        return;
    cairo_save(cr);
    if (matrix) {
        // cairo stays broken after a matrix it refuses: test it first.
        cairo_matrix_t m = *matrix;
        bool finite = std::isfinite(m.xx) && std::isfinite(m.yx) && std::isfinite(m.xy) && std::isfinite(m.yy) &&
                      std::isfinite(m.x0) && std::isfinite(m.y0);
        // The inverse is computed on the copy m. Its offsets are tested again because inverting a
        // nearly flat matrix can push them out of the finite range, although the input was finite.
        if (!finite || cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS || !std::isfinite(m.x0) ||
            !std::isfinite(m.y0)) {
            cairo_restore(cr);
            return;
        }
        cairo_transform(cr, matrix);
    } else {
        double sx = (dest[2] - dest[0]) / sw, sy = (dest[3] - dest[1]) / sh;
        // Refuses scales that are close to zero or not finite before they reach cairo, for the
        // same reason as with a matrix. A negative scale passes and mirrors the image.
        if (!(std::fabs(sx) > 1e-9) || !(std::fabs(sy) > 1e-9) || !std::isfinite(sx) || !std::isfinite(sy) ||
            !std::isfinite(dest[0]) || !std::isfinite(dest[1])) {
            cairo_restore(cr);
            return;
        }
        // At exactly equal sizes a single translation is enough. At whole positions, image pixels
        // then fall on target pixels and the filter does not blur them.
        if (sx == 1 && sy == 1) {
            cairo_translate(cr, dest[0] - source[0], dest[1] - source[1]);
        } else {
            // cairo applies the last of these calls first: the source corner moves to zero, is
            // scaled and then moves to dest. With source 10 to 110 and dest 50 to 250 the scale is
            // 2; pixel 10 goes to 0 and then 50, while pixel 110 goes to 100, 200 and then 250.
            cairo_translate(cr, dest[0], dest[1]);
            cairo_scale(cr, sx, sy);
            cairo_translate(cr, -source[0], -source[1]);
        }
    }
    // The source is set after the transform because cairo ties a pattern to the user space in
    // force at that moment. Setting it earlier would leave the image unscaled.
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    // Repeats the edge pixels outwards. Without it, bilinear sampling at the border would mix in
    // transparent pixels and leave pale seams between adjoining images.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, (imagePaint_.flags & KIT_FILTER) ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, source[0], source[1], sw, sh);
    if (op != CAIRO_OPERATOR_OVER)
        cairo_set_operator(cr, op);
    if (alpha == 255) {
        cairo_fill(cr);
    } else {
        // A fill has no alpha argument, so the rectangle becomes a clip and the image is painted
        // through it; 128 gives an opacity of about 0.5. The restore below removes the clip.
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha / 255.0);
    }
    cairo_restore(cr);
}

// Draws a whole bitmap with one image pixel per unit, its top-left corner at (x, y). A null bitmap
// is accepted, so callers can hand over a failed Decode without testing it.
void CHULRasterDevice::DrawAtPixelSize(void* context, double x, double y, CZemKitBitmap* bitmap, uint8_t alpha,
                                       cairo_operator_t op)
{
    CKitCanvas* canvas = Target(context);
    if (!canvas || !bitmap)
        return;
    double w = bitmap->GetWidth(), h = bitmap->GetHeight();
    double source[4] = {0, 0, w, h}, dest[4] = {x, y, x + w, y + h};
    DrawImage(*canvas, bitmap->Surface(), source, dest, nullptr, alpha, op);
}

void CHULRasterDevice::DrawBitmap(void* context, double x, double y, double alpha, IHULRenderBitmap* bitmap, bool,
                                  const HULPrintOptions*)
{
    DrawAtPixelSize(context, x, y, KitBitmapOf(bitmap), HULImageAlpha(alpha), OperatorOfBlend(blendMode_));
}

void CHULRasterDevice::DrawBitmapDarken(void* context, double x, double y, double alpha, IHULRenderBitmap* bitmap,
                                        bool, const HULPrintOptions*)
{
    // Used for Multiply groups: composited with multiply, not darken.
    DrawAtPixelSize(context, x, y, KitBitmapOf(bitmap), HULImageAlpha(alpha), CAIRO_OPERATOR_MULTIPLY);
}

void CHULRasterDevice::DrawDib(void* context, double x, double y, const HULBitmapInfo* info, const void* bits, bool,
                               const HULPrintOptions*)
{
    // Tested before decoding, since without a canvas the decoded image would just be thrown away.
    if (!Target(context))
        return;
    auto bitmap = Decode(info, bits);
    DrawAtPixelSize(context, x, y, bitmap.get(), 255, OperatorOfBlend(blendMode_));
}

void CHULRasterDevice::DrawDibRect(void* context, const double rect[4], const double source[4],
                                   const HULBitmapInfo* info, const void* bits, bool print,
                                   const HULPrintOptions* options)
{
    // The keyed drawing without keys.
    DrawDibKeyed(context, nullptr, nullptr, rect, source, info, bits, print, options);
}

void CHULRasterDevice::DrawDibKeyed(void* context, const uint8_t keyLow[3], const uint8_t keyHigh[3],
                                    const double rect[4], const double source[4], const HULBitmapInfo* info,
                                    const void* bits, bool, const HULPrintOptions*)
{
    CKitCanvas* canvas = Target(context);
    if (!canvas || !rect || !source)
        return;
    auto bitmap = Decode(info, bits);
    if (!bitmap)
        return;
    // Keying needs both bounds and, for each channel, a high value not below the low one.
    // Otherwise the image is drawn whole, which is what DrawDibRect relies on when it passes null
    // keys.
    if (keyLow && keyHigh && keyHigh[0] >= keyLow[0] && keyHigh[1] >= keyLow[1] && keyHigh[2] >= keyLow[2]) {
        ClearKeyedPixels(bitmap->Pixels(), bitmap->GetWidth(), bitmap->GetHeight(), bitmap->Stride(), keyLow,
                         keyHigh);
        cairo_surface_mark_dirty(bitmap->Surface());
    }
    // The source rectangle is rounded to whole image pixels, while the destination keeps its
    // fractions.
    double s[4] = {double(RoundToPixel(source[0])), double(RoundToPixel(source[1])), double(RoundToPixel(source[2])),
                   double(RoundToPixel(source[3]))};
    DrawImage(*canvas, bitmap->Surface(), s, rect, nullptr, 255, OperatorOfBlend(blendMode_));
}

void CHULRasterDevice::DrawDibParallelogram(void* context, const uint8_t keyLow[3], const uint8_t keyHigh[3],
                                            const double points[6], const double source[4],
                                            const HULBitmapInfo* info, const void* bits, bool print,
                                            const HULPrintOptions* options)
{
    if (!points)
        return;
    // Takes the left and top from the first point, the right from the second and the bottom from
    // the third. The points (10, 20), (110, 20) and (10, 70) give the rectangle 10, 20, 110, 70.
    double rect[4] = {points[0], points[1], points[2], points[5]};
    DrawDibKeyed(context, keyLow, keyHigh, rect, source, info, bits, print, options);
}

void CHULRasterDevice::DrawDibAt(void* context, double x, double y, const HULBitmapInfo* info, const void* bits,
                                 const uint8_t ink[3], uint32_t rop, bool, const HULPrintOptions*)
{
    CKitCanvas* canvas = Target(context);
    if (!canvas)
        return;
    auto bitmap = Decode(info, bits);
    if (!bitmap)
        return;
    // The ink is used just for the stencil operation. With other rop values, or with no ink, the
    // bitmap is drawn in its own colours.
    if (rop == HUL_ROP_STENCIL && ink) {
        RecolourStencil(bitmap->Pixels(), bitmap->GetWidth(), bitmap->GetHeight(), bitmap->Stride(), ink);
        cairo_surface_mark_dirty(bitmap->Surface());
    }
    DrawAtPixelSize(context, x, y, bitmap.get(), 255, OperatorOfBlend(blendMode_));
}

void CHULRasterDevice::DrawDibTransformed(void* context, const CFloatMatrix* matrix, const HULBitmapInfo* info,
                                          const void* bits, const uint8_t ink[3], uint32_t rop, bool,
                                          const HULPrintOptions*, bool encoded)
{
    CKitCanvas* canvas = Target(context);
    if (!canvas)
        return;
    auto bitmap = Decode(info, bits, encoded);
    if (!bitmap)
        return;
    // Encoded images are turned top for bottom after decoding; a DIB keeps the row order that
    // Decode gave it.
    if (encoded)
        FlipRows(*bitmap);
    if (rop == HUL_ROP_STENCIL && ink) {
        RecolourStencil(bitmap->Pixels(), bitmap->GetWidth(), bitmap->GetHeight(), bitmap->Stride(), ink);
        cairo_surface_mark_dirty(bitmap->Surface());
    }
    double w = bitmap->GetWidth(), h = bitmap->GetHeight();
    double source[4] = {0, 0, w, h};
    cairo_operator_t op = OperatorOfBlend(blendMode_);
    // Counts as upright when both shear terms are below 0.0001, which absorbs the noise left by
    // multiplied matrices.
    bool upright = matrix && std::fabs(matrix->b) < 0.0001 && std::fabs(matrix->c) < 0.0001;
    // Upright images without mirroring, and images without a matrix, are drawn into a snapped
    // rectangle. The next branch handles those flipped in y alone, also snapped. Rotated, skewed
    // and x-mirrored ones go through the exact matrix in the last branch.
    if (!matrix || (upright && matrix->a >= 0 && matrix->d >= 0)) {
        double dest[4];
        MapAndSnapImageRect(source, matrix, dest);
        DrawImage(*canvas, bitmap->Surface(), source, dest, nullptr, 255, op);
    } else if (upright && matrix->a > 0 && matrix->d < 0) {
        double dest[4];
        MapAndSnapImageRect(source, matrix, dest);
        // Rebuilds the matrix from the snapped rectangle, so that (0, 0) lands on its first corner
        // and (w, h) on its second. An image 100 wide over a snapped width of 200 gets a scale of
        // 2. The tiny shear terms are carried over as they are.
        cairo_matrix_t m;
        cairo_matrix_init(&m, (dest[2] - dest[0]) / w, matrix->b, matrix->c, (dest[3] - dest[1]) / h, dest[0],
                          dest[1]);
        DrawImage(*canvas, bitmap->Surface(), source, nullptr, &m, 255, op);
    } else {
        // No snapping here, because a turned image has no edges that could be lined up with the
        // pixel grid.
        cairo_matrix_t m;
        cairo_matrix_init(&m, matrix->a, matrix->b, matrix->c, matrix->d, matrix->e, matrix->f);
        DrawImage(*canvas, bitmap->Surface(), source, nullptr, &m, 255, op);
    }
}

void CHULRasterDevice::DrawDibMasked(void* context, double x, double, const HULBitmapInfo* info, const void* bits,
                                     double, double maskY, const HULBitmapInfo* maskInfo, const void* maskBits,
                                     uint32_t, bool, const HULPrintOptions*)
{
    CKitCanvas* canvas = Target(context);
    if (!canvas)
        return;
    std::lock_guard guard(*lock_);
    auto image = Decode(info, bits);
    auto mask = Decode(maskInfo, maskBits);
    if (!image || !mask)
        return;
    // The mask is applied where both bitmaps have pixels. Parts of a larger image beyond the mask
    // stay as they are.
    int32_t rows = std::min(image->GetHeight(), mask->GetHeight());
    int32_t columns = std::min(image->GetWidth(), mask->GetWidth());
    uint8_t* ip = image->Pixels();
    const uint8_t* mp = mask->Pixels();
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x0 = 0; x0 < columns; ++x0) {
            const uint8_t* m = mp + int64_t(y) * mask->Stride() + int64_t(x0) * 4;
            // The weights add up to 1024, so the result is a brightness from 0 to 255, with byte 0
            // as blue. Pure green gives 150 and clears the image pixel, while pure red gives 76
            // and keeps it. All four bytes are cleared, as premultiplied colour must be zero where
            // alpha is.
            if ((113 * m[0] + 604 * m[1] + 307 * m[2]) / 1024 >= 128)
                std::fill_n(ip + int64_t(y) * image->Stride() + int64_t(x0) * 4, 4, uint8_t(0));
        }
    cairo_surface_mark_dirty(image->Surface());
    DrawAtPixelSize(context, x, maskY, image.get(), 255, OperatorOfBlend(blendMode_));
}

void CHULRasterDevice::DrawGlyphMask(void* context, const HULGlyphMask* mask, int32_t x, int32_t y, uint32_t argb)
{
    CKitCanvas* canvas = Target(context);
    // A pitch below the width would make the row loop read past the end of a row, so such masks
    // are refused together with empty ones.
    if (!canvas || !mask || mask->width <= 0 || mask->height <= 0 || !mask->coverage || mask->pitch < mask->width ||
        !HULBitmapSizeAllowed(mask->width, mask->height))
        return;
    std::lock_guard guard(*lock_);
    size_t pixels = size_t(mask->width) * size_t(mask->height);
    try {
        // The scratch grows when a glyph needs more room and is not shrunk between glyphs, which
        // saves an allocation for most of a run of text.
        if (glyphScratch_.size() < pixels)
            glyphScratch_.resize(pixels);
        // A new table is given a remembered colour of ~argb, which differs from argb in every bit.
        // The test below then cannot match, and the empty table is filled before it is used.
        if (!glyphTable_)
            glyphTable_.reset(new uint32_t[256]), glyphColour_ = ~argb;
    } catch (const std::bad_alloc&) {
        return;
    }
    // The table holds one finished pixel for each of the 256 coverage values. Glyphs in the same
    // colour reuse it, so a pixel costs one lookup.
    if (glyphColour_ != argb) {
        BuildGlyphColourTable(argb, gamma8_, glyphTable_.get());
        glyphColour_ = argb;
    }
    // Source rows are pitch bytes apart, while the scratch rows are packed at the mask's width,
    // which is the stride given to cairo below.
    for (int32_t row = 0; row < mask->height; ++row) {
        const uint8_t* src = mask->coverage + int64_t(row) * mask->pitch;
        uint32_t* dst = glyphScratch_.data() + int64_t(row) * mask->width;
        for (int32_t col = 0; col < mask->width; ++col)
            dst[col] = glyphTable_[src[col]];
    }
    // cairo does not copy these pixels but reads them from glyphScratch_. The surface is destroyed
    // before the method returns, and the lock keeps another glyph from overwriting the scratch in
    // the meantime.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(glyphScratch_.data()), CAIRO_FORMAT_ARGB32,
                                            mask->width, mask->height, mask->width * 4);
    double source[4] = {0, 0, double(mask->width), double(mask->height)};
    double dest[4] = {double(x), double(y), double(x) + mask->width, double(y) + mask->height};
    DrawImage(*canvas, surface, source, dest, nullptr, 255, OperatorOfBlend(blendMode_));
    cairo_surface_destroy(surface);
}

IHULRenderBrush* CHULRasterDevice::CreateSolidBrush(const uint8_t bgra[4])
{
    if (!bgra)
        return nullptr;
    // Solid brushes get hasOutline here; the texture and gradient makers below do not set it.
    // FillPath needs the flag before it draws an outline.
    auto* brush = new (std::nothrow) CHULRasterBrush(HUL_BRUSH_SOLID, BgraToArgb(bgra));
    if (brush)
        brush->hasOutline = true;
    return brush;
}

namespace {

// A repeating pattern over the surface, placed by the matrix (pattern to user space).
cairo_pattern_t* TilePattern(cairo_surface_t* surface, const cairo_matrix_t* placement)
{
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    if (placement) {
        // cairo's pattern matrix goes from user space to the pattern, the opposite of the
        // placement, so the inverse is set. A placement that doubles the tile needs a pattern
        // matrix that halves coordinates.
        cairo_matrix_t inverse = *placement;
        const double values[6] = {inverse.xx, inverse.yx, inverse.xy, inverse.yy, inverse.x0, inverse.y0};
        bool finite = std::all_of(values, values + 6, [](double v) { return std::isfinite(v); });
        // A placement that flattens the tile, such as one with a zero scale, has no inverse. The
        // result is null and the pattern is freed here.
        if (!finite || cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) {
            cairo_pattern_destroy(pattern);
            return nullptr;
        }
        cairo_pattern_set_matrix(pattern, &inverse);
    }
    return pattern;
}

}  // namespace

IHULRenderBrush* CHULRasterDevice::CreateTextureBrush(IHULRenderBitmap* bitmap, int32_t, const CFloatMatrix* matrix)
{
    CZemKitBitmap* kit = KitBitmapOf(bitmap);
    if (!kit)
        return nullptr;
    auto* brush = new (std::nothrow) CHULRasterBrush(HUL_BRUSH_SOLID);
    if (!brush)
        return nullptr;
    cairo_matrix_t placement;
    // Without a matrix the tile keeps its own size and repeats from the origin of user space.
    cairo_matrix_init_identity(&placement);
    if (matrix)
        cairo_matrix_init(&placement, matrix->a, matrix->b, matrix->c, matrix->d, matrix->e, matrix->f);
    brush->SetShader(TilePattern(kit->Surface(), &placement));
    return brush;
}

IHULRenderBrush* CHULRasterDevice::CreateTextureRectBrush(IHULRenderBitmap* bitmap, int32_t, double x, double y,
                                                          double width, double height)
{
    CZemKitBitmap* kit = KitBitmapOf(bitmap);
    // The rounded size is that of the tile, so a width or height that rounds to zero is refused by
    // the size check.
    int32_t tileW = RoundToPixel(width), tileH = RoundToPixel(height);
    if (!kit || !HULBitmapSizeAllowed(tileW, tileH))
        return nullptr;
    CHULRasterBitmap tile(tileW, tileH);
    if (!tile.Pixels())
        return nullptr;
    // Starts from transparent pixels, so that if the copy below draws nothing the tile is empty
    // and not filled with leftovers.
    std::fill_n(tile.Pixels(), int64_t(tile.Stride()) * tileH, uint8_t(0));
    cairo_surface_mark_dirty(tile.Surface());
    // Edges are rounded one by one, so the source can span a pixel more or less than the tile.
    // DrawImage then scales it to fit, and the tile still repeats without a gap.
    double source[4] = {double(RoundToPixel(x)), double(RoundToPixel(y)), double(RoundToPixel(x + width)),
                        double(RoundToPixel(y + height))};
    double dest[4] = {0, 0, double(tileW), double(tileH)};
    CKitCanvas canvas(tile.Surface());
    // The SOURCE operator copies the pixels with their alpha and does not blend them over the
    // cleared tile.
    if (canvas.Valid())
        DrawImage(canvas, kit->Surface(), source, dest, nullptr, 255, CAIRO_OPERATOR_SOURCE);
    auto* brush = new (std::nothrow) CHULRasterBrush(HUL_BRUSH_SOLID);
    // The tile bitmap goes out of scope on return. The pattern holds its own cairo reference to
    // the surface, which keeps it for the brush.
    if (brush)
        brush->SetShader(TilePattern(tile.Surface(), nullptr));
    return brush;
}

IHULRenderBrush* CHULRasterDevice::CreateLinearGradientBrush(const double point1[2], const double point2[2],
                                                             const uint8_t color1[3], const uint8_t color2[3])
{
    if (!point1 || !point2 || !color1 || !color2)
        return nullptr;
    auto* brush = new (std::nothrow) CHULRasterBrush(HUL_BRUSH_LINEAR);
    if (!brush)
        return nullptr;
    // One NaN or infinity among the four coordinates makes the sum not finite, so a single test
    // covers them. The caller still gets a brush, marked as failed, and null is left for missing
    // arguments and lack of memory.
    if (!std::isfinite(point1[0] + point1[1] + point2[0] + point2[1])) {
        brush->SetKind(HUL_BRUSH_LINEAR_FAILED);
        return brush;
    }
    cairo_pattern_t* gradient = cairo_pattern_create_linear(point1[0], point1[1], point2[0], point2[1]);
    if (cairo_pattern_status(gradient) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(gradient);
        brush->SetKind(HUL_BRUSH_LINEAR_FAILED);
        return brush;
    }
    // The colours come as blue, green, red bytes and cairo wants red, green, blue from 0 to 1,
    // hence index 2 first. The bytes {0, 128, 255} become 1.0, 0.5 and 0.
    cairo_pattern_add_color_stop_rgb(gradient, 0, color1[2] / 255.0, color1[1] / 255.0, color1[0] / 255.0);
    cairo_pattern_add_color_stop_rgb(gradient, 1, color2[2] / 255.0, color2[1] / 255.0, color2[0] / 255.0);
    // Beyond the two points the end colours go on, so an area larger than the gradient is still
    // painted in full.
    cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);
    brush->SetShader(gradient);
    return brush;
}

// The argument is ignored. The new pen has anti-aliasing switched on, and its other settings are
// the defaults of its type.
IHULRenderPen* CHULRasterDevice::CreatePen(void*)
{
    auto* pen = new (std::nothrow) CHULRasterPen;
    if (pen)
        pen->paint.flags |= KIT_ANTIALIAS;
    return pen;
}
