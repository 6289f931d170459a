#pragma once
// The pictures of the example book. Each is named "<kind>-<seed>" and its
// pixels are a function of the kind, the size and the seed, so that a
// checker can make the same picture again and compare what it reads back:
//   b1   1 bit, black and white palette       g8   8 bits, grey ramp palette
//   c8   8 bits, coloured palette              r24  24 bits
//   png  an RGB PNG file                       jpg  an RGB JPEG file
#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

namespace family_pictures {

// The picture of page `number` (from 1), whose seed is the page number.
inline const char* KindOfPage(int32_t number)
{
    static const char* const kinds[] = {"b1", "g8", "c8", "r24", "png", "jpg"};
    return kinds[(number - 1) % 6];
}

struct Size {
    int32_t width;
    int32_t height;
};

inline Size SizeOf(const std::string& kind)
{
    if (kind == "png")
        return {48, 32};
    if (kind == "jpg")
        return {64, 48};
    return {40, 30};
}

// A smooth colour field, so that a JPEG of it stays close to its pixels.
inline void Rgb(int32_t x, int32_t y, int32_t seed, Size size, uint8_t out[3])
{
    out[0] = static_cast<uint8_t>(x * 255 / (size.width - 1));
    out[1] = static_cast<uint8_t>(y * 255 / (size.height - 1));
    out[2] = static_cast<uint8_t>((seed * 37) % 256);
}

// Palette index of a palettised bitmap.
inline uint8_t Index(int32_t x, int32_t y, int32_t seed, int32_t bits)
{
    if (bits == 1)
        return static_cast<uint8_t>(((x / 4) + (y / 4) + seed) & 1);
    return static_cast<uint8_t>((x * 7 + y * 3 + seed) & 0xFF);
}

// A device-independent bitmap: the 40-byte header followed by its palette,
// and the pixel rows from the bottom, each padded to 4 bytes.
struct Dib {
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;
};

inline void Put16(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

inline void Put32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// kind: "b1", "g8", "c8" or "r24".
inline Dib MakeDib(const std::string& kind, int32_t seed)
{
    Size size = SizeOf(kind);
    int32_t bits = kind == "b1" ? 1 : kind == "r24" ? 24 : 8;
    uint32_t entries = bits == 24 ? 0 : (1u << bits);
    Dib dib;
    dib.info.assign(40 + 4 * entries, 0);
    uint8_t* h = dib.info.data();
    Put32(h, 40);
    Put32(h + 4, static_cast<uint32_t>(size.width));
    Put32(h + 8, static_cast<uint32_t>(size.height));
    Put16(h + 12, 1);
    Put16(h + 14, static_cast<uint32_t>(bits));
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t* entry = h + 40 + 4 * i;
        uint8_t level = static_cast<uint8_t>(i * 255 / (entries - 1));
        entry[0] = level;
        entry[1] = kind == "c8" ? static_cast<uint8_t>(255 - level) : level;
        entry[2] = kind == "c8" ? static_cast<uint8_t>(i * 13) : level;
    }
    int32_t row = (bits * size.width + 31) / 32 * 4;
    dib.bits.assign(static_cast<size_t>(row * size.height), 0);
    for (int32_t y = 0; y < size.height; ++y) {
        uint8_t* line = dib.bits.data() + static_cast<size_t>(row) * (size.height - 1 - y);
        for (int32_t x = 0; x < size.width; ++x) {
            if (bits == 24) {
                uint8_t rgb[3];
                Rgb(x, y, seed, size, rgb);
                line[3 * x] = rgb[2];
                line[3 * x + 1] = rgb[1];
                line[3 * x + 2] = rgb[0];
            } else if (bits == 8) {
                line[x] = Index(x, y, seed, 8);
            } else if (Index(x, y, seed, 1) != 0) {
                line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    return dib;
}

// The RGB pixels of a PNG or JPEG picture, rows from the top.
inline std::vector<uint8_t> RgbPixels(const std::string& kind, int32_t seed)
{
    Size size = SizeOf(kind);
    std::vector<uint8_t> pixels(static_cast<size_t>(size.width * size.height * 3));
    for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x)
            Rgb(x, y, seed, size, &pixels[static_cast<size_t>((y * size.width + x) * 3)]);
    }
    return pixels;
}

inline void PutChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    uint8_t length[4] = {static_cast<uint8_t>(data.size() >> 24), static_cast<uint8_t>(data.size() >> 16),
                         static_cast<uint8_t>(data.size() >> 8), static_cast<uint8_t>(data.size())};
    png.insert(png.end(), length, length + 4);
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    uLong crc = crc32(0, png.data() + start, static_cast<uInt>(png.size() - start));
    uint8_t check[4] = {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16), static_cast<uint8_t>(crc >> 8),
                        static_cast<uint8_t>(crc)};
    png.insert(png.end(), check, check + 4);
}

inline std::vector<uint8_t> MakePng(int32_t seed)
{
    Size size = SizeOf("png");
    std::vector<uint8_t> pixels = RgbPixels("png", seed);
    std::vector<uint8_t> raw;
    for (int32_t y = 0; y < size.height; ++y) {
        raw.push_back(0);
        auto line = pixels.begin() + static_cast<ptrdiff_t>(y * size.width * 3);
        raw.insert(raw.end(), line, line + size.width * 3);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header(13, 0);
    header[3] = static_cast<uint8_t>(size.width);
    header[7] = static_cast<uint8_t>(size.height);
    header[8] = 8;  // bit depth
    header[9] = 2;  // RGB
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    return png;
}

// Quality 95 without chroma subsampling.
inline std::vector<uint8_t> MakeJpeg(int32_t seed)
{
    Size size = SizeOf("jpg");
    std::vector<uint8_t> pixels = RgbPixels("jpg", seed);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&cinfo, &buffer, &length);
    cinfo.image_width = static_cast<JDIMENSION>(size.width);
    cinfo.image_height = static_cast<JDIMENSION>(size.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    for (int i = 0; i < cinfo.num_components; ++i) {
        cinfo.comp_info[i].h_samp_factor = 1;
        cinfo.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = &pixels[static_cast<size_t>(cinfo.next_scanline) * size.width * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> jpeg(buffer, buffer + length);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return jpeg;
}

}  // namespace family_pictures
