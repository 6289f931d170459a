/*
 * Draws into small in-memory bitmaps through a DC and reads single pixels back to check raster
 * operations, stretched DIBs, regions built from rectangle lists, and escapes. A drawing test
 * creates a DIB section, selects it into a DC, sets any clip or origin, and only then draws. Brush
 * colours and CGdiDc::GetPixel have red in the low byte while CGdiBitmap::GetRgb has it in the
 * high byte, so one red reads as 0x0000FF or as 0xFF0000.
 */
#include "platform/GdiRaster.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 1-bit DIB of width w and the given rows (top first), palette entries 0 and 1.
struct OneBitDib {
    std::vector<uint8_t> storage;
    std::vector<uint8_t> bits;
    GdiBitmapInfo* info() { return reinterpret_cast<GdiBitmapInfo*>(storage.data()); }

    OneBitDib(int32_t w, const std::vector<std::string>& rows, bool topDown, uint32_t c0, uint32_t c1)
        : storage(40 + 8)
    {
        const int32_t h = int32_t(rows.size());
        GdiBitmapInfoHeader header = GdiDibHeader(w, topDown ? -h : h, 1);
        std::memcpy(storage.data(), &header, 40);
        std::memcpy(storage.data() + 40, &c0, 4);
        std::memcpy(storage.data() + 44, &c1, 4);
        // DIB rows are padded to whole 32-bit words: a width of 2 needs one byte of pixels but
        // takes 4.
        const int32_t stride = ((w + 31) / 32) * 4;
        bits.assign(size_t(stride) * size_t(h), 0);
        for (int32_t y = 0; y < h; ++y) {
            // A bottom-up image stores picture row 0 last: with h = 2 it goes to memory row 1.
            uint8_t* row = bits.data() + size_t(topDown ? y : h - 1 - y) * size_t(stride);
            // The leftmost pixel is the highest bit of its byte: x = 0 sets 0x80, x = 9 sets 0x40
            // in the second byte. Each string must hold at least w characters.
            for (int32_t x = 0; x < w; ++x)
                if (rows[size_t(y)][size_t(x)] == '1')
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
};

TEST(GdiRaster, RopTable)
{
    struct Case {
        uint32_t rop, p, s, d, out;
    };
    // In the MERGEPAINT row ~S is cut to 24 bits: 0xFFFF00 gives 0x0000FF, with nothing left above
    // the colour.
    const Case cases[] = {
        {GDI_SRCCOPY, 0x123456, 0xABCDEF, 0x777777, 0xABCDEF},
        {GDI_SRCPAINT, 0, 0x0F0F00, 0xF000F0, 0xFF0FF0},
        {GDI_SRCAND, 0, 0x0F0FFF, 0xFF00F0, 0x0F00F0},
        {GDI_MERGEPAINT, 0, 0xFFFF00, 0x000011, 0x0000FF},  // D | ~S
        // Stencil: black source pixels take the pattern, white keep the destination.
        {GDI_STENCIL_ROP, 0x3366CC, 0x000000, 0xFFFFFF, 0x3366CC},
        {GDI_STENCIL_ROP, 0x3366CC, 0xFFFFFF, 0x102030, 0x102030},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GdiApplyRop3(c.rop, c.p, c.s, c.d), c.out) << std::hex << c.rop;
}

TEST(GdiRaster, StretchDIBitsOrientationScaleAndStencil)
{
    auto target = CGdiBitmap::CreateDibSection(GdiDibHeader(8, 8, 24));
    CGdiDc dc(300, 300);
    dc.SelectBitmap(target.get());
    CGdiRegion all(0, 0, 8, 8);
    auto white = GdiCreateSolidBrush(0xFFFFFF);
    ASSERT_TRUE(GdiFillRgn(dc, all, *white));
    for (bool topDown : {false, true}) {
        OneBitDib dib(2, {"10", "00"}, topDown, 0x000000, 0xFFFFFF);  // entry 0 black
        ASSERT_TRUE(GdiFillRgn(dc, all, *white));
        auto red = GdiCreateSolidBrush(0x0000FF);
        dc.SelectBrush(red.get());
        // Doubled onto (2, 2): the top-left source pixel (white) keeps the page,
        // the other three (black) are painted red.
        EXPECT_EQ(GdiStretchDIBits(dc, 2, 2, 4, 4, 0, 0, 2, 2, dib.bits.data(), dib.info(), GDI_DIB_RGB_COLORS,
                                   GDI_STENCIL_ROP),
                  2);
        // A source pixel covers 2 x 2 target pixels, so (2, 2) and (3, 3) come from source (0, 0),
        // (4, 2) from (1, 0) and (2, 5) from (0, 1). (1, 1) and (6, 6) lie just outside the
        // destination. The 2 returned counts source rows, not the 4 rows painted.
        EXPECT_EQ(dc.GetPixel(2, 2), 0xFFFFFFu) << topDown;
        EXPECT_EQ(dc.GetPixel(3, 3), 0xFFFFFFu) << topDown;
        EXPECT_EQ(dc.GetPixel(4, 2), 0x0000FFu) << topDown;
        EXPECT_EQ(dc.GetPixel(2, 5), 0x0000FFu) << topDown;
        EXPECT_EQ(dc.GetPixel(1, 1), 0xFFFFFFu) << topDown;
        EXPECT_EQ(dc.GetPixel(6, 6), 0xFFFFFFu) << topDown;
        // The brush ends with this pass of the loop, so the DC has to let go of it first.
        dc.SelectBrush(nullptr);
    }
    OneBitDib dib(2, {"10"}, false, 0, 0xFFFFFF);
    // Refused: a source rectangle outside the image, a zero size, a palette usage.
    EXPECT_EQ(GdiStretchDIBits(dc, 0, 0, 2, 1, 1, 0, 2, 1, dib.bits.data(), dib.info(), 0, GDI_SRCCOPY), 0);
    EXPECT_EQ(GdiStretchDIBits(dc, 0, 0, 0, 1, 0, 0, 2, 1, dib.bits.data(), dib.info(), 0, GDI_SRCCOPY), 0);
    EXPECT_EQ(GdiStretchDIBits(dc, 0, 0, 2, 1, 0, 0, 2, 1, dib.bits.data(), dib.info(), 1, GDI_SRCCOPY), 0);
    EXPECT_EQ(GdiStretchDIBits(dc, 0, 0, 2, 1, 0, 0, 2, 1, nullptr, dib.info(), 0, GDI_SRCCOPY), 0);
    // Far outside the bitmap: accepted, nothing drawn.
    EXPECT_EQ(GdiStretchDIBits(dc, -100000, 2000000, 2, 1, 0, 0, 2, 1, dib.bits.data(), dib.info(), 0, GDI_SRCCOPY), 1);
}

TEST(GdiRaster, StretchDIBitsHonoursClipAndOrigin)
{
    auto target = CGdiBitmap::CreateDibSection(GdiDibHeader(6, -6, 32));
    CGdiDc dc;
    dc.SelectBitmap(target.get());
    CGdiRegion clip(0, 0, 3, 6);
    // The clip is in device coordinates and stays put when the origin moves: image columns 0 to 3
    // land on device columns 1 to 4, and the clip keeps 1 and 2.
    dc.SelectClipRegion(&clip);
    dc.SetViewportOrigin(1, 0);
    std::vector<uint8_t> px(4 * 4 * 4, 0x80);  // 4x4 grey, 32 bits
    GdiBitmapInfo info{GdiDibHeader(4, -4, 32), {0}};
    GdiStretchDIBits(dc, 0, 0, 4, 4, 0, 0, 4, 4, px.data(), &info, 0, GDI_SRCCOPY);
    EXPECT_EQ(target->GetRgb(1, 1), 0x808080u);
    EXPECT_EQ(target->GetRgb(2, 3), 0x808080u);
    EXPECT_EQ(target->GetRgb(0, 1), 0u);  // left of the origin
    EXPECT_EQ(target->GetRgb(3, 1), 0u);  // outside the clip
}

TEST(GdiRaster, RegionsOfRectangles)
{
    std::vector<uint8_t> data(32 + 3 * 16);
    auto* rgn = reinterpret_cast<GdiRgnData*>(data.data());
    rgn->header = {32, GDI_RDH_RECTANGLES, 3, 0, {0, 0, 0, 0}};
    const GdiRect rects[3] = {{4, 1, 1, 2}, {2, 1, 6, 3}, {5, 5, 5, 9}};  // reversed, overlapping, empty
    std::memcpy(data.data() + 32, rects, sizeof rects);
    auto region = GdiExtCreateRegion(nullptr, uint32_t(data.size()), rgn);
    ASSERT_NE(region, nullptr);
    int32_t box[4];
    region->GetBox(box);
    // With its ends swapped the first rectangle spans x 1 to 4, y 1 to 2; joined with the second
    // the bounds are (1, 1, 6, 3). Counting the empty third would push the bottom to 9.
    EXPECT_EQ(box[0], 1);
    EXPECT_EQ(box[1], 1);
    EXPECT_EQ(box[2], 6);
    EXPECT_EQ(box[3], 3);
    EXPECT_TRUE(region->Contains(1, 1));
    // Inside the bounds but in neither rectangle: row 2 belongs to the second alone, which starts
    // at x = 2.
    EXPECT_FALSE(region->Contains(1, 2));
    EXPECT_TRUE(region->Contains(5, 2));
    // A count that the bytes do not hold, another type, a transform: refused.
    EXPECT_EQ(GdiExtCreateRegion(nullptr, uint32_t(data.size()) - 1, rgn), nullptr);
    rgn->header.type = 2;
    EXPECT_EQ(GdiExtCreateRegion(nullptr, uint32_t(data.size()), rgn), nullptr);
    rgn->header.type = GDI_RDH_RECTANGLES;
    EXPECT_EQ(GdiExtCreateRegion(rgn, uint32_t(data.size()), rgn), nullptr);
    // In 32-bit arithmetic this count times 16 bytes plus the 32-byte header wraps to 16, which
    // would seem to fit the 80 bytes given.
    rgn->header.count = 0x7FFFFFFF;
    EXPECT_EQ(GdiExtCreateRegion(nullptr, uint32_t(data.size()), rgn), nullptr);
    rgn->header.count = 0;
    auto empty = GdiExtCreateRegion(nullptr, 32, rgn);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->IsEmpty());

    auto target = CGdiBitmap::CreateDibSection(GdiDibHeader(8, 8, 24));
    CGdiDc dc;
    EXPECT_FALSE(GdiFillRgn(dc, *region, *GdiCreateSolidBrush(0xFF)));
    dc.SelectBitmap(target.get());
    dc.SetViewportOrigin(0, 1);
    ASSERT_TRUE(GdiFillRgn(dc, *region, *GdiCreateSolidBrush(0x0000FF)));
    // The origin moves the region's row 1 to bitmap row 2, so (1, 1) stays black and (5, 3) comes
    // from region point (5, 2).
    EXPECT_EQ(target->GetRgb(1, 2), 0xFF0000u);
    EXPECT_EQ(target->GetRgb(1, 1), 0u);
    EXPECT_EQ(target->GetRgb(5, 3), 0xFF0000u);
}

TEST(GdiDc, EscapesOfMemoryAndDisplayDcs)
{
    auto display = CGdiDc::CreateDisplayDc();
    EXPECT_EQ(display->GetDeviceCaps(GDI_LOGPIXELSX), 96);
    int32_t code = GDI_POSTSCRIPT_PASSTHROUGH;
    EXPECT_EQ(display->Escape(GDI_QUERYESCSUPPORT, 4, &code, nullptr), 0);
    code = GDI_QUERYESCSUPPORT;
    EXPECT_EQ(display->Escape(GDI_QUERYESCSUPPORT, 4, &code, nullptr), 1);
    // The code asked about is still a supported one, so the 0 comes from the length: 2 bytes
    // cannot hold it.
    EXPECT_EQ(display->Escape(GDI_QUERYESCSUPPORT, 2, &code, nullptr), 0);
}

}  // namespace
