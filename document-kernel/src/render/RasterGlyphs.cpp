// Glyph coverage masks blended straight into the raster device's surface.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/RasterDevice.h"
#include "render/RenderMath.h"

namespace {

// dst = s + dst (256 - alpha(s)) / 256, two channels at a time.
inline uint32_t BlendGlyphPixel(uint32_t s, uint32_t dst)
{
    // An alpha of 255 gives scale 1, which shifts the old pixel down to zero, and an alpha of 0
    // gives 256, which keeps it exactly. The sum cannot carry between channels as long as s is
    // premultiplied, because the scaled destination is then at most 255 - alpha.
    uint32_t scale = 256 - (s >> 24);
    uint32_t rb = ((dst & 0x00FF00FFu) * scale >> 8) & 0x00FF00FFu;
    uint32_t ag = (((dst >> 8) & 0x00FF00FFu) * scale) & 0xFF00FF00u;
    return s + (rb | ag);
}

}  // namespace

// Fills a 256-entry table from mask sample to premultiplied fill colour, so the blend loops need
// one lookup per sample. The table is kept until the colour changes. That test does not look at
// coverage_, so code that changes coverage_ must also drop glyphTable_.
void CZemRasterDevice::BuildGlyphTable()
{
    uint32_t colour = brush_ ? brush_->fillPaint.color : 0xFF000000u;
    if (glyphTable_ && colour == tableColour_)
        return;
    if (!glyphTable_)
        glyphTable_.reset(new uint32_t[256]);
    tableColour_ = colour;
    uint32_t p = PremultiplyArgb(colour);
    for (int v = 0; v < 256; ++v) {
        // Adding 1 lets the shift by 8 stand in for a division by 255: coverage 255 gives k = 256
        // and returns p unchanged, coverage 0 gives zero, and coverage 128 turns a channel of 255
        // into 255 * 129 >> 8 = 128.
        uint32_t k = coverage_[v] + 1u;
        uint32_t entry = 0;
        for (int shift = 0; shift < 32; shift += 8)
            entry |= ((((p >> shift) & 0xFF) * k) >> 8) << shift;
        glyphTable_[v] = entry;
    }
}

// Hands blend absolute surface coordinates with an exclusive end column. The caller must subtract
// its own origin to find the mask sample, since clipping may have cut off the first rows or
// columns.
template <class F>
void CZemRasterDevice::ForEachVisibleSpan(int32_t x, int32_t y, int32_t w, int32_t h, F blend)
{
    // The edges are computed in 64 bits so that x + w and y + h cannot overflow for glyphs placed
    // far outside the surface.
    int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    int64_t right = std::min<int64_t>(int64_t(x) + w, canvas_->Width());
    int64_t bottom = std::min<int64_t>(int64_t(y) + h, canvas_->Height());
    if (left >= right || top >= bottom)
        return;
    KitIRect box{int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    const CKitRegion& clip = canvas_->Clip();
    if (!clip.Intersects(box))
        return;
    // When one clip rectangle covers the whole box, the rows need no span lookup.
    bool whole = clip.IsRect() && clip.Contains(box);
    for (int32_t row = box.top; row < box.bottom; ++row) {
        if (whole) {
            blend(row, box.left, box.right);
            continue;
        }
        clip.ForEachSpan(row, [&](int32_t s0, int32_t s1) {
            int32_t a = std::max(s0, box.left), b = std::min(s1, box.right);
            if (a < b)
                blend(row, a, b);
        });
    }
}

void CZemRasterDevice::DrawGlyphImage(const ZemGlyphImage* image, double x, double y)
{
    if (!canvas_ || !image || image->rows <= 0 || image->width <= 0 || !image->buffer)
        return;
    // Plain coverage is placed on whole pixels. The three-sample modes take the unrounded x,
    // because BlendSubpixel can place the mask to a third of a pixel.
    if (image->mode == 0)
        BlendCoverage(*image, RoundToPixel(x), RoundToPixel(y));
    else if (image->mode == 1 || image->mode == 2)
        BlendSubpixel(*image, x, y);
}

void CZemRasterDevice::BlendCoverage(const ZemGlyphImage& image, int32_t x, int32_t y)
{
    BuildGlyphTable();
    cairo_surface_t* surface = canvas_->Surface();
    // cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards.
    // Without them, pending drawing or cached copies could disagree with the buffer.
    cairo_surface_flush(surface);
    uint8_t* pixels = cairo_image_surface_get_data(surface);
    int32_t stride = cairo_image_surface_get_stride(surface);
    const uint32_t* table = glyphTable_.get();
    ForEachVisibleSpan(x, y, image.width, image.rows, [&](int32_t row, int32_t c0, int32_t c1) {
        const uint8_t* src = image.buffer + int64_t(row - y) * image.pitch + (c0 - x);
        auto* dst = reinterpret_cast<uint32_t*>(pixels + int64_t(row) * stride) + c0;
        for (int32_t c = c0; c < c1; ++c, ++dst, ++src) {
            if (*src)
                *dst = BlendGlyphPixel(table[*src], *dst);
        }
    });
    cairo_surface_mark_dirty(surface);
}

void CZemRasterDevice::BlendSubpixel(const ZemGlyphImage& image, double x, double y)
{
    BuildGlyphTable();
    double fx = std::floor(x);
    // The fraction of x becomes a shift in whole samples, three to a pixel: x = 10.5 gives 1. Each
    // row is then padded to full pixels, so shift 1 with 7 samples takes 9 bytes, or 3 columns.
    int32_t shift = static_cast<int32_t>((x - fx) * 3);
    int64_t rowBytes = (int64_t(shift) + image.width + 2) / 3 * 3;
    int64_t needed = rowBytes * image.rows;
    if (rowBytes > INT32_MAX || needed > (int64_t(1) << 31))
        return;
    if (lcdScratch_.size() < size_t(needed))
        lcdScratch_.resize(size_t(needed));
    // The scratch buffer is reused between glyphs and only grows, so old samples must be cleared.
    // The zeros also serve as the padding before and after each shifted row.
    std::fill_n(lcdScratch_.begin(), needed, uint8_t(0));
    for (int32_t r = 0; r < image.rows; ++r)
        std::memcpy(&lcdScratch_[size_t(r * rowBytes + shift)], image.buffer + int64_t(r) * image.pitch,
                    size_t(image.width));
    // The floor of x is used here because the fraction is already in the shift; rounding x itself
    // could count it twice.
    int32_t left = RoundToPixel(fx), top = RoundToPixel(y);
    int32_t columns = static_cast<int32_t>(rowBytes / 3);
    cairo_surface_t* surface = canvas_->Surface();
    cairo_surface_flush(surface);
    uint8_t* pixels = cairo_image_surface_get_data(surface);
    int32_t stride = cairo_image_surface_get_stride(surface);
    const uint32_t* table = glyphTable_.get();
    bool redFirst = image.mode == 1;
    ForEachVisibleSpan(left, top, columns, image.rows, [&](int32_t row, int32_t c0, int32_t c1) {
        const uint8_t* s = &lcdScratch_[size_t(int64_t(row - top) * rowBytes + int64_t(c0 - left) * 3)];
        uint8_t* d = pixels + int64_t(row) * stride + int64_t(c0) * 4;
        for (int32_t c = c0; c < c1; ++c, s += 3, d += 4) {
            uint8_t red = redFirst ? s[0] : s[2], green = s[1], blue = redFirst ? s[2] : s[0];
            const uint8_t samples[3] = {blue, green, red};  // bytes B, G, R
            for (int ch = 0; ch < 3; ++ch) {
                // Each channel blends with the alpha of its own table entry, so one pixel can have
                // three different coverages.
                uint32_t e = table[samples[ch]];
                uint32_t a = e >> 24;
                d[ch] = static_cast<uint8_t>(((e >> (8 * ch)) & 0xFF) + ((d[ch] * (256 - a)) >> 8));
            }
            // One alpha byte cannot hold three coverages, so each visited pixel becomes opaque,
            // even where its samples are all zero.
            d[3] = 255;
        }
    });
    cairo_surface_mark_dirty(surface);
}
