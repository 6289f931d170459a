#pragma once
// The size and resolution of a JPEG read from its markers alone, for
// pictures passed through as they are: what the image library's header load
// gives, without starting the library or its decoder. Only plain files are
// answered (baseline, extended or progressive Huffman coding, 8-bit samples,
// one or three components, every segment whole and well formed up to the
// first scan); anything else is left to the image library.
#include <cstddef>
#include <cstdint>
#include <vector>

struct JpegHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t components = 0;
    // From the JFIF density as the image library turns it into dots per
    // metre: dots per inch rounded, dots per centimetre times 100, 72 dpi
    // (2835) without a JFIF unit.
    uint32_t dotsPerMetreX = 0;
    uint32_t dotsPerMetreY = 0;
};

// Reads the markers of `data` up to the first scan; false when the file is
// not one of the plain kind above (the caller asks the image library then).
bool ReadPlainJpegHeader(const uint8_t* data, size_t size, JpegHeader& out);

// The first bytes of a JPEG file (enough for the markers before its first
// scan) into `head`; false when the file cannot be read or is empty.
bool ReadJpegFileHead(const char16_t* path, std::vector<uint8_t>& head);
