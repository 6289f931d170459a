/*
 * Checks how the render layer's brushes, pens and bitmaps turn into their GDI counterparts. A test
 * sets colours, widths or dashes on an object, asks it for the GDI pen, brush or pixels and
 * compares the stored values. Three colour layouts meet here: bytes ordered blue, green, red,
 * alpha; a 32-bit value with alpha on top and red below it; and GDI's 0x00BBGGRR.
 */
#include <gtest/gtest.h>

#include <memory>

#include "HULGdiObjects.h"

namespace {

TEST(PdfGdiBrush, ColoursAndGdiParts)
{
    uint8_t bgra[4] = {0x10, 0x20, 0x30, 0xFF};
    std::unique_ptr<CHULGdiBrush> solid(CHULGdiBrush::Solid(bgra));
    // Bytes 10 20 30 FF give 0xFF302010 here, with red in the upper colour byte, while the GDI
    // brush and pen below hold 0x00102030, with blue there.
    EXPECT_EQ(solid->GdipColor(), 0xFF302010u);
    ASSERT_NE(solid->GdiBrush(), nullptr);
    EXPECT_EQ(solid->GdiBrush()->color, 0x00102030u);
    ASSERT_NE(solid->GdiPen(), nullptr);
    EXPECT_EQ(solid->GdiPen()->brush.color, 0x00102030u);
    EXPECT_EQ(solid->GdiPen()->width, 1);
    uint8_t got[4];
    solid->GetColor(got);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(bgra, bgra + 4));

    double p1[2] = {0, 0}, p2[2] = {1, 1};
    uint8_t black[3] = {0, 0, 0}, white[3] = {255, 255, 255};
    std::unique_ptr<CHULGdiBrush> linear(CHULGdiBrush::LinearGradient(p1, p2, black, white));
    EXPECT_EQ(linear->GetKind(), HUL_GDIP_LINEAR_GRADIENT);
    // A plain GDI brush holds one colour, so the two ends are averaged: (0 + 255) / 2 is 127, or
    // 7F, in each channel. GetColor does not report this average but four zeros.
    EXPECT_EQ(linear->GdiBrush()->color, 0x007F7F7Fu);
    EXPECT_EQ(linear->GdiPen()->brush.color, 0x007F7F7Fu);
    linear->GetColor(got);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(4, 0));

    std::unique_ptr<CHULGdiBrush> texture(CHULGdiBrush::Texture(nullptr));
    EXPECT_EQ(texture->GdiBrush(), nullptr);
    ASSERT_NE(texture->GdiPen(), nullptr);
    EXPECT_EQ(texture->GdiPen()->width, 0);
    EXPECT_EQ(texture->GdiPen()->brush.color, 0x00FFFFFFu);

    double centre[2] = {5.9, -2.7};
    std::unique_ptr<CHULGdiBrush> ellipse(CHULGdiBrush::EllipseGradient(0, 0, 10, 10, centre));
    EXPECT_EQ(ellipse->GdiBrush(), nullptr);
    EXPECT_EQ(ellipse->GdiPen(), nullptr);
    // The centre is cut towards zero: 5.9 becomes 5 and -2.7 becomes -2, where rounding down would
    // give -3.
    EXPECT_EQ(ellipse->EllipseCentre()[0], 5);
    EXPECT_EQ(ellipse->EllipseCentre()[1], -2);
}

// A positive width below 1 is raised to 1, while a width of exactly 0 stays 0 and still yields a
// pen. A join of 3, past the known ones, sets the full join mask, whereas a cap of 3 falls back to
// flat.
TEST(PdfGdipPen, PrinterPens)
{
    struct Case {
        double width;
        int32_t join;
        int32_t cap;
        int32_t gdiWidth;
        uint32_t joinBits;
        uint32_t capBits;
    } cases[] = {
        {0.2, 0, 0, 1, GDI_PS_JOIN_MITER, GDI_PS_ENDCAP_FLAT},
        {2.05, 1, 1, 2, GDI_PS_JOIN_BEVEL, GDI_PS_ENDCAP_SQUARE},
        {3, 2, 2, 3, GDI_PS_JOIN_ROUND, GDI_PS_ENDCAP_ROUND},
        {0, 3, 3, 0, GDI_PS_JOIN_MASK, GDI_PS_ENDCAP_FLAT},
    };
    for (const Case& c : cases) {
        CHULGdipPen pen;
        pen.SetWidth(c.width);
        pen.SetLineJoin(c.join);
        pen.SetLineCap(c.cap);
        pen.SetColor(0xFF102030);
        CGdiPen* gdi = pen.MakePrinterPen();
        ASSERT_NE(gdi, nullptr) << c.width;
        EXPECT_EQ(gdi->width, c.gdiWidth) << c.width;
        EXPECT_EQ(gdi->style & GDI_PS_JOIN_MASK, c.joinBits) << c.width;
        EXPECT_EQ(gdi->style & GDI_PS_ENDCAP_MASK, c.capBits) << c.width;
        EXPECT_EQ(gdi->style & GDI_PS_GEOMETRIC, GDI_PS_GEOMETRIC);
        EXPECT_EQ(gdi->brush.color, 0x00302010u);
    }
}

// The dash lengths and offset are kept as given, without scaling by the pen width of 4. The GDI
// pen drops the fractions, so 3.7 becomes 3. Styles 1 to 4 map to the GDI style of the same number
// and ignore the pattern still set, 5 uses it, and 6 gives a solid line.
TEST(PdfGdipPen, DashesAsGiven)
{
    CHULGdipPen pen;
    pen.SetWidth(4);
    const double dash[2] = {3.7, 2};
    pen.SetDashPattern(dash, 2, 1.5);
    EXPECT_EQ(pen.DashArray(), (std::vector<float>{3.7f, 2.0f}));
    EXPECT_EQ(pen.DashOffset(), 1.5);
    pen.SetDashStyle(5);
    CGdiPen* custom = pen.MakePrinterPen();
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->style & GDI_PS_STYLE_MASK, GDI_PS_USERSTYLE);
    EXPECT_EQ(custom->lengths, (std::vector<uint32_t>{3, 2}));
    for (int32_t style = 1; style <= 4; ++style) {
        pen.SetDashStyle(style);
        CGdiPen* made = pen.MakePrinterPen();
        ASSERT_NE(made, nullptr) << style;
        EXPECT_EQ(made->style & GDI_PS_STYLE_MASK, uint32_t(style));
        EXPECT_TRUE(made->lengths.empty());
    }
    pen.SetDashStyle(6);
    EXPECT_EQ(pen.MakePrinterPen()->style & GDI_PS_STYLE_MASK, GDI_PS_SOLID);
    // A custom dash of lengths below one pixel gives GDI nothing it takes.
    const double tiny[2] = {0.5, 0.2};
    pen.SetDashPattern(tiny, 2, 0);
    pen.SetDashStyle(5);
    EXPECT_EQ(pen.MakePrinterPen(), nullptr);
    // The failed attempt also leaves no earlier pen behind, so a stale one is not handed out.
    EXPECT_EQ(pen.PrinterPen(), nullptr);
}

// The texture brush wins over the red set before it, and the ink is black here although the
// brush's own GDI pen is white.
TEST(PdfGdipPen, TextureBrushGivesBlackInk)
{
    CHULGdipPen pen;
    pen.SetColor(0xFFFF0000);
    std::unique_ptr<CHULGdiBrush> texture(CHULGdiBrush::Texture(nullptr));
    pen.SetBrush(texture.get());
    EXPECT_EQ(pen.MakePrinterPen()->brush.color, 0u);
}

TEST(PdfGdipBitmap, FromAGdiBitmap)
{
    GdiBitmapInfoHeader header{};
    header.size = 40;
    header.width = 2;
    header.height = 2;  // bottom-up rows
    header.planes = 1;
    header.bitCount = 24;
    auto gdi = CGdiBitmap::CreateDibSection(header);
    ASSERT_NE(gdi, nullptr);
    gdi->SetRgb(0, 0, 0x102030);
    // If the rows were flipped on the way, this white pixel would turn up at (1, 0), where black
    // is expected below.
    gdi->SetRgb(1, 1, 0xFFFFFF);
    std::unique_ptr<CHULGdipBitmap> bitmap(NewGdipBitmapFromGdi(gdi.get()));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_FALSE(bitmap->IsRasterKit());
    uint8_t px[4];
    bitmap->GetPixel(0, 0, px);
    EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t>{0x30, 0x20, 0x10, 0xFF}));
    bitmap->GetPixel(1, 0, px);
    EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t>{0, 0, 0, 0xFF}));
    EXPECT_EQ(NewGdipBitmapFromGdi(nullptr), nullptr);
}

}  // namespace
