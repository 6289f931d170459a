// The raster kit's bitmap: a premultiplied 32-bit cairo image surface.
#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "render/KitObjects.h"

// Gives null for a null pointer, for another kind of bitmap and for one without a surface, so
// callers need a single test before using the pixels.
CZemKitBitmap* KitBitmapOf(IZemRenderBitmap* bitmap)
{
    auto* kit = dynamic_cast<CZemKitBitmap*>(bitmap);
    return kit && kit->Surface() ? kit : nullptr;
}

CZemKitBitmap::CZemKitBitmap(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        // On failure cairo hands back an error object rather than null. It is released here, and
        // the bitmap stays without a surface, for which the size getters return 0 and Pixels
        // returns null.
        cairo_surface_destroy(s);
        return;
    }
    surface_ = s;
}

// Takes over the caller's reference without adding one; the destructor releases it.
CZemKitBitmap::CZemKitBitmap(cairo_surface_t* surface) : surface_(surface) {}

CZemKitBitmap::~CZemKitBitmap()
{
    if (surface_)
        cairo_surface_destroy(surface_);
}

// Takes over the passed reference too. The old one goes first, so handing in the surface already
// held requires an extra reference.
void CZemKitBitmap::Replace(cairo_surface_t* surface)
{
    if (surface_)
        cairo_surface_destroy(surface_);
    surface_ = surface;
}

uint8_t* CZemKitBitmap::Pixels() const
{
    if (!surface_)
        return nullptr;
    // Finishes pending cairo drawing before the memory is touched directly. Code that writes
    // through the pointer must mark the surface dirty afterwards, or cairo may use stale content.
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

int32_t CZemKitBitmap::Stride() const
{
    return surface_ ? cairo_image_surface_get_stride(surface_) : 0;
}

int32_t CZemKitBitmap::GetWidth()
{
    return surface_ ? cairo_image_surface_get_width(surface_) : 0;
}

int32_t CZemKitBitmap::GetHeight()
{
    return surface_ ? cairo_image_surface_get_height(surface_) : 0;
}

IZemRenderBitmap* CZemKitBitmap::Clone()
{
    // The caller gets a new object in every case; it is empty when there is nothing to copy or the
    // new surface cannot be made.
    auto* copy = new CZemKitBitmap;
    int32_t w = GetWidth(), h = GetHeight();
    uint8_t* src = Pixels();
    if (!src || w <= 0 || h <= 0)
        return copy;
    CZemKitBitmap made(w, h);
    if (!made.Surface())
        return copy;
    uint8_t* dst = made.Pixels();
    // Copies row by row, each side with its own stride, and leaves out any padding after the
    // pixels.
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(dst + int64_t(y) * made.Stride(), src + int64_t(y) * Stride(), size_t(w) * 4);
    cairo_surface_mark_dirty(made.Surface());
    // The local bitmap drops its reference on return, so the copy needs one of its own to keep the
    // surface alive.
    copy->Replace(cairo_surface_reference(made.Surface()));
    return copy;
}

// Hands out the stored bytes as they are, so the colour is premultiplied by alpha. Without a
// surface the output array is left unchanged.
void CZemKitBitmap::GetPixel(int32_t x, int32_t y, uint8_t bgra[4])
{
    uint8_t* p = Pixels();
    if (!p)
        return;
    std::memcpy(bgra, p + int64_t(y) * Stride() + int64_t(x) * 4, 4);
}

void CZemKitBitmap::SetPixel(int32_t x, int32_t y, const uint8_t bgra[4])
{
    uint8_t* p = Pixels();
    if (!p)
        return;
    std::memcpy(p + int64_t(y) * Stride() + int64_t(x) * 4, bgra, 4);
    cairo_surface_mark_dirty(surface_);
}

// Stretches the mask over the bitmap by nearest sample and multiplies all four channels, because
// premultiplied colour has to shrink together with its alpha.
void CZemKitBitmap::MultiplyAlphaBySamples(int32_t maskWidth, int32_t maskHeight, int32_t bits, const uint8_t* data,
                                           int64_t dataBytes)
{
    bool bitsOk = bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 32;
    uint8_t* pixels = Pixels();
    if (!bitsOk || maskWidth <= 0 || maskHeight <= 0 || !data || dataBytes <= 0 || !pixels)
        return;
    int64_t samples = dataBytes * 8 / bits;
    uint64_t divisor = (bits == 32) ? 0xFFFFFFFFull : ((1ull << bits) - 1);
    int64_t columns = GetWidth(), rows = GetHeight();
    auto sampleAt = [&](int64_t index) -> uint64_t {
        switch (bits) {
        case 8: return data[index];
        case 16: return uint64_t(data[index * 2]) | uint64_t(data[index * 2 + 1]) << 8;
        case 32:
            return uint64_t(data[index * 4]) | uint64_t(data[index * 4 + 1]) << 8 |
                   uint64_t(data[index * 4 + 2]) << 16 | uint64_t(data[index * 4 + 3]) << 24;
        default: {
            int64_t bit = index * bits;
            // Small samples are packed from the high bit down. With bits = 2, sample 5 starts at
            // bit 10: byte 1, shifted right by 8 - 2 - 2 = 4.
            int shift = 8 - bits - int(bit % 8);
            return (data[bit / 8] >> shift) & ((1u << bits) - 1);
        }
        }
    };
    for (int64_t i = 0; i < rows; ++i) {
        // Mask rows follow one another without padding. Two mask rows over four bitmap rows are
        // used as 0, 0, 1, 1.
        int64_t rowBase = int64_t(maskWidth) * ((i * maskHeight) / rows);
        uint8_t* px = pixels + i * Stride();
        for (int64_t j = 0; j < columns; ++j, px += 4) {
            int64_t index = (j * maskWidth) / columns + rowBase;
            // When the data runs out, the work ends and the remaining pixels keep their values.
            // What was changed so far must still be marked dirty.
            if (index >= samples) {
                cairo_surface_mark_dirty(surface_);
                return;
            }
            uint64_t s = sampleAt(index);
            for (int c = 0; c < 4; ++c)
                px[c] = static_cast<uint8_t>(std::min<uint64_t>(255, px[c] * s / divisor));
        }
    }
    cairo_surface_mark_dirty(surface_);
}
