#pragma once
// Raster output of the GDI layer: device-independent bitmaps stretched onto
// a DC with a ternary raster operation, regions made of rectangles, and
// regions filled with a brush. Coordinates are logical (the DC's viewport
// origin is added); drawing stays inside the DC's bitmap and clip.
#include <cstdint>
#include <memory>

#include "platform/Gdi.h"
#include "platform/GdiPens.h"

// Ternary raster operations (the operation code is bits 16-23).
constexpr uint32_t GDI_SRCCOPY = 0x00CC0020, GDI_SRCPAINT = 0x00EE0086, GDI_SRCAND = 0x008800C6,
                   GDI_MERGEPAINT = 0x00BB0226, GDI_STENCIL_ROP = 0x00B8074A;
constexpr uint32_t GDI_DIB_RGB_COLORS = 0;

// The destination colour of one operation on 0x00RRGGBB values: bit by bit,
// pattern, source and destination select bit (p << 2 | s << 1 | d) of the code.
uint32_t GdiApplyRop3(uint32_t rop, uint32_t pattern, uint32_t source, uint32_t destination);

// Stretches the source rectangle of a DIB (1, 4, 8, 16, 24 or 32 bits,
// uncompressed; for a bottom-up DIB ySrc counts from its bottom row, as GDI
// does) onto the destination rectangle, nearest pixel; negative destination
// sizes mirror. The pattern is the DC's selected brush (black without one).
// Answers the number of scan lines drawn, 0 when the arguments are refused.
int GdiStretchDIBits(CGdiDc& dc, int32_t xDest, int32_t yDest, int32_t wDest, int32_t hDest, int32_t xSrc,
                     int32_t ySrc, int32_t wSrc, int32_t hSrc, const void* bits, const GdiBitmapInfo* info,
                     uint32_t usage, uint32_t rop);

struct GdiRect {
    int32_t left, top, right, bottom;
};

// The RGNDATA header: 32 bytes, type 1 (rectangles), then count rectangles.
constexpr uint32_t GDI_RDH_RECTANGLES = 1;
struct GdiRgnDataHeader {
    uint32_t size;  // 32
    uint32_t type;
    uint32_t count;
    uint32_t rgnSize;
    GdiRect bound;
};
static_assert(sizeof(GdiRgnDataHeader) == 32);
struct GdiRgnData {
    GdiRgnDataHeader header;
    GdiRect rects[1];
};

// The union of the rectangles (empty ones ignored, corners in any order); null
// for a header that is not a rectangle list or a byte count that does not
// hold the rectangles. No transform is supported (null only).
std::unique_ptr<CGdiRegion> GdiExtCreateRegion(const void* transform, uint32_t byteCount, const GdiRgnData* data);
// Paints the region (logical units) with the brush's colour (BS_SOLID; a
// hollow brush paints nothing). False when an argument is missing.
bool GdiFillRgn(CGdiDc& dc, const CGdiRegion& region, const CGdiBrush& brush);
