#pragma once
// Image decoding into premultiplied 32-bit cairo image surfaces for the raster
// kit's bitmaps. Each returns a new surface the caller owns, or null when the
// data is not an image of a known kind or is damaged.
#include <cstddef>
#include <cstdint>

#include "render/RenderObjects.h"

struct _cairo_surface;

_cairo_surface* DecodeImageBytes(const uint8_t* data, size_t size);
// Reads the stream whole (opening it for reading when needed) and decodes it.
_cairo_surface* DecodeImageStream(IEosStream* stream);
_cairo_surface* DecodeImageFile(const char16_t* path);
// The picture's width and height from its header alone; false when the data
// is not a picture of a known kind.
bool ImageSizeOfBytes(const uint8_t* data, size_t size, int32_t& width, int32_t& height);
bool ImageSizeOfStream(IEosStream* stream, int32_t& width, int32_t& height);
// A device-independent bitmap: uncompressed 1, 4, 8, 16 (5-5-5), 24 or 32
// bits per pixel with a 40-byte header.
_cairo_surface* DecodeDib(const ZemBitmapInfo* info, const void* bits);
