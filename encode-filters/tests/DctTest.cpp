// DCT (types 6 to 8): djpeg and jpegtran read every stream, quality rises
// with the type, and the markers and tables are those of the encoder.
#include "TestSupport.h"

#include "pixelcodec/DctFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using pctest::Bytes;
using pctest::Quote;

// Sizes that differ or an empty image give -1, which fails the greater-than checks of the callers.
// Otherwise the result is in decibels from the mean squared error: an error of 1 gives 10 x
// log10(65025), about 48.1.
double Psnr(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size() || a.empty())
        return -1;
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        se += d * d;
    }
    const double mse = se / double(a.size());
    // Identical images have no error to divide by, so they get a fixed 99.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The marker segments before the scan: marker -> payloads; the bytes after SOS in *scan.
std::multimap<int, Bytes> Segments(const Bytes& j, Bytes* scan = nullptr) {
    std::multimap<int, Bytes> out;
    // Starts behind the two bytes of the SOI marker, which has no length field.
    size_t at = 2;
    while (at + 4 <= j.size() && j[at] == 0xFF) {
        const int marker = j[at + 1];
        // The big-endian length counts its own two bytes but not the marker's. The payload
        // therefore runs from at + 4 to at + 2 + len: a length of 67 gives 65 payload bytes, and
        // the next segment starts 69 bytes further on.
        const size_t len = size_t(j[at + 2]) << 8 | j[at + 3];
        out.emplace(marker, Bytes(j.begin() + at + 4, j.begin() + std::min(j.size(), at + 2 + len)));
        at += 2 + len;
        // The coded data after SOS has no length field, so the walk has to stop here; at now
        // points to the first coded byte.
        if (marker == 0xDA) {
            if (scan != nullptr)
                scan->assign(j.begin() + at, j.end());
            break;
        }
    }
    return out;
}

// The input stays behind as in.jpg in the scratch folder, and the first test runs jpegtran on that
// same file. *ok needs both a zero exit status and a readable picture, so check it before using
// the pixels.
Bytes Djpeg(const pctest::ScratchDir& dir, const Bytes& jpeg, bool* ok) {
    pctest::WriteFile(dir.Path("in.jpg"), jpeg);
    *ok = pctest::Run("djpeg -pnm -outfile " + Quote(dir.Path("out.pnm")) + " " + Quote(dir.Path("in.jpg")) +
                      " 2>&1") == 0;
    pctest::Raster r;
    if (!pctest::ReadPnm(dir.Path("out.pnm"), r))
        *ok = false;
    return r.pixels;
}

TEST(DctEncoder, DjpegDecodesAndQualityRisesWithTheType) {
    pctest::ScratchDir dir;
    struct Image {
        const char* kind;
        uint32_t w, h;
    };
    // 203, 77, 37, 19 and 30 are not multiples of 8, so these images end in partial blocks; 1 x 1
    // is the extreme of that.
    for (const Image img : {Image{"color", 256, 192}, Image{"gray", 203, 77}, Image{"color", 37, 19},
                            Image{"gray", 1, 1}, Image{"color", 640, 30}}) {
        const pctest::Raster r = pctest::MakeRaster(dir, img.kind, img.w, img.h);
        // Starting from 0 makes type 6 pass a check too: the -1 that Psnr returns for a wrong size
        // is not greater than 0.
        double last = 0;
        for (int32_t type : {6, 7, 8}) {
            SCOPED_TRACE(std::string(img.kind) + " " + std::to_string(img.w) + "x" + std::to_string(img.h) + " type " +
                         std::to_string(type));
            EncodeImageInfo info = pctest::ImageInfo(r.width, r.height, r.components);
            const Bytes jpeg = pctest::EncodeWith(type, r.pixels, &info);
            // Fatal on purpose, because the next lines index back from the end of the stream.
            ASSERT_GT(jpeg.size(), 100u);
            EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
            EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
            bool ok = false;
            const Bytes decoded = Djpeg(dir, jpeg, &ok);
            ASSERT_TRUE(ok);
            const double psnr = Psnr(decoded, r.pixels);
            EXPECT_GT(psnr, last);
            // The fixed limits apply to the 256 x 192, 203 x 77 and 640 x 30 images. The 37 x 19
            // image has 703 pixels and, like the single pixel, only has to improve from type to
            // type.
            if (img.w * img.h > 5000) {
                EXPECT_GT(psnr, type == 6 ? 22.0 : type == 7 ? 30.0 : 38.0);
            }
            last = psnr;
            EXPECT_EQ(pctest::Run("jpegtran -copy none -outfile " + Quote(dir.Path("t.jpg")) + " " +
                                  Quote(dir.Path("in.jpg")) + " 2>&1"),
                      0);
            // No Adobe marker for grey or for colour with the transform.
            EXPECT_EQ(Segments(jpeg).count(0xEE), 0u);
        }
    }
}

TEST(DctEncoder, FourComponentsCarryTheAdobeMarkerWithTransform2) {
    pctest::ScratchDir dir;
    const pctest::Raster colour = pctest::MakeRaster(dir, "color", 64, 48);
    Bytes cmyk;
    // Complements red, green and blue and adds a fourth sample from the byte index. As i moves in
    // steps of 3, that sample runs 0, 3, ... 252 and repeats after 85 pixels, so the fourth plane
    // is not flat.
    for (size_t i = 0; i < colour.pixels.size(); i += 3) {
        cmyk.insert(cmyk.end(), {uint8_t(255 - colour.pixels[i]), uint8_t(255 - colour.pixels[i + 1]),
                                 uint8_t(255 - colour.pixels[i + 2]), uint8_t(i % 255)});
    }
    EncodeImageInfo info = pctest::ImageInfo(64, 48, 4);
    const Bytes jpeg = pctest::EncodeWith(PIXELCODEC_DCT_MEDIUM, cmyk, &info);
    const auto segs = Segments(jpeg);
    ASSERT_EQ(segs.count(0xEE), 1u);
    const Bytes& adobe = segs.find(0xEE)->second;
    // The payload is the name (5 bytes), a version and two flag words (6 bytes) and the transform
    // byte, which is therefore at index 11.
    ASSERT_EQ(adobe.size(), 12u);
    EXPECT_EQ(pctest::ToString(Bytes(adobe.begin(), adobe.begin() + 5)), "Adobe");
    EXPECT_EQ(adobe[11], 2);
    const Bytes& sof = segs.find(0xC0)->second;
    // Six bytes of precision, height, width and component count come first, then three bytes per
    // component beginning with its id.
    ASSERT_EQ(sof.size(), 6u + 12u);
    EXPECT_EQ(sof[5], 4);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(sof[6 + 3 * c], c + 1);
    pctest::WriteFile(dir.Path("cmyk.jpg"), jpeg);
    std::string out;
    EXPECT_EQ(pctest::Run("jpegtran -copy none -outfile " + Quote(dir.Path("t.jpg")) + " " + Quote(dir.Path("cmyk.jpg")) +
                          " 2>&1", &out), 0) << out;
    // The stream filter layer reads it back (libjpeg's Adobe handling).
    // Three components without the transform carry the marker with transform 0.
    pixelcodec::DCTParams p;
    p.Width = 16;
    p.Height = 16;
    p.Components = 3;
    p.Scale = 1;
    pixelcodec::CDCTFilter dct;
    // Begin returns the bytes of one MCU row: 16 pixels x 3 components x 8 lines = 384. The 768
    // bytes written below are two such rows.
    ASSERT_EQ(dct.Begin(0, &p), 16 * 3 * 8);
    const Bytes rgb(16 * 16 * 3, 90);
    EXPECT_EQ(dct.Write(rgb.data(), rgb.size()), 0);
    EXPECT_EQ(dct.End(), 0);
    const auto plain = Segments(dct.Output());
    ASSERT_EQ(plain.count(0xEE), 1u);
    EXPECT_EQ(plain.find(0xEE)->second[11], 0);
}

TEST(DctEncoder, TablesFollowTheScale) {
    pctest::ScratchDir dir;
    const pctest::Raster r = pctest::MakeRaster(dir, "gray", 32, 32);
    EncodeImageInfo info = pctest::ImageInfo(32, 32, 1);
    // Type 8: every quantisation value 1 and Huffman set B (DC luminance counts 0 0 6 3 1 1 1).
    const auto fine = Segments(pctest::EncodeWith(PIXELCODEC_DCT_HIGH, r.pixels, &info));
    const Bytes& dqt = fine.find(0xDB)->second;
    // One byte for precision and table number, then 64 values.
    ASSERT_EQ(dqt.size(), 65u);  // grey: one table
    for (size_t i = 1; i < 65; ++i)
        EXPECT_EQ(dqt[i], 1);
    const Bytes& dht = fine.find(0xC4)->second;
    EXPECT_EQ(Bytes(dht.begin(), dht.begin() + 8), Bytes({0x00, 0, 0, 6, 3, 1, 1, 1}));
    // Type 6: 103 x 2.5 is clamped to 255; set A (counts 0 1 5 1 1 1 1 1 1).
    const auto coarse = Segments(pctest::EncodeWith(PIXELCODEC_DCT_LOW, r.pixels, &info));
    const Bytes& q6 = coarse.find(0xDB)->second;
    // Indices 1 and 64 are the first and last values in zigzag order. 103 x 2.5 is 257.5, which an
    // 8-bit entry cannot hold.
    EXPECT_EQ(q6[64], 255);
    EXPECT_EQ(q6[1], 45);  // trunc(18 x 2.5 + 0.5)
    const Bytes& h6 = coarse.find(0xC4)->second;
    EXPECT_EQ(Bytes(h6.begin(), h6.begin() + 10), Bytes({0x00, 0, 1, 5, 1, 1, 1, 1, 1, 1}));
    // Colour: two quantisation tables and four Huffman tables.
    const pctest::Raster c = pctest::MakeRaster(dir, "color", 16, 16);
    EncodeImageInfo ci = pctest::ImageInfo(16, 16, 3);
    const auto col = Segments(pctest::EncodeWith(PIXELCODEC_DCT_MEDIUM, c.pixels, &ci));
    // Both tables share one segment: 2 x 65 bytes.
    EXPECT_EQ(col.find(0xDB)->second.size(), 130u);
    const Bytes& sos = col.find(0xDA)->second;
    // Component 1 uses DC and AC table 0, components 2 and 3 use table 1 of both classes. The
    // closing 0, 63, 0 is a sequential scan over the full coefficient range.
    EXPECT_EQ(Bytes(sos.begin(), sos.end()), Bytes({3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));
}

TEST(DctEncoder, AFlatBlockCodesDcZeroAndAnEndOfBlock) {
    // 128 is the level JPEG subtracts before the transform, so the block becomes 64 zeros. The
    // bits 010 010 00 make the byte 0x48.
    const Bytes flat(64, 128);
    EncodeImageInfo info = pctest::ImageInfo(8, 8, 1);
    Bytes scan;
    Segments(pctest::EncodeWith(PIXELCODEC_DCT_MEDIUM, flat, &info), &scan);
    // DC size 0 ("010" in set A) and EOB ("010"), padded with zero bits, then EOI.
    EXPECT_EQ(scan, Bytes({0x48, 0xFF, 0xD9}));
}

TEST(DctEncoder, PartialBlocksArePaddedWithZerosAfterTheShift) {
    // A 9-pixel row of 255: the second block holds one sample and seven
    // zeros (mid-grey after the shift), so it is not flat.
    pctest::ScratchDir dir;
    const Bytes white(9 * 8, 255);
    EncodeImageInfo info = pctest::ImageInfo(9, 8, 1);
    const Bytes jpeg = pctest::EncodeWith(PIXELCODEC_DCT_HIGH, white, &info);
    bool ok = false;
    const Bytes decoded = Djpeg(dir, jpeg, &ok);
    ASSERT_TRUE(ok);
    // 35 dB over these 72 samples allows a mean squared error of about 20.6.
    EXPECT_GT(Psnr(decoded, white), 35.0);
}

TEST(DctEncoder, RefusalsOfTheFilterAndTheDispatch) {
    pixelcodec::DCTParams p;
    p.Width = 8;
    p.Height = 16;
    p.Components = 1;
    p.Scale = 1;
    pixelcodec::CDCTFilter dct;
    ASSERT_EQ(dct.Begin(0, &p), 64);
    const Bytes rows(8 * 20, 7);
    // The order matters: the refused writes must leave the filter as it was, since the accepted
    // one still reports 8 of 16 rows left. The buffer holds 20 rows so that the oversized write
    // has real data behind it.
    EXPECT_EQ(dct.Write(rows.data(), 7), -2);        // not whole rows
    EXPECT_EQ(dct.Write(rows.data(), 8 * 4), -2);    // ends inside an MCU row
    EXPECT_EQ(dct.Write(rows.data(), 8 * 20), -1);   // too many rows
    EXPECT_EQ(dct.Write(rows.data(), 8 * 8), 8);     // one MCU row, 8 rows left
    EXPECT_EQ(dct.End(), -1);                        // rows missing: no end marker
    const Bytes& out = dct.Output();
    ASSERT_GE(out.size(), 2u);
    EXPECT_FALSE(out[out.size() - 2] == 0xFF && out[out.size() - 1] == 0xD9);
    pixelcodec::DCTParams zero = p;
    zero.Components = 0;
    pixelcodec::CDCTFilter refused;
    EXPECT_EQ(refused.Begin(0, &zero), -1);
    zero.Components = 2;
    EXPECT_EQ(refused.Begin(0, &zero), -1);
    uint8_t three = 3;
    pixelcodec::DCTParams badSampling = p;
    // One component needs one factor, so the address of a single byte serves as the array.
    badSampling.HSampling = &three;
    EXPECT_EQ(refused.Begin(0, &badSampling), -1);

    // The dispatch: input short of rows, wrong sizes and components give 0 in both modes.
    struct Case {
        const char* name;
        uint32_t w, h, c, size;
    };
    // Each size isolates its reason where it can: 16 x 15 x 3 is one row short, while the two- and
    // five-component inputs hold exactly the bytes their dimensions ask for. A height of 70000
    // does not fit the 16-bit field of the frame header.
    for (const Case k : {Case{"short of rows", 16, 16, 3, 16 * 15 * 3}, Case{"two components", 16, 16, 2, 16 * 16 * 2},
                         Case{"five components", 4, 4, 5, 80}, Case{"zero width", 0, 4, 1, 16},
                         Case{"too high", 1, 70000, 1, 70000}}) {
        SCOPED_TRACE(k.name);
        const Bytes data(k.size, 100);
        EncodeImageInfo info = pctest::ImageInfo(k.w, k.h, k.c);
        EXPECT_TRUE(pctest::EncodeWith(PIXELCODEC_DCT_MEDIUM, data, &info).empty());
        EXPECT_TRUE(pctest::EncodeWith(PIXELCODEC_DCT_MEDIUM, data, &info, 1).empty());
    }
}

TEST(DctEncoder, SixteenPixelMcusFromSamplingFactors) {
    pctest::ScratchDir dir;
    const pctest::Raster r = pctest::MakeRaster(dir, "color", 50, 40);
    // Factors of 2 for the first component give MCUs of 16 x 16 pixels, so Begin returns 50 x 3 x
    // 16 = 2400 bytes.
    const uint8_t h[3] = {2, 1, 1}, v[3] = {2, 1, 1};
    pixelcodec::DCTParams p;
    p.Width = 50;
    p.Height = 40;
    p.Components = 3;
    p.Scale = 0.5;
    p.HSampling = h;
    p.VSampling = v;
    p.ColorTransform = 1;
    pixelcodec::CDCTFilter dct;
    ASSERT_EQ(dct.Begin(0, &p), 50 * 3 * 16);
    // The 6000 bytes are two and a half MCU rows. The half is acceptable because it ends the
    // image; End returning 0 confirms that the rows were taken.
    dct.Write(r.pixels.data(), r.pixels.size());
    ASSERT_EQ(dct.End(), 0);
    bool ok = false;
    const Bytes decoded = Djpeg(dir, dct.Output(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_GT(Psnr(decoded, r.pixels), 25.0);
}

}  // namespace
