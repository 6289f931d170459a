/*
 * Keeps clip regions and the drawing state of a device context, and blends premultiplied pixels
 * onto the bitmap selected there. A region is a plain box while native_ is false and a pixman
 * region once native_ is true; box_ is not updated after that, so readers test native_ first.
 * Clips are held in device coordinates, while pixel and blend calls take logical ones and add the
 * viewport origin. Both blenders ask DrawableRect once for the whole target and then write rows
 * without further tests. When that fails, GdiAlphaBlend goes on pixel by pixel, but
 * GdiBlendCoverage draws nothing and returns false.
 */
#include <algorithm>
#include <cstring>

#include "platform/Gdi.h"

namespace {

// Boxes are half open: left and top belong to them, right and bottom do not, so equal edges
// already mean empty.
bool GdiBoxEmpty(const int32_t b[4])
{
    return b[0] >= b[2] || b[1] >= b[3];
}

// Whether box a holds all of box b (b not empty).
bool GdiBoxHolds(const int32_t a[4], const int32_t b[4])
{
    return a[0] <= b[0] && a[1] <= b[1] && b[2] <= a[2] && b[3] <= a[3];
}

// Strict comparisons, so boxes that merely share an edge do not meet: {0,0,5,5} and {5,0,9,5} fail
// at 5 < 5.
bool GdiBoxesMeet(const int32_t a[4], const int32_t b[4])
{
    return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

// Stores an empty result as four zeros. The edges come by value, so out may be the very box they
// were computed from, as CombineRects does with box_.
void GdiSetBox(int32_t out[4], int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const bool empty = left >= right || top >= bottom;
    out[0] = empty ? 0 : left;
    out[1] = empty ? 0 : top;
    out[2] = empty ? 0 : right;
    out[3] = empty ? 0 : bottom;
}

}  // namespace

CGdiRegion::CGdiRegion() = default;

CGdiRegion::CGdiRegion(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Corners are taken in either order: left 10 and right 4 become 4 to 10.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    GdiSetBox(box_, left, top, right, bottom);
}

CGdiRegion::CGdiRegion(const CGdiRegion& other)
{
    std::copy(other.box_, other.box_ + 4, box_);
    if (other.native_) {
        // The copy writes into an existing pixman region, so region_ has to be initialised before
        // it.
        pixman_region32_init(&region_);
        pixman_region32_copy(&region_, &other.region_);
        native_ = true;
    }
}

CGdiRegion& CGdiRegion::operator=(const CGdiRegion& other)
{
    if (this == &other)
        return *this;
    // Taking over a box frees the pixman region first, which is the way back from native to box.
    // Otherwise MakeNative makes sure region_ is initialised before pixman copies into it.
    if (!other.native_) {
        DropNative();
        std::copy(other.box_, other.box_ + 4, box_);
        return *this;
    }
    MakeNative();
    pixman_region32_copy(&region_, &other.region_);
    return *this;
}

CGdiRegion::~CGdiRegion()
{
    DropNative();
}

// Changes how the region is stored, not which points it holds, so const methods may call it. That
// means a const call can write region_ and native_.
void CGdiRegion::MakeNative() const
{
    if (native_)
        return;
    // Width and height are computed in 64 bits because a box from INT32_MIN to INT32_MAX is
    // 4294967295 wide, which fits uint32_t but not int32_t.
    if (GdiBoxEmpty(box_))
        pixman_region32_init(&region_);
    else
        pixman_region32_init_rect(&region_, box_[0], box_[1], uint32_t(int64_t(box_[2]) - box_[0]),
                                  uint32_t(int64_t(box_[3]) - box_[1]));
    native_ = true;
}

// Leaves box_ as it was, possibly out of date, so a caller that keeps the region has to write box_
// afterwards.
void CGdiRegion::DropNative()
{
    if (native_)
        pixman_region32_fini(&region_);
    native_ = false;
}

// Asking for the handle turns a box region into a native one, and it stays so until a box region
// is assigned to it. A caller may replace the contents but must leave an initialised region
// behind, because DropNative will free it.
pixman_region32_t* CGdiRegion::Native()
{
    MakeNative();
    return &region_;
}

const pixman_region32_t* CGdiRegion::Native() const
{
    MakeNative();
    return &region_;
}

// Tries to combine two boxes without pixman. True means the result is in box_, even if nothing had
// to change; false means box_ is untouched and Combine must do the work. The modes are 1
// intersection, 2 union, 3 symmetric difference, 4 difference and 5 copy.
bool CGdiRegion::CombineRects(const CGdiRegion& other, int mode)
{
    if (native_ || other.native_)
        return false;
    const int32_t* a = box_;
    const int32_t* b = other.box_;
    const bool aEmpty = GdiBoxEmpty(a), bEmpty = GdiBoxEmpty(b);
    switch (mode) {
    case 1:
        // Boxes that do not overlap give left >= right or top >= bottom here, which GdiSetBox
        // turns into the empty box.
        GdiSetBox(box_, std::max(a[0], b[0]), std::max(a[1], b[1]), std::min(a[2], b[2]), std::min(a[3], b[3]));
        return true;
    case 2:
        if (bEmpty || (!aEmpty && GdiBoxHolds(a, b)))
            return true;
        if (aEmpty || GdiBoxHolds(b, a)) {
            std::copy(b, b + 4, box_);
            return true;
        }
        // Side by side (or overlapping) along a whole edge: one rectangle.
        if ((a[1] == b[1] && a[3] == b[3] && a[0] <= b[2] && b[0] <= a[2]) ||
            (a[0] == b[0] && a[2] == b[2] && a[1] <= b[3] && b[1] <= a[3])) {
            // For example {0,0,5,10} and {5,0,9,10} share top and bottom and touch at 5, giving
            // {0,0,9,10}. A gap of one column fails the test and goes to pixman.
            GdiSetBox(box_, std::min(a[0], b[0]), std::min(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3]));
            return true;
        }
        return false;
    case 3:
        if (bEmpty)
            return true;
        if (aEmpty) {
            std::copy(b, b + 4, box_);
            return true;
        }
        // Two boxes that are not empty are left to pixman even if they are equal and the result is
        // empty.
        return false;
    case 4:
        if (aEmpty || bEmpty || !GdiBoxesMeet(a, b))
            return true;
        // A box covered completely becomes empty. A partial cut goes to pixman, even one that
        // leaves a single rectangle.
        if (GdiBoxHolds(b, a)) {
            GdiSetBox(box_, 0, 0, 0, 0);
            return true;
        }
        return false;
    case 5:
        std::copy(b, b + 4, box_);
        return true;
    default:
        // An unknown mode counts as done, so the region keeps its value and stays a box.
        return true;
    }
}

void CGdiRegion::Combine(const CGdiRegion& other, int mode)
{
    if (CombineRects(other, mode))
        return;
    MakeNative();
    // The other region is made native too, although it is const here.
    auto* o = const_cast<pixman_region32_t*>(other.Native());
    switch (mode) {
    case 1: pixman_region32_intersect(&region_, &region_, o); break;
    case 2: pixman_region32_union(&region_, &region_, o); break;
    case 3: {
        // The overlap is taken from a copy before region_ is overwritten by the union. With
        // columns 0 to 10 and 5 to 15, the overlap is 5 to 10, the union 0 to 15, and 0 to 5 and
        // 10 to 15 remain.
        CGdiRegion both(*this);
        pixman_region32_intersect(&both.region_, &both.region_, o);
        pixman_region32_union(&region_, &region_, o);
        pixman_region32_subtract(&region_, &region_, &both.region_);
        break;
    }
    case 4: pixman_region32_subtract(&region_, &region_, o); break;
    case 5: pixman_region32_copy(&region_, o); break;
    default: break;
    }
}

void CGdiRegion::Offset(int32_t dx, int32_t dy)
{
    if (!native_) {
        if (GdiBoxEmpty(box_))
            return;
        const int64_t moved[4] = {int64_t(box_[0]) + dx, int64_t(box_[1]) + dy, int64_t(box_[2]) + dx,
                                  int64_t(box_[3]) + dy};
        // Testing the low edges against the minimum and the high edges against the maximum is
        // enough, since in a box that is not empty left < right and top < bottom.
        if (moved[0] >= INT32_MIN && moved[1] >= INT32_MIN && moved[2] <= INT32_MAX && moved[3] <= INT32_MAX) {
            GdiSetBox(box_, int32_t(moved[0]), int32_t(moved[1]), int32_t(moved[2]), int32_t(moved[3]));
            return;
        }
    }
    // Past the coordinate range: pixman's clipping of it.
    MakeNative();
    pixman_region32_translate(&region_, dx, dy);
}

bool CGdiRegion::Contains(int32_t x, int32_t y) const
{
    if (!native_)
        return !GdiBoxEmpty(box_) && box_[0] <= x && x < box_[2] && box_[1] <= y && y < box_[3];
    return pixman_region32_contains_point(&region_, x, y, nullptr);
}

bool CGdiRegion::ContainsRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const
{
    // An empty rectangle is not contained in anything, so DrawableRect cannot approve one.
    if (left >= right || top >= bottom)
        return false;
    const int32_t r[4] = {left, top, right, bottom};
    if (!native_)
        return !GdiBoxEmpty(box_) && GdiBoxHolds(box_, r);
    pixman_box32_t box{left, top, right, bottom};
    // A rectangle partly inside gives PIXMAN_REGION_PART and counts as not contained.
    return pixman_region32_contains_rectangle(&region_, &box) == PIXMAN_REGION_IN;
}

bool CGdiRegion::IsEmpty() const
{
    if (!native_)
        return GdiBoxEmpty(box_);
    return !pixman_region32_not_empty(&region_);
}

// An empty region gives four zeros, which GetClipBox relies on to recognise it. For a native
// region this is the bounding box and may cover points outside the region.
void CGdiRegion::GetBox(int32_t box[4]) const
{
    box[0] = box[1] = box[2] = box[3] = 0;
    if (IsEmpty())
        return;
    if (!native_) {
        std::copy(box_, box_ + 4, box);
        return;
    }
    const pixman_box32_t* b = pixman_region32_extents(&region_);
    box[0] = b->x1;
    box[1] = b->y1;
    box[2] = b->x2;
    box[3] = b->y2;
}

CGdiDc::~CGdiDc() = default;

// Supports one escape, the query for supported escapes, and answers 1 only when asked about that
// query itself. The number is copied out with memcpy, so input needs no alignment.
int CGdiDc::Escape(int32_t escape, int32_t inputSize, const void* input, void*)
{
    if (escape != GDI_QUERYESCSUPPORT || inputSize < 4 || input == nullptr)
        return 0;
    int32_t asked = 0;
    std::memcpy(&asked, input, 4);
    return asked == GDI_QUERYESCSUPPORT ? 1 : 0;
}

// The DC stores the bare pointer, so the brush must outlive its selection. The previous one is
// returned so that the caller can put it back; bitmaps and pens work the same way.
const CGdiBrush* CGdiDc::SelectBrush(const CGdiBrush* brush)
{
    const CGdiBrush* old = brush_;
    brush_ = brush;
    return old;
}

CGdiBitmap* CGdiDc::SelectBitmap(CGdiBitmap* bitmap)
{
    CGdiBitmap* old = bitmap_;
    bitmap_ = bitmap;
    return old;
}

int32_t CGdiDc::GetDeviceCaps(int index) const
{
    return index == GDI_LOGPIXELSX ? dpiX_ : index == GDI_LOGPIXELSY ? dpiY_ : 0;
}

// The DC keeps its own copy, so the caller may change or free the region afterwards. Null removes
// the clip.
void CGdiDc::SelectClipRegion(const CGdiRegion* region)
{
    if (region)
        clip_ = std::make_unique<CGdiRegion>(*region);
    else
        clip_.reset();
}

// False means there is no clip and out is unchanged; a clip that is empty returns true with an
// empty region.
bool CGdiDc::GetClipRegion(CGdiRegion& out) const
{
    if (!clip_)
        return false;
    out = *clip_;
    return true;
}

void CGdiDc::GetClipBox(int32_t box[4]) const
{
    box[0] = box[1] = box[2] = box[3] = 0;
    if (clip_) {
        clip_->GetBox(box);
    } else if (bitmap_) {
        box[2] = bitmap_->Width();
        box[3] = bitmap_->Height();
    }
    // Device edges become logical ones: a 100 by 50 bitmap with origin (10,20) and no clip gives
    // {-10,-20,90,30}. An empty box stays at zeros.
    if (box[2] > box[0]) {
        box[0] -= originX_;
        box[2] -= originX_;
        box[1] -= originY_;
        box[3] -= originY_;
    }
}

void CGdiDc::SetViewportOrigin(int32_t x, int32_t y)
{
    originX_ = x;
    originY_ = y;
}

void CGdiDc::GetViewportOrigin(int32_t& x, int32_t& y) const
{
    x = originX_;
    y = originY_;
}

const CGdiPen* CGdiDc::SelectPen(const CGdiPen* pen)
{
    const CGdiPen* old = pen_;
    pen_ = pen;
    return old;
}

// Accepts 1 and 2; 0 reports a refused mode and leaves the current one in place.
int CGdiDc::SetPolyFillMode(int mode)
{
    if (mode != 1 && mode != 2)
        return 0;
    const int old = polyFillMode_;
    polyFillMode_ = mode;
    return old;
}

// Takes device coordinates. The bitmap's bounds are tested as well as the clip, because a clip may
// reach past the bitmap.
bool CGdiDc::Drawable(int32_t x, int32_t y) const
{
    return bitmap_ && x >= 0 && y >= 0 && x < bitmap_->Width() && y < bitmap_->Height() &&
           (!clip_ || clip_->Contains(x, y));
}

bool CGdiDc::DrawableRect(int32_t left, int32_t top, int32_t right, int32_t bottom) const
{
    if (!bitmap_ || left < 0 || top < 0 || right > bitmap_->Width() || bottom > bitmap_->Height() || left >= right ||
        top >= bottom)
        return false;
    if (!clip_)
        return true;
    return clip_->ContainsRect(left, top, right, bottom);
}

uint32_t CGdiDc::GetPixel(int32_t x, int32_t y) const
{
    // The sum is made in 64 bits and checked before narrowing, so a large coordinate cannot wrap
    // round into the bitmap.
    int64_t dx = int64_t(x) + originX_, dy = int64_t(y) + originY_;
    if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX || !Drawable(int32_t(dx), int32_t(dy)))
        return GDI_CLR_INVALID;
    uint32_t rgb = bitmap_->GetRgb(int32_t(dx), int32_t(dy));
    // Red and blue change places between the bitmap's RGB and a COLORREF: 0x112233 becomes
    // 0x332211.
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16);
}

uint32_t CGdiDc::SetPixel(int32_t x, int32_t y, uint32_t colorref)
{
    int64_t dx = int64_t(x) + originX_, dy = int64_t(y) + originY_;
    if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX || !Drawable(int32_t(dx), int32_t(dy)))
        return GDI_CLR_INVALID;
    bitmap_->SetRgb(int32_t(dx), int32_t(dy), (colorref & 0xFF) << 16 | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF));
    // Returns the colour as stored: on a 16-bit bitmap a channel of 255 is kept as 31 and read
    // back as 248.
    return GetPixel(x, y);
}

namespace {

// One row of premultiplied blue-green-red-alpha source pixels blended onto
// 24- or 32-bit pixels, as the pixel-by-pixel road does it (Full: the
// constant alpha is 255).
template <bool Full>
void BlendRow(const uint8_t* s, uint8_t* p, int32_t width, int64_t bytes, uint32_t k, bool perPixelAlpha)
{
    for (int32_t c = 0; c < width; ++c, s += 4, p += bytes) {
        if (perPixelAlpha) {
            // Transparent pixels, two at a time, leave the target as it is.
            uint64_t two = 0;
            // c + 1 < width keeps the eight-byte read inside the row. The loop can end with c
            // equal to width, so that has to be tested before the next pixel is read.
            while (c + 1 < width && (std::memcpy(&two, s, 8), two == 0)) {
                c += 2;
                s += 8;
                p += 2 * bytes;
            }
            if (c == width)
                break;
            uint32_t pixel = 0;
            std::memcpy(&pixel, s, 4);
            if (pixel == 0)
                continue;
            // An opaque pixel keeps nothing of the target: its own channels.
            if (Full && s[3] == 255) {
                p[0] = s[0];
                p[1] = s[1];
                p[2] = s[2];
                if (bytes == 4)
                    p[3] = 0xFF;
                continue;
            }
        }
        const uint32_t sb = Full ? s[0] : s[0] * k / 255, sg = Full ? s[1] : s[1] * k / 255,
                       sr = Full ? s[2] : s[2] * k / 255;
        const uint32_t sa = perPixelAlpha ? (Full ? s[3] : s[3] * k / 255) : k;
        // With source channel 100, alpha 128 and k 128, sb is 50, sa is 64 and keep is 191; a
        // target of 200 adds 149 and gives 199. The limit of 255 stops a wrap when a source colour
        // is larger than its alpha allows.
        const uint32_t keep = 255 - sa;
        p[0] = uint8_t(std::min<uint32_t>(255, sb + p[0] * keep / 255));
        p[1] = uint8_t(std::min<uint32_t>(255, sg + p[1] * keep / 255));
        p[2] = uint8_t(std::min<uint32_t>(255, sr + p[2] * keep / 255));
        if (bytes == 4)
            p[3] = 0xFF;
    }
}

// Target rows a few ahead are asked for early: a glyph's rows lie a raster
// row apart, each on cache lines of its own.
constexpr int32_t kRowsAhead = 4;

// Asks for the first and last pixel of the row, for writing. The row must exist in the bitmap, so
// callers check it against the height first.
void PrefetchTargetRow(CGdiBitmap* dst, int64_t row, int64_t left, int64_t bytes, int32_t width)
{
    const uint8_t* ahead = dst->Row(int32_t(row)) + left * bytes;
    __builtin_prefetch(ahead, 1);
    __builtin_prefetch(ahead + (width - 1) * bytes, 1);
}

}  // namespace

// Uses each coverage byte as an index into 256 premultiplied pixels and blends the pixel found.
// False means nothing was drawn, so the caller can still draw another way.
bool GdiBlendCoverage(CGdiDc& destination, int32_t x, int32_t y, int32_t width, int32_t height,
                      const uint8_t* coverage, int64_t pitch, const uint32_t table[256])
{
    CGdiBitmap* dst = destination.CurrentBitmap();
    if (!dst || !coverage || !table || width <= 0 || height <= 0 || pitch < width || dst->BitCount() < 24)
        return false;
    int32_t ox = 0, oy = 0;
    destination.GetViewportOrigin(ox, oy);
    const int64_t left = int64_t(x) + ox, top = int64_t(y) + oy;
    // These tests are made on 64-bit values before the casts; DrawableRect sees just the narrowed
    // ones.
    if (left < 0 || top < 0 || left + width > dst->Width() || top + height > dst->Height() ||
        !destination.DrawableRect(int32_t(left), int32_t(top), int32_t(left + width), int32_t(top + height)))
        return false;
    const int64_t bytes = dst->BitCount() / 8;
    // Coverage without a pixel (usually 0) is skipped eight bytes at a time,
    // and full coverage of an opaque pixel (usually 255) set eight pixels at
    // a time.
    const bool zeroClear = table[0] == 0;
    uint8_t solid[4];
    std::memcpy(solid, &table[255], 4);
    uint8_t solidRun[32];
    for (int k = 0; k < 8; ++k) {
        std::memcpy(solidRun + k * bytes, solid, size_t(bytes));
        if (bytes == 4)
            solidRun[k * 4 + 3] = 0xFF;
    }
    // Eight pixels can be overwritten at once only if the pixel for coverage 255 is opaque;
    // otherwise the target shows through and has to be blended.
    const bool solidFull = solid[3] == 255;
    for (int32_t r = 0; r < std::min(height, kRowsAhead); ++r)
        PrefetchTargetRow(dst, top + r, left, bytes, width);
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* c = coverage + int64_t(r) * pitch;
        uint8_t* const row = dst->Row(int32_t(top + r)) + left * bytes;
        if (r + kRowsAhead < height)
            PrefetchTargetRow(dst, top + r + kRowsAhead, left, bytes, width);
        int32_t col = 0;
        while (col < width) {
            int32_t end = width;
            // Fewer than eight remaining pixels are done singly, so no read passes the row's end:
            // a width of 20 gives groups at 0 and 8, then columns 16 to 19.
            if (col + 8 <= width) {
                uint64_t eight = 0;
                std::memcpy(&eight, c + col, 8);
                if (eight == 0 && zeroClear) {
                    col += 8;
                    continue;
                }
                if (eight == ~uint64_t(0) && solidFull) {
                    std::memcpy(row + int64_t(col) * bytes, solidRun, size_t(8 * bytes));
                    col += 8;
                    continue;
                }
                end = col + 8;
            }
            for (; col < end; ++col) {
                const uint32_t pixel = table[c[col]];
                if (pixel == 0)
                    continue;
                uint8_t s[4];
                std::memcpy(s, &pixel, 4);
                uint8_t* p = row + int64_t(col) * bytes;
                if (s[3] == 255) {
                    p[0] = s[0];
                    p[1] = s[1];
                    p[2] = s[2];
                } else {
                    const uint32_t keep = 255u - s[3];
                    p[0] = uint8_t(std::min<uint32_t>(255, s[0] + p[0] * keep / 255));
                    p[1] = uint8_t(std::min<uint32_t>(255, s[1] + p[1] * keep / 255));
                    p[2] = uint8_t(std::min<uint32_t>(255, s[2] + p[2] * keep / 255));
                }
                if (bytes == 4)
                    p[3] = 0xFF;
            }
        }
    }
    return true;
}

// Blends without scaling. The source must be 32-bit and its rectangle must lie wholly inside the
// source bitmap, while the target may stick out and is cut. sourceX and sourceY count from the
// bitmap's corner, without the source's viewport origin.
bool GdiAlphaBlend(CGdiDc& destination, int32_t x, int32_t y, int32_t width, int32_t height, CGdiDc& source,
                   int32_t sourceX, int32_t sourceY, uint8_t constantAlpha, bool perPixelAlpha)
{
    CGdiBitmap* src = source.CurrentBitmap();
    CGdiBitmap* dst = destination.CurrentBitmap();
    if (!src || !dst || src->BitCount() != 32 || width <= 0 || height <= 0 || sourceX < 0 || sourceY < 0 ||
        int64_t(sourceX) + width > src->Width() || int64_t(sourceY) + height > src->Height())
        return false;
    int32_t ox = 0, oy = 0;
    destination.GetViewportOrigin(ox, oy);
    // Inside the bitmap and the clip as a whole: rows blended without a test a pixel.
    const int64_t left = int64_t(x) + ox, top = int64_t(y) + oy;
    if (dst->BitCount() >= 24 && left >= 0 && top >= 0 && left + width <= dst->Width() &&
        top + height <= dst->Height() &&
        destination.DrawableRect(int32_t(left), int32_t(top), int32_t(left + width), int32_t(top + height))) {
        const int64_t bytes = dst->BitCount() / 8;
        for (int32_t r = 0; r < std::min(height, kRowsAhead); ++r)
            PrefetchTargetRow(dst, top + r, left, bytes, width);
        for (int32_t r = 0; r < height; ++r) {
            const uint8_t* s = src->Row(sourceY + r) + int64_t(sourceX) * 4;
            uint8_t* p = dst->Row(int32_t(top + r)) + left * bytes;
            if (r + kRowsAhead < height)
                PrefetchTargetRow(dst, top + r + kRowsAhead, left, bytes, width);
            if (constantAlpha == 255)
                BlendRow<true>(s, p, width, bytes, 255, perPixelAlpha);
            else
                BlendRow<false>(s, p, width, bytes, constantAlpha, perPixelAlpha);
        }
        return true;
    }
    // Reached when the target is cut by the bitmap or clip, or has 16 bits a pixel.
    for (int32_t r = 0; r < height; ++r) {
        int64_t dy = int64_t(y) + oy + r;
        if (dy < 0 || dy >= dst->Height())
            continue;
        const uint8_t* s = src->Row(sourceY + r) + int64_t(sourceX) * 4;
        // Pixels of 24 and 32 bits are reached in the row, 16-bit ones through the bitmap.
        const int64_t bytes = dst->BitCount() / 8;
        uint8_t* row = bytes >= 3 ? dst->Row(int32_t(dy)) : nullptr;
        for (int32_t c = 0; c < width; ++c, s += 4) {
            // A transparent source pixel (premultiplied zero) leaves the destination as it is.
            if (perPixelAlpha && (s[0] | s[1] | s[2] | s[3]) == 0)
                continue;
            int64_t dx = int64_t(x) + ox + c;
            if (dx < 0 || dx >= dst->Width() || !destination.Drawable(int32_t(dx), int32_t(dy)))
                continue;
            uint32_t k = constantAlpha;
            uint32_t sb = s[0] * k / 255, sg = s[1] * k / 255, sr = s[2] * k / 255;
            uint32_t sa = perPixelAlpha ? s[3] * k / 255 : k;
            auto mix = [sa](uint32_t sc, uint32_t dc) { return std::min<uint32_t>(255, sc + dc * (255 - sa) / 255); };
            if (row) {
                uint8_t* p = row + dx * bytes;
                p[0] = uint8_t(mix(sb, p[0]));
                p[1] = uint8_t(mix(sg, p[1]));
                p[2] = uint8_t(mix(sr, p[2]));
                if (bytes == 4)
                    p[3] = 0xFF;
                continue;
            }
            // A 16-bit target is widened to eight bits a channel, mixed, and cut to five again by
            // SetRgb.
            uint32_t d = dst->GetRgb(int32_t(dx), int32_t(dy));
            uint32_t out = mix(sr, (d >> 16) & 0xFF) << 16 | mix(sg, (d >> 8) & 0xFF) << 8 | mix(sb, d & 0xFF);
            dst->SetRgb(int32_t(dx), int32_t(dy), out);
        }
    }
    return true;
}
