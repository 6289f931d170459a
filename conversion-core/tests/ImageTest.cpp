// BMP files and the reduction of page images to the target resolution.
#include <cstring>
#include <memory>

#include "CoreTestSupport.h"
#include "core/BmpFile.h"
#include "core/ImageReduce.h"

namespace {

using Images = CoreTest;

QOBBitmapInfoHeader Header(int32_t width, int32_t height, uint16_t bits)
{
    QOBBitmapInfoHeader h{};
    h.size = 40;
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bitCount = bits;
    // 300 dpi is 300 / 0.0254, about 11811 pixels per metre.
    h.xPelsPerMeter = 11811;
    h.yPelsPerMeter = 11811;
    // The sign of the height is dropped because only the number of rows matters for the size. Rows
    // are padded to four bytes: 5 pixels of 24 bits take 15 bytes and are stored in 16, so 5 x 3
    // pixels give 48.
    h.sizeImage = static_cast<uint32_t>(BmpRowBytes(width, bits) * (height < 0 ? -height : height));
    return h;
}

// A 24-bit image whose pixel (x, y) of memory row y is (x, y, 7).
std::vector<uint8_t> Gradient(int32_t width, int32_t height)
{
    int64_t row = BmpRowBytes(width, 24);
    std::vector<uint8_t> bits(static_cast<size_t>(row * height), 0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = bits.data() + y * row + x * 3;
            // The casts keep the low eight bits, so the values start again at 0 from column 256
            // on; the tests read pixels below that.
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 7;
        }
    return bits;
}

TEST_F(Images, AWrittenBmpIsReadByAnOutsideToolAndBackByTheReader)
{
    QOBBitmapInfoHeader header = Header(5, 3, 24);
    std::vector<uint8_t> bits = Gradient(5, 3);
    BmpInfo info{header, {}};
    std::u16string path = WidePath("image.bmp");
    ASSERT_TRUE(WriteBmpFile(info, bits.data(), path.c_str(), nullptr));
    // 14 bytes of file header and 40 of info header, then three rows of 16 bytes.
    EXPECT_EQ(ReadFile(Path("image.bmp")).size(), 54u + 3 * 16);

    int status = 0;
    // Pixel (4, 2) is on the bottom row shown and must have blue 4, its column. Pixel (4, 0) is on
    // the top row and must have green 2, its row in memory.
    std::string seen = RunCommand("identify -format '%m %wx%h %[fx:round(p{4,2}.b*255)] %[fx:round(p{4,0}.g*255)]' '" +
                                      Path("image.bmp") + "' 2>&1",
                                  &status);
    // The skip leaves the test here, so without the tool the read-back below is not checked
    // either.
    if (status != 0)
        GTEST_SKIP() << "ImageMagick is not available";
    EXPECT_EQ(seen, "BMP3 5x3 4 2") << "rows bottom-up: the top row shown is memory row 2";

    BmpImage image;
    ASSERT_TRUE(ReadBmpFile(path.c_str(), image));
    EXPECT_EQ(image.info.header.width, 5);
    EXPECT_EQ(image.info.header.height, 3);
    ASSERT_EQ(image.pixelBytes, static_cast<int64_t>(bits.size()));
    EXPECT_EQ(std::memcmp(image.pixels.get(), bits.data(), bits.size()), 0);
}

TEST_F(Images, APaletteOfMoreThanTwoEntriesContinuesInItsOwnArray)
{
    QOBBitmapInfoHeader header = Header(4, 2, 8);
    header.colorsUsed = 4;
    // The record carries the first two palette entries of four bytes each; the header declares
    // four, so the other two are passed in separately.
    BmpInfo info{header, {1, 1, 1, 0, 2, 2, 2, 0}};
    const uint8_t rest[] = {3, 3, 3, 0, 4, 4, 4, 0};
    const uint8_t bits[] = {0, 1, 2, 3, 3, 2, 1, 0};
    std::u16string path = WidePath("grey.bmp");
    ASSERT_TRUE(WriteBmpFile(info, bits, path.c_str(), rest));
    std::string file = ReadFile(Path("grey.bmp"));
    // Headers, four palette entries of four bytes, and two rows of four bytes: 78 in all.
    ASSERT_EQ(file.size(), 54u + 16 + 8);
    EXPECT_EQ(static_cast<uint8_t>(file[10]), 54 + 16) << "pixel offset";
    EXPECT_EQ(file[54 + 12], 4);

    BmpImage image;
    ASSERT_TRUE(ReadBmpFile(path.c_str(), image));
    EXPECT_EQ(image.info.palette[4], 2);
    ASSERT_EQ(image.paletteBytes, 8);
    EXPECT_EQ(image.palette[4], 4);
    EXPECT_FALSE(WriteBmpFile(info, bits, path.c_str(), nullptr)) << "palette entries missing";
}

TEST_F(Images, HostileBmpFilesAreRefused)
{
    QOBBitmapInfoHeader header = Header(4, 4, 24);
    BmpInfo info{header, {}};
    std::vector<uint8_t> bits = Gradient(4, 4);
    ASSERT_TRUE(WriteBmpFile(info, bits.data(), WidePath("ok.bmp").c_str(), nullptr));
    const std::string good = ReadFile(Path("ok.bmp"));
    // Overwrites four bytes of the good file at one or two offsets; a second offset of 0 means
    // none. Width is at 18, height at 22, the 16-bit bit count at 28 and the compression at 30.
    // Four bytes written at 28 also cover the low half of the compression, so the odd bit count
    // case writes 0 at 30 again.
    auto patched = [&](size_t at, uint32_t value, size_t at2 = 0, uint32_t value2 = 0) {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        if (at2 != 0)
            std::memcpy(bytes.data() + at2, &value2, 4);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The huge values aim at the size arithmetic. 0x40000000 palette entries of four bytes are
    // 2^32 bytes, which is 0 in 32 bits, and the most negative height has no positive counterpart
    // in 32 bits.
    const Case cases[] = {
        {"empty", ""},
        {"not a bitmap", "XM" + good.substr(2)},
        {"cut in the header", good.substr(0, 40)},
        {"cut in the pixels", good.substr(0, good.size() - 1)},
        {"zero width", patched(18, 0)},
        {"negative width", patched(18, 0xFFFFFFFF)},
        {"huge width", patched(18, 0x7FFFFFFF)},
        {"huge height", patched(22, 0x7FFFFFFF)},
        {"most negative height", patched(22, 0x80000000)},
        {"zero height", patched(22, 0)},
        {"odd bit count", patched(28, 7, 30, 0)},
        {"compressed", patched(30, 1)},
        {"header size", patched(14, 12)},
        {"palette larger than the file", patched(28, 8, 46, 0x40000000)},
    };
    for (const Case& c : cases) {
        BmpImage image;
        EXPECT_FALSE(ParseBmp(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), image)) << c.what;
        EXPECT_EQ(image.pixels, nullptr) << c.what;
    }
    BmpImage image;
    EXPECT_FALSE(ReadBmpFile(WidePath("missing.bmp").c_str(), image));
    // The unchanged file must parse, so the refusals above come from the changes made to it.
    EXPECT_TRUE(ParseBmp(reinterpret_cast<const uint8_t*>(good.data()), good.size(), image));
}

TEST(FlipRows, RowsGoBottomUpAlignedAndRgbBecomesBgr)
{
    const uint8_t src[] = {1, 2, 3, 4, 5, 6,   // top row: two pixels
                           7, 8, 9, 10, 11, 12};
    uint8_t dst[16];
    // The 0xEE filling shows bytes that were not written. Two pixels take 6 bytes, and the 2
    // padding bytes of each row must become 0.
    std::memset(dst, 0xEE, sizeof dst);
    FlipRowsToBuffer(dst, src, 2, 2, 3);
    const uint8_t expected[] = {9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0};
    EXPECT_EQ(std::memcmp(dst, expected, sizeof expected), 0);
}

// Physical size of an image of `pixels` at `dpi`, in tenths of a millimetre.
double Units(int32_t pixels, double dpi)
{
    return pixels / dpi * 254.0;
}

TEST(Reduction, AColourImageOfTwiceTheTargetIsHalved)
{
    QOBBitmapInfoHeader header = Header(600, 400, 24);
    std::vector<uint8_t> bits = Gradient(600, 400);
    ConvertOptions options;
    options.ColorImageResolution = 150;
    QOBBitmapInfoHeader out{};
    std::unique_ptr<uint8_t[]> pixels;
    // 600 pixels over 508 units are 300 dpi, and the target of 150 gives a factor of 2. The result
    // is the byte count of the new pixels.
    int64_t bytes = ReduceImageToTargetDpi(header, bits.data(), Units(600, 300), Units(400, 300), &options, out, pixels);
    ASSERT_EQ(bytes, BmpRowBytes(300, 24) * 200);
    EXPECT_EQ(out.width, 300);
    EXPECT_EQ(out.height, 200);
    EXPECT_EQ(out.sizeImage, static_cast<uint32_t>(bytes));
    EXPECT_EQ(out.xPelsPerMeter, 11811 / 2);
    // Output (10, 20) averages source columns 20, 21 and rows 40, 41.
    const uint8_t* p = pixels.get() + 20 * BmpRowBytes(300, 24) + 10 * 3;
    EXPECT_EQ(p[0], 21);  // (20 + 21) / 2 rounded
    EXPECT_EQ(p[1], 41);
    EXPECT_EQ(p[2], 7);
}

TEST(Reduction, AFactorBelowTwoIsOneBilinearPass)
{
    QOBBitmapInfoHeader header = Header(600, 400, 24);
    std::vector<uint8_t> bits = Gradient(600, 400);
    ConvertOptions options;
    options.ColorImageResolution = 200;
    QOBBitmapInfoHeader out{};
    std::unique_ptr<uint8_t[]> pixels;
    ASSERT_GT(ReduceImageToTargetDpi(header, bits.data(), Units(600, 300), Units(400, 300), &options, out, pixels), 0);
    // 300 / 200 gives a factor of 1.5: 600 / 1.5 is 400, and 400 / 1.5 is 266.7, which becomes
    // 267.
    EXPECT_EQ(out.width, 400);
    EXPECT_EQ(out.height, 267);
    // Output x = 3 samples source x = 4.5: halfway between 4 and 5.
    const uint8_t* p = pixels.get() + 3 * 3;
    EXPECT_EQ(p[0], 5);  // 4.5 rounded
}

struct NoReduction {
    const char* what;
    uint16_t bits;
    int32_t target;
    double dpi;
    int32_t rows;
};

TEST(Reduction, IsLeftOutWhereItDoesNotApply)
{
    // The bilevel case has the factor 300 / 240 = 1.25, which rounds to 1 and would change
    // nothing.
    const NoReduction cases[] = {
        {"target 0", 24, 0, 300, 8},         {"negative target", 24, -5, 300, 8},
        {"already at the target", 24, 300, 300, 8}, {"below the target", 8, 600, 300, 8},
        {"4-bit images", 4, 100, 300, 8},    {"bilevel factor rounds to 1", 1, 240, 300, 8},
        {"one row", 24, 100, 300, 1},
    };
    for (const NoReduction& c : cases) {
        ConvertOptions options;
        // All three targets get the same value, so a case does not depend on which of them its bit
        // count selects.
        options.ColorImageResolution = options.GrayImageResolution = options.MonoImageResolution = c.target;
        QOBBitmapInfoHeader header = Header(64, c.rows, c.bits);
        std::vector<uint8_t> bits(static_cast<size_t>(header.sizeImage), 0x55);
        QOBBitmapInfoHeader out{};
        std::unique_ptr<uint8_t[]> pixels;
        EXPECT_EQ(ReduceImageToTargetDpi(header, bits.data(), Units(64, c.dpi), Units(c.rows, c.dpi), &options, out,
                                         pixels),
                  0)
            << c.what;
    }
    QOBBitmapInfoHeader header = Header(64, 8, 24);
    std::vector<uint8_t> bits(static_cast<size_t>(header.sizeImage));
    QOBBitmapInfoHeader out{};
    std::unique_ptr<uint8_t[]> pixels;
    EXPECT_EQ(ReduceImageToTargetDpi(header, bits.data(), 0, 0, nullptr, out, pixels), 0);
    EXPECT_EQ(ReduceImageToTargetDpi(header, nullptr, 100, 100, nullptr, out, pixels), 0);
}

TEST(Reduction, BilevelImagesKeepTheFirstPixelOfEachCell)
{
    // 600 x 4 pixels at 300 dpi; columns 0 and 3 of every row set.
    QOBBitmapInfoHeader header = Header(600, 4, 1);
    // 600 bits are 75 bytes, padded to 76.
    const int64_t row = BmpRowBytes(600, 1);
    std::vector<uint8_t> bits(static_cast<size_t>(header.sizeImage), 0);
    for (int y = 0; y < 4; ++y)
        bits[static_cast<size_t>(y * row)] = 0x90;
    ConvertOptions options;
    options.MonoImageResolution = 100;
    QOBBitmapInfoHeader out{};
    std::unique_ptr<uint8_t[]> pixels;
    ASSERT_GT(ReduceImageToTargetDpi(header, bits.data(), Units(600, 300), Units(4, 300), &options, out, pixels), 0);
    EXPECT_EQ(out.width, 200);
    EXPECT_EQ(out.height, 2);  // ceil(4 / 3)
    // 0x90 sets columns 0 and 3, and 0xC0 sets the first two output pixels. Each of these cells
    // has only one set column in three, so a majority vote would give 0 instead.
    EXPECT_EQ(pixels[0], 0xC0) << "cells start at columns 0 and 3, both set, then 6, not set";
}

TEST(Reduction, AFactorAboveTheRowCountUsesTheRowCount)
{
    QOBBitmapInfoHeader header = Header(64, 2, 8);
    std::vector<uint8_t> bits(static_cast<size_t>(header.sizeImage), 100);
    QOBBitmapInfoHeader out{};
    std::unique_ptr<uint8_t[]> pixels;
    // The factor 16 is more than the two rows, so 2 is used instead: 64 x 2 pixels become 32 x 1.
    ASSERT_GT(DownsampleImage(16.0, header, bits.data(), pixels, out), 0);
    EXPECT_EQ(out.height, 1);
    EXPECT_EQ(out.width, 32);
    EXPECT_EQ(pixels[0], 100);
}

TEST(Resample, CentresOfOutputSamplesMapIntoTheSource)
{
    // 2 x 1 source, black and white; 4 x 1 output.
    uint8_t src[8] = {0, 0, 0, 255, 255, 255, 0, 0};
    uint8_t dst[12] = {};
    // Output x maps to (x + 0.5) * 2 / 4 - 0.5. For x = 1 that is 0.25, and a quarter of 255 is
    // 63.75, expected as 63; for x = 2 it is 0.75, giving 191.25 and 191.
    ResampleBilinear24({4, 1, dst}, {2, 1, src});
    EXPECT_EQ(dst[0], 0);     // x = -0.25: clamped to the first sample
    EXPECT_EQ(dst[3], 63);    // x = 0.25
    EXPECT_EQ(dst[6], 191);   // x = 0.75
    EXPECT_EQ(dst[9], 255);   // x = 1.25: clamped
}

}  // namespace
