#pragma once
// Vector output of the GDI layer: regions of polygons, polygon fills with the
// selected brush and outlines with the selected pen, polylines, the path
// bracket that a wide pen strokes, and bitmap copies between DCs. Points are
// logical (the viewport origin is added); a polygon covers the pixels whose
// centres lie inside it by the fill mode, so its right and bottom edges stay
// out; drawing stays inside the DC's bitmap and clip. Lines are aliased: a
// cosmetic pen (not PS_GEOMETRIC, or width 0 or 1) draws one pixel wide, a
// geometric pen its width with its caps, joins and dashes.
#include <cstdint>
#include <memory>

#include "platform/Gdi.h"
#include "platform/GdiRaster.h"

struct GdiPoint {
    int32_t x, y;
};

constexpr int GDI_ALTERNATE = 1, GDI_WINDING = 2;
// Region kinds answered by the region calls.
constexpr int GDI_REGION_ERROR = 0, GDI_NULLREGION = 1, GDI_SIMPLEREGION = 2, GDI_COMPLEXREGION = 3;

// The region of the polygons (counts[i] points each, at least 2; a polygon
// closes itself) by the fill mode; rows farther than 2^20 pixels from the
// origin are left out. Null for a mode other than ALTERNATE or WINDING, no
// polygons, or a count below 2.
std::unique_ptr<CGdiRegion> GdiCreatePolyPolygonRgn(const GdiPoint* points, const int32_t* counts, int32_t polygons,
                                                    int mode);
// The same, only rows top to bottom - 1 (a caller that clips to a bitmap
// need not scan past it).
std::unique_ptr<CGdiRegion> GdiCreatePolyPolygonRgnWithin(const GdiPoint* points, const int32_t* counts,
                                                          int32_t polygons, int mode, int32_t top, int32_t bottom);
int GdiRegionKind(const CGdiRegion& region);
// Moves the region; answers its kind.
int GdiOffsetRgn(CGdiRegion& region, int32_t dx, int32_t dy);
// A copy of the region (device pixels) becomes the DC's clip, null removes
// it; answers the kind of the clip.
int GdiSelectClipRgn(CGdiDc& dc, const CGdiRegion* region);

// Fills each polygon with the selected brush by the DC's fill mode, then
// outlines each with the selected pen. False for bad arguments.
bool GdiPolyPolygon(CGdiDc& dc, const GdiPoint* points, const int32_t* counts, int32_t polygons);
// Draws each polyline (at least 2 points) with the selected pen; inside a
// path bracket the polylines are kept for StrokePath instead.
bool GdiPolyPolyline(CGdiDc& dc, const GdiPoint* points, const uint32_t* counts, uint32_t polylines);
// BeginPath discards any kept figures and opens the bracket; EndPath closes
// it; StrokePath draws the kept figures with the selected pen and empties
// the bracket. Each answers false out of order.
bool GdiBeginPath(CGdiDc& dc);
bool GdiEndPath(CGdiDc& dc);
bool GdiStrokePath(CGdiDc& dc);

// Copies (stretching by nearest pixel) the source rectangle of the source
// DC's bitmap onto the destination rectangle with a ternary raster operation
// (pattern: the destination's brush). False without bitmaps or for empty
// sizes.
bool GdiStretchBlt(CGdiDc& destination, int32_t x, int32_t y, int32_t width, int32_t height, CGdiDc& source,
                   int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, uint32_t rop);
bool GdiBitBlt(CGdiDc& destination, int32_t x, int32_t y, int32_t width, int32_t height, CGdiDc& source,
               int32_t sourceX, int32_t sourceY, uint32_t rop);
// A compatible bitmap of the header's size (32 bits), initialised from the
// DIB when `init` is set. Null for a size outside 1 to 32767 or a DIB the
// layer cannot read.
constexpr uint32_t GDI_CBM_INIT = 4;
std::unique_ptr<CGdiBitmap> GdiCreateDIBitmap(const GdiBitmapInfoHeader& header, uint32_t init, const void* bits,
                                              const GdiBitmapInfo* info, uint32_t usage);
