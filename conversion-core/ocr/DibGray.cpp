/*
 * Checks a packed bitmap's header, works out a grey value for each palette entry and fills the
 * output from the top row down, by palette lookup up to 8 bits and by direct weighting at 24 and
 * 32. No buffer length is passed in, so the caller must supply memory that holds the header, the
 * palette and every row. The checks come before the first write to out, which a refused bitmap
 * therefore leaves unchanged.
 */
#include "DibGray.h"

#include <cstring>

namespace {

struct InfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t colorsUsed;
    uint32_t colorsImportant;
};
static_assert(sizeof(InfoHeader) == 40);

constexpr int64_t kMaxPixels = int64_t(1) << 26;

uint8_t Luma(uint8_t blue, uint8_t green, uint8_t red)
{
    // The weights add up to 1000 and the 500 rounds to nearest: pure red gives (76245 + 500) /
    // 1000 = 76, and white stays 255.
    return uint8_t((red * 299 + green * 587 + blue * 114 + 500) / 1000);
}

}  // namespace

bool DibToGray(const void* packedDib, GrayImage& out)
{
    if (!packedDib)
        return false;
    InfoHeader header;
    std::memcpy(&header, packedDib, sizeof header);
    int32_t bits = header.bitCount;
    if (header.size < 40 || header.compression != 0 || header.width <= 0 || header.height == 0 ||
        header.height == INT32_MIN || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
        return false;
    int64_t width = header.width, height = header.height < 0 ? -int64_t(header.height) : header.height;
    if (width * height > kMaxPixels)
        return false;
    // Above 8 bits the palette is not used for colour, but its entries still lie before the rows
    // and must be stepped over.
    int64_t colors = bits <= 8 ? (header.colorsUsed ? header.colorsUsed : int64_t(1) << bits) : header.colorsUsed;
    if (colors > 256)
        return false;

    const uint8_t* base = static_cast<const uint8_t*>(packedDib);
    const uint8_t* palette = base + header.size;
    // Zero-filled, so a pixel index beyond a short palette comes out black.
    uint8_t grayOf[256] = {};
    for (int64_t i = 0; i < colors && bits <= 8; ++i)
        grayOf[i] = Luma(palette[4 * i], palette[4 * i + 1], palette[4 * i + 2]);
    const uint8_t* rows = palette + 4 * colors;
    // Rows are padded to 4 bytes: 10 pixels at 24 bits give (240 + 31) / 32 * 4 = 32 bytes.
    int64_t rowBytes = (width * bits + 31) / 32 * 4;

    out.width = int32_t(width);
    out.height = int32_t(height);
    out.dpi = header.xPelsPerMeter > 0 ? int32_t(header.xPelsPerMeter * 0.0254 + 0.5) : 0;
    out.pixels.assign(size_t(width * height), 255);
    for (int64_t y = 0; y < height; ++y) {
        int64_t source = header.height < 0 ? y : height - 1 - y;
        const uint8_t* row = rows + source * rowBytes;
        uint8_t* dst = out.pixels.data() + y * width;
        for (int64_t x = 0; x < width; ++x) {
            switch (bits) {
            case 1: dst[x] = grayOf[(row[x / 8] >> (7 - x % 8)) & 1]; break;
            case 4: dst[x] = grayOf[(row[x / 2] >> (x % 2 ? 0 : 4)) & 15]; break;
            case 8: dst[x] = grayOf[row[x]]; break;
            case 24: dst[x] = Luma(row[3 * x], row[3 * x + 1], row[3 * x + 2]); break;
            default: dst[x] = Luma(row[4 * x], row[4 * x + 1], row[4 * x + 2]); break;
            }
        }
    }
    return true;
}
