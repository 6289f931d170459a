/*
 * Recognises a picture by its first bytes and either decodes it to a cairo surface or reports its
 * size. Streams and files are first read whole into memory and then take the same path as plain
 * bytes: DecodeImageBytes picks the decoder, with PNG and BMP handled here and JPEG, GIF and TIFF
 * passed to KitImageFormats. BMP files are rebuilt as a header with palette and end in DecodeDib,
 * which also serves callers holding a bitmap already. Declared sizes go through DecodableSize
 * before a surface is allocated for them.
 */
#include "render/KitImages.h"

#include <cairo.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/EosStream.h"
#include "platform/BmpFile.h"
#include "platform/CodePage.h"
#include "render/KitImageFormats.h"
#include "platform/RegularFile.h"

namespace {

struct PngReadState {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

cairo_status_t ReadPngBytes(void* closure, unsigned char* out, unsigned int length)
{
    auto* s = static_cast<PngReadState*>(closure);
    // All or nothing: cairo's read callback has no way to report a short count. As pos never
    // passes size, the subtraction cannot wrap.
    if (s->size - s->pos < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, s->data + s->pos, length);
    s->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

// Every chunk lies within the data: the PNG library allocates a chunk's
// declared length before reading it.
bool PngChunksFit(const uint8_t* data, size_t size)
{
    // Skips the 8-byte signature. Each chunk then takes 12 bytes beside its data: length, type and
    // checksum, 4 each.
    size_t at = 8;
    while (at + 12 <= size) {
        uint64_t length = uint64_t(data[at]) << 24 | uint64_t(data[at + 1]) << 16 | uint64_t(data[at + 2]) << 8 |
                          data[at + 3];
        // Compared with what is left rather than added to at, so a length near 2^32 cannot
        // overflow the position. Data that runs out before IEND is refused as well.
        if (length + 12 > size - at)
            return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            return true;
        at += size_t(length) + 12;
    }
    return false;
}

cairo_surface_t* DecodePng(const uint8_t* data, size_t size)
{
    if (!PngChunksFit(data, size))
        return nullptr;
    // The header's size is checked before cairo allocates for it.
    if (size < 24)
        return nullptr;
    // IHDR comes first in a PNG: 8 bytes of signature, 4 of length and 4 of type put the width at
    // 16 and the height at 20.
    int64_t width = int64_t(data[16]) << 24 | data[17] << 16 | data[18] << 8 | data[19];
    int64_t height = int64_t(data[20]) << 24 | data[21] << 16 | data[22] << 8 | data[23];
    if (!DecodableSize(width, height))
        return nullptr;
    PngReadState state{data, size, 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPngBytes, &state);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32)
        return s;
    // Opaque or grey images come back in other formats: paint them into 8888.
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // A new cairo surface starts transparent, so the paint carries the source over unchanged. If
    // creation fails, cairo returns an error surface on which the drawing calls do nothing, and
    // the status check after them catches it.
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(out);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(out);
        return nullptr;
    }
    return out;
}

// A BMP file through the shared checked reader, then as a DIB.
cairo_surface_t* DecodeBmpFile(const uint8_t* data, size_t size)
{
    BmpFileView view;
    if (!ParseBmpFile(data, size, view) || !DecodableSize(view.header.width, view.rows))
        return nullptr;
    // DecodeDib expects the palette straight after the header, so both are copied into one zeroed
    // block. It keeps no pointer to the block, which is freed on return.
    std::unique_ptr<uint8_t[]> info(new uint8_t[sizeof(GdiBitmapInfoHeader) + size_t(view.paletteBytes) + 4]());
    std::memcpy(info.get(), &view.header, sizeof view.header);
    std::memcpy(info.get() + sizeof view.header, view.palette, size_t(view.paletteBytes));
    return DecodeDib(reinterpret_cast<const ZemBitmapInfo*>(info.get()), view.pixels);
}

}  // namespace

// The bits come without a length: the caller must supply the full rows, padded to 4 bytes, for the
// height in the header.
cairo_surface_t* DecodeDib(const ZemBitmapInfo* info, const void* bits)
{
    if (!info || !bits)
        return nullptr;
    const ZemBitmapInfoHeader& h = info->header;
    int32_t bpp = h.bitCount;
    bool known = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    // INT32_MIN is refused because the negation below would overflow on it.
    if (h.size != 40 || h.compression != 0 || !known || h.width <= 0 || h.height == 0 || h.height == INT32_MIN)
        return nullptr;
    int32_t width = h.width, height = h.height < 0 ? -h.height : h.height;
    if (!DecodableSize(width, height))
        return nullptr;
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32
    // * 4 gives 16 bytes.
    int64_t stride = ((int64_t(bpp) * width + 31) / 32) * 4;
    uint64_t colors = h.colorsUsed ? h.colorsUsed : (bpp <= 8 ? (1u << bpp) : 0);
    // No index can exceed the bit depth, so a larger declared count is cut down, for example to 16
    // at 4 bits.
    if (bpp <= 8 && colors > (1u << bpp))
        colors = 1u << bpp;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(out);
        return nullptr;
    }
    uint8_t* dst = cairo_image_surface_get_data(out);
    int32_t dstStride = cairo_image_surface_get_stride(out);
    const auto* src = static_cast<const uint8_t*>(bits);
    for (int32_t y = 0; y < height; ++y) {
        // A positive height means the bottom row is stored first: with 3 rows, y = 0 reads stored
        // row 2. A negative height stores the top row first.
        const uint8_t* row = src + stride * (h.height < 0 ? y : height - 1 - y);
        auto* px = reinterpret_cast<uint32_t*>(dst + int64_t(dstStride) * y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t v = 0;
            if (bpp <= 8) {
                int64_t bit = int64_t(x) * bpp;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 3 starts at bit 12,
                // so byte 1 is shifted by 0 and gives its low half. An index past the palette
                // becomes black.
                uint32_t index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                v = index < colors ? info->colors[index] : 0;
            } else if (bpp == 16) {
                uint32_t w = row[x * 2] | uint32_t(row[x * 2 + 1]) << 8;
                uint32_t r = (w >> 10) & 31, g = (w >> 5) & 31, b = w & 31;
                // Repeating the top bits below fills the 8-bit range: 31 becomes 248 | 7 = 255,
                // and 16 becomes 128 | 4 = 132.
                v = (r << 3 | r >> 2) << 16 | (g << 3 | g >> 2) << 8 | (b << 3 | b >> 2);
            } else {
                const uint8_t* p = row + int64_t(x) * (bpp / 8);
                v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            }
            // Alpha is forced to opaque, so the fourth byte of palette entries and of 32-bit
            // pixels is ignored.
            px[x] = 0xFF000000u | (v & 0xFFFFFFu);
        }
    }
    cairo_surface_mark_dirty(out);
    return out;
}

// The kinds differ in their very first byte, so the order of the tests does not matter. Four bytes
// are enough for every test but PNG's, which checks for its own eight.
cairo_surface_t* DecodeImageBytes(const uint8_t* data, size_t size)
{
    if (!data || size < 4)
        return nullptr;
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0)
        return DecodePng(data, size);
    if (data[0] == 'B' && data[1] == 'M')
        return DecodeBmpFile(data, size);
    if (data[0] == 0xFF && data[1] == 0xD8)
        return DecodeJpeg(data, size);
    if (std::memcmp(data, "GIF8", 4) == 0)
        return DecodeGif(data, size);
    if (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0)
        return DecodeTiff(data, size);
    return nullptr;
}

namespace {

// The stream's whole content, read from its start; the stream is opened for
// reading when it is not, and closed afterwards.
std::unique_ptr<uint8_t[]> ReadWholeStream(IEosStream* stream, int64_t& size)
{
    size = 0;
    if (!stream)
        return nullptr;
    // A stream already open for reading is used as it is; one open with another access is opened
    // again.
    if (!stream->IsOpen() || stream->GetAccess() != EOS_ACCESS_READ) {
        if (stream->Open(EOS_MODE_READ) != EOS_OK)
            return nullptr;
    }
    uint8_t* buffer = nullptr;
    int32_t result = ReadEosStreamAll(stream, &buffer, &size);
    // Done whether or not the read worked, and also when the caller had opened the stream, who
    // must reopen it to go on.
    stream->Close();
    if (result != EOS_OK)
        return nullptr;
    return std::unique_ptr<uint8_t[]>(buffer);
}

// Each byte is widened before its shift, so a first byte of 0x80 or more does not run into the
// sign bit. Bytes 0, 0, 1, 64 give 320.
uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

cairo_surface_t* DecodeImageStream(IEosStream* stream)
{
    int64_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = ReadWholeStream(stream, size);
    return bytes ? DecodeImageBytes(bytes.get(), static_cast<size_t>(size)) : nullptr;
}

bool ImageSizeOfBytes(const uint8_t* data, size_t size, int32_t& width, int32_t& height)
{
    // Cleared first, so an unknown kind leaves 0 x 0, which DecodableSize refuses below.
    width = height = 0;
    int64_t w = 0, h = 0;
    if (!data || size < 10)
        return false;
    if (size >= 24 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) {
        w = BigEndian32(data + 16);
        h = BigEndian32(data + 20);
    } else if (std::memcmp(data, "GIF8", 4) == 0) {
        // The logical screen size, low byte first: 64 then 1 is 64 + 256 = 320. The minimum of 10
        // bytes above covers these reads.
        w = data[6] | data[7] << 8;
        h = data[8] | data[9] << 8;
    } else if (size >= 54 && data[0] == 'B' && data[1] == 'M') {
        GdiBitmapInfoHeader header;
        std::memcpy(&header, data + 14, sizeof header);
        w = header.width;
        // Widened before negating, so even INT32_MIN becomes a positive height, which is then
        // refused as too large.
        h = header.height < 0 ? -int64_t(header.height) : header.height;
    } else if (data[0] == 0xFF && data[1] == 0xD8) {
        // JpegSize and TiffSize apply DecodableSize themselves, so their answers bypass the check
        // below.
        return JpegSize(data, size, width, height);
    } else if (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0) {
        return TiffSize(data, size, width, height);
    }
    if (!DecodableSize(w, h))
        return false;
    width = int32_t(w);
    height = int32_t(h);
    return true;
}

// Although a header would do, the whole stream is read, and it is closed afterwards.
bool ImageSizeOfStream(IEosStream* stream, int32_t& width, int32_t& height)
{
    int64_t size = 0;
    std::unique_ptr<uint8_t[]> bytes = ReadWholeStream(stream, size);
    width = height = 0;
    return bytes && ImageSizeOfBytes(bytes.get(), static_cast<size_t>(size), width, height);
}

cairo_surface_t* DecodeImageFile(const char16_t* path)
{
    // A path that is not valid UTF-16 gives null instead of being looked up under an altered name.
    auto utf8 = platform::Utf16ToUtf8(path, platform::OnInvalid::Fail);
    if (!utf8)
        return nullptr;
    std::string bytes;
    if (platform::ReadRegularFile(*utf8, bytes, SIZE_MAX) != platform::RegularFileStatus::Ok)
        return nullptr;
    return DecodeImageBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
