#pragma once
// How the GDI device's images reach a printer DC: a 1-bit stencil (an image
// mask or glyph painted in one ink) as filled regions, as a PostScript image
// mask passed through the driver, or with the stencil raster operation, as
// the print options say; large images in bands of at most 1280 x 1680 device
// pixels, subsampled when asked.
#include <cstdint>
#include <functional>
#include <vector>

#include "HULRenderDevice.h"
#include "platform/Gdi.h"
#include "platform/GdiPens.h"
#include "platform/GdiRaster.h"

constexpr int32_t kHulBandWidth = 1280;
constexpr int32_t kHulBandHeight = 1680;
constexpr int32_t kHulRegionBatchRows = 600;

// Whether StretchDibMaybeBanded bands an image of width w and stored height h.
bool HulShouldBand(int32_t w, int32_t h, const HULPrintOptions* options);

// One band of DrawDibBanded: where it comes from and how many source pixels
// the printer receives for it.
struct HulBand {
    int32_t px, r0;      // first column and first stored row
    int32_t bw, bh;      // device pixels covered
    int32_t sw, sh;      // source pixels sent
};
// The bands of a w x h image (h > 0, stored rows bottom-up) at bitsPerPixel
// with row step s (1 without subsampling).
std::vector<HulBand> HulBandLayout(int32_t w, int32_t h, int32_t bitsPerPixel, int32_t s);

// The printer path of one image (ink: bytes blue, green, red). The brush is
// the solid brush of the ink that the stencil raster operation paints with.
// False when nothing went to the DC's bitmap (pass-through alone, say).
bool DrawDibForPrinter(CGdiDc& dc, int32_t x, int32_t y, int32_t width, int32_t height, const GdiBitmapInfo* info,
                       const void* bits, uint32_t rop, const CGdiBrush* brush, const HULPrintOptions* options,
                       const uint8_t ink[3]);
void StretchDibMaybeBanded(CGdiDc& dc, int32_t x, int32_t y, int32_t width, int32_t height,
                           const GdiBitmapInfo* info, const void* bits, uint32_t rop, const HULPrintOptions* options);
// Draws the image at its pixel size in bands; works on a copy of the header.
void DrawDibBanded(CGdiDc& dc, int32_t x, int32_t y, int32_t height, const GdiBitmapInfo* info, const void* bits,
                   uint32_t rop, const HULPrintOptions* options);

// The ink rectangles of a 1-bit stencil, handed over every 600 rows and once
// more at the end (sorted by their top edge; the last batch may be empty and
// is then not handed over). False for an image that is not 1-bit.
bool StencilRegionBatches(const GdiBitmapInfo* info, const void* bits, int32_t x, int32_t y, int32_t width,
                          int32_t height, const std::function<void(const std::vector<GdiRect>&)>& batch);
// Paints the ink pixels as regions with the brush (or one of the ink's
// palette colour when null).
void FillStencilRegions(const CGdiBrush* brush, const GdiBitmapInfo* info, const void* bits, CGdiDc& dc, int32_t x,
                        int32_t y, int32_t width, int32_t height);
// The image as a PostScript image mask in the ink colour, the printer's
// colour kept around it.
void PostScriptStencil(CGdiDc& dc, int32_t x, int32_t y, const GdiBitmapInfo* info, const void* bits,
                       const uint8_t ink[3]);
