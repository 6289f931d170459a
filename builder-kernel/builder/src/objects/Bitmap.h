#pragma once
// The BMP file an image builds from a caller's bitmap (header, palette and
// pixel rows). Every size is computed in 64 bits from checked header fields;
// a header that is not a plain uncompressed bitmap, or a file beyond
// INT32_MAX bytes, is refused.
#include <cstdint>
#include <memory>

#include "qob/objects/Image.h"

struct BitmapLayout {
    uint32_t paletteEntries = 0;
    int64_t rowBytes = 0;
    int64_t pixelBytes = 0;
    int64_t fileBytes = 0;
};

constexpr int64_t kBmpFileHeaderBytes = 14;
constexpr int64_t kBmpHeadersBytes = 54;

// False for a size other than 40, a width below 1, a height of 0, a bit
// count other than 1, 4, 8, 16, 24 or 32, compression, more than 256
// palette entries, or a file beyond INT32_MAX bytes.
bool MeasureBitmap(const QOBBitmapInfoHeader& header, BitmapLayout& layout);

// The complete BMP file of header + palette + pixels; null when refused or
// out of memory (*code 5 or 8).
std::unique_ptr<uint8_t[]> BuildBmpFile(const QOBBitmapInfoHeader* info, const uint8_t* bits, int32_t* size,
                                        int32_t* code);

// The header (copied out: it is not aligned in the file), palette and
// pixels inside a buffer made by BuildBmpFile.
QOBBitmapInfoHeader BmpInfo(const uint8_t* file);
const uint8_t* BmpPalette(const uint8_t* file);
const uint8_t* BmpBits(const uint8_t* file);

// True when the palette maps every index i of a 1- or 8-bit bitmap to the
// grey level i * 255 / (2^bits - 1): such a bitmap is stored as grey.
bool IsGreyRampPalette(const QOBBitmapInfoHeader& header, const uint8_t* palette, uint32_t entries);
