#pragma once
// BMP files of the image helpers: device-independent bitmaps with rows
// bottom-up (a negative height: top-down), each row padded to 4 bytes.
//
// BmpInfo is the 40-byte information header followed by the first 8 bytes
// of the palette (two entries); a longer palette continues in a separate
// array. Readers accept only plain uncompressed bitmaps of 1, 4, 8, 16, 24
// or 32 bits whose rows the file really holds.
#include <cstdint>
#include <memory>

#include "platform/BmpFile.h"
#include "qob/objects/Image.h"

struct BmpInfo {
    QOBBitmapInfoHeader header;
    uint8_t palette[8];
};

// BmpRowBytes (platform/BmpFile.h) gives the bytes of one 4-byte-aligned row.
// Palette entries written with the header: colorsUsed, or 2^bits when that is
// 0, and none above 23 bits.
int64_t BmpColorCount(const QOBBitmapInfoHeader& header);

// Writes a BMP file (written beside the path, then renamed over it). palette:
// the entries after the first two (may be null for up to two entries).
bool WriteBmpFile(const BmpInfo& info, const uint8_t* pixels, const char16_t* path, const uint8_t* palette);

struct BmpImage {
    BmpInfo info{};
    std::unique_ptr<uint8_t[]> palette;  // entries after the first two, or null
    int64_t paletteBytes = 0;            // bytes in `palette`
    std::unique_ptr<uint8_t[]> pixels;
    int64_t pixelBytes = 0;
};

// Reads a BMP file whole. False, with `out` emptied, when the file cannot be
// read or is not a bitmap of the kind above.
bool ReadBmpFile(const char16_t* path, BmpImage& out);
// The same over bytes in memory.
bool ParseBmp(const uint8_t* data, size_t size, BmpImage& out);

// Copies top-down, tightly packed rows into bottom-up rows of 4-byte-aligned
// size; with 3 bytes per pixel the first and third byte of each pixel are
// swapped (RGB to BGR). dst holds height x the aligned row size.
void FlipRowsToBuffer(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, int32_t bytesPerPixel);
