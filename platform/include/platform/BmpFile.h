#pragma once
// BMP files and the device-independent bitmaps inside them: the 40-byte
// information header, the colour table after it and rows of pixels, each row
// padded to 4 bytes, bottom-up unless the height is negative. One checked
// reader serves every library that takes BMP files in.
#include <cstddef>
#include <cstdint>

struct GdiBitmapInfoHeader {
    uint32_t size;  // 40
    int32_t width;
    int32_t height;  // negative: rows from the top
    uint16_t planes;
    uint16_t bitCount;  // 1, 4, 8, 16, 24 or 32
    uint32_t compression;  // 0: uncompressed rows
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t colorsUsed;  // palette entries; 0: 2 to the bit count for up to 8 bits
    uint32_t colorsImportant;
};
static_assert(sizeof(GdiBitmapInfoHeader) == 40);

// Bytes of one 4-byte-aligned row; -1 when the width (1 to 2^20) or the bit
// count is out of range.
int64_t BmpRowBytes(int32_t width, int32_t bitCount);
// Palette entries: colorsUsed, or 2^bits when that is 0, and none above 23 bits.
int64_t BmpColorCount(const GdiBitmapInfoHeader& header);

// The parts of a BMP file, pointing into the caller's bytes.
struct BmpFileView {
    GdiBitmapInfoHeader header{};
    const uint8_t* palette = nullptr;  // right after the header
    int64_t paletteBytes = 0;
    const uint8_t* pixels = nullptr;  // at the file's data offset, or right after the palette
    int64_t pixelBytes = 0;
    int64_t rowBytes = 0;
    int64_t rows = 0;
};

// Accepts only plain uncompressed bitmaps of 1, 4, 8, 16, 24 or 32 bits, at
// most 2^20 pixels a side and 2^31 bytes of pixels, whose palette and rows the
// bytes really hold. False, with `out` emptied, otherwise.
bool ParseBmpFile(const uint8_t* data, size_t size, BmpFileView& out);
