/*
 * Runs the same region operations on two equal regions, one left in its rectangle form and one
 * switched to pixman's form by calling Native(), and expects equal answers. Boxes() turns a region
 * into text for the final comparison; as it calls Native() itself, it comes after the checks meant
 * for the rectangle form.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Gdi.h"

namespace {

std::string Boxes(const CGdiRegion& region)
{
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(region.Native()), &n);
    std::string out;
    for (int i = 0; i < n; ++i)
        out += std::to_string(boxes[i].x1) + "," + std::to_string(boxes[i].y1) + "," + std::to_string(boxes[i].x2) +
               "," + std::to_string(boxes[i].y2) + " ";
    return out;
}

TEST(GdiRegion, RectangleFormCombinesAsPixmanDoes)
{
    // Pairs of rectangles (apart, touching, overlapping, nested, equal,
    // empty) under every combine mode: a region kept as a rectangle gives
    // what the same region in its pixman form gives.
    struct Box {
        int32_t l, t, r, b;
    };
    // Zero-width and reversed entries are included on purpose, and the first box appears twice.
    // With 12 boxes on either side and 7 modes the loops run 1008 cases.
    const Box boxes[] = {{0, 0, 10, 10},  {10, 0, 20, 10}, {0, 10, 10, 20}, {5, 5, 15, 15}, {2, 2, 8, 8},
                         {0, 0, 10, 10},  {20, 20, 30, 30}, {0, 0, 0, 0},   {7, 3, 7, 9},   {-5, 0, 4, 10},
                         {10, 10, 0, 0}, {0, -8, 10, 2}};
    for (const Box& a : boxes)
        for (const Box& b : boxes)
            for (int mode = 0; mode <= 6; ++mode) {
                CGdiRegion fast(a.l, a.t, a.r, a.b), slow(a.l, a.t, a.r, a.b);
                slow.Native();  // the pixman form from here on
                const CGdiRegion other(b.l, b.t, b.r, b.b);
                fast.Combine(other, mode);
                slow.Combine(other, mode);
                const std::string label = std::to_string(a.l) + "," + std::to_string(a.t) + "," + std::to_string(a.r) +
                                          "," + std::to_string(a.b) + " mode " + std::to_string(mode) + " " +
                                          std::to_string(b.l) + "," + std::to_string(b.t) + "," +
                                          std::to_string(b.r) + "," + std::to_string(b.b);
                EXPECT_EQ(fast.IsEmpty(), slow.IsEmpty()) << label;
                int32_t fb[4], sb[4];
                fast.GetBox(fb);
                slow.GetBox(sb);
                EXPECT_TRUE(fb[0] == sb[0] && fb[1] == sb[1] && fb[2] == sb[2] && fb[3] == sb[3]) << label;
                // The points run along y = x / 2; 9 and 10 fall on either side of the right edge
                // of a box ending at 10, which is exclusive.
                for (int32_t x : {-1, 0, 4, 9, 10, 15, 25})
                    EXPECT_EQ(fast.Contains(x, x / 2), slow.Contains(x, x / 2)) << label << " at " << x;
                // The probes are a single pixel, a rectangle equal to one of the boxes, one across
                // the corner at (10, 10), and one enclosing all the boxes.
                for (const Box& p : {Box{0, 0, 1, 1}, Box{2, 2, 8, 8}, Box{9, 9, 11, 11}, Box{-100, -100, 100, 100}})
                    EXPECT_EQ(fast.ContainsRect(p.l, p.t, p.r, p.b), slow.ContainsRect(p.l, p.t, p.r, p.b)) << label;
                // Copies are taken before Boxes() reaches fast, so moving and copying are tried on
                // whatever form Combine left.
                CGdiRegion moved(fast), movedSlow(slow);
                moved.Offset(3, -4);
                movedSlow.Offset(3, -4);
                const CGdiRegion copy(fast);
                CGdiRegion assigned;
                assigned = slow;
                EXPECT_EQ(Boxes(fast), Boxes(slow)) << label;
                EXPECT_EQ(Boxes(moved), Boxes(movedSlow)) << label;
                EXPECT_EQ(Boxes(copy), Boxes(slow)) << label;
                EXPECT_EQ(Boxes(assigned), Boxes(slow)) << label;
            }
}

TEST(GdiRegion, OffsetsPastTheCoordinateRangeClipAsPixmanDoes)
{
    // After the move by 5 the left edge still fits, at INT32_MAX - 5, but the right edge would be
    // INT32_MAX + 3.
    CGdiRegion fast(INT32_MAX - 10, 0, INT32_MAX - 2, 5), slow(INT32_MAX - 10, 0, INT32_MAX - 2, 5);
    slow.Native();
    fast.Offset(5, 0);
    slow.Offset(5, 0);
    EXPECT_EQ(Boxes(fast), Boxes(slow));
}

}  // namespace
