#pragma once
// Baseline JPEG coding of 24-bit blue-green-red rows by libjpeg, without the
// image library: what its JPEG saving makes of a plain quality (4:2:0,
// Huffman tables of the standard, JFIF resolution in dots per inch).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Rows `stride` bytes apart, the first one the bottom row when bottomUp.
// False (out empty) when libjpeg fails.
bool CodeJpegBgrRows(const uint8_t* rows, size_t stride, int32_t width, int32_t height, bool bottomUp, int quality,
                     unsigned dpiX, unsigned dpiY, std::vector<uint8_t>& out);

}  // namespace platform
