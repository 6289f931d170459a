#pragma once
// ZemGlyphImage: the glyph images of the font cache, drawn by the render devices.
#include <cstdint>

// A rendered glyph: 8-bit coverage (mode 0) or an LCD mode 1-4; the pixels
// belong to the two glyphs until ReleaseGlyphImage.
struct ZemGlyphImage {
    int32_t mode = 0;
    int32_t width = 0;
    int32_t rows = 0;
    int32_t pitch = 0;
    const uint8_t* buffer = nullptr;
    void* outlineGlyph = nullptr;
    void* bitmapGlyph = nullptr;
};
void ReleaseGlyphImage(ZemGlyphImage& image);
