#pragma once
// A packed device-independent bitmap turned into 8-bit grey rows, top row
// first, one byte per pixel (0 black, 255 white): what the recogniser reads.
#include <cstdint>
#include <vector>

struct GrayImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t dpi = 0;  // from the header's pixels per metre; 0 when unknown
    std::vector<uint8_t> pixels;
};

// Accepts uncompressed bitmaps of 1, 4, 8, 24 or 32 bits with at most 256
// palette entries and at most 2^26 pixels. False for anything else.
bool DibToGray(const void* packedDib, GrayImage& out);
