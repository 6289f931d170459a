/*
 * Loads raster images from files or memory, encodes them back to bytes, works out their page size
 * and lowers their resolution. Both loaders first check the raw BMP or PNG structure, which the
 * image library does not judge strictly enough, and then share LoadChecked for the pixel limit and
 * the decoding. Bitmaps travel in BitmapPtr, which unloads them, while functions taking a plain
 * FIBITMAP pointer only borrow it.
 */
#include "engines/RasterBitmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/BmpFile.h"
#include "core/ImageReduce.h"
#include "base/WideText.h"
#include "platform/PngWriter.h"

namespace {

struct MemoryDeleter {
    void operator()(FIMEMORY* memory) const { platform::fi::CloseMemory(memory); }
};
using MemoryPtr = std::unique_ptr<FIMEMORY, MemoryDeleter>;

uint32_t Le16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t Le32(const uint8_t* p)
{
    return Le16(p) | Le16(p + 2) << 16;
}

// Enough to reach the end of the compression field, four bytes at offset 30.
constexpr size_t kBmpHeadBytes = 34;

// The image library reads a cut-off BMP without complaint, filling the
// missing rows. An uncompressed BMP must hold every row it declares;
// compressed ones are left to the decoder.
bool BmpRowsPresent(const uint8_t* head, size_t headSize, uint64_t fileSize)
{
    if (headSize < 18 || head[0] != 'B' || head[1] != 'M')
        return true;  // not a BMP: the library refuses it
    uint64_t offset = Le32(head + 10);
    uint32_t infoSize = Le32(head + 14);
    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = 0;
    // The 12-byte header has 16-bit unsigned sizes and no compression field; its bit count ends at
    // byte 26.
    if (infoSize == 12) {
        if (headSize < 26)
            return false;
        width = Le16(head + 18);
        height = Le16(head + 20);
        bits = Le16(head + 24);
    } else {
        if (headSize < kBmpHeadBytes)
            return false;
        width = int32_t(Le32(head + 18));
        // Signed: a negative height marks rows stored top-down, and only its magnitude counts
        // below.
        height = int32_t(Le32(head + 22));
        bits = Le16(head + 28);
        compression = Le32(head + 30);
    }
    const uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
    // Compressed rows vary in length, so their total cannot be worked out from the header.
    if (compression != kRgb && compression != kBitFields && compression != kAlphaBitFields)
        return true;
    int64_t row = BmpRowBytes(int32_t(std::clamp<int64_t>(width, -1, INT32_MAX)), int32_t(bits));
    if (row < 0)
        return false;
    uint64_t rows = uint64_t(height < 0 ? -height : height);
    // For 24 bits, 10 pixels wide and 20 rows high, a row is 30 bytes padded to 32; with the
    // pixels at offset 54 the file needs 54 + 640 = 694 bytes.
    return offset + uint64_t(row) * rows <= fileSize;
}

// Reads just the head and takes the size from the end position; a file that cannot be opened or
// measured counts as incomplete.
bool BmpFileComplete(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return false;
    uint8_t head[kBmpHeadBytes];
    size_t got = std::fread(head, 1, sizeof head, file.get());
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    long size = std::ftell(file.get());
    return size >= 0 && BmpRowsPresent(head, got, uint64_t(size));
}

// Widened to 64 bits so that adding a chunk length to an offset cannot wrap.
uint64_t Be32(const uint8_t* p)
{
    return uint64_t(p[0]) << 24 | uint64_t(p[1]) << 16 | uint64_t(p[2]) << 8 | p[3];
}

// The PNG decoder allocates a chunk's declared length before it reads the
// chunk, so a damaged length could ask for gigabytes: every chunk up to IEND
// must lie within the file. `readAt(offset, buffer, count)` reads the source.
template <typename ReadAt>
bool PngChunksWithinFile(uint64_t fileSize, ReadAt readAt)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    uint8_t head[8];
    if (fileSize < 8 || !readAt(0, head, 8) || std::memcmp(head, kSignature, 8) != 0)
        return true;  // not a PNG: the library refuses it
    // The position stands on a chunk's length field. Each chunk adds 12 bytes to its data (length,
    // type, checksum), so an IHDR of 13 data bytes at offset 8 puts the next chunk at 8 + 12 + 13
    // = 33.
    for (uint64_t at = 8; at < fileSize;) {
        if (at + 12 > fileSize || !readAt(at, head, 8))
            return false;
        const uint64_t length = Be32(head);
        // The PNG format limits a chunk length to 2^31 - 1.
        if (length > 0x7fffffff || at + 12 + length > fileSize)
            return false;
        if (std::memcmp(head + 4, "IEND", 4) == 0)
            return true;
        at += 12 + length;
    }
    return false;  // no IEND
}

bool PngFileChunksWithinFile(const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(file.get());
    if (size < 0)
        return false;
    return PngChunksWithinFile(uint64_t(size), [&](uint64_t offset, uint8_t* buffer, size_t count) {
        return std::fseek(file.get(), long(offset), SEEK_SET) == 0 &&
               std::fread(buffer, 1, count, file.get()) == count;
    });
}

bool SizeAccepted(FIBITMAP* bitmap)
{
    // 64-bit product: 16384 x 16384 is exactly the limit and passes, while one more row is
    // refused.
    int64_t width = platform::fi::GetWidth(bitmap), height = platform::fi::GetHeight(bitmap);
    return width > 0 && height > 0 && width * height <= kMaxImagePixels;
}

// Reads the header first when the library can, so that an oversized image
// is refused before its pixels are decoded.
template <typename Load>
BitmapPtr LoadChecked(FREE_IMAGE_FORMAT format, bool headerOnly, Load load)
{
    // The load function may run twice, first for the header and then for the pixels, so it must
    // start from the beginning of the source each time. A format the library cannot read
    // header-only goes straight to the full decode, even with headerOnly set, and is measured
    // afterwards.
    if (format == FIF_UNKNOWN || !platform::fi::FIFSupportsReading(format))
        return nullptr;
    if (platform::fi::FIFSupportsNoPixels(format)) {
        BitmapPtr header(load(FIF_LOAD_NOPIXELS));
        if (!header || !SizeAccepted(header.get()))
            return nullptr;
        if (headerOnly)
            return header;
    }
    BitmapPtr bitmap(load(0));
    if (!bitmap || !platform::fi::HasPixels(bitmap.get()) || !SizeAccepted(bitmap.get()))
        return nullptr;
    return bitmap;
}

}  // namespace

BitmapPtr LoadBitmap(const char16_t* path, int32_t format, bool headerOnly)
{
    std::string narrow;
    if (!path || !ToUtf8Path(path, narrow))
        return nullptr;
    auto fif = static_cast<FREE_IMAGE_FORMAT>(format);
    if (fif == FIF_BMP && !BmpFileComplete(narrow))
        return nullptr;
    if (fif == FIF_PNG && !PngFileChunksWithinFile(narrow))
        return nullptr;
    return LoadChecked(fif, headerOnly, [&](int flags) { return platform::fi::Load(fif, narrow.c_str(), flags); });
}

BitmapPtr LoadBitmapFromMemory(const uint8_t* data, size_t size, int32_t format, bool headerOnly)
{
    if (!data || size == 0 || size > UINT32_MAX)
        return nullptr;
    // The stream reads the caller's bytes in place, so data must stay valid until the load
    // returns; the bitmap does not refer to it afterwards.
    MemoryPtr memory(platform::fi::OpenMemory(const_cast<uint8_t*>(data), DWORD(size)));
    if (!memory)
        return nullptr;
    auto fif = static_cast<FREE_IMAGE_FORMAT>(format);
    if (fif == FIF_BMP && !BmpRowsPresent(data, size, size))
        return nullptr;
    if (fif == FIF_PNG && !PngChunksWithinFile(size, [&](uint64_t offset, uint8_t* buffer, size_t count) {
            if (offset > size || count > size - offset)
                return false;
            std::memcpy(buffer, data + offset, count);
            return true;
        }))
        return nullptr;
    return LoadChecked(fif, headerOnly, [&](int flags) {
        // The header pass leaves the stream position past the start.
        platform::fi::SeekMemory(memory.get(), 0, SEEK_SET);
        return platform::fi::LoadFromMemory(fif, memory.get(), flags);
    });
}

bool EncodeBitmap(FIBITMAP* bitmap, int32_t format, int32_t flags, std::vector<uint8_t>& out)
{
    if (!bitmap)
        return false;
    auto fif = static_cast<FREE_IMAGE_FORMAT>(format);
    // PNG through the suite's own writer where it takes the bitmap.
    if (fif == FIF_PNG && platform::EncodePngBitmap(bitmap, flags, out))
        return true;
    if (!platform::fi::FIFSupportsWriting(fif) ||
        !platform::fi::FIFSupportsExportType(fif, platform::fi::GetImageType(bitmap)))
        return false;
    MemoryPtr memory(platform::fi::OpenMemory(nullptr, 0));
    if (!memory || !platform::fi::SaveToMemory(fif, bitmap, memory.get(), flags))
        return false;
    BYTE* data = nullptr;
    DWORD size = 0;
    // The returned pointer leads into the stream's own buffer, hence the copy before memory closes
    // it.
    if (!platform::fi::AcquireMemory(memory.get(), &data, &size) || size == 0)
        return false;
    out.assign(data, data + size);
    return true;
}

int32_t DotsPerInch(uint32_t dotsPerMetre)
{
    // Truncation shows at common resolutions: 3780 gives 96.012 and so 96, but 11811 gives
    // 299.9994 and so 299. Values below 40 truncate to 0 and become 96, which also keeps
    // ComputePageRect from dividing by zero.
    int32_t dpi = static_cast<int32_t>(dotsPerMetre / 1000.0 * 25.4);
    return dpi == 0 ? 96 : dpi;
}

QOBRect ComputePageRect(FIBITMAP* bitmap, double unit)
{
    if (!bitmap)
        return {0.0, 0.0, 0.0, 0.0};
    return ComputePageRect(platform::fi::GetWidth(bitmap), platform::fi::GetHeight(bitmap),
                           platform::fi::GetDotsPerMeterX(bitmap), platform::fi::GetDotsPerMeterY(bitmap), unit);
}

QOBRect ComputePageRect(uint32_t width, uint32_t height, uint32_t dotsPerMetreX, uint32_t dotsPerMetreY,
                        double unit)
{
    if (unit <= 0.0)
        return {0.0, 0.0, 0.0, 0.0};
    // With 960 pixels at 3780 dots per metre and a unit of 0.1: 960 / 96 = 10 inches, 254 mm, 2540
    // units.
    double pageWidth = width / double(DotsPerInch(dotsPerMetreX)) * 25.4 / unit;
    double pageHeight = height / double(DotsPerInch(dotsPerMetreY)) * 25.4 / unit;
    return {0.0, 0.0, pageWidth, pageHeight};
}

BitmapPtr ReduceBitmap(FIBITMAP* bitmap, const QOBRect& rect, const ConvertOptions* options)
{
    if (!bitmap || !options || !platform::fi::HasPixels(bitmap) || platform::fi::GetImageType(bitmap) != FIT_BITMAP)
        return nullptr;
    QOBBitmapInfoHeader info;
    std::memcpy(&info, platform::fi::GetInfoHeader(bitmap), sizeof info);
    if (info.colorsUsed != 0)
        return nullptr;
    QOBBitmapInfoHeader reducedInfo = info;
    std::unique_ptr<uint8_t[]> reduced;
    // The rectangle starts at (0, 0), so right and bottom serve as width and height.
    if (ReduceImageToTargetDpi(info, platform::fi::GetBits(bitmap), rect.right, rect.bottom, options, reducedInfo,
                               reduced) <= 0 ||
        !reduced)
        return nullptr;
    int32_t bpp = reducedInfo.bitCount;
    int32_t pitch = (reducedInfo.width * bpp + 31) / 32 * 4;
    // Copies the rows, so reduced may be freed on return; FALSE means bottom-up rows.
    BitmapPtr result(platform::fi::ConvertFromRawBits(reduced.get(), reducedInfo.width, reducedInfo.height, pitch,
                                                      unsigned(bpp), FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                                      FI_RGBA_BLUE_MASK, FALSE));
    if (!result)
        return nullptr;
    // The conversion from raw rows is told no resolution, so the reduced one is set here, negative
    // values as 0.
    platform::fi::SetDotsPerMeterX(result.get(), unsigned(std::max(reducedInfo.xPelsPerMeter, 0)));
    platform::fi::SetDotsPerMeterY(result.get(), unsigned(std::max(reducedInfo.yPelsPerMeter, 0)));
    return result;
}
