/*
 * Gives cairo a 32-bit copy of the DC's selected bitmap to draw on and moves pixels between the
 * two. Loading converts bitmap rows into the copy, the cairo surface over it is made on first
 * request, and storing converts rows back within the DC's clip. Drawing does not reach the bitmap
 * until it is stored, so the order is load, draw, store. The buffer is borrowed by cairo and freed
 * by the object that owns both.
 */
#include "platform/GdiSurface.h"

#include <algorithm>
#include <cstdlib>
#include <new>

std::unique_ptr<CGdiSurface> CGdiSurface::Create(CGdiDc& dc, bool load)
{
    CGdiBitmap* bitmap = dc.CurrentBitmap();
    // The sides cairo's image surfaces take.
    constexpr int32_t kLargest = 32767;
    if (!bitmap || bitmap->Width() < 0 || bitmap->Height() < 0 || bitmap->Width() > kLargest ||
        bitmap->Height() > kLargest)
        return nullptr;
    const int32_t width = bitmap->Width(), height = bitmap->Height();
    // Zeroed, as cairo's own surfaces start; pages of a large copy come as they are touched.
    auto* pixels = static_cast<uint8_t*>(std::calloc(std::max<size_t>(size_t(width) * 4 * size_t(height), 1), 1));
    // At least one byte is requested because calloc may return null for zero bytes, which would
    // make an empty bitmap look like a failed allocation.
    if (!pixels)
        return nullptr;
    std::unique_ptr<CGdiSurface> surface(new (std::nothrow) CGdiSurface(dc, *bitmap, pixels, width, height));
    if (!surface) {
        // No object exists yet to own the buffer, so it is freed here.
        std::free(pixels);
        return nullptr;
    }
    if (load)
        surface->Load();
    return surface;
}

CGdiSurface::~CGdiSurface()
{
    // The cairo surface points into pixels_, so it must go before the buffer does.
    if (surface_)
        cairo_surface_destroy(surface_);
    std::free(pixels_);
}

cairo_surface_t* CGdiSurface::Surface() const
{
    // On failure cairo returns a non-null error surface. It is kept, so later calls give null
    // again without another attempt.
    if (!surface_)
        surface_ = cairo_image_surface_create_for_data(pixels_, CAIRO_FORMAT_RGB24, width_, height_, stride_);
    return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS ? surface_ : nullptr;
}

namespace {

// One run of a picture row between the bitmap's format and opaque 0x00RRGGBB words.
void ReadRun(const uint8_t* row, int32_t bitCount, int32_t left, int32_t right, uint32_t* out)
{
    // x counts from the start of the row in both buffers, so out must point at the row's first
    // word, not the run's.
    switch (bitCount) {
    case 32:
        for (int32_t x = left; x < right; ++x) {
            const uint8_t* p = row + int64_t(x) * 4;
            out[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
        break;
    case 24:
        for (int32_t x = left; x < right; ++x) {
            const uint8_t* p = row + int64_t(x) * 3;
            out[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
        break;
    default:
        for (int32_t x = left; x < right; ++x) {
            const uint32_t v = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
            const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            // The low three bits stay zero, so 31 becomes 248. WriteRun shifts them off again, and
            // an untouched pixel gets the same colour bits back.
            out[x] = 0xFF000000u | (r << 3) << 16 | (g << 3) << 8 | (b << 3);
        }
        break;
    }
}

void WriteRun(const uint32_t* in, int32_t bitCount, int32_t left, int32_t right, uint8_t* row)
{
    switch (bitCount) {
    case 32:
        for (int32_t x = left; x < right; ++x) {
            uint8_t* p = row + int64_t(x) * 4;
            p[0] = uint8_t(in[x]);
            p[1] = uint8_t(in[x] >> 8);
            p[2] = uint8_t(in[x] >> 16);
            // Written as 0xFF whatever the word holds, since cairo leaves the top byte of RGB24
            // undefined.
            p[3] = 0xFF;
        }
        break;
    case 24:
        for (int32_t x = left; x < right; ++x) {
            uint8_t* p = row + int64_t(x) * 3;
            p[0] = uint8_t(in[x]);
            p[1] = uint8_t(in[x] >> 8);
            p[2] = uint8_t(in[x] >> 16);
        }
        break;
    default:
        for (int32_t x = left; x < right; ++x) {
            const uint32_t c = in[x];
            const uint32_t v = ((c >> 19) & 31) << 10 | ((c >> 11) & 31) << 5 | ((c >> 3) & 31);
            row[2 * x] = uint8_t(v);
            row[2 * x + 1] = uint8_t(v >> 8);
        }
        break;
    }
}

}  // namespace

// area is left, top, right, bottom in bitmap pixels, the last two exclusive, and is cut to the
// bitmap; null means the whole bitmap.
void CGdiSurface::Load(const int32_t* area)
{
    int32_t left = 0, top = 0, right = bitmap_.Width(), bottom = bitmap_.Height();
    if (area) {
        left = std::max(left, area[0]);
        top = std::max(top, area[1]);
        right = std::min(right, area[2]);
        bottom = std::min(bottom, area[3]);
    }
    // Cairo has to finish its own drawing before the pixels change under it, and is told
    // afterwards that they did.
    if (surface_)
        cairo_surface_flush(surface_);
    for (int32_t y = top; y < bottom && left < right; ++y)
        ReadRun(bitmap_.Row(y), bitmap_.BitCount(), left, right,
                reinterpret_cast<uint32_t*>(pixels_ + int64_t(y) * stride_));
    if (surface_)
        cairo_surface_mark_dirty(surface_);
}

void CGdiSurface::Store(const int32_t* area)
{
    int32_t left = 0, top = 0, right = bitmap_.Width(), bottom = bitmap_.Height();
    if (area) {
        left = std::max(left, area[0]);
        top = std::max(top, area[1]);
        right = std::min(right, area[2]);
        bottom = std::min(bottom, area[3]);
    }
    if (left >= right || top >= bottom)
        return;
    // Pending cairo drawing must land in pixels_ before it is read.
    if (surface_)
        cairo_surface_flush(surface_);
    const uint8_t* data = pixels_;
    const int32_t stride = stride_;
    // The area within the DC's clip, box by box.
    CGdiRegion target(left, top, right, bottom);
    CGdiRegion clip;
    // With no clip set the whole area is written; otherwise bitmap pixels outside the clip keep
    // their old values.
    if (dc_.GetClipRegion(clip))
        target.Combine(clip, 1);
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(target.Native(), &n);
    for (int i = 0; i < n; ++i)
        for (int32_t y = boxes[i].y1; y < boxes[i].y2; ++y)
            WriteRun(reinterpret_cast<const uint32_t*>(data + int64_t(y) * stride), bitmap_.BitCount(), boxes[i].x1,
                     boxes[i].x2, bitmap_.Row(y));
}
