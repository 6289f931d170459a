/*
 * Checks the way images and stencils take to a printer DC. HulShouldBand decides whether an image
 * is split, HulBandLayout lays out the pieces and StretchDibMaybeBanded draws an image whole or in
 * bands. DrawDibForPrinter puts out one-bit stencils by regions, a PostScript image mask or a
 * raster operation, depending on the print options. The layout functions are tested on numbers,
 * the drawing ones by reading back the page bitmap and the text and query count of a recording DC.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HULGdiPrint.h"
#include "render/PrintPathTestSupport.h"

namespace {

HULPrintOptions Options(int32_t outputMode, int32_t method, int32_t flags)
{
    return HULPrintOptions{outputMode, method, flags};
}

// Banding needs options with flag bit 0 set, positive sizes, a longest side above 1280 and a side
// ratio under a limit that lies between 40 and 60. Empty images, top-down images and null options
// answer false.
TEST(GdiPrintPath, WhichImagesAreBanded)
{
    const HULPrintOptions on = Options(1, 2, 0x1), off = Options(1, 2, 0);
    struct Case {
        int32_t w, h;
        const HULPrintOptions* options;
        bool banded;
    };
    const Case cases[] = {
        {4000, 100, &on, true},    // longest side above 1280, ratio 40
        {6000, 100, &on, false},   // ratio 60
        {1280, 1280, &on, false},  // not above 1280
        {1281, 1281, &on, true},
        {4000, -100, &on, false},  // top-down images never
        {4000, 100, &off, false},  // banding not allowed
        {4000, 100, nullptr, false},
        {0, 100, &on, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HulShouldBand(c.w, c.h, c.options), c.banded) << c.w << "x" << c.h;
}

TEST(GdiPrintPath, BandLayoutAndSubsampling)
{
    // A 1280 x 1680 band at 8 bits with step 3 is sent as 426 x 560 source pixels.
    auto bands = HulBandLayout(1280, 1680, 8, 3);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].sw, 426);
    EXPECT_EQ(bands[0].sh, 560);
    // Below 8 bits only rows are skipped.
    bands = HulBandLayout(1280, 1680, 1, 3);
    // Pixels below 8 bits share a byte, so the columns stay at 1280 while the rows still shrink to
    // 1680 / 3 = 560.
    EXPECT_EQ(bands[0].sw, 1280);
    EXPECT_EQ(bands[0].sh, 560);
    // 3000 x 2000: three columns of bands, two rows of bands, the edges cut.
    bands = HulBandLayout(3000, 2000, 24, 1);
    ASSERT_EQ(bands.size(), 6u);
    // A band is at most 1280 x 1680, so the last one starts at column 2 * 1280 = 2560 and row 1680
    // and keeps 3000 - 2560 = 440 columns and 2000 - 1680 = 320 rows.
    EXPECT_EQ(bands[5].px, 2560);
    EXPECT_EQ(bands[5].r0, 1680);
    EXPECT_EQ(bands[5].bw, 440);
    EXPECT_EQ(bands[5].bh, 320);
}

// A 24-bit bottom-up test image whose pixels tell where they are.
struct RgbImage {
    GdiBitmapInfo info{};
    std::vector<uint8_t> bits;
    RgbImage(int32_t w, int32_t h)
    {
        info.header = GdiDibHeader(w, h, 24);
        // DIB rows are padded to whole 32-bit words: 2 pixels take 48 bits, rounded up to 8 bytes,
        // so pixel addresses must use the stride and not 3 * w.
        const int32_t stride = ((w * 24 + 31) / 32) * 4;
        bits.assign(size_t(stride) * size_t(h), 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = bits.data() + size_t(y) * size_t(stride) + size_t(x) * 3;
                // Blue follows the column, green the stored row and red the 100-pixel block,
                // wrapping at 256, so a band read from the wrong offset gives other colours.
                p[0] = uint8_t(x * 7);
                p[1] = uint8_t(y * 3);
                p[2] = uint8_t((x / 100 + y / 100) * 40);
            }
    }
};

// At 3000 x 200 the image is longer than 1280 and has a ratio of 15, so the flag splits it into
// columns of 1280, 1280 and 440. The page is 10 pixels larger both ways and is compared in full,
// so writing outside the image would count too.
TEST(GdiPrintPath, BandsDrawWhatOneCallDrawsAndLeaveTheHeaderAlone)
{
    RgbImage image(3000, 200);
    const GdiBitmapInfoHeader before = image.info.header;
    auto whole = CGdiBitmap::CreateDibSection(GdiDibHeader(3010, 210, 24));
    auto banded = CGdiBitmap::CreateDibSection(GdiDibHeader(3010, 210, 24));
    CGdiDc a, b;
    a.SelectBitmap(whole.get());
    b.SelectBitmap(banded.get());
    const HULPrintOptions none = Options(0, 2, 0), bands = Options(0, 2, 0x1);
    StretchDibMaybeBanded(a, 5, 7, 3000, 200, &image.info, image.bits.data(), GDI_SRCCOPY, &none);
    StretchDibMaybeBanded(b, 5, 7, 3000, 200, &image.info, image.bits.data(), GDI_SRCCOPY, &bands);
    // Drawing in bands may not leave a band's width or height in the caller's header.
    EXPECT_EQ(std::memcmp(&image.info.header, &before, sizeof before), 0);
    int differ = 0;
    for (int32_t y = 0; y < 210; ++y)
        for (int32_t x = 0; x < 3010; ++x)
            differ += whole->GetRgb(x, y) != banded->GetRgb(x, y);
    EXPECT_EQ(differ, 0);
    // The picture's bottom row is stored row 0: x 1500 gives blue 1500 * 7 mod 256, red 15 * 40 mod 256.
    EXPECT_EQ(banded->GetRgb(5 + 1500, 7 + 199), 0x580004u);
}

TEST(GdiPrintPath, SubsampledBandsStretchBack)
{
    // 8-bit grey image, subsampled by 2 (no pass-through) and 3 (pass-through).
    const int32_t w = 2000, h = 90;
    std::vector<uint8_t> header(40 + 256 * 4);
    GdiBitmapInfoHeader hd = GdiDibHeader(w, h, 8);
    std::memcpy(header.data(), &hd, 40);
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t e = i << 16 | i << 8 | i;
        std::memcpy(header.data() + 40 + 4 * i, &e, 4);
    }
    const auto* info = reinterpret_cast<const GdiBitmapInfo*>(header.data());
    std::vector<uint8_t> bits(size_t(w) * h, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            bits[size_t(y) * w + size_t(x)] = uint8_t(x < 1000 ? 0 : 255);
    for (bool offers : {false, true}) {
        RecordingDc dc(offers);
        auto page = CGdiBitmap::CreateDibSection(GdiDibHeader(w, h, 24));
        dc.SelectBitmap(page.get());
        const HULPrintOptions sub = Options(1, 2, 0x101);
        StretchDibMaybeBanded(dc, 0, 0, w, h, info, bits.data(), GDI_SRCCOPY, &sub);
        // The image makes two bands, 1280 and 720 wide, yet the driver is asked about pass-through
        // once.
        EXPECT_EQ(dc.queries, 1);
        EXPECT_EQ(page->GetRgb(10, 10), 0u);
        // With step 2 the second band is sent as 360 x 45 pixels. Drawn at that size it would end
        // at column 1640 and row 45 and leave the page black here, so white shows that it was
        // stretched back.
        EXPECT_EQ(page->GetRgb(1990, 80), 0xFFFFFFu);
    }
}

struct StencilCase {
    const char* what;
    HULPrintOptions options;
    bool offers;
    int queries;
    bool postScript;  // an image mask went to the driver
    bool painted;     // GDI painted the ink pixels
};

// Methods 0, 1 and 2 select regions, image mask and raster operation. Method 1 asks the driver
// first and lets GDI paint if the answer is no; with output mode 0 it paints without asking.
TEST(GdiPrintPath, StencilMethods)
{
    const StencilCase cases[] = {
        {"regions", Options(1, 0, 0), true, 0, false, true},
        {"image mask", Options(1, 1, 0), true, 1, true, false},
        {"image mask, driver without pass-through", Options(1, 1, 0), false, 1, false, true},
        {"image mask, output mode 0 never asks", Options(0, 1, 0), true, 0, false, true},
        {"raster operation", Options(1, 2, 0), true, 0, false, true},
        {"unknown method prints nothing", Options(1, 7, 0), true, 0, false, false},
    };
    TextDib dib({"0011", "0011"}, true);  // entry 0 black: bits 0 are ink
    const uint8_t ink[3] = {0x00, 0x00, 0xFF};  // blue, green, red: red
    for (const StencilCase& c : cases) {
        RecordingDc dc(c.offers);
        auto page = CGdiBitmap::CreateDibSection(GdiDibHeader(8, 4, 24));
        dc.SelectBitmap(page.get());
        GdiFillRgn(dc, CGdiRegion(0, 0, 8, 4), *GdiCreateSolidBrush(0xFFFFFF));
        auto brush = GdiCreateSolidBrush(0x0000FF);
        dc.SelectBrush(brush.get());
        DrawDibForPrinter(dc, 2, 1, 4, 2, dib.info(), dib.bits.data(), GDI_STENCIL_ROP, brush.get(), &c.options, ink);
        EXPECT_EQ(dc.queries, c.queries) << c.what;
        EXPECT_EQ(dc.text.find("imagemask") != std::string::npos, c.postScript) << c.what;
        if (c.postScript) {
            // currentrgbcolor leaves the driver's colour on the PostScript stack, the ink is set,
            // and the bare setrgbcolor checked next takes the old colour back.
            EXPECT_NE(dc.text.find("\ncurrentrgbcolor\n\n1.00 0.00 0.00 setrgbcolor\n"), std::string::npos);
            EXPECT_NE(dc.text.find("\nsetrgbcolor\n"), std::string::npos);
        }
        EXPECT_EQ(page->GetRgb(2, 1) == 0xFF0000u, c.painted) << c.what;
        EXPECT_EQ(page->GetRgb(3, 2) == 0xFF0000u, c.painted) << c.what;
        EXPECT_EQ(page->GetRgb(4, 1), 0xFFFFFFu) << c.what;  // bits 1: not ink
        EXPECT_EQ(page->GetRgb(1, 1), 0xFFFFFFu) << c.what;
    }
}

TEST(GdiPrintPath, StencilRegionsPolarityAndBatches)
{
    // Entry 0 white: the pixels whose bit is 1 are ink, painted in entry 1 without a brush.
    TextDib white({"0110"}, false, 0xFFFFFF, 0x0000FF);
    std::vector<GdiRect> rects;
    ASSERT_TRUE(StencilRegionBatches(white.info(), white.bits.data(), 10, 20, 8, 2,
                                     [&](const std::vector<GdiRect>& r) { rects = r; }));
    ASSERT_EQ(rects.size(), 1u);
    // Scaling 4 x 1 to 8 x 2 doubles ink columns 1 and 2 into 2 to 5, and the offset of 10 gives
    // 12 up to, but not including, 16.
    EXPECT_EQ(rects[0].left, 12);
    EXPECT_EQ(rects[0].right, 16);
    EXPECT_EQ(rects[0].top, 20);
    EXPECT_EQ(rects[0].bottom, 22);
    CGdiDc dc;
    auto page = CGdiBitmap::CreateDibSection(GdiDibHeader(4, 1, 24));
    dc.SelectBitmap(page.get());
    FillStencilRegions(nullptr, white.info(), white.bits.data(), dc, 0, 0, 4, 1);
    // A pixel that is not ink is left alone: the page starts black and stays black here, although
    // entry 0 is white.
    EXPECT_EQ(page->GetRgb(0, 0), 0u);
    EXPECT_EQ(page->GetRgb(1, 0), 0x0000FFu);

    struct Case {
        int32_t rows;
        std::vector<size_t> batches;  // rectangles per batch
    };
    // Rectangles are handed over in groups of at most 600, so 1201 rows give 600, 600 and 1, and
    // exactly 600 give a single batch with no empty one after it. Equal runs in neighbouring rows
    // are not merged.
    for (const Case& c : {Case{1200, {600, 600}}, Case{1201, {600, 600, 1}}, Case{599, {599}}, Case{600, {600}}}) {
        TextDib dib(std::vector<std::string>(size_t(c.rows), "10"), false);  // one ink run a row
        std::vector<size_t> seen;
        StencilRegionBatches(dib.info(), dib.bits.data(), 0, 0, 2, c.rows,
                             [&](const std::vector<GdiRect>& r) { seen.push_back(r.size()); });
        EXPECT_EQ(seen, c.batches) << c.rows;
    }
    RgbImage colour(2, 2);
    // A 24-bit image is no stencil and is refused with false, so a caller has to test the result.
    EXPECT_FALSE(StencilRegionBatches(&colour.info, colour.bits.data(), 0, 0, 2, 2, [](const auto&) {}));
}

}  // namespace
