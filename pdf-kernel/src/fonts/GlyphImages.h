#pragma once
// The rendered glyphs CPDFFont hands the render devices: 8-bit coverage for
// DrawGlyphMask and one-bit bitmaps for the DIB drawing slots. Both are
// placed by the device pixel of their top-left sample, the rendering
// matrix's translation included.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/BmpFile.h"
#include "render/HULRenderDevice.h"

struct PdfGlyphImage {
    HULGlyphMask mask{};  // coverage points into `coverage`
    int32_t left = 0, top = 0;
    std::vector<uint8_t> coverage;
};

// A one-bit bitmap: the 40-byte header (rows top-down, so a negative height;
// rows padded to 4 bytes) and its palette, white then black, make the
// HULBitmapInfo of the DIB slots; set bits are ink.
struct PdfGlyphBitmap {
    GdiBitmapInfoHeader header{};
    uint32_t palette[2] = {0x00FFFFFF, 0};
    int32_t left = 0, top = 0;
    std::vector<uint8_t> bits;

    const HULBitmapInfo* Info() const { return reinterpret_cast<const HULBitmapInfo*>(&header); }
};
static_assert(offsetof(PdfGlyphBitmap, palette) == 40);
