// Colour JPEGs decoded straight into the PNG writer: the bytes the image
// library's bitmap of the same JPEG codes to, for every sampling of the
// chroma, restart intervals, odd sizes and both the streamed and the gathered
// levels; and the pictures it leaves to the caller (other kinds, metadata the
// library would keep, damaged and cut files) without touching the output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/FreeImageCalls.h"
#include "platform/ImageLibrary.h"
#include "platform/JpegToPng.h"
#include "platform/PngWriter.h"

namespace {

namespace fi = platform::fi;

struct JpegCase {
    const char* label;
    int width, height;
    int lumaH, lumaV;  // the luma's sampling factors (chroma 1x1)
    int restartRows = 0;
    bool grey = false;
    bool progressive = false;
    bool rgbColours = false;  // coded as RGB, not YCbCr
    const char* marker = nullptr;  // a segment written after the JFIF one: "COM", "APP1", "APP2", "APP0"
};

// A picture that every part of the decoder sees: ramps, edges and noise.
std::vector<uint8_t> TestRows(int width, int height, int components)
{
    std::vector<uint8_t> rows(size_t(width) * height * components);
    uint32_t state = 2463534242u;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                const int band = (x / 9 + y / 5) % 3;
                const int value = band == 0 ? (x * 7 + y * 3 + c * 50) : band == 1 ? ((x ^ y) & 1) * 255 : int(state & 0xFF);
                rows[(size_t(y) * width + x) * components + c] = uint8_t(value);
            }
    return rows;
}

[[noreturn]] void FailJpegWrite(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    std::fprintf(stderr, "libjpeg: %s\n", message);
    std::abort();
}

std::vector<uint8_t> MakeJpeg(const JpegCase& c)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    errors.error_exit = FailJpegWrite;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(c.width);
    info.image_height = JDIMENSION(c.height);
    info.input_components = c.grey ? 1 : 3;
    info.in_color_space = c.grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    if (c.rgbColours)
        jpeg_set_colorspace(&info, JCS_RGB);
    jpeg_set_quality(&info, 80, TRUE);
    info.comp_info[0].h_samp_factor = c.lumaH;
    info.comp_info[0].v_samp_factor = c.lumaV;
    info.restart_in_rows = c.restartRows;
    info.density_unit = 1;
    info.X_density = 150;
    info.Y_density = 150;
    if (c.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    if (c.marker) {
        const std::string kind = c.marker;
        const int code = kind == "COM" ? JPEG_COM : kind == "APP1" ? JPEG_APP0 + 1 : kind == "APP2" ? JPEG_APP0 + 2 : JPEG_APP0;
        const char* text = kind == "APP1" ? "Exif\0\0MM" : kind == "APP2" ? "ICC_PROFILE" : kind == "APP0" ? "JFXX" : "made by a test";
        jpeg_write_marker(&info, code, reinterpret_cast<const JOCTET*>(text), 12);
    }
    std::vector<uint8_t> rows = TestRows(c.width, c.height, info.input_components);
    for (int y = 0; y < c.height; ++y) {
        JSAMPROW row = rows.data() + size_t(y) * c.width * info.input_components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> jpeg(buffer, buffer + size);
    std::free(buffer);
    return jpeg;
}

// What the raster engines code of the JPEG through the image library: its
// default load, then the suite's PNG writer at the level.
std::vector<uint8_t> LibraryWay(std::vector<uint8_t>& jpeg, int level)
{
    platform::StartImageLibrary();
    std::vector<uint8_t> png;
    FIMEMORY* memory = fi::OpenMemory(jpeg.data(), DWORD(jpeg.size()));
    FIBITMAP* bitmap = memory ? fi::LoadFromMemory(FIF_JPEG, memory, 0) : nullptr;
    if (bitmap) {
        EXPECT_TRUE(platform::EncodePngBitmap(bitmap, level, png));
    }
    fi::Unload(bitmap);
    fi::CloseMemory(memory);
    return png;
}

const JpegCase kPlainJpegs[] = {
    {"4:2:0", 333, 251, 2, 2},
    {"4:4:4", 120, 77, 1, 1},
    {"4:2:2", 97, 64, 2, 1},
    {"4:4:0", 64, 97, 1, 2},
    {"restart intervals", 211, 150, 2, 2, 3},
    {"one pixel", 1, 1, 2, 2},
    {"odd sides", 17, 9, 2, 2},
    {"a wide strip", 1275, 40, 2, 2},
};

}  // namespace

TEST(JpegToPng, PlainJpegsCodeThePngOfTheImageLibrarysBitmap)
{
    for (const JpegCase& c : kPlainJpegs) {
        std::vector<uint8_t> jpeg = MakeJpeg(c);
        // Streamed through zlib (2) and gathered for libdeflate (6).
        for (int level : {2, 6}) {
            SCOPED_TRACE(std::string(c.label) + " level " + std::to_string(level));
            const std::vector<uint8_t> expected = LibraryWay(jpeg, level);
            ASSERT_FALSE(expected.empty());
            // The library's pHYs of a 150 dpi JFIF density.
            std::vector<uint8_t> png;
            ASSERT_TRUE(platform::CodeJpegAsPng(jpeg.data(), jpeg.size(), 5906, 5906, level, png));
            EXPECT_EQ(png, expected);
        }
    }
}

TEST(JpegToPng, OtherPicturesAreLeftToTheCaller)
{
    const JpegCase plain{"plain", 64, 48, 2, 2};
    struct Case {
        const char* label;
        std::vector<uint8_t> jpeg;
    };
    std::vector<Case> cases;
    for (const JpegCase& c : {JpegCase{"grey", 64, 48, 1, 1, 0, true}, JpegCase{"progressive", 64, 48, 2, 2, 0, false, true},
                              JpegCase{"RGB colours", 64, 48, 1, 1, 0, false, false, true},
                              JpegCase{"a comment", 64, 48, 2, 2, 0, false, false, false, "COM"},
                              JpegCase{"Exif", 64, 48, 2, 2, 0, false, false, false, "APP1"},
                              JpegCase{"a colour profile", 64, 48, 2, 2, 0, false, false, false, "APP2"}})
        cases.push_back({c.label, MakeJpeg(c)});
    std::vector<uint8_t> whole = MakeJpeg(plain);
    cases.push_back({"cut in half", std::vector<uint8_t>(whole.begin(), whole.begin() + long(whole.size() / 2))});
    std::vector<uint8_t> marked = whole;
    marked[marked.size() * 3 / 4] = 0xFF;  // an end of image inside the scan
    marked[marked.size() * 3 / 4 + 1] = 0xD9;
    cases.push_back({"a marker inside the scan", marked});
    cases.push_back({"not a picture", {'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'}});
    cases.push_back({"a start marker alone", {0xFF, 0xD8, 0xFF, 0xD9}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> out = {1, 2, 3};
        EXPECT_FALSE(platform::CodeJpegAsPng(c.jpeg.data(), c.jpeg.size(), 5906, 5906, 2, out));
        EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
    }
    // The whole file, and levels the writer does not take.
    std::vector<uint8_t> out;
    EXPECT_TRUE(platform::CodeJpegAsPng(whole.data(), whole.size(), 5906, 5906, 2, out));
    for (int level : {-1, 10}) {
        std::vector<uint8_t> untouched = {4};
        EXPECT_FALSE(platform::CodeJpegAsPng(whole.data(), whole.size(), 5906, 5906, level, untouched));
        EXPECT_EQ(untouched, std::vector<uint8_t>{4});
    }
    EXPECT_FALSE(platform::CodeJpegAsPng(nullptr, 0, 5906, 5906, 2, out));
}

TEST(JpegToPng, SaveFlagsGiveTheLevelsTheImageLibraryReads)
{
    struct Case {
        int flags;
        bool taken;
        int level;
    };
    for (const Case& c : {Case{0, true, 6}, Case{2, true, 2}, Case{9, true, 9}, Case{10, true, 6},
                          Case{PNG_Z_NO_COMPRESSION, true, 0}, Case{PNG_INTERLACED, false, 0},
                          Case{0x40, false, 0}}) {
        SCOPED_TRACE(c.flags);
        int level = -1;
        EXPECT_EQ(platform::PngLevelOfSaveFlags(c.flags, level), c.taken);
        if (c.taken) {
            EXPECT_EQ(level, c.level);
        }
    }
}
