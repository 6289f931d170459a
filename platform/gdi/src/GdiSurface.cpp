#include "platform/GdiSurface.h"

#include <algorithm>

std::unique_ptr<CGdiSurface> CGdiSurface::Create(CGdiDc& dc)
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
    surface->Load();
    return surface;
}

CGdiSurface::~CGdiSurface()
{
    cairo_surface_destroy(surface_);
}

void CGdiSurface::Load()
{
    cairo_surface_flush(surface_);
    uint8_t* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    for (int32_t y = 0; y < bitmap_.Height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + int64_t(y) * stride);
        for (int32_t x = 0; x < bitmap_.Width(); ++x)
            row[x] = 0xFF000000u | bitmap_.GetRgb(x, y);
    }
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
    cairo_surface_flush(surface_);
    const uint8_t* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    CGdiRegion clip;
    bool clipped = dc_.GetClipRegion(clip);
    for (int32_t y = top; y < bottom; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + int64_t(y) * stride);
        for (int32_t x = left; x < right; ++x) {
            if (!clipped || clip.Contains(x, y))
                bitmap_.SetRgb(x, y, row[x] & 0xFFFFFFu);
        }
    }
}
