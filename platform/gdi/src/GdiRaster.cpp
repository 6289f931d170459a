/*
 * Draws into the bitmap selected into a DC, one pixel at a time. A stretch first checks the
 * caller's DIB and wraps it in a reader that hides bit depth, palette and row order, then maps
 * visible destination pixels back to source pixels and mixes them with the brush colour through a
 * ternary raster code. Region data is turned into a pixman region, and a region fill is cut to the
 * bitmap and the DC's clip before its boxes are written. Brushes hold COLORREF values and pixels
 * 0x00RRGGBB, so brush colours are swapped on the way.
 */
#include "platform/GdiRaster.h"

#include <cstring>
#include <vector>

namespace {

// The source pixel (x, picture row y from the top) as 0x00RRGGBB.
struct DibReader {
    const uint8_t* bits;
    const uint32_t* palette;
    uint32_t paletteSize;
    int32_t width, height, bitCount;
    int64_t stride;
    bool topDown;

    // x and y are not range-checked here; the stretch refuses source rectangles that leave the
    // picture.
    uint32_t Rgb(int32_t x, int32_t y) const
    {
        const uint8_t* row = bits + (topDown ? y : height - 1 - y) * stride;
        // The table may hold fewer colours than the depth can index, so an index past its end
        // reads as black.
        auto entry = [this](uint32_t i) { return i < paletteSize ? palette[i] & 0xFFFFFF : 0u; };
        switch (bitCount) {
        case 1: return entry((row[x >> 3] >> (7 - (x & 7))) & 1);
        case 4: return entry((row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
        case 8: return entry(row[x]);
        case 16: {
            const uint32_t v = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
            const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            // Repeating the top bits in the low ones spreads 0..31 over 0..255: 31 gives 248 | 7 =
            // 255.
            return (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
        }
        case 24:
        case 32: {
            const uint8_t* p = row + int64_t(x) * (bitCount / 8);
            return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
        default: return 0;
        }
    }
};

// Leaves out untouched when it returns false. A height of INT32_MIN is refused because it cannot
// be negated below. No byte length is passed in, so the caller must supply stride * height bytes.
bool ReaderOf(const void* bits, const GdiBitmapInfo* info, DibReader& out)
{
    if (!bits || !info)
        return false;
    const GdiBitmapInfoHeader& h = info->header;
    const int bc = h.bitCount;
    if (h.size < 40 || h.compression != 0 || h.width <= 0 || h.width > (1 << 20) || h.height == 0 ||
        h.height == INT32_MIN || (bc != 1 && bc != 4 && bc != 8 && bc != 16 && bc != 24 && bc != 32))
        return false;
    out.bits = static_cast<const uint8_t*>(bits);
    out.palette = info->colors;
    // Zero or too large a count means the full table: at 4 bits, 0 and 300 both give 16, while 3
    // stays 3.
    out.paletteSize = bc <= 8 ? (h.colorsUsed && h.colorsUsed < (1u << bc) ? h.colorsUsed : 1u << bc) : 0;
    out.width = h.width;
    out.topDown = h.height < 0;
    out.height = out.topDown ? -h.height : h.height;
    out.bitCount = bc;
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, so 16 bytes.
    out.stride = ((int64_t(h.width) * bc + 31) / 32) * 4;
    return true;
}

uint32_t BrushRgb(const CGdiBrush* brush)
{
    if (!brush)
        return 0;
    const uint32_t c = brush->color;  // COLORREF 0x00BBGGRR
    return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace

// Bit n of the code is the result where the pattern, source and destination bits spell n as P*4 +
// S*2 + D. For 0x88, bits 3 and 7 are set and their terms join to source & destination. The
// complemented terms fill the top byte, hence the final mask.
uint32_t GdiApplyRop3(uint32_t rop, uint32_t pattern, uint32_t source, uint32_t destination)
{
    const uint32_t code = (rop >> 16) & 0xFF;
    switch (code) {
    case 0xCC: return source;
    case 0xAA: return destination;
    case 0xF0: return pattern;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    default: break;
    }
    uint32_t out = 0;
    for (uint32_t idx = 0; idx < 8; ++idx) {
        if (!((code >> idx) & 1))
            continue;
        out |= ((idx & 4) ? pattern : ~pattern) & ((idx & 2) ? source : ~source) &
               ((idx & 1) ? destination : ~destination);
    }
    return out & 0xFFFFFF;
}

int GdiStretchDIBits(CGdiDc& dc, int32_t xDest, int32_t yDest, int32_t wDest, int32_t hDest, int32_t xSrc,
                     int32_t ySrc, int32_t wSrc, int32_t hSrc, const void* bits, const GdiBitmapInfo* info,
                     uint32_t usage, uint32_t rop)
{
    DibReader src{};
    CGdiBitmap* dst = dc.CurrentBitmap();
    if (usage != GDI_DIB_RGB_COLORS || !dst || !ReaderOf(bits, info, src) || wDest == 0 || hDest == 0 ||
        wSrc <= 0 || hSrc <= 0 || xSrc < 0 || ySrc < 0 || int64_t(xSrc) + wSrc > src.width ||
        int64_t(ySrc) + hSrc > src.height)
        return 0;
    // Picture rows from the top: a bottom-up DIB counts ySrc from its bottom row.
    const int64_t top = src.topDown ? ySrc : int64_t(src.height) - ySrc - hSrc;
    int32_t ox = 0, oy = 0;
    dc.GetViewportOrigin(ox, oy);
    const int64_t x0 = int64_t(xDest) + ox, y0 = int64_t(yDest) + oy;
    const int64_t aw = wDest < 0 ? -int64_t(wDest) : wDest, ah = hDest < 0 ? -int64_t(hDest) : hDest;
    // A negative extent runs back from the start pixel, which stays included: x0 = 10 with wDest =
    // -4 covers columns 7 to 10, read in reverse.
    const int64_t left = wDest < 0 ? x0 - aw + 1 : x0, upper = hDest < 0 ? y0 - ah + 1 : y0;
    const uint32_t pattern = BrushRgb(dc.CurrentBrush());
    // Only the visible part of the destination is walked.
    const int64_t c0 = std::max<int64_t>(0, -left), c1 = std::min<int64_t>(aw, int64_t(dst->Width()) - left);
    const int64_t r0 = std::max<int64_t>(0, -upper), r1 = std::min<int64_t>(ah, int64_t(dst->Height()) - upper);
    std::vector<int32_t> columns;
    // Off the bitmap c1 - c0 can be negative, which as a size_t would be huge.
    if (c1 > c0)
        columns.resize(size_t(c1 - c0));
    for (int64_t c = c0; c < c1; ++c) {
        const int64_t k = wDest < 0 ? aw - 1 - c : c;
        // k stays below aw, so the quotient stays inside the source: 2 columns over 4 give 0, 0,
        // 1, 1. The column map is the same for each row and is worked out once.
        columns[size_t(c - c0)] = int32_t(xSrc + k * wSrc / aw);
    }
    for (int64_t r = r0; r < r1; ++r) {
        const int64_t k = hDest < 0 ? ah - 1 - r : r;
        const int32_t sy = int32_t(top + k * hSrc / ah);
        const int32_t dy = int32_t(upper + r);
        for (int64_t c = c0; c < c1; ++c) {
            const int32_t dx = int32_t(left + c);
            if (!dc.Drawable(dx, dy))
                continue;
            const uint32_t s = src.Rgb(columns[size_t(c - c0)], sy);
            const uint32_t d = (rop == GDI_SRCCOPY) ? 0 : dst->GetRgb(dx, dy);
            dst->SetRgb(dx, dy, GdiApplyRop3(rop, pattern, s, d));
        }
    }
    return int(hSrc);
}

std::unique_ptr<CGdiRegion> GdiExtCreateRegion(const void* transform, uint32_t byteCount, const GdiRgnData* data)
{
    // The size is compared in 64 bits so that a large count cannot wrap round to a small one.
    if (transform || !data || byteCount < sizeof(GdiRgnDataHeader) || data->header.size != sizeof(GdiRgnDataHeader) ||
        data->header.type != GDI_RDH_RECTANGLES ||
        uint64_t(data->header.count) * sizeof(GdiRect) > uint64_t(byteCount) - sizeof(GdiRgnDataHeader))
        return nullptr;
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(data->header.count);
    for (uint32_t i = 0; i < data->header.count; ++i) {
        GdiRect r{};
        std::memcpy(&r, reinterpret_cast<const uint8_t*>(data->rects) + size_t(i) * sizeof(GdiRect), sizeof r);
        if (r.left > r.right)
            std::swap(r.left, r.right);
        if (r.top > r.bottom)
            std::swap(r.top, r.bottom);
        if (r.left != r.right && r.top != r.bottom)
            boxes.push_back({r.left, r.top, r.right, r.bottom});
    }
    auto region = std::make_unique<CGdiRegion>();
    if (!boxes.empty()) {
        // init_rects builds a region from scratch, so the one the constructor made is released
        // first. If it fails, a fresh empty region is put back so that the object still holds a
        // valid one.
        pixman_region32_fini(region->Native());
        if (!pixman_region32_init_rects(region->Native(), boxes.data(), int(boxes.size())))
            pixman_region32_init(region->Native());
    }
    return region;
}

bool GdiFillRgn(CGdiDc& dc, const CGdiRegion& region, const CGdiBrush& brush)
{
    CGdiBitmap* dst = dc.CurrentBitmap();
    if (!dst)
        return false;
    if (brush.style == GDI_BS_NULL)
        return true;
    // The caller's region is copied because it is moved to device coordinates here. The DC's clip
    // is applied without that offset, and cutting to the bitmap keeps the writes below within its
    // sides.
    CGdiRegion area(region);
    int32_t ox = 0, oy = 0;
    dc.GetViewportOrigin(ox, oy);
    area.Offset(ox, oy);
    area.Combine(CGdiRegion(0, 0, dst->Width(), dst->Height()), 1);
    CGdiRegion clip;
    if (dc.GetClipRegion(clip))
        area.Combine(clip, 1);
    const uint32_t rgb = BrushRgb(&brush);
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(area.Native(), &count);
    for (int i = 0; i < count; ++i)
        for (int32_t y = boxes[i].y1; y < boxes[i].y2; ++y)
            for (int32_t x = boxes[i].x1; x < boxes[i].x2; ++x)
                dst->SetRgb(x, y, rgb);
    return true;
}
