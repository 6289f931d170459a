/*
 * Holds the brush state and the per-pixel arithmetic behind the raster device. A brush keeps its
 * colour in step with two paints and owns at most one cairo pattern. Luminosity masking clones the
 * bitmap and scales the copy, while the stencil and colour key functions rewrite the caller's
 * buffer in place. The arithmetic keeps pixels premultiplied, so colour bytes are scaled together
 * with alpha.
 */
#include "HULRasterObjects.h"

#include <algorithm>
#include <cmath>
#include <memory>

CHULRasterBrush::CHULRasterBrush(int32_t kind, uint32_t argb) : kind_(kind), color_(argb)
{
    fillPaint.flags = KIT_ANTIALIAS | KIT_FILTER;
    fillPaint.color = argb;
    // Copied after flags and colour are set, so both paints start alike and differ only in
    // stroking.
    strokePaint = fillPaint;
    strokePaint.stroke = true;
}

CHULRasterBrush::~CHULRasterBrush()
{
    SetShader(nullptr);
}

void CHULRasterBrush::GetColor(uint8_t bgra[4])
{
    // Low byte first: 0x80FF4020 gives blue 0x20, green 0x40, red 0xFF, alpha 0x80.
    for (int i = 0; i < 4; ++i)
        bgra[i] = static_cast<uint8_t>(color_ >> (8 * i));
}

void CHULRasterBrush::SetColor(uint32_t argb)
{
    // GetColor reads color_ while drawing uses the paints, so all three must change together.
    color_ = argb;
    fillPaint.color = argb;
    strokePaint.color = argb;
}

void CHULRasterBrush::SetShader(cairo_pattern_t* shader)
{
    // The brush takes over the caller's reference without adding one. Passing the pattern it
    // already holds would need an extra reference, since the old one is dropped first.
    if (shader_)
        cairo_pattern_destroy(shader_);
    shader_ = shader;
}

CZemKitBitmap* HULKitBitmapOf(IHULRenderBitmap* bitmap)
{
    return KitBitmapOf(bitmap);
}

IZemRenderBitmap* CHULRasterBitmap::Clone()
{
    // The base clone is a plain kit bitmap without this class's masking, so its surface is moved
    // into a new CHULRasterBitmap. The added reference keeps the surface alive when plain is
    // destroyed on return. If the base clone has no bitmap, the result is empty, not null.
    std::unique_ptr<IZemRenderBitmap> plain(CZemKitBitmap::Clone());
    auto* copy = new CHULRasterBitmap;
    if (auto* kit = KitBitmapOf(plain.get()))
        copy->Replace(cairo_surface_reference(kit->Surface()));
    return copy;
}

// Returns a new bitmap for the caller to delete. Mask pixels map one to one, without scaling.
// Pixels outside destRect stay as they are, and an unusable mask yields a plain copy.
IZemRenderBitmap* CHULRasterBitmap::MaskByLuminosity(IZemRenderBitmap* mask, const double* destRect,
                                                     const double* sourceRect, const ZemLuminosityTransfer* transfer)
{
    if (!Surface())
        return nullptr;
    auto* copy = static_cast<CHULRasterBitmap*>(Clone());
    if (!copy->Surface()) {
        delete copy;
        return nullptr;
    }
    CZemKitBitmap* maskKit = KitBitmapOf(mask);
    if (!maskKit || maskKit->GetWidth() <= 0 || maskKit->GetHeight() <= 0)
        return copy;
    // Areas as (left, top, right, bottom) in whole pixels.
    auto intersect = [](int64_t area[4], const double* r) {
        if (!r)
            return;
        // Corners may come swapped, and fractions are cut off: x from 30.9 to 10.2 covers columns
        // 10 to 29. Clamping comes before the cast because converting an out-of-range double to an
        // integer is undefined.
        area[0] = std::max<int64_t>(area[0], int64_t(std::clamp(std::min(r[0], r[2]), -1e9, 1e9)));
        area[1] = std::max<int64_t>(area[1], int64_t(std::clamp(std::min(r[1], r[3]), -1e9, 1e9)));
        area[2] = std::min<int64_t>(area[2], int64_t(std::clamp(std::max(r[0], r[2]), -1e9, 1e9)));
        area[3] = std::min<int64_t>(area[3], int64_t(std::clamp(std::max(r[1], r[3]), -1e9, 1e9)));
    };
    int64_t maskArea[4] = {0, 0, maskKit->GetWidth(), maskKit->GetHeight()};
    intersect(maskArea, sourceRect);
    int64_t target[4] = {0, 0, copy->GetWidth(), copy->GetHeight()};
    intersect(target, destRect);
    if (target[2] <= target[0] || target[3] <= target[1])
        return copy;
    int64_t maskW = std::max<int64_t>(0, maskArea[2] - maskArea[0]);
    int64_t maskH = std::max<int64_t>(0, maskArea[3] - maskArea[1]);
    uint8_t* dst = copy->Pixels();
    const uint8_t* src = maskKit->Pixels();
    for (int64_t row = 0; row < target[3] - target[1]; ++row) {
        uint8_t* px = dst + (target[1] + row) * copy->Stride() + target[0] * 4;
        for (int64_t col = 0; col < target[2] - target[0]; ++col, px += 4) {
            // Target pixels beyond the mask area become transparent: a target 100 wide with a mask
            // 60 wide loses columns 60 to 99.
            if (row >= maskH || col >= maskW) {
                std::fill_n(px, 4, uint8_t(0));
                continue;
            }
            const uint8_t* m = src + (maskArea[1] + row) * maskKit->Stride() + (maskArea[0] + col) * 4;
            uint32_t luminosity = HULLuminance(m[0], m[1], m[2]);
            // The cap keeps the factor below at 256 or less, so a byte cannot overflow.
            if (transfer && transfer->function)
                luminosity = std::min<uint32_t>(255, transfer->function(luminosity, transfer->context));
            // Adding 1 makes 255 an exact identity and 0 still gives 0; at 127 a byte of 200
            // becomes 200 * 128 >> 8 = 100.
            for (int c = 0; c < 4; ++c)
                px[c] = static_cast<uint8_t>((px[c] * (luminosity + 1)) >> 8);
        }
    }
    // The pixels were written behind cairo's back, so it must be told before it uses the surface
    // again.
    cairo_surface_mark_dirty(copy->Surface());
    return copy;
}

void RecolourStencil(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, const uint8_t ink[3])
{
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* px = pixels + int64_t(y) * stride;
        for (int32_t x = 0; x < width; ++x, px += 4) {
            // Read before the loop overwrites the colour bytes. The pixel's old alpha plays no
            // part.
            uint32_t m = 255 - HULLuminance(px[0], px[1], px[2]);
            for (int c = 0; c < 3; ++c) {
                // Rounded division by 255 using shifts: ink 200 at coverage 100 gives v = 20128
                // and a result of 78.
                uint32_t v = ink[c] * m + 128;
                px[c] = static_cast<uint8_t>(m == 255 ? ink[c] : (v + (v >> 8)) >> 8);
            }
            px[3] = static_cast<uint8_t>(m);
        }
    }
}

void ClearKeyedPixels(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, const uint8_t low[3],
                      const uint8_t high[3])
{
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* px = pixels + int64_t(y) * stride;
        for (int32_t x = 0; x < width; ++x, px += 4) {
            uint32_t a = px[3];
            // Already transparent, and the division below needs a nonzero alpha.
            if (a == 0)
                continue;
            bool inside = true;
            for (int c = 0; c < 3 && inside; ++c) {
                // Undoes the premultiplication with rounding: byte 64 at alpha 128 gives 128. The
                // cap covers bytes larger than their alpha.
                uint32_t v = std::min<uint32_t>(255, (px[c] * 255 + a / 2) / a);
                inside = v >= low[c] && v <= high[c];
            }
            if (inside)
                std::fill_n(px, 4, uint8_t(0));
        }
    }
}

void BuildGlyphColourTable(uint32_t argb, const uint8_t gamma[256], uint32_t table[256])
{
    uint32_t alpha = argb >> 24;
    for (int k = 0; k < 256; ++k) {
        // An opaque colour leaves the gamma value unchanged; alpha 127 at full coverage gives 255
        // * 128 >> 8 = 127.
        uint32_t a = (gamma[k] * (alpha + 1)) >> 8;
        if (a == 255) {
            table[k] = argb | 0xFF000000u;
            continue;
        }
        // Premultiplies with rounding: red 200 at a = 127 gives 100. The result cannot exceed a,
        // as premultiplied pixels require.
        auto channel = [&](int shift) { return (((argb >> shift) & 0xFF) * a + 127) / 255; };
        table[k] = a << 24 | channel(16) << 16 | channel(8) << 8 | channel(0);
    }
}

uint8_t HULImageAlpha(double alpha)
{
    // Written as a negation so that NaN also counts as opaque and never reaches the cast.
    if (!(alpha < 1))
        return 255;
    // 0.5 gives 127, and 0 gives -1, which the clamp raises to 1.
    double v = std::round(alpha * 256 - 1);
    return static_cast<uint8_t>(std::clamp(v, 1.0, 255.0));
}
