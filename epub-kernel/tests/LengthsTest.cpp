// Lengths to pixels, font sizes and the millimetre and point conversions.
#include "kernel/LayoutContext.h"
#include "style/Lengths.h"
#include "style/StyleRecord.h"

#include <gtest/gtest.h>

// The default context acts as 96 dpi with a font scale of 1: 12 of unit 7 gives 12 / 72 * 96 = 16
// pixels. In the scaled context, 72 of unit 7 gives 300 * 1.5 = 450, while 10 of unit 4 gives 15,
// so the scale reaches unit 4 but the dpi does not.
TEST(LengthsTest, AbsoluteLengths)
{
    EKLayoutContext context;
    EKLayoutContext scaled;
    scaled.dpi = 300;
    scaled.fontScale = 1.5;
    const struct {
        const EKLayoutContext* context;
        EKLength length;
        double pixels;  // -1: not absolute
    } cases[] = {
        {&context, {7, 12}, 16},     {&context, {8, 1}, 96},       {&context, {9, 2.54}, 96},
        {&context, {10, 25.4}, 96},  {&context, {11, 1}, 16},      {&context, {4, 10}, 10},
        {&context, {2, 10}, 10},     {&context, {12, 1}, 13.333333333333334},
        {&context, {0, 5}, 0},       {&context, {1, 5}, 0},        {&context, {3, 1}, -1},
        {&context, {5, 1}, -1},      {&context, {6, 50}, -1},      {&scaled, {4, 10}, 15},
        {&scaled, {7, 72}, 450},     {&scaled, {12, 2}, 125},
    };
    for (const auto& c : cases) {
        // Starts at the table's own -1 marker, so the comparison below also proves that a refused
        // unit leaves the output alone. Units 0 and 1 are accepted and give 0 even with a value of
        // 5.
        double pixels = -1;
        const bool absolute = AbsoluteLengthToPixels(*c.context, &c.length, &pixels);
        EXPECT_EQ(absolute, c.pixels >= 0) << c.length.unit;
        EXPECT_NEAR(pixels, c.pixels, 1e-9) << c.length.unit << " " << c.length.value;
    }
    double untouched = 7;
    EXPECT_FALSE(AbsoluteLengthToPixels(context, nullptr, &untouched));
    EXPECT_EQ(untouched, 7);
}

// Without a style the size is 13.33 pixels, which is 10 points at 96 dpi. Units 3 and 6 scale that
// default (2 gives 26.67, 150 percent gives 20), and sizes of zero or below fall back to it.
TEST(LengthsTest, FontSizes)
{
    EKLayoutContext context;
    EKStyleRecord style;
    EKFontGroup font;
    style.font = &font;
    EXPECT_NEAR(FontSizePixels(context, nullptr), 13.333333333333334, 1e-9);
    const struct {
        EKLength size;
        // A limit in points, where 0 means no limit: 30 points under a limit of 12 gives 16
        // pixels, while 6 points stays at 8.
        double maximum;
        double pixels;
    } cases[] = {
        {{7, 12}, 0, 16},     {{3, 2}, 0, 26.666666666666668}, {{6, 150}, 0, 20},
        {{4, 0}, 0, 13.333333333333334}, {{4, -3}, 0, 13.333333333333334},
        {{1, 0}, 0, 13.333333333333334}, {{7, 30}, 12, 16},  {{7, 6}, 12, 8},
    };
    for (const auto& c : cases) {
        font.size = c.size;
        context.maxFontSize = c.maximum;
        EXPECT_NEAR(FontSizePixels(context, &style), c.pixels, 1e-9) << c.size.unit << " " << c.size.value;
    }
    // Locals are destroyed in reverse order, so font goes before style. Clearing the pointer keeps
    // style from holding a dead address while it is destroyed.
    style.font = nullptr;
}

TEST(LengthsTest, ResolveAndConvert)
{
    EKLayoutContext context;
    EKStyleRecord style;
    EKFontGroup font;
    font.size = {7, 15};  // 20 pixels
    style.font = &font;
    // Unit 6 takes its percentage of the 300 passed in, while unit 3 multiplies the style's 20
    // pixel font, so 2 gives 40.
    EXPECT_NEAR(ResolveLength(context, &style, 300, {6, 50}), 150, 1e-9);
    EXPECT_NEAR(ResolveLength(context, &style, 300, {3, 2}), 40, 1e-9);
    EXPECT_EQ(ResolveLength(context, &style, 300, {0, 0}), 0);
    EXPECT_EQ(ResolveLength(context, &style, 300, {1, 0}), 0);
    EXPECT_NEAR(LengthToMillimetres(context, &style, 0, {8, 1}), 25.4, 1e-9);
    double factor = 0;
    EXPECT_TRUE(RelativeFactor({6, 50}, &factor));
    EXPECT_EQ(factor, 0.5);
    EXPECT_TRUE(RelativeFactor({5, 2}, &factor));
    EXPECT_EQ(factor, 2);
    // Unit 4 is not relative: the call fails and factor keeps the 2 from the call before.
    EXPECT_FALSE(RelativeFactor({4, 3}, &factor));
    EXPECT_EQ(factor, 2);
    context.dpi = 300;
    context.fontScale = 2;  // never applied here
    // At 300 dpi, 300 pixels are one inch, 25.4 mm. Had the font scale of 2 been applied, the two
    // conversions to pixels below would give 600.
    EXPECT_NEAR(PixelsToMillimetres(context, 300), 25.4, 1e-9);
    EXPECT_NEAR(MillimetresToPixels(context, 25.4), 300, 1e-9);
    EXPECT_NEAR(PointsToPixels(context, 72), 300, 1e-9);
    style.font = nullptr;
}
