/*
 * Checks an uncompressed BMP file held in memory and describes its parts without copying them.
 * ParseBmpFile decodes the header, gets the row size and palette length from BmpRowBytes and
 * BmpColorCount, and fills the view only after every range has been found inside the data. The
 * view points into the caller's buffer, which must outlive it.
 */
#include "platform/BmpFile.h"

#include <cstring>

namespace {

constexpr int64_t kBmpFileHeaderBytes = 14;
constexpr int64_t kBmpInfoHeaderBytes = 40;
constexpr int32_t kBmpMaxDimension = 1 << 20;
constexpr int64_t kBmpMaxPixelBytes = int64_t(1) << 31;

// Reads byte by byte, lowest first, so neither alignment nor the host's byte order matters.
uint32_t BmpU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t BmpU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

// Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, which round up to 8
// words or 32 bytes. Returns -1 for an unsupported width or depth.
int64_t BmpRowBytes(int32_t width, int32_t bitCount)
{
    bool known = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
    if (width <= 0 || width > kBmpMaxDimension || !known)
        return -1;
    return (static_cast<int64_t>(width) * bitCount + 31) / 32 * 4;
}

int64_t BmpColorCount(const GdiBitmapInfoHeader& header)
{
    if (header.bitCount > 23)
        return 0;
    // A zero count stands for the full palette, 256 entries at 8 bits.
    if (header.colorsUsed != 0)
        return header.colorsUsed;
    return int64_t(1) << header.bitCount;
}

bool ParseBmpFile(const uint8_t* data, size_t size, BmpFileView& out)
{
    out = BmpFileView();
    if (data == nullptr || size < static_cast<size_t>(kBmpFileHeaderBytes + kBmpInfoHeaderBytes))
        return false;
    if (data[0] != 'B' || data[1] != 'M')
        return false;
    const uint8_t* h = data + kBmpFileHeaderBytes;
    GdiBitmapInfoHeader header;
    header.size = BmpU32(h);
    header.width = static_cast<int32_t>(BmpU32(h + 4));
    header.height = static_cast<int32_t>(BmpU32(h + 8));
    header.planes = BmpU16(h + 12);
    header.bitCount = BmpU16(h + 14);
    header.compression = BmpU32(h + 16);
    header.sizeImage = BmpU32(h + 20);
    header.xPelsPerMeter = static_cast<int32_t>(BmpU32(h + 24));
    header.yPelsPerMeter = static_cast<int32_t>(BmpU32(h + 28));
    header.colorsUsed = BmpU32(h + 32);
    header.colorsImportant = BmpU32(h + 36);
    if (header.size != kBmpInfoHeaderBytes || header.compression != 0 || header.height == 0 ||
        header.height == INT32_MIN)
        return false;
    int64_t row = BmpRowBytes(header.width, header.bitCount);
    // A negative height is widened before the sign changes; the header in the view keeps the sign.
    int64_t rows = header.height < 0 ? -static_cast<int64_t>(header.height) : header.height;
    if (row < 0 || rows > kBmpMaxDimension)
        return false;
    int64_t at = kBmpFileHeaderBytes + kBmpInfoHeaderBytes;
    int64_t total = static_cast<int64_t>(size);
    int64_t paletteBytes = BmpColorCount(header) * 4;
    if (paletteBytes > total - at)
        return false;
    int64_t pixelsAt = at + paletteBytes;
    // Writers may leave a gap before the rows: the file header says where they start.
    int64_t dataOffset = BmpU32(data + 10);
    // An offset inside the palette or past the end is ignored, and the rows are then taken to
    // follow the palette.
    if (dataOffset > pixelsAt && dataOffset <= total)
        pixelsAt = dataOffset;
    // Cannot overflow: a row has at most 2^22 bytes and there are at most 2^20 rows.
    int64_t pixelBytes = row * rows;
    if (pixelBytes > total - pixelsAt || pixelBytes > kBmpMaxPixelBytes)
        return false;
    out.header = header;
    out.palette = data + at;
    out.paletteBytes = paletteBytes;
    out.pixels = data + pixelsAt;
    out.pixelBytes = pixelBytes;
    out.rowBytes = row;
    out.rows = rows;
    return true;
}
