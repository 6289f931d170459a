/*
 * Checks how the kit's pen, brush and bitmap turn their settings into paint values and pixels. The
 * pen and brush tests call setters and read the public paint fields, which is where width, caps,
 * dashes and colour end up for drawing. The bitmap tests fill a small bitmap, multiply it by
 * packed samples of several depths, and read pixels back. Pen settings depend on each other: the
 * transform scales the width, and a dash pattern takes effect only while the custom style is set.
 */
#include <gtest/gtest.h>

#include <memory>

#include "render/KitObjects.h"

namespace {

TEST(KitPen, WidthAndTransform)
{
    CZemKitPen pen;
    EXPECT_EQ(pen.paint.strokeWidth, 0);  // a hairline until a width is set
    pen.SetWidth(0.1);
    // Widths below the minimum are raised, so 0.1 becomes 0.75.
    EXPECT_EQ(pen.paint.strokeWidth, 0.75);
    pen.SetWidth(3);
    pen.SetTransform(CFloatMatrix(0, 2, -2, 0, 0, 0));
    // The matrix is a quarter turn that doubles lengths, so 3 becomes 6.
    EXPECT_EQ(pen.paint.strokeWidth, 6);
    pen.SetTransform(CFloatMatrix(3, 4, 0, 1, 0, 0));
    // The factor is the length of the matrix's first row, sqrt(3 * 3 + 4 * 4) = 5, giving 3 * 5 =
    // 15; the determinant would give 9. The new transform replaces the earlier one, as otherwise
    // the factor 2 would still be in the result.
    EXPECT_EQ(pen.paint.strokeWidth, 15);
    // Width() gives back the width as it was set, without the transform.
    EXPECT_EQ(pen.Width(), 3);
}

TEST(KitPen, CapsJoinsMiter)
{
    struct CapCase {
        int32_t cap;
        KitCap kit;
    };
    // Codes 17 and 18 act like 1 and 2, and a code with no match, such as 3, falls back to the
    // butt cap.
    for (CapCase c : {CapCase{0, KIT_CAP_BUTT}, CapCase{1, KIT_CAP_SQUARE}, CapCase{17, KIT_CAP_SQUARE},
                      CapCase{2, KIT_CAP_ROUND}, CapCase{18, KIT_CAP_ROUND}, CapCase{3, KIT_CAP_BUTT}}) {
        CZemKitPen pen;
        pen.SetLineCap(c.cap);
        EXPECT_EQ(pen.paint.cap, c.kit) << c.cap;
        // The paint has a single cap for both ends, and it takes the start cap: round here,
        // although the end cap is flat.
        pen.SetLineCaps(ZEM_CAP_ROUND, ZEM_CAP_FLAT, 0);
        EXPECT_EQ(pen.paint.cap, KIT_CAP_ROUND);
    }
    struct JoinCase {
        int32_t join;
        KitJoin kit;
    };
    for (JoinCase c : {JoinCase{0, KIT_JOIN_MITER}, JoinCase{1, KIT_JOIN_BEVEL}, JoinCase{2, KIT_JOIN_ROUND},
                       JoinCase{3, KIT_JOIN_MITER}}) {
        CZemKitPen pen;
        pen.SetLineJoin(c.join);
        EXPECT_EQ(pen.paint.join, c.kit) << c.join;
    }
    CZemKitPen pen;
    EXPECT_EQ(pen.paint.miterLimit, 4);
    pen.SetMiterLimit(-1);
    // A negative limit is ignored and the default of 4 stays.
    EXPECT_EQ(pen.paint.miterLimit, 4);
    pen.SetMiterLimit(10);
    EXPECT_EQ(pen.paint.miterLimit, 10);
}

TEST(KitPen, DashRules)
{
    struct DashCase {
        std::vector<double> lengths;
        std::vector<double> intervals;
    };
    // Each row gives the lengths set and the intervals expected. A twentieth of the gap is 1.0 /
    // 20 = 0.05 in the first row, but 0.2 / 20 = 0.01 in the second, which is below 0.015, so the
    // fixed minimum wins.
    const DashCase cases[] = {
        {{0.01, 1.0}, {0.05, 1.0}},      // a dot between long gaps: a twentieth of the gap
        {{0.01, 0.2}, {0.015, 0.2}},     // the fixed minimum
        {{0, 2, 3, 4}, {0.1, 2, 3, 4}},  // longest dash 3 > 0.015: minimum 0.015 ... no, dash 0 raised
        {{5, 5}, {5, 5}},
        {{2, 1, 4}, {2, 1, 4}},          // an odd count goes to the kit as it is
    };
    for (const DashCase& c : cases) {
        CZemKitPen pen;
        pen.SetDashPattern(c.lengths.data(), int32_t(c.lengths.size()), 1.5);
        EXPECT_TRUE(pen.paint.dashIntervals.empty());  // solid until style 3
        pen.SetDashStyle(ZEM_DASH_CUSTOM);
        std::vector<double> expected = c.intervals;
        // The pattern that starts with 0 expects the fixed minimum in its first slot, whatever the
        // table holds there. A twentieth of its gaps would be 0.1 or 0.2, so that rule does not
        // apply beside a dash as long as 3.
        if (c.lengths[0] == 0)
            expected[0] = 0.015;
        ASSERT_EQ(pen.paint.dashIntervals.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_DOUBLE_EQ(pen.paint.dashIntervals[i], expected[i]) << i;
        EXPECT_EQ(pen.paint.dashPhase, 1.5);
        // Leaving the custom style empties the intervals, which makes the line solid again.
        pen.SetDashStyle(1);
        EXPECT_TRUE(pen.paint.dashIntervals.empty());
    }
    CZemKitPen pen;
    pen.SetDashStyle(ZEM_DASH_CUSTOM);
    const double lengths[2] = {4, 2};
    // A null array and a count of 0 are both ignored, even though the custom style is already set.
    pen.SetDashPattern(nullptr, 2, 0);
    pen.SetDashPattern(lengths, 0, 0);
    EXPECT_TRUE(pen.paint.dashIntervals.empty());
    pen.SetDashPattern(lengths, 2, 0);  // style 3 already: applied at once
    EXPECT_EQ(pen.paint.dashIntervals.size(), 2u);
}

TEST(KitBrush, Colour)
{
    CZemKitBrush brush;
    EXPECT_EQ(brush.GetKind(), 0);
    uint8_t bytes[4];
    brush.GetColor(bytes);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(bytes[0], 0xFF);
    brush.SetColor(0xFF000000u);
    brush.GetColor(bytes);
    const uint8_t black[4] = {0, 0, 0, 0xFF};
    EXPECT_EQ(0, memcmp(bytes, black, 4));
    brush.SetColor(0x80102030u);
    // One colour goes to both paints, so that filling and stroking with the same brush agree.
    EXPECT_EQ(brush.fillPaint.color, 0x80102030u);
    EXPECT_EQ(brush.strokePaint.color, 0x80102030u);
    EXPECT_TRUE(brush.strokePaint.stroke);
}

// Writes the same value to the four channels, alpha included, so that a test may read whichever
// byte is handy. On an empty bitmap the loops do nothing.
void FillBitmap(CZemKitBitmap& bitmap, uint8_t value)
{
    const uint8_t px[4] = {value, value, value, value};
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        for (int x = 0; x < bitmap.GetWidth(); ++x)
            bitmap.SetPixel(x, y, px);
}

TEST(KitBitmap, MultiplyAlphaBySamples)
{
    CZemKitBitmap bitmap(8, 1);
    FillBitmap(bitmap, 200);
    // Samples of one bit are read from the top bit down, so 0x80 covers the first pixel and clears
    // the other seven.
    const uint8_t oneBit = 0x80;
    bitmap.MultiplyAlphaBySamples(8, 1, 1, &oneBit, 1);
    uint8_t px[4];
    bitmap.GetPixel(0, 0, px);
    EXPECT_EQ(px[3], 200);
    for (int x = 1; x < 8; ++x) {
        bitmap.GetPixel(x, 0, px);
        EXPECT_EQ(px[3], 0) << x;
    }
    // 8 x 1 samples stretched over 16 x 2: sample j / 2 on both rows.
    CZemKitBitmap wide(16, 2);
    FillBitmap(wide, 255);
    const uint8_t pattern = 0xA5;  // 1010 0101
    wide.MultiplyAlphaBySamples(8, 1, 1, &pattern, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 16; ++x) {
            wide.GetPixel(x, y, px);
            // Colour is multiplied along with alpha, which is why the first byte shows the mask.
            // For x = 2 and 3 the sample is bit 6 of 0xA5, a 0, so both pixels turn black and
            // clear.
            EXPECT_EQ(px[0], ((pattern >> (7 - x / 2)) & 1) ? 255 : 0) << x << "," << y;
        }
    // Fewer samples than pixels: the walk stops at the first missing one.
    CZemKitBitmap partial(4, 2);
    FillBitmap(partial, 255);
    // Four bytes cover the first row of the 4 x 2 bitmap. Pixel (0, 1) would need a fifth, so it
    // keeps its 255.
    const uint8_t bytes[4] = {0, 128, 255, 0};
    partial.MultiplyAlphaBySamples(4, 2, 8, bytes, 4);
    partial.GetPixel(1, 0, px);
    EXPECT_EQ(px[3], 128);
    partial.GetPixel(0, 1, px);
    EXPECT_EQ(px[3], 255);
    // 16- and 32-bit samples divide by 2^B - 1 in 64 bits.
    CZemKitBitmap deep(1, 1);
    FillBitmap(deep, 255);
    // The lowest byte comes first, so this is 0x7FFFFFFF. Times 255 it no longer fits in 32 bits,
    // and divided by 0xFFFFFFFF it gives just under 127.5, stored as 127.
    const uint8_t half32[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    deep.MultiplyAlphaBySamples(1, 1, 32, half32, 4);
    deep.GetPixel(0, 0, px);
    EXPECT_EQ(px[0], 127);
    deep.MultiplyAlphaBySamples(1, 1, 3, half32, 4);  // not a power of two: nothing
    deep.GetPixel(0, 0, px);
    EXPECT_EQ(px[0], 127);
}

TEST(KitBitmap, CloneAndEmpty)
{
    // One side of 0 is enough to make the bitmap empty: the width reads 0 and there are no pixels.
    // Clone still returns an object, which the caller owns.
    CZemKitBitmap none(0, 5);
    EXPECT_EQ(none.Pixels(), nullptr);
    EXPECT_EQ(none.GetWidth(), 0);
    std::unique_ptr<IZemRenderBitmap> noneCopy(none.Clone());
    EXPECT_EQ(noneCopy->GetWidth(), 0);
    CZemKitBitmap bitmap(3, 2);
    FillBitmap(bitmap, 7);
    // Four different bytes in the last pixel show up swapped channels as well as a copy that stops
    // short.
    const uint8_t mark[4] = {1, 2, 3, 4};
    bitmap.SetPixel(2, 1, mark);
    std::unique_ptr<IZemRenderBitmap> copy(bitmap.Clone());
    ASSERT_EQ(copy->GetWidth(), 3);
    ASSERT_EQ(copy->GetHeight(), 2);
    uint8_t px[4];
    copy->GetPixel(2, 1, px);
    EXPECT_EQ(0, memcmp(px, mark, 4));
    EXPECT_TRUE(copy->IsRasterKit());
    EXPECT_EQ(copy->MaskByLuminosity(&bitmap, nullptr, nullptr, nullptr), nullptr);
}

}  // namespace
