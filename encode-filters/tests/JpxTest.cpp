// JPEG 2000 (types 9 to 11): OpenJPEG's tools read the codestream; the
// rate, the refusals and the accumulation of the glue.
#include "TestSupport.h"

#include "pixelcodec/JpxEncoder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using pctest::Bytes;
using pctest::Quote;

// PPM rows (R, G, B, top first) as the JPEG 2000 input (B, G, R, bottom first, unpadded).
Bytes BottomUpBgr(const pctest::Raster& r) {
    // Output and input have the same size, since only the order of the bytes changes and no row
    // padding is added here.
    const size_t row = size_t(r.width) * 3;
    Bytes out(r.pixels.size());
    // In a 2x2 raster (row = 6) the pass y = 0, x = 0, c = 0 writes out[6] from pixels[2]: the
    // blue of the top left pixel opens the second, last stored row.
    for (size_t y = 0; y < r.height; ++y)
        for (size_t x = 0; x < r.width; ++x)
            for (int c = 0; c < 3; ++c)
                out[(r.height - 1 - y) * row + x * 3 + c] = r.pixels[y * row + x * 3 + (2 - c)];
    return out;
}

// pctest::ImageInfo leaves BitsPerPixel at zero, so the 24 bits of a B, G, R pixel are set here.
EncodeImageInfo JpxInfo(uint32_t w, uint32_t h) {
    EncodeImageInfo info = pctest::ImageInfo(w, h, 3);
    info.BitsPerPixel = 24;
    return info;
}

TEST(JpxEncoder, OpenJpegToolsReadTheCodestreamAndSizeFollowsTheRate) {
    pctest::ScratchDir dir;
    // Rows of 256 pixels take 768 bytes, a multiple of 4; rows of 101 take 303, so this size also
    // takes the path where rows need padding.
    for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{256, 200}, {101, 67}}) {
        const pctest::Raster r = pctest::MakeRaster(dir, "color", w, h);
        const Bytes input = BottomUpBgr(r);
        // Starts again for each picture size, so sizes are compared across rates of one picture
        // and not between pictures.
        size_t last = 0;
        for (const auto& [type, rate] : {std::pair<int32_t, double>{9, 0.008}, {10, 0.02}, {11, 0.05}}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " type " + std::to_string(type));
            EncodeImageInfo info = JpxInfo(w, h);
            const Bytes j2k = pctest::EncodeWith(type, input, &info);
            ASSERT_GT(j2k.size(), 4u);
            // FF 4F is the start of codestream marker and FF D9 the end marker, so the output is a
            // bare codestream without a JP2 box around it.
            EXPECT_EQ(Bytes(j2k.begin(), j2k.begin() + 2), Bytes({0xFF, 0x4F}));
            EXPECT_EQ(Bytes(j2k.end() - 2, j2k.end()), Bytes({0xFF, 0xD9}));
            EXPECT_GT(j2k.size(), last);
            // The rate is a share of the raw bytes, with 15 percent and 400 bytes of slack. Type 9
            // at 256x200 allows 0.008 * 153600 * 1.15 + 400, about 1813 bytes; at 101x67 the limit
            // is about 587, most of it the fixed part for headers.
            EXPECT_LE(double(j2k.size()), rate * w * h * 3 * 1.15 + 400);
            last = j2k.size();
            pctest::WriteFile(dir.Path("x.j2k"), j2k);
            std::string dump;
            // Both output streams are collected, because the text is searched below for the coding
            // parameters.
            ASSERT_EQ(pctest::Run("opj_dump -i " + Quote(dir.Path("x.j2k")) + " 2>&1", &dump), 0);
            EXPECT_NE(dump.find("numcomps=3"), std::string::npos) << dump;
            EXPECT_NE(dump.find("numlayers=1"), std::string::npos) << dump;
            EXPECT_NE(dump.find("mct=1"), std::string::npos) << dump;
            ASSERT_EQ(pctest::Run("opj_decompress -i " + Quote(dir.Path("x.j2k")) + " -o " + Quote(dir.Path("x.ppm")) +
                                  " >/dev/null 2>&1"),
                      0);
            pctest::Raster back;
            ASSERT_TRUE(pctest::ReadPnm(dir.Path("x.ppm"), back));
            EXPECT_EQ(back.width, w);
            EXPECT_EQ(back.height, h);
            // Orientation and channel order survive: the mean of each channel.
            for (int c = 0; c < 3; ++c) {
                // Lossy coding changes single samples, so sums over the whole channel are
                // compared; the tolerance is 6 of 255 levels.
                double a = 0, b = 0;
                // Starting at c and stepping by 3 picks one channel out of the interleaved R, G, B
                // samples.
                for (size_t i = c; i < r.pixels.size(); i += 3) {
                    a += r.pixels[i];
                    b += back.pixels[i];
                }
                EXPECT_NEAR(a / (w * h), b / (w * h), 6.0) << "channel " << c;
            }
        }
    }
}

TEST(JpxEncoder, OnePixelImageIsPaddedAndCoded) {
    EncodeImageInfo info = JpxInfo(1, 1);
    // One pixel is a row of 3 bytes in the order B, G, R, the shortest row that needs padding to a
    // multiple of 4.
    const Bytes j2k = pctest::EncodeWith(PIXELCODEC_JPX_HIGH, Bytes({10, 200, 30}), &info);
    ASSERT_GT(j2k.size(), 4u);
    EXPECT_EQ(Bytes(j2k.begin(), j2k.begin() + 2), Bytes({0xFF, 0x4F}));
    EXPECT_EQ(Bytes(j2k.end() - 2, j2k.end()), Bytes({0xFF, 0xD9}));
}

TEST(JpxEncoder, RatesAndRefusalsOfTheGlue) {
    pctest::ScratchDir dir;
    const pctest::Raster r = pctest::MakeRaster(dir, "color", 64, 64);
    const Bytes rows = BottomUpBgr(r);  // 192-byte rows: no padding
    EncodeImageInfo info = JpxInfo(64, 64);
    struct Case {
        float rate;
        int final;
        bool accepted;
    };
    // Both ends, 0.001 and 1.0, are accepted, and the next two values lie just outside them. NaN
    // compares false with any bound, so a range check has to be written in a way that still
    // refuses it. The last case has a good rate but a final flag other than 0 or 1.
    for (const Case c : {Case{0.001f, 1, true}, Case{1.0f, 1, true}, Case{0.0009f, 1, false}, Case{1.01f, 1, false},
                         Case{std::nanf(""), 1, false}, Case{0.05f, 2, false}}) {
        SCOPED_TRACE(c.rate);
        // A new encoder for each case, because one that has finished an image refuses further data
        // and would spoil the next case.
        pixelcodec::CJpxEncoder jpx;
        ASSERT_EQ(jpx.Prepare(info), 0);
        std::vector<uint8_t> out;
        // Append returns 0 when it accepts and 1 when it refuses; a refusal must leave the output
        // empty.
        EXPECT_EQ(jpx.Append(rows.data(), rows.size(), out, c.rate, c.final), c.accepted ? 0 : 1);
        EXPECT_EQ(out.empty(), !c.accepted);
    }
    // Two calls (final 0, then 1) give the codestream of one call; a third is refused.
    pixelcodec::CJpxEncoder one, two;
    std::vector<uint8_t> a, b;
    ASSERT_EQ(one.Prepare(info), 0);
    ASSERT_EQ(one.Append(rows.data(), rows.size(), a, 0.02f, 1), 0);
    ASSERT_EQ(two.Prepare(info), 0);
    // 400 bytes are two rows of 192 and 16 bytes of the third, which also cuts a pixel in two (400
    // is no multiple of 3). The glue must therefore collect bytes, not rows or pixels.
    ASSERT_EQ(two.Append(rows.data(), 100 * 4, b, 0.02f, 0), 0);
    EXPECT_TRUE(b.empty());
    ASSERT_EQ(two.Append(rows.data() + 400, rows.size() - 400, b, 0.02f, 1), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(two.Append(rows.data(), rows.size(), b, 0.02f, 1), 1);
    two.Release(b);
    EXPECT_TRUE(b.empty());
    // Grey is refused; so are padded rows beyond 4,194,304 bytes and empty input.
    pixelcodec::CJpxEncoder grey;
    EXPECT_EQ(grey.Prepare(pctest::ImageInfo(8, 8, 1)), 1);
    // The image above leaves BitsPerPixel at 0. This one states 8 bits, so the refusal does not
    // hang on a missing depth.
    EncodeImageInfo greyInfo = pctest::ImageInfo(8, 8, 1);
    greyInfo.BitsPerPixel = 8;
    EXPECT_TRUE(pctest::EncodeWith(PIXELCODEC_JPX_LOW, Bytes(64, 1), &greyInfo).empty());
    EncodeImageInfo big = JpxInfo(1366, 1024);  // padded row 4100 bytes: 4,198,400 in all
    EXPECT_TRUE(pctest::EncodeWith(PIXELCODEC_JPX_LOW, Bytes(size_t(1366) * 3 * 1024, 1), &big).empty());
    EXPECT_TRUE(pctest::EncodeWith(PIXELCODEC_JPX_LOW, {}, &info).empty());
    // One byte less than the 64 * 64 * 3 = 12288 that the image needs.
    EXPECT_TRUE(pctest::EncodeWith(PIXELCODEC_JPX_LOW, Bytes(rows.begin(), rows.end() - 1), &info).empty());
    // The same short input in mode 1: a failure gives no ASCII85 text at all, not even the closing
    // "~>".
    EXPECT_TRUE(pctest::EncodeWith(PIXELCODEC_JPX_LOW, Bytes(rows.begin(), rows.end() - 1), &info, 1).empty());
}

}  // namespace
