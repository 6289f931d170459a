/*
 * Packs a caller's bitmap header, palette and pixel rows into one BMP buffer, and finds those
 * pieces again in such a buffer. BuildBmpFile relies on MeasureBitmap for the allocation and copy
 * sizes, so the measuring comes first. BmpBits counts the palette with the same PaletteEntries
 * helper, which keeps reading and building in step.
 */
#include "objects/Bitmap.h"

#include <cstring>
#include <limits>
#include <new>

#include "qob/QOBReturnCodes.h"

namespace {

void Put32(uint8_t* out, uint32_t value)
{
    // Shifting puts the low byte first whatever the host's byte order: 54 becomes 54, 0, 0, 0.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t PaletteEntries(const QOBBitmapInfoHeader& header)
{
    // A zero count means the full table here, so 8 bits give 256 entries; 24 and 32 bits report
    // none even if colorsUsed is set.
    if (header.bitCount <= 8)
        return header.colorsUsed != 0 ? header.colorsUsed : (1u << header.bitCount);
    if (header.bitCount == 16)
        return header.colorsUsed;
    return 0;
}

}  // namespace

bool MeasureBitmap(const QOBBitmapInfoHeader& header, BitmapLayout& layout)
{
    switch (header.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    if (header.size != sizeof(QOBBitmapInfoHeader) || header.width < 1 || header.height == 0 ||
        header.compression != 0 || header.colorsUsed > 256)
        return false;
    layout.paletteEntries = PaletteEntries(header);
    // Widened before the negation, so the most negative 32-bit height does not overflow.
    int64_t height = header.height < 0 ? -int64_t{header.height} : int64_t{header.height};
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, 16
    // bytes.
    layout.rowBytes = (int64_t{header.bitCount} * header.width + 31) / 32 * 4;
    // Bounding the row first keeps the product with the height inside 64 bits.
    if (layout.rowBytes > std::numeric_limits<int32_t>::max())
        return false;
    layout.pixelBytes = layout.rowBytes * height;
    layout.fileBytes = kBmpHeadersBytes + 4 * int64_t{layout.paletteEntries} + layout.pixelBytes;
    return layout.fileBytes <= std::numeric_limits<int32_t>::max();
}

std::unique_ptr<uint8_t[]> BuildBmpFile(const QOBBitmapInfoHeader* info, const uint8_t* bits, int32_t* size,
                                        int32_t* code)
{
    BitmapLayout layout;
    if (info == nullptr || bits == nullptr || !MeasureBitmap(*info, layout)) {
        *code = QOB_E_INVALID_INPUT;
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> file(new (std::nothrow) uint8_t[static_cast<size_t>(layout.fileBytes)]);
    if (file == nullptr) {
        *code = QOB_E_NO_MEMORY;
        return nullptr;
    }
    int64_t paletteBytes = 4 * int64_t{layout.paletteEntries};
    uint8_t* out = file.get();
    out[0] = 'B';
    out[1] = 'M';
    Put32(out + 2, static_cast<uint32_t>(layout.fileBytes));
    Put32(out + 6, 0);
    // Offset of the pixels: 54 + 4 * 256 = 1078 for a full 8-bit palette.
    Put32(out + 10, static_cast<uint32_t>(kBmpHeadersBytes + paletteBytes));
    std::memcpy(out + kBmpFileHeaderBytes, info, sizeof(QOBBitmapInfoHeader));
    // The palette is read from directly behind the caller's header, so both must lie in one block.
    std::memcpy(out + kBmpHeadersBytes, reinterpret_cast<const uint8_t*>(info) + sizeof(QOBBitmapInfoHeader),
                static_cast<size_t>(paletteBytes));
    std::memcpy(out + kBmpHeadersBytes + paletteBytes, bits, static_cast<size_t>(layout.pixelBytes));
    *size = static_cast<int32_t>(layout.fileBytes);
    *code = QOB_OK;
    return file;
}

QOBBitmapInfoHeader BmpInfo(const uint8_t* file)
{
    QOBBitmapInfoHeader info{};
    if (file != nullptr)
        std::memcpy(&info, file + kBmpFileHeaderBytes, sizeof(info));
    return info;
}

const uint8_t* BmpPalette(const uint8_t* file)
{
    return file != nullptr ? file + kBmpHeadersBytes : nullptr;
}

const uint8_t* BmpBits(const uint8_t* file)
{
    if (file == nullptr)
        return nullptr;
    return file + kBmpHeadersBytes + 4 * int64_t{PaletteEntries(BmpInfo(file))};
}

bool IsGreyRampPalette(const QOBBitmapInfoHeader& header, const uint8_t* palette, uint32_t entries)
{
    if ((header.bitCount != 1 && header.bitCount != 8) || entries == 0 || palette == nullptr)
        return false;
    uint32_t top = (1u << header.bitCount) - 1;
    if (entries > top + 1)
        return false;
    for (uint32_t i = 0; i < entries; ++i) {
        // One bit gives levels 0 and 255; with 8 bits the level equals the index. A palette
        // shorter than the full ramp passes if its entries match, and the fourth byte is not
        // compared.
        uint32_t level = i * 255 / top;
        const uint8_t* entry = palette + 4 * i;
        if (entry[0] != level || entry[1] != level || entry[2] != level)
            return false;
    }
    return true;
}
