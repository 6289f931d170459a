/*
 * Draws page content on the bitmap of a GDI DC, partly through an inner raster device and partly
 * through GDI calls. Each context keeps a surface beside the bitmap, and the two take turns
 * holding the newest pixels: Inner loads the surface and marks it dirty, AcquireDc stores it
 * before GDI draws, and ReleaseDc reloads what GDI changed. GDI drawing therefore belongs between
 * AcquireDc and ReleaseDc. While a layer is open, the methods that choose between the two ways
 * leave the drawing to the raster device. A page buffer is a second context over its own bitmap,
 * copied to its owner when it ends.
 */
#include "HULGdiDevice.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "HULGdiPrint.h"
#include "HULPostScript.h"
#include "HULRasterDevice.h"
#include "HULRasterObjects.h"
#include "platform/GdiPaths.h"
#include "platform/GdiRaster.h"
#include "render/KitCanvas.h"

// What a context handle points to, made by CreateContext and deleted by ReleaseContext; the DC
// itself stays the caller's. The dirty fields track pixels still to go from surface to bitmap, the
// touched fields those to come back.
struct CHULGdiContext {
    CGdiDc* dc = nullptr;
    std::unique_ptr<CGdiSurface> surface;
    void* inner = nullptr;  // the raster device's context over the surface
    // While set, the DC carries the canvas clip in place of its own.
    bool acquired = false;
    // Whether the surface may hold drawing that the DC's bitmap lacks, and
    // where: the union of the drawing clip's bounds at each drawing.
    bool dirty = false;
    // Only has a meaning while dirty is set; the next first drawing overwrites it.
    KitIRect dirtyBox;
    void StoreDirty()
    {
        if (!dirty)
            return;
        const int32_t area[4] = {dirtyBox.left, dirtyBox.top, dirtyBox.right, dirtyBox.bottom};
        surface->Store(area);
        dirty = false;
    }
    // Whether the surface holds the bitmap's pixels: it is read on the first
    // drawing through it (a printed page that only passes PostScript
    // through never reads its raster).
    bool loaded = false;
    // Tells ReleaseDc whether to put dcClip back or to leave the DC without a clip.
    bool hadClip = false;
    CGdiRegion dcClip;  // the DC's own clip while acquired
    // The device pixels GDI may have changed while acquired (all of the
    // bitmap when not set): the surface reloads only those.
    bool touchedSet = false;
    int64_t touched[4] = {0, 0, 0, 0};
    // An empty box still sets touchedSet, so Touch(0, 0, 0, 0) says that GDI changed nothing,
    // whereas no call at all makes ReleaseDc reload everything.
    void Touch(int64_t left, int64_t top, int64_t right, int64_t bottom)
    {
        const bool empty = left >= right || top >= bottom;
        if (touchedSet && empty)
            return;
        // A first or so far empty box is replaced, not joined, or its zeros would widen the union.
        // After an empty box, 5,5,9,9 is taken as it is; adding 2,6,4,12 then gives 2,5,9,12.
        if (!touchedSet || touched[0] >= touched[2] || touched[1] >= touched[3]) {
            touched[0] = left, touched[1] = top, touched[2] = right, touched[3] = bottom;
            touchedSet = true;
            return;
        }
        touched[0] = std::min(touched[0], left), touched[1] = std::min(touched[1], top);
        touched[2] = std::max(touched[2], right), touched[3] = std::max(touched[3], bottom);
    }
    // A logical rectangle of the DC.
    void TouchLogical(int64_t left, int64_t top, int64_t right, int64_t bottom)
    {
        // GDI adds the viewport origin to logical points, so with an origin of 10 a logical left
        // of 5 is recorded as device pixel 15.
        int32_t vx = 0, vy = 0;
        dc->GetViewportOrigin(vx, vy);
        Touch(left + vx, top + vy, right + vx, bottom + vy);
    }
};

namespace {

// 2.5 gives 3 and -2.5 gives -3. Values that are not finite become 0 and large ones stop at the
// int32_t limits, because converting them directly would be undefined.
int32_t RoundHalfAway(double v)
{
    if (!std::isfinite(v))
        return 0;
    v = std::round(v);
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
}

// Code 1 intersects, and so does any code not listed, so an unknown code can narrow the clip but
// never widen it.
KitRegionOp GdiRegionOpOf(int32_t combine)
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

// The path as the raster device takes it: a kit copy of a device path.
class KitPathView {
public:
    // Paths of other kinds pass through unchanged. For a device path get() points into this
    // object, so the view has to outlive the call that uses the pointer.
    explicit KitPathView(IHULRenderPath* path) : path_(path)
    {
        if (const CZemGdipPath* gdip = GdipPathOf(path)) {
            copy_.path = gdip->ToKitPath();
            path_ = &copy_;
        }
    }
    IHULRenderPath* get() const { return path_; }

private:
    CHULRasterPath copy_;
    IHULRenderPath* path_;
};

// The region of the polygons that have area; the one-pixel band of all the
// points when they have none; null without points.
std::unique_ptr<CGdiRegion> RegionOfPolygons(const HULPolygonBuffer& buffer, int mode, int32_t rows)
{
    if (buffer.points.empty())
        return nullptr;
    std::vector<GdiPoint> points;
    std::vector<int32_t> counts;
    size_t at = 0;
    for (int32_t count : buffer.counts) {
        if (count >= 2) {
            points.insert(points.end(), buffer.points.begin() + ptrdiff_t(at),
                          buffer.points.begin() + ptrdiff_t(at + size_t(count)));
            counts.push_back(count);
        }
        // Skipped polygons still own points in the shared array, so the position moves on for them
        // too; otherwise later polygons would take the wrong points.
        at += size_t(count);
    }
    std::unique_ptr<CGdiRegion> region;
    if (!counts.empty())
        region = GdiCreatePolyPolygonRgnWithin(points.data(), counts.data(), int32_t(counts.size()), mode, 0, rows);
    // Polygons can have enough points and still cover nothing, such as a line there and back. The
    // fallback then takes all points as one shape, including those of the polygons skipped above.
    if (!region || GdiRegionKind(*region) == GDI_NULLREGION) {
        const int32_t all = int32_t(buffer.points.size());
        region = BoundingRegionFallback(buffer.points.data(), &all, 1, mode);
    }
    return region;
}

// The points' bounds grown by `reach`, as the area a drawing touches.
void TouchPoints(CHULGdiContext& c, const std::vector<GdiPoint>& points, int64_t reach)
{
    if (points.empty())
        return;
    int64_t box[4] = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (const GdiPoint& p : points) {
        box[0] = std::min<int64_t>(box[0], p.x), box[1] = std::min<int64_t>(box[1], p.y);
        box[2] = std::max<int64_t>(box[2], p.x), box[3] = std::max<int64_t>(box[3], p.y);
    }
    // The extra 1 is there because right and bottom are exclusive: points from 10 to 20 with a
    // reach of 2 touch 8 to 23, that is pixels 8 to 22.
    c.TouchLogical(box[0] - reach, box[1] - reach, box[2] + reach + 1, box[3] + reach + 1);
}

// A solid opaque brush's COLORREF; false for any other brush.
bool SolidColorRef(IHULRenderBrush* brush, uint32_t& colorref)
{
    auto* raster = dynamic_cast<CHULRasterBrush*>(brush);
    if (!raster || raster->GetKind() != HUL_BRUSH_SOLID || raster->Shader())
        return false;
    uint8_t bgra[4];
    raster->GetColor(bgra);
    if (bgra[3] != 255)
        return false;
    // The brush gives blue, green, red, alpha, while a COLORREF has red in its lowest byte: red
    // 10, green 20, blue 30 (hex) become 302010.
    colorref = uint32_t(bgra[2]) | uint32_t(bgra[1]) << 8 | uint32_t(bgra[0]) << 16;
    return true;
}

// The GDI pen of a kit pen as the printer strokes it: geometric, its width
// in device pixels (at least 1), caps, joins and dashes; null for a pen GDI
// cannot draw alike (a colour that is not opaque).
std::unique_ptr<CGdiPen> PrinterPenOf(const KitPaint& paint)
{
    // The top byte of a kit colour is its alpha; the null makes the caller draw with the raster
    // device instead.
    if ((paint.color >> 24) != 255)
        return nullptr;
    uint32_t style = GDI_PS_GEOMETRIC;
    switch (paint.cap) {
    case KIT_CAP_ROUND: style |= GDI_PS_ENDCAP_ROUND; break;
    case KIT_CAP_SQUARE: style |= GDI_PS_ENDCAP_SQUARE; break;
    default: style |= GDI_PS_ENDCAP_FLAT; break;
    }
    switch (paint.join) {
    case KIT_JOIN_ROUND: style |= GDI_PS_JOIN_ROUND; break;
    case KIT_JOIN_BEVEL: style |= GDI_PS_JOIN_BEVEL; break;
    default: style |= GDI_PS_JOIN_MITER; break;
    }
    // GDI accepts at most 16 dash lengths, so further ones are dropped. Each is rounded, 2.5 to 3,
    // and a negative or non-finite one becomes 0.
    std::vector<uint32_t> lengths;
    for (double v : paint.dashIntervals)
        if (lengths.size() < 16)
            lengths.push_back(std::isfinite(v) && v > 0 ? uint32_t(std::min(v + 0.5, 1e6)) : 0);
    if (!lengths.empty())
        style |= GDI_PS_USERSTYLE;
    // Rounds up except for a fraction below a tenth: 1.05 stays 1 while 1.2 becomes 2. Widths that
    // come out as 0, not finite or too large fall back to 1.
    const double width = std::trunc(paint.strokeWidth + 0.9);
    const int32_t gdiWidth = std::isfinite(width) && width >= 1 && width < 1e6 ? int32_t(width) : 1;
    const uint32_t rgb = paint.color & 0xFFFFFF;
    // Swaps red and blue, since the kit colour has blue in its lowest byte and the GDI brush has
    // red there.
    GdiLogBrush brush{GDI_BS_SOLID, (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16), 0};
    auto pen = GdiExtCreatePen(style, gdiWidth, brush, uint32_t(lengths.size()), lengths.data());
    if (!pen && !lengths.empty())  // dashes GDI refuses (all zero) draw solid
        pen = GdiExtCreatePen(style & ~GDI_PS_STYLE_MASK, gdiWidth, brush, 0, nullptr);
    return pen;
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
    // A page buffer still open is released while the inner device exists, since that device made
    // its inner context. Its picture is not copied to the owner.
    if (pageActive_ && pageContext_)
        ReleaseContext(pageContext_);
    DestroyCriticalSectionObject(lock_);
}

void CHULGdiDevice::SetPrinting(bool printing, const HULPrintOptions* options)
{
    printing_ = printing;
    // The options are copied, so the caller's structure need not outlive this call.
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

// The raster context for calls that change or read state but paint nothing. Unlike Inner it
// neither reads the bitmap nor marks the surface dirty, so a page sent only as PostScript keeps
// its raster unread.
void* CHULGdiDevice::State(void* context) const
{
    return context ? Ctx(context)->inner : nullptr;
}

void* CHULGdiDevice::Inner(void* context) const
{
    if (!context)
        return nullptr;
    // Every operation through the raster device may draw on the surface.
    CHULGdiContext* c = Ctx(context);
    // The load has to come before the first drawing; done later, it would overwrite that drawing
    // with the bitmap's old pixels.
    if (!c->loaded) {
        c->surface->Load();
        c->loaded = true;
    }
    // Drawing stays inside the clip in effect when it is made.
    const KitIRect clip = static_cast<CKitCanvas*>(c->inner)->Clip().Bounds();
    // The first drawing since the last store starts a new box, later ones widen it: clips
    // 0,0,10,10 and 20,5,30,15 give 0,0,30,15. The clip may change between drawings, so the
    // current one alone would not cover them.
    if (!c->dirty)
        c->dirtyBox = clip;
    else
        c->dirtyBox = KitIRect{std::min(c->dirtyBox.left, clip.left), std::min(c->dirtyBox.top, clip.top),
                               std::max(c->dirtyBox.right, clip.right), std::max(c->dirtyBox.bottom, clip.bottom)};
    c->dirty = true;
    return c->inner;
}

void* CHULGdiDevice::CreateContext(int32_t targetKind, void* target, double* dpiX, double* dpiY)
{
    if (targetKind != HUL_TARGET_DC || target == nullptr)
        return nullptr;
    // The target is the address of a DC pointer, not the DC itself, and the DC needs a bitmap
    // selected for the surface to stand for.
    CGdiDc* dc = *static_cast<CGdiDc**>(target);
    if (dc == nullptr || dc->CurrentBitmap() == nullptr)
        return nullptr;
    auto context = std::make_unique<CHULGdiContext>();
    context->dc = dc;
    context->surface = CGdiSurface::Create(*dc, false);
    if (!context->surface)
        return nullptr;
    const CGdiSurface& s = *context->surface;
    // The raster device draws straight into the surface's memory, so the surface has to stay alive
    // as long as the inner context.
    RenderTarget buffer;
    buffer.width = s.Width();
    buffer.height = s.Height();
    buffer.stride = s.Stride();
    buffer.pixelFormat = ZEM_PIXELS_ALPHA;
    buffer.dpi = dc->GetDeviceCaps(GDI_LOGPIXELSX);
    buffer.pixels = s.Pixels();
    // The surface is read from the bitmap (opaque) before anything draws on it.
    auto* raster = dynamic_cast<CHULRasterDevice*>(inner_.get());
    context->inner = raster ? raster->CreateOpaqueContext(&buffer) : nullptr;
    if (!context->inner)
        return nullptr;
    if (dpiX)
        *dpiX = dc->GetDeviceCaps(GDI_LOGPIXELSX);
    if (dpiY)
        *dpiY = dc->GetDeviceCaps(GDI_LOGPIXELSY);
    // From here the caller owns the context and gives it back through ReleaseContext, which also
    // stores drawing still held in the surface.
    return context.release();
}

void CHULGdiDevice::ReleaseContext(void* context)
{
    if (!context)
        return;
    CHULGdiContext* c = Ctx(context);
    // Comes first so that a DC left acquired gets its own clip back and the surface takes in what
    // GDI drew.
    ReleaseDc(context);
    // The drawing reaches the DC's bitmap.
    c->StoreDirty();
    // The inner context goes before the surface, whose pixels it points to.
    inner_->ReleaseContext(c->inner);
    delete c;
}

// Makes the bitmap current and lends the DC with the canvas clip selected. Calls are not counted:
// a second one returns the same DC, and the first ReleaseDc ends the loan for both.
CGdiDc* CHULGdiDevice::AcquireDc(void* context)
{
    CHULGdiContext* c = Ctx(context);
    if (!c)
        return nullptr;
    if (c->acquired)
        return c->dc;
    // GDI draws on the bitmap, so pending surface drawing has to be there first; stored later, it
    // would cover what GDI drew.
    c->StoreDirty();
    c->hadClip = c->dc->GetClipRegion(c->dcClip);
    // The drawing clip of the surface, in device pixels, within the DC's own clip.
    const CKitRegion& clip = static_cast<CKitCanvas*>(c->inner)->Clip();
    CGdiRegion region;
    CGdiBitmap* bitmap = c->dc->CurrentBitmap();
    const CGdiRegion bounds(0, 0, bitmap->Width(), bitmap->Height());
    // Builds the clip rectangle by rectangle: mode 1 (AND) cuts each to the bitmap and mode 2 (OR)
    // collects them. A canvas clip without rectangles leaves the region empty, so nothing can be
    // drawn.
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

// Ends the loan: puts the DC's own clip back and brings the surface up to date with the bitmap.
// Without a loan it does nothing, so other methods call it freely before they change the clip.
void CHULGdiDevice::ReleaseDc(void* context)
{
    CHULGdiContext* c = Ctx(context);
    if (!c || !c->acquired)
        return;
    c->dc->SelectClipRegion(c->hadClip ? &c->dcClip : nullptr);
    if (!c->loaded) {
        // Read later, whole, by the first drawing through the surface.
    } else if (c->touchedSet) {
        // The touched box may reach outside the bitmap or beyond 32 bits. A box from -5 to 40 is
        // read as 0 to 40, and an empty box reads nothing.
        const int32_t area[4] = {int32_t(std::clamp<int64_t>(c->touched[0], 0, INT32_MAX)),
                                 int32_t(std::clamp<int64_t>(c->touched[1], 0, INT32_MAX)),
                                 int32_t(std::clamp<int64_t>(c->touched[2], 0, INT32_MAX)),
                                 int32_t(std::clamp<int64_t>(c->touched[3], 0, INT32_MAX))};
        c->surface->Load(area);
    } else {
        // GDI was lent the DC but nobody named an area, so the whole bitmap counts as changed.
        c->surface->Load();
    }
    // Cleared so that the next loan starts again from the assumption that everything may change.
    c->touchedSet = false;
    c->acquired = false;
}

IHULRenderBitmap* CHULGdiDevice::BeginLayer(int32_t width, int32_t height)
{
    IHULRenderBitmap* layer = inner_->BeginLayer(width, height);
    // Counts only the layers the raster device really opened. GDI would paint on the DC's bitmap
    // beneath a layer, which is why the drawing methods look at this count before they use it.
    if (layer)
        ++layers_;
    return layer;
}

void CHULGdiDevice::EndLayer()
{
    // An EndLayer without an open layer is ignored, which keeps the count from going negative.
    if (layers_ > 0) {
        --layers_;
        inner_->EndLayer();
    }
}

// Opens an off-screen page that EndPageBuffer later copies to the given context. Only one can be
// open: a further call returns the running one and ignores its own arguments.
void* CHULGdiDevice::BeginPageBuffer(void* context, double x0, double y0, double x1, double y1)
{
    if (pageActive_)
        return pageContext_;
    const double w = std::fabs(x1 - x0), h = std::fabs(y1 - y0);
    // Written as a negated test so that NaN sizes, for which each comparison is false, are refused
    // as well.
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
    // The page starts white. The height is cut to whole rows just as in the header, so 792.6
    // clears the 792 rows that exist.
    std::memset(dib.bits, 0xFF, size_t(dib.rowBytes) * size_t(h));
    // The bitmap has to be selected before CreateContext, which refuses a DC without one.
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
    // The owner may be null; the page can then only be fetched with GetPageBufferBitmap, as
    // EndPageBuffer has nowhere to copy it.
    pageOwner_ = context;
    return pageContext_;
}

void* CHULGdiDevice::EndPageBuffer()
{
    if (!pageActive_)
        return pageOwner_;
    // Releasing the context stores its last drawing in the page bitmap, so this has to happen
    // before the bits are copied below.
    ReleaseContext(pageContext_);
    pageContext_ = nullptr;
    pageActive_ = false;
    if (pageOwner_) {
        GdiDibSection dib;
        pageBitmap_->GetDibSection(dib);
        GdiBitmapInfo info{GdiDibHeader(dib.width, dib.height, 32), {0}};
        // The copy goes to the owner's logical origin, within its clip. No area is named as
        // touched, so ReleaseDc reloads the owner's whole surface if it was in use.
        if (CGdiDc* dc = AcquireDc(pageOwner_)) {
            GdiStretchDIBits(*dc, 0, 0, dib.width, std::abs(dib.height), 0, 0, dib.width, std::abs(dib.height),
                             dib.bits, &info, GDI_DIB_RGB_COLORS, GDI_SRCCOPY);
            ReleaseDc(pageOwner_);
        }
    }
    // The bitmap is taken out of the DC before it is freed, so the DC is not left pointing at it.
    pageDc_->SelectBitmap(nullptr);
    pageBitmap_.reset();
    pageDc_.reset();
    return pageOwner_;
}

void CHULGdiDevice::GetPageBufferResolution(double* x, double* y)
{
    // Without an open page buffer both resolutions are given as 72.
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
    // Ending any loan and storing the surface puts all drawing so far into the page bitmap. The
    // page stays open and can be drawn on further.
    ReleaseDc(pageContext_);
    c->StoreDirty();
    GdiDibSection dib;
    pageBitmap_->GetDibSection(dib);
    GdiBitmapInfo info{GdiDibHeader(dib.width, dib.height, 32), {0}};
    return inner_->CreateBitmapFromDib(&info, dib.bits);
}

void CHULGdiDevice::SetLayerOrigin(void* context, int32_t dx, int32_t dy)
{
    inner_->SetLayerOrigin(State(context), dx, dy);
}

void CHULGdiDevice::SetBlendMode(void* context, int32_t mode)
{
    inner_->SetBlendMode(context ? Ctx(context)->inner : nullptr, mode);
}

int32_t CHULGdiDevice::SaveState(void* context)
{
    ReleaseDc(context);
    return inner_->SaveState(State(context));
}

void CHULGdiDevice::RestoreState(void* context, int32_t state, bool print, const HULPrintOptions* options)
{
    // An acquired DC holds a clip copied from the canvas. Restoring may change the canvas clip, so
    // the loan ends first and the next AcquireDc copies the new one.
    ReleaseDc(context);
    inner_->RestoreState(State(context), state, Print(print), Options(options));
}

void CHULGdiDevice::ClipRect(void* context, const double rect[4], int32_t combine, bool print,
                             const HULPrintOptions* options)
{
    inner_->ClipRect(State(context), rect, combine, Print(print), Options(options));
}

// Returns null when memory runs out. A source that is not a device path leaves the new path empty.
IHULRenderPath* CHULGdiDevice::CreatePath(IHULRenderPath* source)
{
    auto* path = new (std::nothrow) CZemGdipPath;
    if (path)
        if (const CZemGdipPath* from = GdipPathOf(source))
            *path = *from;
    return path;
}

// Gives the canvas for reading its matrix and clip or for changing its state, without the load and
// the dirty mark that Inner brings.
CKitCanvas* CHULGdiDevice::Canvas(void* context) const
{
    return context ? static_cast<CKitCanvas*>(Ctx(context)->inner) : nullptr;
}

void CHULGdiDevice::Flatten(void* context, IHULRenderPath* path, double tolerance, bool closeAgain, int32_t minimum,
                            HULPolygonBuffer& out) const
{
    const CZemGdipPath* gdip = GdipPathOf(path);
    // A path of another kind leaves the output as it came in, so callers check the kind first.
    if (!gdip)
        return;
    // The canvas matrix is passed on, so the polygons come out in device pixels with the page's
    // scale and offset already applied.
    const cairo_matrix_t& m = Canvas(context)->Matrix();
    const double matrix[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    FlattenPathToPolygons(*gdip, matrix, tolerance, closeAgain, minimum, out);
}

void CHULGdiDevice::ClipToRegion(void* context, const CGdiRegion& region, int32_t combine)
{
    // The DC's clip was copied from the canvas when it was acquired and would be out of date after
    // this change.
    ReleaseDc(context);
    int n = 0;
    // The boxes lie in the region's own storage, so the region has to live until they have been
    // handed to the kit region.
    const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(region.Native()), &n);
    CKitRegion kit;
    kit.SetBoxes(boxes, n);
    Canvas(context)->ClipRegion(kit, GdiRegionOpOf(combine));
}

void CHULGdiDevice::ClipPath(void* context, IHULRenderPath* path, int32_t combine, int32_t fillMode,
                             int32_t smoothing, int32_t tolerance, bool print, const HULPrintOptions* options)
{
    if (!context || !path)
        return;
    // Inside a layer, or for a path that is not a device path, the raster device clips with its
    // own path code.
    if (layers_ > 0 || !GdipPathOf(path)) {
        KitPathView kit(path);
        inner_->ClipPath(State(context), kit.get(), combine, fillMode, smoothing, tolerance, Print(print),
                         Options(options));
        return;
    }
    // The path's polygons as a GDI region; a shape without area clips to a
    // one-pixel band along it.
    HULPolygonBuffer polygons;
    Flatten(context, path, tolerance, false, 1, polygons);
    // Rows past the surface never reach the clip.
    auto region = RegionOfPolygons(polygons, fillMode == 0 ? GDI_ALTERNATE : GDI_WINDING, Canvas(context)->Height());
    // A path without points has no region and clips as an empty one: with an intersecting combine,
    // nothing can be drawn afterwards.
    ClipToRegion(context, region ? *region : CGdiRegion(), combine);
}
void CHULGdiDevice::ClipPolygons(void* context, const int32_t* points, const int32_t* counts, int32_t polygons,
                                 int32_t fillMode, bool print, const HULPrintOptions* options)
{
    if (!context || !points || !counts || polygons <= 0)
        return;
    if (layers_ > 0) {
        // Fill modes are numbered differently here than in ClipPath: 2 means winding and anything
        // else alternate, which the raster device knows as 1 and 0.
        inner_->ClipPolygons(State(context), points, counts, polygons, fillMode == 2 ? 1 : 0, Print(print),
                             Options(options));
        return;
    }
    // The polygons grown by one pixel to the right and downwards (their own
    // region ORed with itself moved by a pixel), or the band of a shape
    // without area; intersected into the clip. Points are in the context's frame.
    const cairo_matrix_t& m = Canvas(context)->Matrix();
    // Only the offset of the matrix is used, cut to whole pixels: 10.7 moves the shape by 10. A
    // scale or rotation has no effect on these points.
    const int32_t ox = HULRoundPixel(std::trunc(m.x0)), oy = HULRoundPixel(std::trunc(m.y0));
    HULPolygonBuffer buffer;
    const int32_t* p = points;
    for (int32_t i = 0; i < polygons; ++i) {
        // A negative count is taken as no points, so the read position never moves backwards.
        const int32_t count = std::max(counts[i], 0);
        for (int32_t k = 0; k < count; ++k)
            buffer.Append(GdiPoint{p[2 * k], p[2 * k + 1]});
        buffer.counts.push_back(count);
        p += 2 * int64_t(count);
    }
    // Points that could not be gathered leave the clip as it was.
    if (buffer.failed)
        return;
    const int mode = fillMode == 2 ? GDI_WINDING : GDI_ALTERNATE;
    std::unique_ptr<CGdiRegion> region;
    // Stays true only when each polygon has fewer than two points; the region step is then skipped
    // and the band is used at once.
    bool banded = true;
    std::vector<int32_t> usable;
    for (int32_t count : buffer.counts)
        banded = banded && count < 2;
    if (!banded) {
        std::vector<GdiPoint> kept;
        size_t at = 0;
        for (int32_t count : buffer.counts) {
            if (count >= 2) {
                kept.insert(kept.end(), buffer.points.begin() + ptrdiff_t(at),
                            buffer.points.begin() + ptrdiff_t(at + size_t(count)));
                usable.push_back(count);
            }
            at += size_t(count);
        }
        // The row limits are the surface's rows in the context's frame: with an offset of 100 and
        // a height of 800 they run from -101 to 700. The extra row above is needed because growing
        // the region downwards can bring it into view.
        region = GdiCreatePolyPolygonRgnWithin(kept.data(), usable.data(), int32_t(usable.size()), mode,
                                               int32_t(std::clamp<int64_t>(-int64_t(oy) - 1, INT32_MIN / 2, 0)),
                                               int32_t(std::clamp<int64_t>(int64_t(Canvas(context)->Height()) - oy,
                                                                           0, INT32_MAX / 2)));
        if (region && GdiRegionKind(*region) != GDI_NULLREGION) {
            // A square from 10 to 20 is joined with its copy from 11 to 21. The growth needs a
            // copy because moving the region itself would lose its first row and column.
            CGdiRegion grown(*region);
            grown.Offset(1, 1);
            region->Combine(grown, 2);
        } else {
            region.reset();
        }
    }
    // Polygons without area use the band of all points, which is not grown.
    if (!region) {
        const int32_t all = int32_t(buffer.points.size());
        region = BoundingRegionFallback(buffer.points.data(), &all, 1, mode);
    }
    // Without any region the clip stays as it is, whereas ClipPath would empty it.
    if (!region)
        return;
    // Moved to device pixels only now, because the row limits and the growth above work in the
    // context's frame.
    region->Offset(ox, oy);
    ClipToRegion(context, *region, 1);
}
void CHULGdiDevice::GetClipBounds(void* context, double rect[4], bool print, const HULPrintOptions* options)
{
    inner_->GetClipBounds(State(context), rect, Print(print), Options(options));
}

// Rectangles are stroked by the raster device in print as well; only StrokePath has a way through
// a GDI pen.
void CHULGdiDevice::DrawRectangle(void* context, IHULRenderPen* pen, const double rect[4], int32_t smoothing,
                                  bool print, const HULPrintOptions* options)
{
    inner_->DrawRectangle(Inner(context), pen, rect, smoothing, Print(print), Options(options));
}

// Strokes with a GDI pen on the DC's bitmap. It returns false only before anything is drawn, so
// StrokePath can still hand the whole stroke to the raster device.
bool CHULGdiDevice::StrokeWithGdi(void* context, IHULRenderPen* pen, IHULRenderPath* path)
{
    auto* kitPen = dynamic_cast<CHULRasterPen*>(pen);
    if (!kitPen || !GdipPathOf(path))
        return false;
    std::unique_ptr<CGdiPen> gdiPen = PrinterPenOf(kitPen->paint);
    if (!gdiPen)
        return false;
    // Flattened at a flatness of one pixel; a closed subpath ends where it began.
    HULPolygonBuffer polylines;
    Flatten(context, path, 1.0, true, 2, polylines);
    std::lock_guard guard(*lock_);
    CGdiDc* dc = AcquireDc(context);
    int32_t vx = 0, vy = 0;
    dc->GetViewportOrigin(vx, vy);
    // GDI will add the viewport origin again, so it is taken off here: with an origin of 10,
    // device pixel 50 is passed as 40.
    for (GdiPoint& q : polylines.points)
        q.x -= vx, q.y -= vy;
    // GDI's default miter limit of 10 lets a sharp corner reach five pen widths from its point.
    // With 2 pixels to spare, a width of 3 gives a reach of 17.
    TouchPoints(*Ctx(context), polylines.points, int64_t(gdiPen->width) * 5 + 2);
    const CGdiPen* old = dc->SelectPen(gdiPen.get());
    std::vector<uint32_t> counts(polylines.counts.begin(), polylines.counts.end());
    // The lines are collected in a GDI path and stroked once, so the geometric pen's joins and
    // dashes apply to the path as a whole.
    GdiBeginPath(*dc);
    if (!counts.empty())
        GdiPolyPolyline(*dc, polylines.points.data(), counts.data(), uint32_t(counts.size()));
    GdiEndPath(*dc);
    GdiStrokePath(*dc);
    // The old pen goes back before gdiPen is freed at the end of this method, or the DC would keep
    // a pointer to a dead pen.
    dc->SelectPen(old);
    ReleaseDc(context);
    return true;
}

void CHULGdiDevice::StrokePath(void* context, IHULRenderPen* pen, IHULRenderPath* path, int32_t smoothing,
                               bool print, const HULPrintOptions* options)
{
    if (!context || !pen || !path)
        return;
    // The printer strokes with a GDI pen on the page raster.
    if (Print(print) && layers_ == 0 && StrokeWithGdi(context, pen, path))
        return;
    // The rest goes here: screen drawing, anything inside a layer, and pens that GDI cannot draw
    // alike.
    KitPathView kit(path);
    inner_->StrokePath(Inner(context), pen, kit.get(), smoothing, Print(print), Options(options));
}
void CHULGdiDevice::FillRectangle(void* context, IHULRenderBrush* brush, const double rect[4], int32_t fillMode,
                                  int32_t smoothing, bool print, const HULPrintOptions* options)
{
    inner_->FillRectangle(Inner(context), brush, rect, fillMode, smoothing, Print(print), Options(options));
}

// Fills on the DC's bitmap with a solid brush and a one-pixel pen of the same colour. The pen
// covers the right and lower edge pixels that a GDI polygon fill leaves out.
void CHULGdiDevice::FillWithGdi(void* context, uint32_t colorref, IHULRenderPath* path, int gdiFillMode,
                                bool outline)
{
    HULPolygonBuffer polygons;
    // The outline flag also asks for closed subpaths, because a GDI polyline, unlike a polygon,
    // does not return to its start by itself.
    Flatten(context, path, 1.0, outline, 2, polygons);
    std::lock_guard guard(*lock_);
    CGdiDc* dc = AcquireDc(context);
    int32_t vx = 0, vy = 0;
    dc->GetViewportOrigin(vx, vy);
    for (GdiPoint& q : polygons.points)
        q.x -= vx, q.y -= vy;
    TouchPoints(*Ctx(context), polygons.points, 2);
    auto brush = GdiCreateSolidBrush(colorref);
    auto pen = GdiCreatePen(GDI_PS_SOLID, 1, colorref);
    const CGdiBrush* oldBrush = dc->SelectBrush(brush.get());
    const CGdiPen* oldPen = dc->SelectPen(pen.get());
    const int oldMode = dc->SetPolyFillMode(gdiFillMode);
    if (!polygons.counts.empty()) {
        GdiPolyPolygon(*dc, polygons.points.data(), polygons.counts.data(), int32_t(polygons.counts.size()));
        if (outline) {
            std::vector<uint32_t> counts(polygons.counts.begin(), polygons.counts.end());
            GdiPolyPolyline(*dc, polygons.points.data(), counts.data(), uint32_t(counts.size()));
        }
    }
    // The mode, pen and brush are put back before the local pen and brush are freed.
    dc->SetPolyFillMode(oldMode);
    dc->SelectPen(oldPen);
    dc->SelectBrush(oldBrush);
    ReleaseDc(context);
}

// Chooses between three ways: a widened box for hairline shapes, GDI for solid opaque fills in
// print or without smoothing, and the raster device for the remaining ones. The hairline test
// comes first and so applies in print too.
void CHULGdiDevice::FillPath(void* context, IHULRenderBrush* brush, IHULRenderPath* path, int32_t fillMode,
                             int32_t smoothing, bool print, const HULPrintOptions* options, bool precise,
                             bool withOutline)
{
    if (!context || !brush || !path)
        return;
    const CZemGdipPath* gdip = GdipPathOf(path);
    if (layers_ == 0 && gdip && !precise && smoothing != HUL_SMOOTH_ANTIALIAS) {
        // A shape thinner or lower than a pixel is filled as its bounds grown
        // by a pixel and a half, so that it stays visible.
        double b[4];
        // Thinness counts in pixels, so a copy is moved to device space and the caller's path
        // stays unchanged.
        CZemGdipPath copy = *gdip;
        const cairo_matrix_t& m = Canvas(context)->Matrix();
        const CFloatMatrix toDevice{float(m.xx), float(m.yx), float(m.xy), float(m.yy), float(m.x0), float(m.y0)};
        copy.Transform(toDevice);
        if (!copy.points.empty() && copy.GetBounds(b, 0) && (b[2] - b[0] < 1 || b[3] - b[1] < 1)) {
            // A line from 10,20 to 110,20.2 is only 0.2 high and becomes the box 8.5,18.5 to
            // 110.5,20.7, which covers whole pixel rows.
            const double grown[4] = {b[0] - 1.5, b[1] - 1.5, b[2] + 0.5, b[3] + 0.5};
            const KitIRect box = RoundRect(grown[0], grown[1], grown[2], grown[3]);
            // Leaving here when the box is outside the clip avoids loading the surface for
            // nothing.
            if (!Canvas(context)->Clip().Intersects(box))
                return;
            // The box is already in device pixels, so the matrix is reset while it is filled;
            // otherwise it would be applied twice.
            Canvas(context)->Save();
            Canvas(context)->ResetMatrix();
            inner_->FillRectangle(Inner(context), brush, grown, fillMode, smoothing, Print(print), Options(options));
            Canvas(context)->Restore();
            return;
        }
    }
    // GDI fills: every fill while printing, and aliased fills that are not
    // precise (drawn with their one-pixel outline).
    uint32_t colorref = 0;
    const bool gdiFill = layers_ == 0 && gdip && (Print(print) || (!precise && smoothing != HUL_SMOOTH_ANTIALIAS));
    if (gdiFill && SolidColorRef(brush, colorref)) {
        // Precise fills always wind, whatever fill mode was passed, and are drawn without the
        // outline. Gradients and translucent brushes fail the test above and go on to the raster
        // device.
        const int mode = precise ? GDI_WINDING : fillMode == 0 ? GDI_ALTERNATE : GDI_WINDING;
        FillWithGdi(context, colorref, path, mode, !precise);
        return;
    }
    KitPathView kit(path);
    inner_->FillPath(Inner(context), brush, kit.get(), fillMode, smoothing, Print(print), Options(options), precise,
                     withOutline);
}
void CHULGdiDevice::FillStrokeOutline(void* context, IHULRenderBrush* brush, IHULRenderPen* pen, IHULRenderPath* path,
                                      int32_t fillMode, int32_t smoothing, bool print, const HULPrintOptions* options,
                                      bool forceWinding)
{
    KitPathView kit(path);
    inner_->FillStrokeOutline(Inner(context), brush, pen, kit.get(), fillMode, smoothing, Print(print),
                              Options(options), forceWinding);
}
void CHULGdiDevice::DrawBitmap(void* context, double x, double y, double alpha, IHULRenderBitmap* bitmap, bool print,
                               const HULPrintOptions* options)
{
    // Within 0.0001 of 1 the bitmap is drawn opaque where it lies; with any
    // other alpha at whole pixels, its place truncated. Inside a layer as the
    // raster device draws.
    if (layers_ == 0 && std::fabs(alpha - 1) <= 0.0001) {
        // An alpha of 0.99995 counts as 1 and leaves an x of 10.6 alone, while an alpha of 0.5
        // moves it to 10.
        alpha = 1;
    } else if (layers_ == 0 && std::isfinite(x) && std::isfinite(y)) {
        x = std::trunc(x);
        y = std::trunc(y);
    }
    inner_->DrawBitmap(Inner(context), x, y, alpha, bitmap, Print(print), Options(options));
}

// This and the parallelogram, keyed and rectangle forms below go through the raster device in
// print too; DrawDibAt and DrawDibMasked are the ones that use GDI.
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

// Only the offset of the matrix is used: the image is drawn in its own size at e, f. Coded data
// and a missing matrix draw nothing.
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
    // The lowest int32_t value is refused because the height is negated below, and this one has no
    // positive counterpart.
    if (info->header.width <= 0 || h == 0 || h == INT32_MIN)
        return;
    std::lock_guard guard(*lock_);
    const uint8_t black[3] = {0, 0, 0};
    const uint8_t* colour = ink ? ink : black;
    // The ink comes as blue, green, red, and black stands in when none is given. The brush matters
    // for raster operations that combine the image with a pattern.
    auto brush = GdiCreateSolidBrush(uint32_t(colour[2]) | uint32_t(colour[1]) << 8 | uint32_t(colour[0]) << 16);
    CGdiDc* dc = AcquireDc(context);
    const CGdiBrush* old = dc->SelectBrush(brush.get());
    const int32_t px = RoundHalfAway(x), py = RoundHalfAway(y);
    // A negative height marks an image stored from the top row down: -600 is drawn as 600 rows.
    const int32_t w = info->header.width, absH = h < 0 ? -h : h;
    // The surface reads back what GDI drew: nothing when the image went
    // through the driver alone.
    if (Print(print)) {
        // The result tells whether the page raster was drawn on. If not, an empty touch is
        // recorded, which spares ReleaseDc from reloading the whole page.
        if (DrawDibForPrinter(*dc, px, py, w, absH, info, bits, rop, brush.get(), Options(options), colour))
            Ctx(context)->TouchLogical(px, py, int64_t(px) + w, int64_t(py) + absH);
        else
            Ctx(context)->Touch(0, 0, 0, 0);
    } else {
        Ctx(context)->TouchLogical(px, py, int64_t(px) + w, int64_t(py) + absH);
        GdiStretchDIBits(*dc, px, py, w, absH, 0, 0, w, absH, bits, info, GDI_DIB_RGB_COLORS, rop);
    }
    dc->SelectBrush(old);
    ReleaseDc(context);
}

bool CHULGdiDevice::TakesFaxStencil(void* context)
{
    CHULGdiContext* c = Ctx(context);
    // Coded data can only go out straight to the printer, so an open layer, which has to be
    // composed as pixels first, rules it out.
    if (!c || !printing_ || layers_ > 0 || printOptions_.outputMode != 1 || printOptions_.stencilMethod != 1)
        return false;
    int32_t code = GDI_POSTSCRIPT_PASSTHROUGH;
    // Asks the driver whether it knows the passthrough escape; 4 is the size of the code in bytes,
    // and 0 means it is not supported.
    return c->dc->Escape(GDI_QUERYESCSUPPORT, 4, &code, nullptr) != 0;
}

bool CHULGdiDevice::DrawFaxStencil(void* context, const int32_t box[4], const HULFaxStencil& stencil,
                                   const uint8_t ink[3])
{
    // The test is repeated here, so a caller that did not ask first gets false and can draw the
    // stencil another way.
    if (!box || !ink || !TakesFaxStencil(context))
        return false;
    // Computed in 64 bits, since the difference of two 32-bit edges can overflow.
    const int64_t width = int64_t(box[2]) - box[0], height = int64_t(box[3]) - box[1];
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return false;
    std::lock_guard guard(*lock_);
    CGdiDc* dc = AcquireDc(context);
    int32_t ox = 0, oy = 0;
    dc->GetViewportOrigin(ox, oy);
    // Leaves the current red, green and blue on the PostScript operand stack, where the
    // setrgbcolor after the image picks them up. What is sent in between must leave the stack
    // balanced.
    PsPrintf(dc, "\ncurrentrgbcolor\n");
    PsSetRgbColor(dc, uint32_t(ink[2]) | uint32_t(ink[1]) << 8 | uint32_t(ink[0]) << 16);
    const bool sent = PsFaxImageMask(dc, box[0] + ox, box[1] + oy, int32_t(width), int32_t(height), stencil);
    PsPrintf(dc, "\nsetrgbcolor\n");
    // Nothing reached the DC's bitmap.
    Ctx(context)->Touch(0, 0, 0, 0);
    ReleaseDc(context);
    return sent;
}

void CHULGdiDevice::DrawDibMasked(void* context, double x, double y, const HULBitmapInfo* info, const void* bits,
                                  double maskX, double maskY, const HULBitmapInfo* maskInfo, const void* maskBits,
                                  uint32_t color, bool print, const HULPrintOptions* options)
{
    if (!context || !info || !bits || !maskInfo || !maskBits)
        return;
    if (layers_ > 0) {
        inner_->DrawDibMasked(Inner(context), x, y, info, bits, maskX, maskY, maskInfo, maskBits, color, Print(print),
                              Options(options));
        return;
    }
    const int32_t w = info->header.width, h = info->header.height;
    const int32_t mw = maskInfo->header.width, mh = maskInfo->header.height;
    if (w <= 0 || h == 0 || h == INT32_MIN || mw <= 0 || mh == 0 || mh == INT32_MIN)
        return;
    const int32_t ah = h < 0 ? -h : h, amh = mh < 0 ? -mh : mh;
    // Checked before any bitmap is made, so oversized images cost no memory.
    if (!HULBitmapSizeAllowed(w, ah) || !HULBitmapSizeAllowed(mw, amh))
        return;
    std::lock_guard guard(*lock_);
    // The image in a compatible bitmap, whitened under the mask's white pixels.
    auto image = CGdiBitmap::CreateCompatible(w, ah);
    auto mask = GdiCreateDIBitmap(maskInfo->header, GDI_CBM_INIT, maskBits, maskInfo, GDI_DIB_RGB_COLORS);
    if (!image || !mask)
        return;
    CGdiDc imageDc, maskDc;
    imageDc.SelectBitmap(image.get());
    maskDc.SelectBitmap(mask.get());
    // A failure up to here leaves the target untouched, because only the scratch bitmaps have been
    // drawn on.
    if (GdiStretchDIBits(imageDc, 0, 0, w, ah, 0, 0, w, ah, bits, info, GDI_DIB_RGB_COLORS, GDI_SRCCOPY) <= 0)
        return;
    // SRCPAINT is an OR: white mask pixels turn the image white, black ones leave it as it is.
    GdiStretchBlt(imageDc, 0, 0, mw, amh, maskDc, 0, 0, mw, amh, GDI_SRCPAINT);
    // The target: white where the mask is black, then the image ANDed on.
    CGdiDc* dc = AcquireDc(context);
    // Image and mask may lie in different places, and both change the bitmap, so both rectangles
    // are recorded.
    Ctx(context)->TouchLogical(RoundHalfAway(maskX), RoundHalfAway(maskY), int64_t(RoundHalfAway(maskX)) + mw,
                               int64_t(RoundHalfAway(maskY)) + amh);
    Ctx(context)->TouchLogical(RoundHalfAway(x), RoundHalfAway(y), int64_t(RoundHalfAway(x)) + w,
                               int64_t(RoundHalfAway(y)) + ah);
    // MERGEPAINT ORs in the inverted mask. Where the mask is black, the target becomes FF and the
    // AND below leaves the image's 40 (hex); where it is white, a target of 80 stays and meets FF,
    // so it remains 80.
    GdiBitBlt(*dc, RoundHalfAway(maskX), RoundHalfAway(maskY), mw, amh, maskDc, 0, 0, GDI_MERGEPAINT);
    // Only the part of the image that the mask covers is read. With an image 100 wide and a mask
    // 60 wide, 60 columns are stretched over 100.
    GdiStretchBlt(*dc, RoundHalfAway(x), RoundHalfAway(y), w, ah, imageDc, 0, 0, std::min(mw, w), std::min(amh, ah),
                  GDI_SRCAND);
    ReleaseDc(context);
}
void CHULGdiDevice::DrawBitmapDarken(void* context, double x, double y, double alpha, IHULRenderBitmap* bitmap,
                                     bool print, const HULPrintOptions* options)
{
    inner_->DrawBitmapDarken(Inner(context), x, y, alpha, bitmap, Print(print), Options(options));
}

// Paints one glyph from its coverage bytes in a single colour. The table and the scratch bitmap
// belong to the device and serve all its contexts, so both are used only while lock_ is held.
void CHULGdiDevice::DrawGlyphMask(void* context, const HULGlyphMask* mask, int32_t x, int32_t y, uint32_t argb)
{
    if (!context || !mask || mask->width <= 0 || mask->height <= 0 || !mask->coverage || mask->pitch < mask->width)
        return;
    if (layers_ > 0) {
        inner_->DrawGlyphMask(Inner(context), mask, x, y, argb);
        return;
    }
    if (mask->width > 32767 || mask->height > 32767 || !HULBitmapSizeAllowed(mask->width, mask->height))
        return;
    auto* raster = dynamic_cast<CHULRasterDevice*>(inner_.get());
    if (!raster)
        return;
    std::lock_guard guard(*lock_);
    // The table has one pixel value for each coverage from 0 to 255 and is rebuilt only when the
    // colour changes, so a run of text in one colour builds it once.
    if (!glyphTable_ || glyphColour_ != argb) {
        if (!glyphTable_)
            glyphTable_.reset(new (std::nothrow) uint32_t[256]);
        if (!glyphTable_)
            return;
        BuildGlyphColourTable(argb, raster->GammaTable(), glyphTable_.get());
        glyphColour_ = argb;
    }
    const cairo_matrix_t& m = Canvas(context)->Matrix();
    // The canvas offset is cut to whole pixels: x 5 with an offset of 100.7 gives 105. The clamp
    // keeps the conversion to an integer within range.
    const int64_t tx = int64_t(x) + int64_t(std::trunc(std::clamp(m.x0, -1e9, 1e9)));
    const int64_t ty = int64_t(y) + int64_t(std::trunc(std::clamp(m.y0, -1e9, 1e9)));
    // Half the int32_t range leaves room to add a glyph's width or height without overflow.
    if (tx < INT32_MIN / 2 || tx > INT32_MAX / 2 || ty < INT32_MIN / 2 || ty > INT32_MAX / 2)
        return;
    CGdiDc* dc = AcquireDc(context);
    Ctx(context)->TouchLogical(tx, ty, tx + mask->width, ty + mask->height);
    // A glyph wholly inside the page and the clip is blended from its
    // coverage; else through a scratch bitmap of its pixels, clipped.
    if (!GdiBlendCoverage(*dc, int32_t(tx), int32_t(ty), mask->width, mask->height, mask->coverage, mask->pitch,
                          glyphTable_.get()) &&
        PrepareGlyphScratch(mask))
        GdiAlphaBlend(*dc, int32_t(tx), int32_t(ty), mask->width, mask->height, *scratchDc_, 0, 0, 255, true);
    ReleaseDc(context);
}

// The glyph's pixels in the scratch bitmap, grown (never shrunk) to the glyph.
bool CHULGdiDevice::PrepareGlyphScratch(const HULGlyphMask* mask)
{
    // Growing both sides to the larger of old and new avoids a new bitmap for each glyph: it
    // starts at 100 by 100, and a glyph of 40 by 130 makes it 100 by 130.
    if (!scratchDc_ || scratchWidth_ < mask->width || scratchHeight_ < mask->height) {
        const int32_t w = std::max({scratchWidth_, mask->width, 100}), h = std::max({scratchHeight_, mask->height, 100});
        // The negative height stores the top row first, so the glyph's rows can be copied in
        // order.
        auto bitmap = CGdiBitmap::CreateDibSection(GdiDibHeader(w, -h, 32));
        if (!bitmap)
            return false;
        if (!scratchDc_)
            scratchDc_ = std::make_unique<CGdiDc>();
        // The new bitmap is selected before the assignment below frees the old one, so the DC
        // never holds a freed bitmap.
        scratchDc_->SelectBitmap(bitmap.get());
        scratchBitmap_ = std::move(bitmap);
        scratchWidth_ = w;
        scratchHeight_ = h;
    }
    GdiDibSection dib;
    scratchBitmap_->GetDibSection(dib);
    for (int32_t row = 0; row < mask->height; ++row) {
        const uint8_t* src = mask->coverage + int64_t(row) * mask->pitch;
        uint32_t* dst = reinterpret_cast<uint32_t*>(dib.bits + int64_t(row) * dib.rowBytes);
        // Only the glyph's own rectangle is written. Pixels of earlier glyphs remain around it, so
        // the blend must not read beyond the glyph's width and height.
        for (int32_t col = 0; col < mask->width; ++col)
            dst[col] = glyphTable_[src[col]];
    }
    return true;
}

// Copies a bitmap to the DC with the given raster operation. The place follows the canvas offset,
// cut to whole pixels as for glyphs, and is not scaled.
void CHULGdiDevice::BlitBitmap(void* context, int32_t x, int32_t y, CGdiBitmap* bitmap, int32_t width,
                               int32_t height, uint32_t rop)
{
    if (!context || !bitmap || width <= 0 || height <= 0)
        return;
    std::lock_guard guard(*lock_);
    const cairo_matrix_t& m = Canvas(context)->Matrix();
    const int64_t tx = int64_t(x) + int64_t(std::trunc(std::clamp(m.x0, -1e9, 1e9)));
    const int64_t ty = int64_t(y) + int64_t(std::trunc(std::clamp(m.y0, -1e9, 1e9)));
    if (tx < INT32_MIN / 2 || tx > INT32_MAX / 2 || ty < INT32_MIN / 2 || ty > INT32_MAX / 2)
        return;
    // This temporary DC only makes the bitmap readable for the copy; the bitmap remains the
    // caller's.
    CGdiDc source;
    source.SelectBitmap(bitmap);
    CGdiDc* dc = AcquireDc(context);
    Ctx(context)->TouchLogical(tx, ty, tx + width, ty + height);
    GdiBitBlt(*dc, int32_t(tx), int32_t(ty), width, height, source, 0, 0, rop);
    ReleaseDc(context);
}
IHULRenderPen* CHULGdiDevice::CreatePen(void* context)
{
    return inner_->CreatePen(State(context));
}
