#pragma once
// PNG coding of the suite's bitmaps: rows filtered with the usual adaptive
// choice (the filter whose bytes sum smallest as signed values, per row; none
// for palettes and depths under 8), streamed through zlib up to level 3 and
// above it deflated at once by libdeflate, which codes such levels in half
// zlib's time at the same size (docs/conversion-core.md, "PNG coding").
// libdeflate is mapped on the first picture that needs it; without it the
// callers fall back to the image library.

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

// A picture's rows as the writer takes them.
struct PngRows {
    uint32_t width = 0, height = 0;
    uint8_t colourType = 2;  // 0 grey, 2 RGB, 3 palette, 6 RGBA
    uint8_t bitDepth = 8;    // 1, 2, 4 or 8 (8 for RGB and RGBA)
    // The pixels hold B, G, R (and A) and are written as R, G, B (and A).
    bool bgr = false;
    // 4 bytes a pixel of which the fourth is left out (RGB from 32-bit rows).
    bool dropFourth = false;
    // The bytes of each row inverted (grey rows stored with white as 0).
    bool invert = false;
    const uint8_t* top = nullptr;  // the top row
    ptrdiff_t stride = 0;          // from one row to the one below (negative for bottom-up rows)
    // Without `top`: writes row y (0 the top) in PNG's byte order, the row's
    // bytes, into `out`; called for any row in any order, from several
    // threads at once, so the picture need not be held in PNG's order.
    std::function<void(uint32_t y, uint8_t* out)> source;
    // The source gives its rows only in order, each once, on the writer's
    // thread (a decoder's rows): the picture is filtered on that thread alone.
    bool inOrder = false;
    std::vector<uint8_t> palette;  // R, G, B triples (colour type 3)
    uint32_t dotsPerMetreX = 0, dotsPerMetreY = 0;  // a pHYs chunk, always written
};

// `out` becomes the PNG file; it is left as it was, and the answer is false,
// when the rows are not a picture PNG holds or libdeflate is missing.
// `level` 0 stores, 1 to 12 compress.
bool WritePng(const PngRows& rows, int level, std::vector<uint8_t>& out);

// The bitmap coded as the image library's PNG writer codes it (the same
// colour type, palette and resolution; `flags` its PNG save flags: the zlib
// level in the low bits, 0 for 6). False, with nothing written, for what this
// writer leaves to the image library: other image types and depths, CMYK,
// interlacing, colour profiles, transparency, background colours, comments
// and XMP.
bool EncodePngBitmap(FIBITMAP* bitmap, int flags, std::vector<uint8_t>& out);

}  // namespace platform
