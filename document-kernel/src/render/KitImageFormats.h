#pragma once
// Decoders of the raster kit's image formats, each from bytes in memory into
// a new premultiplied 32-bit cairo image surface, or null for damaged data or
// a picture past the size limit.
#include <cstddef>
#include <cstdint>

struct _cairo_surface;

// Pictures larger than this many pixels are refused.
constexpr int64_t kMaxDecodedPixels = int64_t(1) << 26;
constexpr int32_t kMaxDecodedSide = 32767;

// Whether a picture of that size may be decoded.
bool DecodableSize(int64_t width, int64_t height);
// A new cleared 8888 surface of a decodable size, or null.
_cairo_surface* NewDecodeSurface(int32_t width, int32_t height);

_cairo_surface* DecodeJpeg(const uint8_t* data, size_t size);
_cairo_surface* DecodeGif(const uint8_t* data, size_t size);
_cairo_surface* DecodeTiff(const uint8_t* data, size_t size);

// The picture's size from its header, without decoding the pixels.
bool JpegSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height);
bool TiffSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height);
