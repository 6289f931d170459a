// The component analysis before JB2 coding: sizes by resolution, erasure,
// merging and splitting along the grid, reading order and the shapes.
#include "pixelcodec/CCImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pixelcodec::CCImage;

// A page of width x height bytes, row 0 at the bottom.
struct Page {
    int32_t w, h;
    std::vector<uint8_t> px;
    Page(int32_t width, int32_t height) : w(width), h(height), px(size_t(width) * height, 0) {}
    void Box(int32_t x, int32_t y, int32_t bw, int32_t bh) {
        for (int32_t j = y; j < y + bh; ++j)
            for (int32_t i = x; i < x + bw; ++i)
                px[size_t(j) * w + i] = 1;
    }
};

CCImage Analyse(const Page& p, bool erase = false, bool merge = true, bool sort = true) {
    CCImage cc;
    cc.Init(p.w, p.h, 300);
    cc.AddBitmapRuns(p.px.data(), p.w, p.h);
    cc.MakeIdsByAnalysis();
    cc.MakeComponentsFromIds();
    if (erase)
        cc.EraseTinyComponents();
    if (merge)
        cc.MergeAndSplitComponents();
    if (sort)
        cc.SortInReadingOrder();
    return cc;
}

TEST(CCImage, SizesFollowTheResolution) {
    struct Case {
        int32_t dpi, large, small, tiny;
    };
    for (const Case c : {Case{300, 300, 2, 3}, Case{100, 200, 2, 1}, Case{600, 500, 4, 17}, Case{1200, 500, 6, 39}}) {
        CCImage cc;
        cc.Init(10, 10, c.dpi);
        EXPECT_EQ(cc.largeSize(), c.large) << c.dpi;
        EXPECT_EQ(cc.smallSize(), c.small) << c.dpi;
        EXPECT_EQ(cc.tinySize(), c.tiny) << c.dpi;
    }
}

TEST(CCImage, EightConnectedComponentsFromRuns) {
    Page p(40, 20);
    p.Box(1, 1, 5, 5);
    p.Box(6, 6, 3, 3);  // touches the first at a corner: one component
    p.Box(20, 2, 4, 10);
    // A U shape: two arms joined below make one component.
    p.Box(30, 5, 2, 10);
    p.Box(36, 5, 2, 10);
    p.Box(30, 3, 8, 2);
    const CCImage cc = Analyse(p, false, false, false);
    ASSERT_EQ(cc.components().size(), 3u);
    EXPECT_EQ(cc.components()[0].npix, 25 + 9);
    EXPECT_EQ(cc.components()[0].xmin, 1);
    EXPECT_EQ(cc.components()[0].xmax, 9);
    EXPECT_EQ(cc.components()[0].ymax, 9);
    int32_t pixels = 0;
    for (const auto& c : cc.components())
        pixels += c.npix;
    EXPECT_EQ(pixels, 25 + 9 + 40 + 20 + 20 + 16);
}

TEST(CCImage, TinyComponentsAreErasedAtLossLevelsAboveZero) {
    Page p(50, 50);
    p.Box(2, 2, 1, 3);    // 3 pixels: tiny at 300 dpi
    p.Box(10, 10, 2, 2);  // 4 pixels: kept
    p.Box(30, 30, 8, 8);
    const CCImage kept = Analyse(p, false, false, false);
    EXPECT_EQ(kept.components().size(), 3u);
    CCImage erased = Analyse(p, true, false, false);
    erased.MakeComponentsFromIds();
    EXPECT_EQ(erased.components().size(), 2u);
    const auto page = erased.Render();
    EXPECT_EQ(page.at(2, 3), 0);
    EXPECT_EQ(page.at(10, 10), 1);
}

TEST(CCImage, SmallComponentsMergeAndLargeOnesAreCutAlongTheGrid) {
    Page p(700, 400);
    p.Box(10, 10, 2, 2);    // small (2 x 2): merged into cell (0, 0)
    p.Box(50, 60, 1, 2);    // small: the same cell
    p.Box(100, 100, 3, 3);  // 3 wide: regular
    p.Box(350, 20, 2, 2);   // small, cell (0, 1)
    p.Box(40, 320, 320, 5); // 320 wide: cut at x = 300 into two pieces in row 1
    const CCImage cc = Analyse(p, false, true, false);
    EXPECT_EQ(cc.regularCount(), 1);  // the 3 x 3 box
    // Grid components follow: cell (0,0) with both specks, cell (0,1), and the two pieces.
    ASSERT_EQ(cc.components().size(), 1u + 4u);
    const auto shapes = cc.GetShapes();
    EXPECT_EQ(shapes[0].flag, 0);
    EXPECT_EQ(shapes[0].bitmap.width, 3);
    for (size_t i = 1; i < shapes.size(); ++i)
        EXPECT_EQ(shapes[i].flag, 2);
    const auto& merged = cc.components()[1];
    EXPECT_EQ(merged.npix, 4 + 2);
    EXPECT_EQ(merged.xmin, 10);
    EXPECT_EQ(merged.xmax, 51);
    // The pieces of the long bar: x 40..299 and 300..359.
    bool left = false, right = false;
    for (const auto& c : cc.components()) {
        if (c.ymin == 320 && c.xmin == 40 && c.xmax == 300)
            left = true;
        if (c.ymin == 320 && c.xmin == 300 && c.xmax == 360)
            right = true;
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
    // Shapes are placed at their boxes and hold exactly their pixels.
    for (const auto& s : shapes)
        for (int32_t y = 0; y < s.bitmap.height; ++y)
            for (int32_t x = 0; x < s.bitmap.width; ++x)
                if (s.bitmap.at(x, y)) {
                    EXPECT_EQ(p.px[size_t(s.y + y) * p.w + s.x + x], 1);
                }
}

TEST(CCImage, TwoLinesAreReadTopLineFirstLeftToRight) {
    Page p(400, 200);
    // Lower line (y 40..60) and upper line (y 100..120), 60 pixels apart, glyphs out of order.
    const int32_t xs[] = {200, 20, 120, 300};
    for (int32_t x : xs) {
        p.Box(x, 40, 12, 20);
        p.Box(x + 5, 100, 12, 20 + (x % 3));
    }
    const CCImage cc = Analyse(p);
    ASSERT_EQ(cc.regularCount(), 8);
    const auto& c = cc.components();
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(c[size_t(i)].ymin, 100) << i;  // the upper line first
    for (int i = 4; i < 8; ++i)
        EXPECT_LT(c[size_t(i)].ymin, 100) << i;
    for (int i = 1; i < 4; ++i) {
        EXPECT_LT(c[size_t(i - 1)].xmin, c[size_t(i)].xmin);
        EXPECT_LT(c[size_t(i + 3)].xmin, c[size_t(i + 4)].xmin);
    }
    // Runs follow their components' new numbers.
    for (const auto& r : cc.runs()) {
        const auto& k = c[size_t(r.ccid)];
        EXPECT_GE(r.y, k.ymin);
        EXPECT_LT(r.y, k.ymax);
    }
}

TEST(CCImage, WhitePagesAndMissingAnalysis) {
    Page white(64, 32);
    const CCImage cc = Analyse(white);
    EXPECT_TRUE(cc.runs().empty());
    EXPECT_TRUE(cc.GetShapes().empty());
    CCImage raw;
    raw.Init(8, 8, 300);
    Page dot(8, 8);
    dot.Box(3, 3, 1, 1);
    raw.AddBitmapRuns(dot.px.data(), 8, 8);
    EXPECT_THROW(raw.GetShapes(), std::runtime_error);
}

}  // namespace
