#pragma once
// Printed images: the checks of an image record's bitmap, the stored format a
// template asks for, and the document's map of images by digest.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "printcapture/PrintRecords.h"

class CParaTPLX;
class IQOBImage;
class IQOBResource;

namespace printcap {

// The bitmap of a kind-0 record, checked: its header (with its palette) and rows.
struct RecordBitmap {
    const uint8_t* header = nullptr;
    int64_t headerBytes = 0;  // the 40-byte header and the palette
    const uint8_t* rows = nullptr;
    int64_t rowBytes = 0;     // every row, 4-byte aligned
    int64_t rowCount = 0;
    int32_t width = 0;
    int32_t bitCount = 0;
};

// True when the record's header length, bit count (1, 4, 8, 16, 24, 32),
// palette (at most 256 entries) and bits' length, computed in 64 bits, hold
// a plain bitmap of at most 2^28 pixels.
bool CheckImageBitmap(const ImageRecord& record, RecordBitmap& out);
// A BMP file of the bitmap: the 14-byte file header, the header, the rows.
std::vector<uint8_t> BitmapFileBytes(const RecordBitmap& bitmap);
// 1 or 24 bits a pixel and below 4096 bytes with header, palette and rows.
bool CheckImageSmall(int32_t bitCount, int64_t totalBytes);

// Stored formats of the image store: 0 bmp, 1 jpg, 2 png, 3 tif.
struct ImageFormatChoice {
    int32_t library = 0;  // the image library's format number
    int32_t flags = 0;    // its save flags (JPEG: the quality)
    int32_t store = 2;    // the store's format code
};
ImageFormatChoice ChooseImageFormat(CParaTPLX* tpl, int32_t bitsPerPixel);
// The file extension of a store code.
const char16_t* StoreExtension(int32_t store);

// One image stored once per document, by its digest.
struct ImageDigestEntry {
    IQOBImage* image = nullptr;
    int32_t firstPage = 0;  // 1-based; 0 once the image is a public resource
    IQOBResource* firstResources = nullptr;
    double width = 0, height = 0;  // of the first use, page units
};
using ImageDigestMap = std::map<std::array<uint8_t, 16>, ImageDigestEntry>;

}  // namespace printcap
