/*
 * Tests that draw polygons, lines, paths and blits into small memory bitmaps and compare pixel
 * counts or single pixels with fixed values. A white page helper supplies the bitmap and its DC,
 * and a counting function does the same job for regions that are not drawn. Pens and brushes take
 * COLORREF values with red in the low byte, while pixels read back as 0x00RRGGBB, so a 0x0000FF
 * brush is counted as 0xFF0000. The expected areas rest on fills leaving out their right and
 * bottom edges.
 */
#include "platform/GdiPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/GdiPens.h"

namespace {

// Looks at x and y from -size to size - 1, so a region that reaches further is undercounted.
int64_t PixelCount(const CGdiRegion& region, int32_t size = 64)
{
    int64_t n = 0;
    for (int32_t y = -size; y < size; ++y)
        for (int32_t x = -size; x < size; ++x)
            n += region.Contains(x, y) ? 1 : 0;
    return n;
}

// A white 24-bit page of w x h selected into a memory DC.
struct WhitePage {
    // Declared before dc so that it is destroyed after it: the DC is handed a raw pointer to this
    // bitmap.
    std::unique_ptr<CGdiBitmap> bitmap;
    CGdiDc dc;
    // A negative header height asks for top-down rows. Pixel coordinates mean the same in both
    // orders, so a test can switch without changing its expected values.
    WhitePage(int32_t w, int32_t h, bool topDown = false)
        : bitmap(CGdiBitmap::CreateDibSection(GdiDibHeader(w, topDown ? -h : h, 24)))
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                bitmap->SetRgb(x, y, 0xFFFFFF);
        dc.SelectBitmap(bitmap.get());
    }
    int64_t Count(uint32_t rgb) const
    {
        int64_t n = 0;
        for (int32_t y = 0; y < bitmap->Height(); ++y)
            for (int32_t x = 0; x < bitmap->Width(); ++x)
                n += bitmap->GetRgb(x, y) == rgb ? 1 : 0;
        return n;
    }
};

TEST(GdiPaths, PolygonRegionsByPixelCentres)
{
    struct Case {
        const char* what;
        std::vector<GdiPoint> points;
        std::vector<int32_t> counts;
        int mode;
        int64_t pixels;
        int kind;
    };
    // Two overlapping squares (same turning): the overlap is out for ALTERNATE.
    const std::vector<GdiPoint> twoSquares = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}, {15, 5}, {15, 15}, {5, 15}};
    // In the triangle a pixel is in when its centre lies left of the slanted side, so x + y <= 6
    // and the rows hold 7 + 6 + ... + 1 = 28. The two squares cover 100 + 100 - 25 = 175 pixels
    // with the 5 x 5 overlap counted once, and 200 - 50 = 150 with it left out.
    const Case cases[] = {
        {"square: right and bottom edges out", {{2, 3}, {12, 3}, {12, 8}, {2, 8}}, {4}, GDI_ALTERNATE, 50,
         GDI_SIMPLEREGION},
        {"triangle", {{0, 0}, {8, 0}, {0, 8}}, {3}, GDI_WINDING, 28, GDI_COMPLEXREGION},
        {"overlap, winding", twoSquares, {4, 4}, GDI_WINDING, 175, GDI_COMPLEXREGION},
        {"overlap, alternate", twoSquares, {4, 4}, GDI_ALTERNATE, 150, GDI_COMPLEXREGION},
        {"a line has no area", {{0, 0}, {20, 10}}, {2}, GDI_WINDING, 0, GDI_NULLREGION},
        {"a flat polygon has none either", {{0, 4}, {9, 4}, {3, 4}}, {3}, GDI_ALTERNATE, 0, GDI_NULLREGION},
    };
    for (const Case& c : cases) {
        auto region = GdiCreatePolyPolygonRgn(c.points.data(), c.counts.data(), int32_t(c.counts.size()), c.mode);
        ASSERT_NE(region, nullptr) << c.what;
        EXPECT_EQ(PixelCount(*region), c.pixels) << c.what;
        EXPECT_EQ(GdiRegionKind(*region), c.kind) << c.what;
    }
    // The plain square again, now for which edge pixels belong to it: the corner (2, 3) is in,
    // column 12 and row 8 are out. Shifting by (-2, -3) brings that corner to the origin.
    auto square = GdiCreatePolyPolygonRgn(cases[0].points.data(), cases[0].counts.data(), 1, GDI_ALTERNATE);
    EXPECT_TRUE(square->Contains(2, 3));
    EXPECT_FALSE(square->Contains(12, 3));
    EXPECT_FALSE(square->Contains(2, 8));
    EXPECT_EQ(GdiOffsetRgn(*square, -2, -3), GDI_SIMPLEREGION);
    EXPECT_TRUE(square->Contains(0, 0));
    // Refused arguments.
    const int32_t one = 1, four = 4;
    // In turn: an unknown fill mode, a polygon of a single point, no point array, and zero
    // polygons.
    EXPECT_EQ(GdiCreatePolyPolygonRgn(cases[0].points.data(), &four, 1, 3), nullptr);
    EXPECT_EQ(GdiCreatePolyPolygonRgn(cases[0].points.data(), &one, 1, GDI_WINDING), nullptr);
    EXPECT_EQ(GdiCreatePolyPolygonRgn(nullptr, &four, 1, GDI_WINDING), nullptr);
    EXPECT_EQ(GdiCreatePolyPolygonRgn(cases[0].points.data(), &four, 0, GDI_WINDING), nullptr);
}

TEST(GdiPaths, HostileCoordinatesStayBounded)
{
    // The sides span four billion rows, far too many to scan one by one. The region is expected to
    // stop at 2^20 rows on either side of zero, while its columns stay exact.
    const GdiPoint tall[] = {{0, -2000000000}, {3, -2000000000}, {3, 2000000000}, {0, 2000000000}};
    const int32_t four = 4;
    auto region = GdiCreatePolyPolygonRgn(tall, &four, 1, GDI_WINDING);
    ASSERT_NE(region, nullptr);
    int32_t box[4];
    region->GetBox(box);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[2], 3);
    EXPECT_EQ(box[1], -(1 << 20));
    EXPECT_EQ(box[3], 1 << 20);
    // A caller that clips to a bitmap scans its rows only.
    auto within = GdiCreatePolyPolygonRgnWithin(tall, &four, 1, GDI_WINDING, 0, 16);
    ASSERT_NE(within, nullptr);
    within->GetBox(box);
    // Only the row range passed in, 0 to 16, is left of the tall box.
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[3], 16);
    WhitePage page(16, 16);
    auto brush = GdiCreateSolidBrush(0x0000FF);
    page.dc.SelectBrush(brush.get());
    auto pen = GdiCreatePen(GDI_PS_SOLID, 1, 0xFF0000);
    page.dc.SelectPen(pen.get());
    EXPECT_TRUE(GdiPolyPolygon(page.dc, tall, &four, 1));
    // The fill is three columns wide; the pen's one-pixel sides cover columns 0 and 3.
    EXPECT_EQ(page.Count(0xFF0000), 2 * 16);
    // That leaves columns 1 and 2 to the red fill. The top and bottom sides lie far off the page
    // and add nothing to either count.
    EXPECT_EQ(page.Count(0x0000FF), 2 * 16);
}

TEST(GdiPaths, PolyPolygonFillsByModeAndOutlinesWithThePen)
{
    const GdiPoint squares[] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}, {7, 7}, {17, 7}, {17, 17}, {7, 17}};
    const int32_t counts[] = {4, 4};
    // Red counts the fill and blue the outline. One outline has 11 * 11 - 9 * 9 = 40 pixels, and
    // the two cross at (12, 7) and (7, 12), so together they ink 80 - 2 = 78.
    struct Case {
        int mode;
        bool pen;
        int64_t red;
        int64_t blue;
    };
    // Filled: 175 or 150 pixels; the one-pixel outlines (78 pixels) cover 47
    // of them and add the right and bottom edges.
    for (Case c : {Case{GDI_WINDING, false, 175, 0}, Case{GDI_ALTERNATE, false, 150, 0},
                   Case{GDI_WINDING, true, 175 - 47, 78}}) {
        // The alternate case gets a top-down page, so the loop draws on both row orders.
        WhitePage page(24, 24, c.mode == GDI_ALTERNATE);
        auto brush = GdiCreateSolidBrush(0x0000FF);
        auto pen = GdiCreatePen(GDI_PS_SOLID, 1, 0xFF0000);
        page.dc.SelectBrush(brush.get());
        page.dc.SelectPen(c.pen ? pen.get() : nullptr);
        // The setter returns the mode it replaces: the first call shows the default of 1, the
        // second that the new mode was kept.
        EXPECT_EQ(page.dc.SetPolyFillMode(c.mode), 1);
        EXPECT_EQ(page.dc.SetPolyFillMode(c.mode), c.mode);
        ASSERT_TRUE(GdiPolyPolygon(page.dc, squares, counts, 2));
        EXPECT_EQ(page.Count(0xFF0000), c.red) << c.mode << c.pen;
        EXPECT_EQ(page.Count(0x0000FF), c.blue) << c.mode << c.pen;
    }
    WhitePage page(8, 8);
    // An invalid mode is answered with 0 and leaves the mode in force as it was.
    EXPECT_EQ(page.dc.SetPolyFillMode(0), 0);
    EXPECT_EQ(page.dc.GetPolyFillMode(), 1);
    const int32_t bad = 1;
    EXPECT_FALSE(GdiPolyPolygon(page.dc, squares, &bad, 1));
}

TEST(GdiPaths, PolylinesClipAndTheViewportOrigin)
{
    WhitePage page(20, 10);
    auto pen = GdiCreatePen(GDI_PS_SOLID, 0, 0x000000);
    page.dc.SelectPen(pen.get());
    const CGdiRegion clip(0, 0, 10, 10);
    EXPECT_EQ(GdiSelectClipRgn(page.dc, &clip), GDI_SIMPLEREGION);
    // The origin moves the line to row 2, starting at x = 1, but the clip stays in device pixels.
    // Column 9 is therefore the last one inked, although the line runs on to the right edge of the
    // page.
    page.dc.SetViewportOrigin(1, 2);
    const GdiPoint line[] = {{0, 0}, {18, 0}};
    const uint32_t two = 2;
    ASSERT_TRUE(GdiPolyPolyline(page.dc, line, &two, 1));
    EXPECT_EQ(page.bitmap->GetRgb(1, 2), 0u);
    EXPECT_EQ(page.bitmap->GetRgb(9, 2), 0u);
    EXPECT_EQ(page.bitmap->GetRgb(10, 2), 0xFFFFFFu);  // clipped
    EXPECT_EQ(page.bitmap->GetRgb(0, 2), 0xFFFFFFu);
    EXPECT_EQ(page.bitmap->GetRgb(5, 3), 0xFFFFFFu);   // one pixel wide
    const uint32_t one = 1;
    // A polyline of one point is refused.
    EXPECT_FALSE(GdiPolyPolyline(page.dc, line, &one, 1));
}

TEST(GdiPaths, PathBracketStrokesWithAGeometricPen)
{
    WhitePage page(40, 20);
    GdiLogBrush ink{GDI_BS_SOLID, 0x00FF00, 0};
    auto pen = GdiExtCreatePen(GDI_PS_GEOMETRIC | GDI_PS_ENDCAP_FLAT | GDI_PS_JOIN_MITER, 5, ink, 0, nullptr);
    ASSERT_NE(pen, nullptr);
    page.dc.SelectPen(pen.get());
    // With no bracket begun there is nothing to end and no path to stroke.
    EXPECT_FALSE(GdiEndPath(page.dc));
    EXPECT_FALSE(GdiStrokePath(page.dc));
    ASSERT_TRUE(GdiBeginPath(page.dc));
    const GdiPoint line[] = {{5, 10}, {35, 10}};
    const uint32_t two = 2;
    ASSERT_TRUE(GdiPolyPolyline(page.dc, line, &two, 1));
    EXPECT_EQ(page.Count(0x00FF00), 0);  // kept, not drawn
    EXPECT_FALSE(GdiStrokePath(page.dc));  // the bracket is still open
    ASSERT_TRUE(GdiEndPath(page.dc));
    ASSERT_TRUE(GdiStrokePath(page.dc));
    // Flat caps stop at the end points, so columns 5 to 34 are inked, and a width of 5 centred on
    // y = 10 covers rows 8 to 12.
    EXPECT_EQ(page.Count(0x00FF00), 30 * 5);  // flat caps, five rows
    EXPECT_EQ(page.bitmap->GetRgb(5, 8), 0x00FF00u);
    EXPECT_EQ(page.bitmap->GetRgb(5, 12), 0x00FF00u);
    EXPECT_EQ(page.bitmap->GetRgb(5, 13), 0xFFFFFFu);
    EXPECT_FALSE(GdiStrokePath(page.dc));  // emptied
    // A dashed user style leaves gaps.
    GdiLogBrush red{GDI_BS_SOLID, 0x0000FF, 0};
    // Four pixels on and four off over a length of 40 ink 20 columns, each three rows high.
    const uint32_t lengths[] = {4, 4};
    auto dashed = GdiExtCreatePen(GDI_PS_GEOMETRIC | GDI_PS_USERSTYLE | GDI_PS_ENDCAP_FLAT, 3, red, 2, lengths);
    page.dc.SelectPen(dashed.get());
    const GdiPoint low[] = {{0, 17}, {40, 17}};
    // The bracket is closed by now, so this line is drawn at once. It covers rows 16 to 18, clear
    // of the green band above.
    ASSERT_TRUE(GdiPolyPolyline(page.dc, low, &two, 1));
    EXPECT_EQ(page.Count(0xFF0000), 20 * 3);
}

TEST(GdiPaths, BlitsWithRasterOperations)
{
    // A black row over a white one, so a single blit shows what an operation does with both source
    // values.
    auto source = CGdiBitmap::CreateCompatible(4, 2);
    for (int32_t x = 0; x < 4; ++x) {
        source->SetRgb(x, 0, 0x000000);
        source->SetRgb(x, 1, 0xFFFFFF);
    }
    CGdiDc from;
    from.SelectBitmap(source.get());
    struct Case {
        uint32_t rop;
        uint32_t black, white;  // what a source pixel of each makes of a grey destination
    };
    // SRCPAINT ors source and destination, SRCAND ands them, and MERGEPAINT ors the inverted
    // source with the destination, so black gives white there. The stencil code puts the brush
    // where the source is black and keeps the destination where it is white.
    for (Case c : {Case{GDI_SRCCOPY, 0x000000, 0xFFFFFF}, Case{GDI_SRCPAINT, 0x808080, 0xFFFFFF},
                   Case{GDI_SRCAND, 0x000000, 0x808080}, Case{GDI_MERGEPAINT, 0xFFFFFF, 0x808080},
                   Case{GDI_STENCIL_ROP, 0x0000FF, 0x808080}}) {
        WhitePage page(8, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x)
                page.bitmap->SetRgb(x, y, 0x808080);
        auto brush = GdiCreateSolidBrush(0xFF0000);  // blue
        page.dc.SelectBrush(brush.get());
        ASSERT_TRUE(GdiBitBlt(page.dc, 1, 1, 4, 2, from, 0, 0, c.rop));
        // (1, 1) receives the black source pixel (0, 0) and (4, 2) the white one at (3, 1), the
        // two opposite corners of the target. (0, 0) lies outside it and must stay grey.
        EXPECT_EQ(page.bitmap->GetRgb(1, 1), c.black) << std::hex << c.rop;
        EXPECT_EQ(page.bitmap->GetRgb(4, 2), c.white) << std::hex << c.rop;
        EXPECT_EQ(page.bitmap->GetRgb(0, 0), 0x808080u);
    }
    WhitePage page(8, 8);
    // Each source pixel grows to a block 2 wide and 4 high, so rows 0 to 3 turn black and rows 4
    // to 7 white.
    ASSERT_TRUE(GdiStretchBlt(page.dc, 0, 0, 8, 8, from, 0, 0, 4, 2, GDI_SRCCOPY));
    EXPECT_EQ(page.bitmap->GetRgb(7, 3), 0u);
    EXPECT_EQ(page.bitmap->GetRgb(0, 4), 0xFFFFFFu);
    // A height of -8 from y = 8 covers the same rows upside down. Both pixels checked next held
    // the opposite colour before, so a blit that drew nothing would fail.
    ASSERT_TRUE(GdiStretchBlt(page.dc, 0, 8, 8, -8, from, 0, 0, 4, 2, GDI_SRCCOPY));  // mirrored
    EXPECT_EQ(page.bitmap->GetRgb(0, 0), 0xFFFFFFu);
    EXPECT_EQ(page.bitmap->GetRgb(0, 7), 0u);
    // A target of zero width is refused, and so is a source DC with no bitmap selected.
    EXPECT_FALSE(GdiBitBlt(page.dc, 0, 0, 0, 2, from, 0, 0, GDI_SRCCOPY));
    CGdiDc empty;
    EXPECT_FALSE(GdiBitBlt(page.dc, 0, 0, 2, 2, empty, 0, 0, GDI_SRCCOPY));
}

TEST(GdiPaths, CompatibleBitmapsOfDibs)
{
    // Room for the 40-byte header with two 4-byte palette entries directly behind it.
    uint8_t storage[40 + 8] = {};
    GdiBitmapInfoHeader header = GdiDibHeader(8, -2, 1);
    std::memcpy(storage, &header, 40);
    const uint32_t palette[2] = {0x000000, 0xFFFFFF};
    std::memcpy(storage + 40, palette, 8);
    // Each 8-pixel row takes one byte plus three of padding, with the leftmost pixel in the high
    // bit. 0xF0 makes the first four pixels of row 0 white, and 0x0F the last four of row 1.
    const uint8_t bits[8] = {0xF0, 0, 0, 0, 0x0F, 0, 0, 0};
    auto* info = reinterpret_cast<GdiBitmapInfo*>(storage);
    auto bitmap = GdiCreateDIBitmap(header, GDI_CBM_INIT, bits, info, GDI_DIB_RGB_COLORS);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->Height(), 2);
    EXPECT_EQ(bitmap->GetRgb(0, 0), 0xFFFFFFu);
    EXPECT_EQ(bitmap->GetRgb(4, 0), 0u);
    EXPECT_EQ(bitmap->GetRgb(4, 1), 0xFFFFFFu);
    GdiDibSection dib;
    // The result is not a DIB section, even though it was filled from DIB data.
    EXPECT_FALSE(bitmap->GetDibSection(dib));
    EXPECT_NE(GdiCreateDIBitmap(header, 0, nullptr, nullptr, 0), nullptr);  // not initialised
    // Asking for initial contents without supplying bits fails, and so does a width of zero.
    EXPECT_EQ(GdiCreateDIBitmap(header, GDI_CBM_INIT, nullptr, info, 0), nullptr);
    EXPECT_EQ(GdiCreateDIBitmap(GdiDibHeader(0, 2, 24), 0, nullptr, nullptr, 0), nullptr);
}

}  // namespace
