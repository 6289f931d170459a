#pragma once
// Raster images of the image, archive and TIFF engines, through the image
// library (FreeImage, started by InitQUIRCoreDLL). Paths are UTF-16 and
// reach the library as UTF-8.
//
// Images larger than kMaxImagePixels are refused before their pixels are
// decoded, so that a small hostile file cannot claim gigabytes.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/FreeImageCalls.h"

#include "qob/QOBTypes.h"

struct ConvertOptions;

inline constexpr int64_t kMaxImagePixels = int64_t(1) << 28;

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { platform::fi::Unload(bitmap); }
};
using BitmapPtr = std::unique_ptr<FIBITMAP, BitmapDeleter>;

// Loads an image file in the format (image library number). With
// headerOnly only the size, bit depth and resolution are read. Null when
// the file cannot be read, is not an image of that format, is too large, or
// is an uncompressed BMP cut off before its last row.
BitmapPtr LoadBitmap(const char16_t* path, int32_t format, bool headerOnly = false);
// Loads image bytes held in memory; the same rules.
BitmapPtr LoadBitmapFromMemory(const uint8_t* data, size_t size, int32_t format, bool headerOnly = false);
// Encodes the bitmap in the format with the save flags; false when the
// library cannot write it so.
bool EncodeBitmap(FIBITMAP* bitmap, int32_t format, int32_t flags, std::vector<uint8_t>& out);

// Dots per inch of one direction from dots per metre: truncated, 96 when 0.
int32_t DotsPerInch(uint32_t dotsPerMetre);
// (0, 0, width, height) in document units of `unit` millimetres: pixel size
// over the bitmap's resolution.
QOBRect ComputePageRect(FIBITMAP* bitmap, double unit);
// The same of a picture's pixel size and dots per metre.
QOBRect ComputePageRect(uint32_t width, uint32_t height, uint32_t dotsPerMetreX, uint32_t dotsPerMetreY,
                        double unit);

// Reduces the bitmap to the options' target resolution for its bit depth
// when that is lower than its own (images with a palette are kept). Null
// when no reduction applies.
BitmapPtr ReduceBitmap(FIBITMAP* bitmap, const QOBRect& rect, const ConvertOptions* options);
