#include <algorithm>
#include <cstring>

#include "platform/Gdi.h"

CGdiRegion::CGdiRegion()
{
    pixman_region32_init(&region_);
}

CGdiRegion::CGdiRegion(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (left == right || top == bottom)
        pixman_region32_init(&region_);
    else
        pixman_region32_init_rect(&region_, left, top, uint32_t(int64_t(right) - left), uint32_t(int64_t(bottom) - top));
}

CGdiRegion::CGdiRegion(const CGdiRegion& other)
{
    pixman_region32_init(&region_);
    pixman_region32_copy(&region_, const_cast<pixman_region32_t*>(&other.region_));
}

CGdiRegion& CGdiRegion::operator=(const CGdiRegion& other)
{
    if (this != &other)
        pixman_region32_copy(&region_, const_cast<pixman_region32_t*>(&other.region_));
    return *this;
}

CGdiRegion::~CGdiRegion()
{
    pixman_region32_fini(&region_);
}

void CGdiRegion::Combine(const CGdiRegion& other, int mode)
{
    auto* o = const_cast<pixman_region32_t*>(&other.region_);
    switch (mode) {
    case 1: pixman_region32_intersect(&region_, &region_, o); break;
    case 2: pixman_region32_union(&region_, &region_, o); break;
    case 3: {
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
    pixman_region32_translate(&region_, dx, dy);
}

bool CGdiRegion::Contains(int32_t x, int32_t y) const
{
    return pixman_region32_contains_point(const_cast<pixman_region32_t*>(&region_), x, y, nullptr);
}

bool CGdiRegion::IsEmpty() const
{
    return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&region_));
}

void CGdiRegion::GetBox(int32_t box[4]) const
{
    box[0] = box[1] = box[2] = box[3] = 0;
    if (IsEmpty())
        return;
    const pixman_box32_t* b = pixman_region32_extents(const_cast<pixman_region32_t*>(&region_));
    box[0] = b->x1;
    box[1] = b->y1;
    box[2] = b->x2;
    box[3] = b->y2;
}

CGdiDc::~CGdiDc() = default;

int CGdiDc::Escape(int32_t escape, int32_t inputSize, const void* input, void*)
{
    if (escape != GDI_QUERYESCSUPPORT || inputSize < 4 || input == nullptr)
        return 0;
    int32_t asked = 0;
    std::memcpy(&asked, input, 4);
    return asked == GDI_QUERYESCSUPPORT ? 1 : 0;
}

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

void CGdiDc::SelectClipRegion(const CGdiRegion* region)
{
    if (region)
        clip_ = std::make_unique<CGdiRegion>(*region);
    else
        clip_.reset();
}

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

int CGdiDc::SetPolyFillMode(int mode)
{
    if (mode != 1 && mode != 2)
        return 0;
    const int old = polyFillMode_;
    polyFillMode_ = mode;
    return old;
}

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
    pixman_box32_t box{left, top, right, bottom};
    return pixman_region32_contains_rectangle(const_cast<pixman_region32_t*>(clip_->Native()), &box) ==
           PIXMAN_REGION_IN;
}

uint32_t CGdiDc::GetPixel(int32_t x, int32_t y) const
{
    int64_t dx = int64_t(x) + originX_, dy = int64_t(y) + originY_;
    if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX || !Drawable(int32_t(dx), int32_t(dy)))
        return GDI_CLR_INVALID;
    uint32_t rgb = bitmap_->GetRgb(int32_t(dx), int32_t(dy));
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16);
}

uint32_t CGdiDc::SetPixel(int32_t x, int32_t y, uint32_t colorref)
{
    int64_t dx = int64_t(x) + originX_, dy = int64_t(y) + originY_;
    if (dx < INT32_MIN || dx > INT32_MAX || dy < INT32_MIN || dy > INT32_MAX || !Drawable(int32_t(dx), int32_t(dy)))
        return GDI_CLR_INVALID;
    bitmap_->SetRgb(int32_t(dx), int32_t(dy), (colorref & 0xFF) << 16 | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF));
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

void PrefetchTargetRow(CGdiBitmap* dst, int64_t row, int64_t left, int64_t bytes, int32_t width)
{
    const uint8_t* ahead = dst->Row(int32_t(row)) + left * bytes;
    __builtin_prefetch(ahead, 1);
    __builtin_prefetch(ahead + (width - 1) * bytes, 1);
}

}  // namespace

bool GdiBlendCoverage(CGdiDc& destination, int32_t x, int32_t y, int32_t width, int32_t height,
                      const uint8_t* coverage, int64_t pitch, const uint32_t table[256])
{
    CGdiBitmap* dst = destination.CurrentBitmap();
    if (!dst || !coverage || !table || width <= 0 || height <= 0 || pitch < width || dst->BitCount() < 24)
        return false;
    int32_t ox = 0, oy = 0;
    destination.GetViewportOrigin(ox, oy);
    const int64_t left = int64_t(x) + ox, top = int64_t(y) + oy;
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
            uint32_t d = dst->GetRgb(int32_t(dx), int32_t(dy));
            uint32_t out = mix(sr, (d >> 16) & 0xFF) << 16 | mix(sg, (d >> 8) & 0xFF) << 8 | mix(sb, d & 0xFF);
            dst->SetRgb(int32_t(dx), int32_t(dy), out);
        }
    }
    return true;
}
