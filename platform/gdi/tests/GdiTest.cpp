/*
 * Tests bitmaps, DCs, regions, blending and cairo surfaces, mostly by drawing into a small DIB
 * section and comparing pixels or raw bytes. GetDibSection gives direct access to the memory, so
 * what SetRgb or a blend wrote can be checked against the stored byte order, row order and
 * padding. Two tests draw one scene by two routes and demand equal results, which guards the
 * faster routes against drifting from the plain one. Asking for pixels, rows or bits changes what
 * Untouched() and RowReached() report, so the order of calls matters in the tests of those.
 */
#include "platform/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/GdiSurface.h"

namespace {

TEST(GdiBitmap, DibSectionsAndOrientation)
{
    struct Case {
        int32_t height;
        uint16_t bits;
        int32_t rowBytes;
    };
    // Rows of 5 pixels are rounded up to a multiple of 4 bytes: 5 x 3 = 15 becomes 16 and 5 x 2 =
    // 10 becomes 12, while 5 x 4 = 20 stays.
    for (Case c : {Case{-3, 32, 20}, Case{3, 32, 20}, Case{3, 24, 16}, Case{-3, 24, 16}, Case{3, 16, 12}}) {
        auto b = CGdiBitmap::CreateDibSection(GdiDibHeader(5, c.height, c.bits));
        ASSERT_NE(b, nullptr);
        GdiDibSection dib;
        ASSERT_TRUE(b->GetDibSection(dib));
        EXPECT_EQ(dib.height, c.height);  // the sign tells the orientation
        EXPECT_EQ(dib.rowBytes, c.rowBytes);
        EXPECT_EQ(b->TopDown(), c.height < 0);
        b->SetRgb(1, 0, 0xFF8000);
        // Row 0 of the picture: the first row in memory when top-down, the last otherwise.
        const uint8_t* first = dib.bits + (c.height < 0 ? 0 : int64_t(dib.rowBytes) * 2);
        // This is the second byte of pixel 1: green at 24 and 32 bits, the high half of the word
        // at 16. For 0xFF8000 they hold 0x80 and 0x7E, so zero would mean the pixel went to
        // another row or place.
        EXPECT_NE(first[c.bits / 8 + 1], 0) << c.bits << " " << c.height;
        // Sixteen bits keep five per channel and the lost low bits come back as zeros: 0xFF
        // becomes 31 and then 0xF8, while 0x80 becomes 16 and returns unchanged.
        EXPECT_EQ(b->GetRgb(1, 0), c.bits == 16 ? 0xF88000u : 0xFF8000u);
    }
    // Creation reports an unsupported depth, a zero width or too large a width by returning null.
    EXPECT_EQ(CGdiBitmap::CreateDibSection(GdiDibHeader(5, 3, 8)), nullptr);
    EXPECT_EQ(CGdiBitmap::CreateDibSection(GdiDibHeader(0, 3, 32)), nullptr);
    EXPECT_EQ(CGdiBitmap::CreateDibSection(GdiDibHeader(40000, 3, 32)), nullptr);
    auto plain = CGdiBitmap::CreateCompatible(4, 4);
    GdiDibSection dib;
    // A compatible bitmap holds pixels but is no DIB section, so there is no section to describe.
    EXPECT_FALSE(plain->GetDibSection(dib));
}

TEST(GdiBitmap, BitsHoldTheirFirstValueWhenFirstReached)
{
    // Each road to the bits (the section, a row, a pixel) finds every byte
    // at the first value: zero, or the fill asked for.
    for (int road = 0; road < 3; ++road)
        for (int fill : {-1, 0xFF, 0x5A}) {
            // A fill of -1 stands for leaving the argument out, which has to give zeros.
            auto b = fill < 0 ? CGdiBitmap::CreateDibSection(GdiDibHeader(7, 5, 24))
                              : CGdiBitmap::CreateDibSection(GdiDibHeader(7, 5, 24), uint8_t(fill));
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(b->Untouched());
            const uint8_t want = fill < 0 ? 0 : uint8_t(fill);
            if (road == 2) {
                EXPECT_EQ(b->GetRgb(6, 4), uint32_t(want) << 16 | uint32_t(want) << 8 | want);
            } else if (road == 1) {
                EXPECT_EQ(b->Row(4)[0], want);
            }
            // Reading one pixel or asking for one row is enough to end the untouched state; on
            // road 0 nothing has asked for the bits yet.
            EXPECT_EQ(b->Untouched(), road == 0);
            GdiDibSection dib;
            ASSERT_TRUE(b->GetDibSection(dib));
            EXPECT_FALSE(b->Untouched());
            // The count covers the padding too: 7 pixels take 21 bytes of a 24-byte row, and the
            // last 3 must hold the first value as well.
            for (int32_t k = 0; k < dib.rowBytes * 5; ++k)
                ASSERT_EQ(dib.bits[k], want) << road << " " << fill << " " << k;
        }
}

TEST(GdiBitmap, LargeBitsStartOnHugePageBoundariesWithTheirFirstValue)
{
    // A page raster's size (and one just past the 4 MiB mark) on a 2 MiB
    // boundary, small ones wherever; every kind starts with its first value.
    struct Case {
        int32_t width, height;
        uint16_t bits;
        bool aligned;
    };
    // The second case takes 4100 x 1024 = 4198400 bytes, 4096 more than 4 MiB. The first takes
    // about 25 MB, the third only 30000 bytes.
    for (const Case& c : {Case{2550, -3300, 24, true}, Case{1025, 1024, 32, true}, Case{100, 100, 24, false}}) {
        for (uint8_t fill : {uint8_t(0), uint8_t(0xFF)}) {
            auto b = CGdiBitmap::CreateDibSection(GdiDibHeader(c.width, c.height, c.bits), fill);
            ASSERT_NE(b, nullptr);
            GdiDibSection d;
            ASSERT_TRUE(b->GetDibSection(d));
            // Small bitmaps may happen to be aligned as well, so nothing is asserted for them.
            if (c.aligned) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(d.bits) % (uintptr_t(2) << 20), 0u) << c.width;
            }
            const size_t size = size_t(d.rowBytes) * size_t(std::abs(c.height));
            // Start, middle and end are sampled instead of the whole raster, which keeps the test
            // quick while still reaching memory far from the start.
            EXPECT_EQ(d.bits[0], fill);
            EXPECT_EQ(d.bits[size / 2], fill);
            EXPECT_EQ(d.bits[size - 1], fill);
        }
        auto compatible = CGdiBitmap::CreateCompatible(c.width, std::abs(c.height));
        ASSERT_NE(compatible, nullptr);
        EXPECT_EQ(compatible->GetRgb(c.width - 1, std::abs(c.height) - 1), 0u);
        EXPECT_EQ(compatible->GetRgb(c.width / 2, 0), 0u);
    }
}

TEST(GdiBitmap, SixteenBitWords)
{
    auto b = CGdiBitmap::CreateDibSection(GdiDibHeader(2, -1, 16));
    GdiDibSection dib;
    b->GetDibSection(dib);
    b->SetRgb(0, 0, 0x000000);
    b->SetRgb(1, 0, 0xFFFFFF);
    // Words are stored low byte first. White is 0x7FFF because three channels of five bits fill
    // only 15 bits and the top one stays clear.
    EXPECT_EQ(dib.bits[0] | dib.bits[1] << 8, 0x0000);
    EXPECT_EQ(dib.bits[2] | dib.bits[3] << 8, 0x7FFF);
}

TEST(GdiDc, PixelsClipAndOrigin)
{
    auto b = CGdiBitmap::CreateDibSection(GdiDibHeader(10, 10, 24));
    CGdiDc dc(150, 120);
    EXPECT_EQ(dc.GetDeviceCaps(GDI_LOGPIXELSX), 150);
    EXPECT_EQ(dc.GetDeviceCaps(GDI_LOGPIXELSY), 120);
    EXPECT_EQ(dc.GetPixel(0, 0), GDI_CLR_INVALID);  // no bitmap
    dc.SelectBitmap(b.get());
    EXPECT_EQ(dc.SetPixel(2, 3, 0x0000FF), 0x0000FFu);  // COLORREF red
    EXPECT_EQ(b->GetRgb(2, 3), 0xFF0000u);
    // Columns run from 0 to 9, so x = 10 is the first one past the bitmap.
    EXPECT_EQ(dc.GetPixel(10, 0), GDI_CLR_INVALID);
    CGdiRegion clip(0, 0, 5, 5);
    dc.SelectClipRegion(&clip);
    EXPECT_EQ(dc.SetPixel(6, 6, 0), GDI_CLR_INVALID);
    int32_t box[4];
    dc.SetViewportOrigin(1, 1);
    dc.GetClipBox(box);
    // The clip box is given in logical coordinates: device columns 0 to 5 less the origin of 1 are
    // -1 to 4. The clip itself has not moved.
    EXPECT_EQ(box[0], -1);
    EXPECT_EQ(box[2], 4);
    EXPECT_EQ(dc.GetPixel(1, 2), 0x0000FFu);  // device pixel (2, 3)
    dc.SelectClipRegion(nullptr);
    CGdiRegion none;
    // With the clip removed there is no region to hand out, which is reported as false and not as
    // an empty region.
    EXPECT_FALSE(dc.GetClipRegion(none));
}

TEST(GdiRegion, Combine)
{
    CGdiRegion a(0, 0, 6, 1), b(4, 0, 10, 1);
    CGdiRegion x = a;
    x.Combine(b, 3);
    // Mode 3 keeps what lies in exactly one of the two: columns 0 to 3 and 6 to 9. The shared
    // columns 4 and 5 drop out.
    EXPECT_TRUE(x.Contains(0, 0));
    EXPECT_FALSE(x.Contains(4, 0));
    EXPECT_TRUE(x.Contains(9, 0));
    CGdiRegion d = a;
    d.Combine(b, 4);
    int32_t box[4];
    d.GetBox(box);
    // Mode 4 takes b away from a and leaves columns 0 to 3, so the exclusive right edge is 4.
    EXPECT_EQ(box[2], 4);
    d.Offset(10, 0);
    EXPECT_TRUE(d.Contains(10, 0));
    CGdiRegion e(5, 5, 5, 9);
    EXPECT_TRUE(e.IsEmpty());
}

TEST(GdiDc, AlphaBlend)
{
    auto dst = CGdiBitmap::CreateDibSection(GdiDibHeader(4, 4, 24));
    auto src = CGdiBitmap::CreateDibSection(GdiDibHeader(2, -2, 32));
    GdiDibSection s;
    src->GetDibSection(s);
    // Premultiplied half-transparent black, then opaque blue.
    const uint8_t px[8] = {0, 0, 0, 128, 255, 0, 0, 255};
    memcpy(s.bits, px, 8);
    CGdiDc dd, sd;
    dd.SelectBitmap(dst.get());
    sd.SelectBitmap(src.get());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            dst->SetRgb(x, y, 0xFFFFFF);
    EXPECT_TRUE(GdiAlphaBlend(dd, 1, 1, 2, 1, sd, 0, 0, 255, true));
    // White keeps (255 - 128) / 255 of its value and the black source adds nothing: 127, or 0x7F.
    // The source bytes run blue, green, red, alpha, so the opaque pixel lands as 0x0000FF.
    EXPECT_EQ(dst->GetRgb(1, 1), 0x7F7F7Fu);
    EXPECT_EQ(dst->GetRgb(2, 1), 0x0000FFu);
    EXPECT_FALSE(GdiAlphaBlend(dd, 0, 0, 3, 1, sd, 0, 0, 255, true));  // past the source
}

TEST(GdiDc, AlphaBlendOnEveryOrientationKeepsToClipAndOrigin)
{
    // A 3 x 2 source of premultiplied (b 100, g 50, r 0, a 128) with a
    // transparent corner, blended at (1, 1) past a viewport origin of (1, 0)
    // into white 24- and 32-bit bitmaps of both row orders, clipped to x < 4.
    for (uint16_t bits : {24, 32})
        for (int32_t height : {6, -6}) {
            auto dst = CGdiBitmap::CreateDibSection(GdiDibHeader(6, height, bits));
            auto src = CGdiBitmap::CreateDibSection(GdiDibHeader(3, -2, 32));
            GdiDibSection s;
            src->GetDibSection(s);
            for (int k = 0; k < 6; ++k) {
                const uint8_t px[4] = {100, 50, 0, 128};
                std::memcpy(s.bits + 4 * k, px, 4);
            }
            // The source is top-down, so its first four bytes are the top left pixel.
            std::memset(s.bits, 0, 4);  // the top left source pixel is transparent
            CGdiDc dd, sd;
            dd.SelectBitmap(dst.get());
            sd.SelectBitmap(src.get());
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 6; ++x)
                    dst->SetRgb(x, y, 0xFFFFFF);
            CGdiRegion clip(0, 0, 4, 6);
            dd.SelectClipRegion(&clip);
            dd.SetViewportOrigin(1, 0);
            ASSERT_TRUE(GdiAlphaBlend(dd, 1, 1, 3, 2, sd, 0, 0, 255, true));
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 6; ++x) {
                    // Logical (1, 1) is device (2, 1), so the 3 x 2 source spans columns 2 to 4
                    // and rows 1 to 2; the clip drops column 4, and the transparent corner leaves
                    // (2, 1) white.
                    const bool blended = y >= 1 && y <= 2 && x >= 2 && x <= 3 && !(x == 2 && y == 1);
                    // White contributes 255 x 127 / 255 = 127 to each channel; adding the
                    // premultiplied source gives red 127, green 177 and blue 227, which is
                    // 0x7FB1E3.
                    EXPECT_EQ(dst->GetRgb(x, y), blended ? 0x7FB1E3u : 0xFFFFFFu)
                        << bits << " bits, height " << height << ", " << x << "," << y;
                }
            if (bits == 32) {
                GdiDibSection d;
                dst->GetDibSection(d);
                // Picture row 2 of 6 is memory row 2 when top-down and memory row 3 when
                // bottom-up. The byte read there is the alpha of the blended pixel (3, 2).
                const int32_t memoryRow = height < 0 ? 2 : 6 - 1 - 2;
                EXPECT_EQ(d.bits[int64_t(memoryRow) * d.rowBytes + 3 * 4 + 3], 0xFF);
            }
        }
}

TEST(GdiDc, AlphaBlendOfWholeRowsEqualsThePixelRoad)
{
    // A blend that lies inside the clip takes whole rows; one clipped by a
    // single pixel goes pixel by pixel. Both give the same bytes elsewhere.
    for (uint16_t bits : {24, 32})
        for (uint8_t constant : {uint8_t(255), uint8_t(100)})
            for (bool perPixel : {true, false}) {
                auto src = CGdiBitmap::CreateDibSection(GdiDibHeader(7, -5, 32));
                GdiDibSection s;
                src->GetDibSection(s);
                // A fixed seed and unsigned arithmetic, which wraps by definition, give the same
                // source pixels on each run.
                uint32_t seed = 7;
                for (int k = 0; k < 35; ++k) {
                    seed = seed * 1103515245u + 12345u;
                    // Transparent pixels alone and in pairs (one at a row's end), opaque ones.
                    const uint8_t a = k % 6 == 0 || k % 9 >= 7 ? 0 : k % 5 == 3 ? 255 : uint8_t(seed >> 24);
                    // Colour is scaled by alpha because the blend expects premultiplied input,
                    // where no channel exceeds the pixel's alpha.
                    const uint8_t px[4] = {uint8_t(a * ((seed >> 8) & 0xFF) / 255),
                                           uint8_t(a * ((seed >> 16) & 0xFF) / 255), uint8_t(a / 2), a};
                    std::memcpy(s.bits + 4 * k, px, 4);
                }
                CGdiDc sd;
                sd.SelectBitmap(src.get());
                std::vector<uint32_t> results[2];
                for (int road = 0; road < 2; ++road) {
                    auto dst = CGdiBitmap::CreateDibSection(GdiDibHeader(12, 9, bits));
                    for (int y = 0; y < 9; ++y)
                        for (int x = 0; x < 12; ++x)
                            dst->SetRgb(x, y, uint32_t(0x102030 * (x + 1) + 0x0B0503 * y) & 0xFFFFFF);
                    CGdiDc dd;
                    dd.SelectBitmap(dst.get());
                    // The blend covers device columns 3 to 9 and rows 2 to 6, inside this clip. On
                    // road 1 the hole at (5, 4) falls within that area, which rules out whole
                    // rows.
                    CGdiRegion clip(0, 0, 12, 9);
                    if (road == 1)
                        clip.Combine(CGdiRegion(5, 4, 6, 5), 4);  // diff
                    dd.SelectClipRegion(&clip);
                    dd.SetViewportOrigin(2, 1);
                    ASSERT_TRUE(GdiAlphaBlend(dd, 1, 1, 7, 5, sd, 0, 0, constant, perPixel));
                    // The pixel in the hole is blended on one road only, so both lists record 0
                    // for it and the rest can be compared directly.
                    for (int y = 0; y < 9; ++y)
                        for (int x = 0; x < 12; ++x)
                            results[road].push_back(x == 5 && y == 4 ? 0 : dst->GetRgb(x, y));
                }
                EXPECT_EQ(results[0], results[1]) << bits << " bits, alpha " << int(constant) << ", " << perPixel;
            }
}

TEST(GdiDc, BlendingCoverageEqualsBlendingItsPixels)
{
    // Coverage through a colour table gives the bytes (alpha included) that
    // a blend of the table's pixels gives: zero and full stretches of eight
    // and more, stretches cut by a row's end, every partial value; opaque
    // and translucent colours, and a table whose zero is not transparent.
    constexpr int32_t kW = 37, kH = 11, kPitch = 40;
    // Rows use 37 of their 40 bytes; the 0xEE left in the last 3 would alter the result if it were
    // read as coverage.
    std::vector<uint8_t> coverage(size_t(kPitch) * kH, 0xEE);
    uint32_t seed = 11;
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Stretches of 9 pixels cycle through zero, full and two of mixed values, and shift by
            // 3 pixels per row so that row ends cut them at different places.
            const int32_t band = (x + 3 * y) / 9 % 4;
            coverage[size_t(y) * kPitch + size_t(x)] = band == 0 ? 0 : band == 1 ? 255 : uint8_t(seed >> 24);
        }
    auto table = [](uint32_t bgr, uint32_t alpha, bool zeroInk) {
        std::vector<uint32_t> t(256);
        for (uint32_t c = 0; c < 256; ++c) {
            // Entries are premultiplied. For 0x2060A0 at alpha 130, coverage 128 gives a = 65 and
            // channels 40, 24 and 8 from the low byte up. With zeroInk, coverage below 40 counts
            // as 40, so even coverage 0 leaves ink and cannot be skipped.
            const uint32_t a = (zeroInk ? std::max<uint32_t>(c, 40) : c) * alpha / 255;
            t[c] = ((bgr & 0xFF) * a / 255) | (((bgr >> 8) & 0xFF) * a / 255) << 8 |
                   (((bgr >> 16) & 0xFF) * a / 255) << 16 | a << 24;
        }
        return t;
    };
    const std::vector<uint32_t> tables[] = {table(0, 255, false), table(0x2060A0, 255, false),
                                            table(0x2060A0, 130, false), table(0xFFFFFF, 255, true)};
    for (uint16_t bits : {24, 32})
        for (size_t k = 0; k < std::size(tables); ++k) {
            std::vector<uint8_t> results[2];
            for (int road = 0; road < 2; ++road) {
                auto dst = CGdiBitmap::CreateDibSection(GdiDibHeader(50, 20, bits));
                GdiDibSection d;
                dst->GetDibSection(d);
                // Varied bytes, alpha and padding included, make a stray write or a wrongly
                // handled alpha show up in the comparison below.
                for (size_t i = 0; i < size_t(d.rowBytes) * 20; ++i)
                    d.bits[i] = uint8_t(i * 7 + i / 13);
                CGdiDc dd;
                dd.SelectBitmap(dst.get());
                dd.SetViewportOrigin(3, 2);
                if (road == 0) {
                    ASSERT_TRUE(GdiBlendCoverage(dd, 4, 5, kW, kH, coverage.data(), kPitch, tables[k].data()));
                } else {
                    auto src = CGdiBitmap::CreateDibSection(GdiDibHeader(kW, -kH, 32));
                    // Looks each coverage value up in the table by hand, building the source
                    // picture that the coverage call must match.
                    for (int32_t y = 0; y < kH; ++y)
                        for (int32_t x = 0; x < kW; ++x)
                            std::memcpy(src->Row(y) + 4 * x, &tables[k][coverage[size_t(y) * kPitch + size_t(x)]], 4);
                    CGdiDc sd;
                    sd.SelectBitmap(src.get());
                    ASSERT_TRUE(GdiAlphaBlend(dd, 4, 5, kW, kH, sd, 0, 0, 255, true));
                }
                results[road].assign(d.bits, d.bits + size_t(d.rowBytes) * 20);
            }
            EXPECT_EQ(results[0], results[1]) << bits << " bits, table " << k;
        }
    // Refused with nothing drawn: past the bitmap, a clip that cuts it, a 16-bit bitmap.
    for (int refused = 0; refused < 3; ++refused) {
        // Each case breaks one condition: x = 14 plus 37 columns ends at 51, one past the bitmap;
        // the clip stops at column 20 while the drawing would run to 41; or the bitmap has 16
        // bits.
        auto dst = CGdiBitmap::CreateDibSection(GdiDibHeader(50, 20, refused == 2 ? 16 : 24));
        CGdiDc dd;
        dd.SelectBitmap(dst.get());
        CGdiRegion clip(0, 0, 20, 20);
        if (refused == 1)
            dd.SelectClipRegion(&clip);
        GdiDibSection d;
        dst->GetDibSection(d);
        const std::vector<uint8_t> before(d.bits, d.bits + size_t(d.rowBytes) * 20);
        // Unlike GdiAlphaBlend, which draws the part inside a clip, this call is all or nothing,
        // so false tells the caller that the bitmap is unchanged.
        EXPECT_FALSE(GdiBlendCoverage(dd, refused == 0 ? 14 : 4, 5, kW, kH, coverage.data(), kPitch,
                                      tables[0].data()))
            << refused;
        EXPECT_EQ(std::vector<uint8_t>(d.bits, d.bits + size_t(d.rowBytes) * 20), before) << refused;
    }
}

TEST(GdiSurface, DrawsIntoEveryFormat)
{
    for (uint16_t bits : {16, 24, 32}) {
        for (int32_t height : {4, -4}) {
            auto b = CGdiBitmap::CreateDibSection(GdiDibHeader(4, height, bits));
            CGdiDc dc;
            dc.SelectBitmap(b.get());
            // Set before the surface is created, so the pixel has to travel from the bitmap into
            // the surface's copy and back.
            b->SetRgb(0, 0, 0xFFFFFF);
            auto surface = CGdiSurface::Create(dc);
            ASSERT_NE(surface, nullptr);
            cairo_t* cr = cairo_create(surface->Surface());
            cairo_rectangle(cr, 0, 3, 4, 1);
            cairo_set_source_rgb(cr, 1, 0, 0);
            cairo_fill(cr);
            cairo_destroy(cr);
            // Drawing reaches only the surface's copy; Store() puts it into the bitmap, so the
            // checks have to follow it.
            surface->Store();
            EXPECT_EQ(b->GetRgb(2, 3), bits == 16 ? 0xF80000u : 0xFF0000u) << bits << " " << height;
            EXPECT_EQ(b->GetRgb(0, 0), bits == 16 ? 0xF8F8F8u : 0xFFFFFFu);  // loaded and written back
            // Row 2 borders the red row and stays black, which shows that neither row order shifts
            // the drawing.
            EXPECT_EQ(b->GetRgb(2, 2), 0u);
        }
    }
}

TEST(GdiBitmap, RowsHandedOutAreNotedOnceAsked)
{
    auto b = CGdiBitmap::CreateDibSection(GdiDibHeader(6, 10, 24), 0xFF);
    ASSERT_NE(b, nullptr);
    // Without noting every row counts as reached.
    EXPECT_TRUE(b->RowReached(3));
    b->NoteReachedRows();
    for (int32_t y = 0; y < 10; ++y)
        EXPECT_FALSE(b->RowReached(y)) << y;
    // A row counts as reached through Row(), through a pixel write, and also through a mere pixel
    // read, as row 5 shows.
    b->Row(2)[0] = 0;
    b->SetRgb(1, 7, 0);
    EXPECT_EQ(b->GetRgb(0, 5), 0xFFFFFFu);
    std::vector<int32_t> reached;
    for (int32_t y = 0; y < 10; ++y)
        if (b->RowReached(y))
            reached.push_back(y);
    EXPECT_EQ(reached, (std::vector<int32_t>{2, 5, 7}));
    // The bits reach every row.
    GdiDibSection dib;
    ASSERT_TRUE(b->GetDibSection(dib));
    for (int32_t y = 0; y < 10; ++y)
        EXPECT_TRUE(b->RowReached(y)) << y;
    // Noting again starts afresh.
    b->NoteReachedRows();
    // Row 2 had been reached twice over, by Row() and by the section, yet the new round forgets
    // it.
    EXPECT_FALSE(b->RowReached(2));
}

TEST(GdiSurface, TheCopyIsItsOwnMemoryUntilCairoIsAsked)
{
    auto b = CGdiBitmap::CreateDibSection(GdiDibHeader(3, 2, 24));
    ASSERT_NE(b, nullptr);
    b->SetRgb(2, 1, 0x123456);
    CGdiDc dc;
    dc.SelectBitmap(b.get());
    auto surface = CGdiSurface::Create(dc);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Width(), 3);
    EXPECT_EQ(surface->Height(), 2);
    // The copy uses 4 bytes per pixel whatever the bitmap's depth: 3 x 4 = 12 per row.
    EXPECT_EQ(surface->Stride(), 12);
    uint32_t word = 0;
    // Pixel (2, 1) lies one row of 12 bytes plus two pixels of 4 in. The 24-bit bitmap has no
    // alpha, so the copy supplies 0xFF.
    std::memcpy(&word, surface->Pixels() + 12 + 8, 4);
    EXPECT_EQ(word, 0xFF123456u);
    // Written into the copy without cairo, stored back, then seen by cairo.
    const uint32_t green = 0xFF00FF00u;
    std::memcpy(surface->Pixels(), &green, 4);
    surface->Store();
    EXPECT_EQ(b->GetRgb(0, 0), 0x00FF00u);
    ASSERT_NE(surface->Surface(), nullptr);
    // Cairo is given the same memory and stride, not a second copy, so pixels written directly and
    // pixels drawn by cairo end up in one place.
    EXPECT_EQ(cairo_image_surface_get_data(surface->Surface()), surface->Pixels());
    EXPECT_EQ(cairo_image_surface_get_stride(surface->Surface()), 12);
    // A DC without a bitmap has no surface.
    CGdiDc empty;
    EXPECT_EQ(CGdiSurface::Create(empty), nullptr);
}

}  // namespace
