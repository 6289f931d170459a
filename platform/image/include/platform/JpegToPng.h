#pragma once
// A colour JPEG decoded a few rows at a time straight into the PNG writer,
// so that no bitmap of the whole picture is held and its rows are filtered
// and deflated while they are still in the processor's cache. The rows are
// those the image library's JPEG load gives (libjpeg's fast integer
// transform without fancy upsampling, which that library asks for by
// default), in PNG's byte order, and the PNG is the one EncodePngBitmap
// writes of the library's bitmap, byte for byte.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Coded only for a plain picture: one scan (baseline or extended Huffman
// coding), 8-bit samples, three components in YCbCr, at most 2^28 pixels,
// and no segment beside the frame's tables but JFIF and Adobe ones (no
// comments, colour profiles, Exif or XMP, which the library's bitmap would
// carry); `level` 0 to 9 as WritePng takes it. False, with `out` as it was,
// for any other picture, and whenever libjpeg fails or warns (a damaged or
// cut file): the caller decodes those its own way.
bool CodeJpegAsPng(const uint8_t* data, size_t size, uint32_t dotsPerMetreX, uint32_t dotsPerMetreY, int level,
                   std::vector<uint8_t>& out);

// About the memory CodeJpegAsPng holds for a picture of the size: libjpeg's
// rows, the writer's rows, and the coded picture twice (the stream and the
// file), counted at a quarter of the filtered rows each.
size_t JpegAsPngBytes(uint32_t width, uint32_t height);

// The zlib level of the image library's PNG save flags as EncodePngBitmap
// reads them (the low bits, 6 for 0 or above 9, 0 for PNG_Z_NO_COMPRESSION);
// false for flags it leaves to the library (interlacing, others).
bool PngLevelOfSaveFlags(int flags, int& level);

}  // namespace platform
