/*
 * Brings a DIB to a printer DC by one of several routes. DrawDibForPrinter picks the route: a
 * 1-bit image with the stencil raster operation goes by the options' stencil method, everything
 * else to StretchDibMaybeBanded. That function makes one stretch call or leaves the image to
 * DrawDibBanded, which copies and sends the bands of HulBandLayout one by one. The region route
 * collects runs of ink in StencilRegionBatches and fills them batch by batch. Results of the GDI
 * drawing calls are not passed back; the bool of DrawDibForPrinter tells the route, not success.
 */
#include "HULGdiPrint.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "HULPostScript.h"

namespace {

// Asks the driver through the query escape, whose input is the number of the escape in question; 4
// is the size of that number in bytes.
bool DriverOffersPassThrough(CGdiDc& dc)
{
    int32_t code = GDI_POSTSCRIPT_PASSTHROUGH;
    return dc.Escape(GDI_QUERYESCSUPPORT, 4, &code, nullptr) != 0;
}

// The limit of 2^20 each way keeps a row at 4 MiB or less even at 32 bits. A negative height, a
// top-down image, passes. The size of the pixel memory is not known here, so the caller must
// supply stride times rows bytes.
bool UsableDib(const GdiBitmapInfo* info, const void* bits)
{
    if (!info || !bits)
        return false;
    const GdiBitmapInfoHeader& h = info->header;
    const int bc = h.bitCount;
    return h.width > 0 && h.width <= (1 << 20) && h.height != 0 && h.height != INT32_MIN && h.height >= -(1 << 20) &&
           h.height <= (1 << 20) && (bc == 1 || bc == 4 || bc == 8 || bc == 16 || bc == 24 || bc == 32);
}

int64_t StrideOf(int32_t width, int32_t bitCount)
{
    // DIB rows are padded to 4 bytes: 5 pixels at 24 bits are 15 bytes and take 16.
    return ((int64_t(width) * bitCount + 31) / 32) * 4;
}

}  // namespace

bool HulShouldBand(int32_t w, int32_t h, const HULPrintOptions* options)
{
    if (!options || !(options->flags & 0x1) || w <= 0 || h <= 0)
        return false;
    // The division is of integers: 6400 x 129 has the ratio 49 and is banded, 6400 x 128 has 50
    // and is not. Top-down images, with their negative height, were turned away above, as
    // DrawDibBanded takes bottom-up rows only.
    return std::max(w, h) > kHulBandWidth && std::max(w, h) / std::min(w, h) < 50;
}

std::vector<HulBand> HulBandLayout(int32_t w, int32_t h, int32_t bitsPerPixel, int32_t s)
{
    std::vector<HulBand> bands;
    if (w <= 0 || h <= 0 || s < 1)
        return bands;
    // Below 8 bits several pixels share a byte and columns cannot be picked by copying bytes, so
    // only rows are thinned out.
    const int32_t sx = bitsPerPixel >= 8 ? s : 1;
    // A 3000 x 2000 image gives six bands, with columns from 0, 1280 and 2560 and rows from 0 and
    // 1680; the last covers 440 x 320.
    for (int32_t px = 0; px < w; px += kHulBandWidth)
        for (int32_t r0 = 0; r0 < h; r0 += kHulBandHeight) {
            HulBand b{};
            b.px = px;
            b.r0 = r0;
            b.bw = std::min(w - px, kHulBandWidth);
            b.bh = std::min(h - r0, kHulBandHeight);
            b.sw = b.bw / sx;
            b.sh = b.bh / s;
            bands.push_back(b);
        }
    return bands;
}

void DrawDibBanded(CGdiDc& dc, int32_t x, int32_t y, int32_t height, const GdiBitmapInfo* info, const void* bits,
                   uint32_t rop, const HULPrintOptions* options)
{
    if (!UsableDib(info, bits) || info->header.height < 0)
        return;
    const GdiBitmapInfoHeader& h = info->header;
    const int32_t bpp = h.bitCount;
    int32_t s = 1;
    if (options && (options->flags & 0x100))
        s = DriverOffersPassThrough(dc) ? 3 : 2;
    std::vector<uint8_t> band;
    try {
        // One buffer, large enough for a full band without subsampling, serves all bands in turn.
        // If it cannot be had, nothing is drawn.
        band.resize(size_t(StrideOf(kHulBandWidth, bpp)) * kHulBandHeight);
    } catch (const std::bad_alloc&) {
        return;
    }
    // The bands go out with a copy of the caller's header and palette.
    const size_t paletteEntries = bpp <= 8 ? (h.colorsUsed && h.colorsUsed < (1u << bpp) ? h.colorsUsed : 1u << bpp) : 0;
    // A colorsUsed of 0 or beyond the depth's range stands for the full table: 16 entries at 4
    // bits, 64 bytes after the header.
    std::vector<uint8_t> header(sizeof(GdiBitmapInfoHeader) + 4 * std::max<size_t>(paletteEntries, 1));
    std::memcpy(header.data(), info, sizeof(GdiBitmapInfoHeader) + 4 * paletteEntries);
    auto* bandInfo = reinterpret_cast<GdiBitmapInfo*>(header.data());
    const int64_t stride = StrideOf(h.width, bpp);
    const auto* source = static_cast<const uint8_t*>(bits);
    const int32_t sx = bpp >= 8 ? s : 1;
    for (const HulBand& b : HulBandLayout(h.width, h.height, bpp, s)) {
        if (b.sw <= 0 || b.sh <= 0)
            continue;
        const int64_t bandStride = StrideOf(b.sw, bpp);
        // Exact at every depth, since px is a multiple of 1280: at 1 bit the second column of
        // bands starts at byte 160.
        const int64_t firstByte = int64_t(b.px) * bpp / 8;
        int32_t out = 0;
        // Both limits matter: 5 rows at step 2 give sh = 2, so rows 0 and 2 are taken and row 4 is
        // not.
        for (int32_t row = b.r0; row < b.r0 + b.bh && out < b.sh; row += s, ++out) {
            const uint8_t* from = source + int64_t(row) * stride + firstByte;
            uint8_t* to = band.data() + int64_t(out) * bandStride;
            if (bpp < 8) {
                std::memcpy(to, from, size_t(std::min<int64_t>(bandStride, stride - firstByte)));
            } else {
                const int32_t pixelBytes = bpp / 8;
                for (int32_t i = 0; i < b.sw; ++i)
                    std::memcpy(to + int64_t(i) * pixelBytes, from + int64_t(i) * sx * pixelBytes, size_t(pixelBytes));
            }
        }
        bandInfo->header.width = b.sw;
        bandInfo->header.height = b.sh;
        bandInfo->header.sizeImage = 0;
        // Stored row 0 is the bottom of the image, so bands are placed upwards from y + height.
        // With y = 0 and height 2000, the band at r0 = 0 goes to 320 and the one at r0 = 1680 to
        // 0.
        GdiStretchDIBits(dc, x + b.px, y + height - b.r0 - b.bh, b.bw, b.bh, 0, 0, b.sw, b.sh, band.data(), bandInfo,
                         GDI_DIB_RGB_COLORS, rop);
    }
}

void StretchDibMaybeBanded(CGdiDc& dc, int32_t x, int32_t y, int32_t width, int32_t height,
                           const GdiBitmapInfo* info, const void* bits, uint32_t rop, const HULPrintOptions* options)
{
    if (!info)
        return;
    const int32_t w = info->header.width, h = info->header.height;
    // The banded route draws at the image's own pixel size and uses height only to place the
    // bands; width matters only to the single stretch below.
    if (HulShouldBand(w, h, options)) {
        if (bits)
            DrawDibBanded(dc, x, y, height, info, bits, rop, options);
        return;
    }
    if (h == INT32_MIN)
        return;
    GdiStretchDIBits(dc, x, y, width, height, 0, 0, w, h < 0 ? -h : h, bits, info, GDI_DIB_RGB_COLORS, rop);
}

bool StencilRegionBatches(const GdiBitmapInfo* info, const void* bits, int32_t x, int32_t y, int32_t width,
                          int32_t height, const std::function<void(const std::vector<GdiRect>&)>& batch)
{
    if (!UsableDib(info, bits) || info->header.bitCount != 1)
        return false;
    const GdiBitmapInfoHeader& h = info->header;
    const uint32_t e0 = info->colors[0];
    // Entry 0 counts as paper only when nearly white, with a channel sum of 760 or more out of
    // 765; otherwise the 0 bits are ink. FillStencilRegions repeats this test, and the two must
    // agree.
    const bool inkIsZero = (e0 & 0xFF) + ((e0 >> 8) & 0xFF) + ((e0 >> 16) & 0xFF) < 760;
    const int32_t w = h.width, rows = h.height < 0 ? -h.height : h.height;
    const double dw = std::abs(double(width)), dh = std::abs(double(height));
    const double kx = dw / w, ky = dh / rows;
    const int64_t stride = StrideOf(w, 1);
    const auto* source = static_cast<const uint8_t*>(bits);
    std::vector<GdiRect> rects;
    for (int32_t t = 0; t < rows; ++t) {
        // Row t of memory: the top row for a top-down image, the bottom one otherwise.
        const uint8_t* row = source + int64_t(t) * stride;
        // The highest bit of a byte is its leftmost pixel.
        auto ink = [&](int32_t i) { return (((row[i >> 3] >> (7 - (i & 7))) & 1) == 0) == inkIsZero; };
        int32_t top, bottom;
        // Each row's two edges come from the same formula at t and t + 1, so neighbouring rows
        // meet without gap or overlap: 4 rows on 10 pixels have their edges at 0, 2, 5, 7 and 10.
        if (h.height < 0) {
            top = int32_t(y + ky * t);
            bottom = int32_t(y + ky * (t + 1));
        } else {
            top = int32_t(y + dh - ky * t);
            bottom = int32_t(y + dh - ky * (t + 1));
        }
        if (top > bottom)
            std::swap(top, bottom);
        for (int32_t i = 0; i < w;) {
            if (!ink(i)) {
                ++i;
                continue;
            }
            const int32_t u = i;
            while (i < w && ink(i))
                ++i;
            rects.push_back({int32_t(x + kx * u), top, int32_t(x + kx * i), bottom});
        }
        if (t % kHulRegionBatchRows == kHulRegionBatchRows - 1) {
            batch(rects);
            rects.clear();
        }
    }
    if (!rects.empty()) {
        // Bottom-up images yield their lowest row first. The stable sort puts upper rows in front
        // and keeps the runs of a row from left to right.
        std::stable_sort(rects.begin(), rects.end(), [](const GdiRect& a, const GdiRect& b) { return a.top < b.top; });
        batch(rects);
    }
    return true;
}

void FillStencilRegions(const CGdiBrush* brush, const GdiBitmapInfo* info, const void* bits, CGdiDc& dc, int32_t x,
                        int32_t y, int32_t width, int32_t height)
{
    if (!UsableDib(info, bits) || info->header.bitCount != 1)
        return;
    std::unique_ptr<CGdiBrush> own;
    if (!brush) {
        const uint32_t e0 = info->colors[0];
        const bool dark = (e0 & 0xFF) + ((e0 >> 8) & 0xFF) + ((e0 >> 16) & 0xFF) < 760;
        const uint32_t rgb = (dark ? e0 : info->colors[1]) & 0xFFFFFF;
        // Palette entries have blue in the low byte, a COLORREF red, so the outer bytes change
        // places: 0x112233 becomes 0x332211.
        own = GdiCreateSolidBrush((rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16));
        brush = own.get();
    }
    StencilRegionBatches(info, bits, x, y, width, height, [&](const std::vector<GdiRect>& rects) {
        // A full batch of 600 rows is handed over even when it holds no ink.
        if (rects.empty())
            return;
        std::vector<uint8_t> data(sizeof(GdiRgnDataHeader) + rects.size() * sizeof(GdiRect));
        GdiRgnDataHeader header{sizeof(GdiRgnDataHeader), GDI_RDH_RECTANGLES, uint32_t(rects.size()), 0, {0, 0, 0, 0}};
        std::memcpy(data.data(), &header, sizeof header);
        std::memcpy(data.data() + sizeof header, rects.data(), rects.size() * sizeof(GdiRect));
        auto region =
            GdiExtCreateRegion(nullptr, uint32_t(data.size()), reinterpret_cast<const GdiRgnData*>(data.data()));
        if (region)
            GdiFillRgn(dc, *region, *brush);
    });
}

void PostScriptStencil(CGdiDc& dc, int32_t x, int32_t y, const GdiBitmapInfo* info, const void* bits,
                       const uint8_t ink[3])
{
    if (!info || !bits)
        return;
    // Leaves the current colour as three numbers on the PostScript operand stack, where the
    // closing setrgbcolor picks them up. Whatever is sent in between must leave that stack as it
    // found it.
    PsPrintf(&dc, "\ncurrentrgbcolor\n");
    PsSetRgbColor(&dc, uint32_t(ink[2]) | uint32_t(ink[1]) << 8 | uint32_t(ink[0]) << 16);
    // Raw PostScript bypasses GDI's coordinate mapping, so the viewport origin has to be added by
    // hand.
    int32_t ox = 0, oy = 0;
    dc.GetViewportOrigin(ox, oy);
    PsImageMask(&dc, x + ox, y + oy, info->header.width, info->header.height, info, bits);
    PsPrintf(&dc, "\nsetrgbcolor\n");
}

bool DrawDibForPrinter(CGdiDc& dc, int32_t x, int32_t y, int32_t width, int32_t height, const GdiBitmapInfo* info,
                       const void* bits, uint32_t rop, const CGdiBrush* brush, const HULPrintOptions* options,
                       const uint8_t ink[3])
{
    if (!info || !bits)
        return false;
    const bool postScript = options && options->outputMode == 1;
    const int32_t method = options ? options->stencilMethod : 2;
    // The brush reaches only the region route and the ink only the PostScript one; the stretch
    // calls receive neither.
    if (info->header.bitCount == 1 && rop == GDI_STENCIL_ROP) {
        switch (method) {
        case 0:
            FillStencilRegions(brush, info, bits, dc, x, y, width, height);
            return true;
        case 1:
            // Both are needed, PostScript output in the options and a driver that takes
            // pass-through; otherwise the stencil raster operation does the work.
            if (postScript && DriverOffersPassThrough(dc)) {
                PostScriptStencil(dc, x, y, info, bits, ink);
                return false;
            }
            StretchDibMaybeBanded(dc, x, y, width, height, info, bits, GDI_STENCIL_ROP, options);
            return true;
        case 2:
            StretchDibMaybeBanded(dc, x, y, width, height, info, bits, GDI_STENCIL_ROP, options);
            return true;
        default:
            return false;  // nothing is printed for an unknown method
        }
    }
    StretchDibMaybeBanded(dc, x, y, width, height, info, bits, rop, options);
    return true;
}
