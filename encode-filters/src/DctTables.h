#pragma once
#include <cstdint>

namespace pixelcodec {

extern const uint8_t kDctQuantLuminance[64];
extern const uint8_t kDctQuantChrominance8[64];
extern const uint8_t kDctQuantChrominance16[64];
// Huffman tables: 16 counts of codes of lengths 1 to 16, then the symbols.
extern const uint8_t kDctHuffADcLuminance[];
extern const uint8_t kDctHuffADcChrominance[];
extern const uint8_t kDctHuffAAcLuminance[];
extern const uint8_t kDctHuffAAcChrominance[];
extern const uint8_t kDctHuffBDcLuminance[];
extern const uint8_t kDctHuffBDcChrominance[];
extern const uint8_t kDctHuffBAcLuminance[];
extern const uint8_t kDctHuffBAcChrominance[];
// The natural (row-major) position of each zigzag index.
extern const uint8_t kDctZigzag[64];

}  // namespace pixelcodec
