#include "platform/GdiSurface.h"

#include <algorithm>

std::unique_ptr<CGdiSurface> CGdiSurface::Create(CGdiDc& dc, bool load)
{
    CGdiBitmap* bitmap = dc.CurrentBitmap();
    if (!bitmap)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bitmap->Width(), bitmap->Height());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    std::unique_ptr<CGdiSurface> surface(new CGdiSurface(dc, *bitmap, s));
    if (load)
        surface->Load();
    return surface;
}

CGdiSurface::~CGdiSurface()
{
    cairo_surface_destroy(surface_);
}

namespace {

// One run of a picture row between the bitmap's format and opaque 0x00RRGGBB words.
void ReadRun(const uint8_t* row, int32_t bitCount, int32_t left, int32_t right, uint32_t* out)
{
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

void CGdiSurface::Load(const int32_t* area)
{
    int32_t left = 0, top = 0, right = bitmap_.Width(), bottom = bitmap_.Height();
    if (area) {
        left = std::max(left, area[0]);
        top = std::max(top, area[1]);
        right = std::min(right, area[2]);
        bottom = std::min(bottom, area[3]);
    }
    cairo_surface_flush(surface_);
    uint8_t* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    for (int32_t y = top; y < bottom && left < right; ++y)
        ReadRun(bitmap_.Row(y), bitmap_.BitCount(), left, right, reinterpret_cast<uint32_t*>(data + int64_t(y) * stride));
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
    cairo_surface_flush(surface_);
    const uint8_t* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    // The area within the DC's clip, box by box.
    CGdiRegion target(left, top, right, bottom);
    CGdiRegion clip;
    if (dc_.GetClipRegion(clip))
        target.Combine(clip, 1);
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(target.Native(), &n);
    for (int i = 0; i < n; ++i)
        for (int32_t y = boxes[i].y1; y < boxes[i].y2; ++y)
            WriteRun(reinterpret_cast<const uint32_t*>(data + int64_t(y) * stride), bitmap_.BitCount(), boxes[i].x1,
                     boxes[i].x2, bitmap_.Row(y));
}
