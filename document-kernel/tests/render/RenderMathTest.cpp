/*
 * Compares the pixel-snapping, gamma and colour helpers with exact expected values, chosen where
 * rounding or a range limit decides the result. The helpers take plain numbers or arrays, so no
 * device is created, and the tests share no state. In the gamma test the normalised value feeds
 * the table builder, so both steps are checked together.
 */
#include "render/RenderMath.h"

#include <gtest/gtest.h>

namespace {

struct SnapRectCase {
    double in[4];
    double out[4];
};

TEST(RenderMath, SnapRectToPixels)
{
    const SnapRectCase cases[] = {
        {{10.2, 0, 10.4, 1}, {10, 0, 11, 1}},     // both edges round to 10: widened to one pixel
        {{-3.7, 0, 2.5, 1}, {-4, 0, 3, 1}},       // 2.5 rounds with 0.5001 to 3
        {{5.3, 0, 5.1, 1}, {6, 0, 5, 1}},         // a reversed span stays reversed
        {{0, -0.3, 1, -0.1}, {0, -1, 1, 0}},      // negative middle: the pixel below it
        {{0.49, 0, 1.49, 2.4998}, {0, 0, 1, 2}},  // 0.49 + 0.5001 < 1
        {{0, 2.4999, 1, 2.5}, {0, 2, 1, 3}},
    };
    for (const SnapRectCase& c : cases) {
        // The helper snaps in place, so a copy keeps the case intact for the failure message.
        double r[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        SnapRectToPixels(r);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r[i], c.out[i]) << c.in[0] << " " << c.in[1] << " " << c.in[2] << " " << c.in[3] << " edge " << i;
    }
}

TEST(RenderMath, GammaTable)
{
    uint8_t table[256];
    // 0.05 and 12 fall back to 1, whose table maps each coverage to itself.
    for (double g : {0.05, 12.0, 1.0}) {
        double kept = NormalizeGamma(g);
        EXPECT_EQ(kept, 1.0) << g;
        BuildCoverageTable(kept, table);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(table[i], i) << g;
    }
    EXPECT_EQ(NormalizeGamma(0.1), 0.1);
    EXPECT_EQ(NormalizeGamma(10), 10);
    BuildCoverageTable(2, table);
    EXPECT_EQ(table[64], 127);  // trunc(255 * sqrt(64 / 255))
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
}

TEST(RenderMath, Colours)
{
    EXPECT_EQ(PremultiplyArgb(0x80FF0000u), 0x80800000u);
    EXPECT_EQ(PremultiplyArgb(0xFF123456u), 0xFF123456u);
    // 127.5 is truncated to 0x7F.
    EXPECT_EQ(InterpolateArgb(0xFF000000u, 0xFFFFFFFFu, 0.5), 0xFF7F7F7Fu);
    const uint8_t bytes[4] = {0x56, 0x34, 0x12, 0xFF};
    EXPECT_EQ(BgraToArgb(bytes), 0xFF123456u);
    EXPECT_EQ(RoundToPixel(-0.5), -1);
    EXPECT_EQ(RoundToPixel(0.5), 1);
}

}  // namespace
