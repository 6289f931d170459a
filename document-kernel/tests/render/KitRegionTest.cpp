/*
 * Compares the two ways a region can be held, as a plain rectangle and as a pixman region, by
 * giving both the same operations and asking both the same questions. One helper writes a region
 * out as text and another builds a rectangle from two boxes so that pixman does the work. The main
 * test goes through each pair of rectangles under each operation; the last one covers single
 * boxes, empty input and the unlimited region.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/KitRegion.h"

namespace {

std::string Rects(const CKitRegion& region)
{
    std::string out;
    // The text keeps the order in which the rectangles come. Two regions match only if they are
    // cut into the same pieces in the same order, not merely if they cover the same area.
    region.ForEachRect([&out](const KitIRect& r) {
        out += std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
               std::to_string(r.bottom) + " ";
    });
    return out;
}

// The rectangle as pixman holds it: made from its two halves.
CKitRegion PixmanRect(const KitIRect& r)
{
    CKitRegion region;
    // Too narrow to cut into two halves with an area, as are the empty rectangles, so it is set
    // directly.
    if (r.right - r.left < 2) {
        region.SetRect(r);
        return region;
    }
    // For 0..10 the halves are 0..5 and 5..10. They share an edge, so together they are the same
    // rectangle. The width is worked out in 32 bits, so kMax - kMin has to fit there.
    const int32_t mid = r.left + (r.right - r.left) / 2;
    const pixman_box32_t halves[2] = {{r.left, r.top, mid, r.bottom}, {mid, r.top, r.right, r.bottom}};
    region.SetBoxes(halves, 2);
    return region;
}

TEST(KitRegion, RectangleFormAnswersAsPixmanDoes)
{
    // Pairs of rectangles (apart, touching on an edge, overlapping, nested,
    // equal, empty, the whole plane) under every operation: the region kept
    // as a rectangle gives what pixman gives for the same rectangles.
    const KitIRect rects[] = {{0, 0, 10, 10},   {10, 0, 20, 10},  {0, 10, 10, 20}, {5, 5, 15, 15}, {2, 2, 8, 8},
                              {0, 0, 10, 10},   {20, 20, 30, 30}, {0, 0, 0, 0},    {3, 7, 3, 9},   {-5, 0, 4, 10},
                              {0, -8, 10, 2},   {CKitRegion::kMin, CKitRegion::kMin, CKitRegion::kMax, CKitRegion::kMax}};
    // With 12 rectangles on either side and 6 operations this makes 864 cases. The two reversed
    // differences matter because they depend on which side is which.
    const KitRegionOp ops[] = {KIT_OP_REPLACE, KIT_OP_INTERSECT, KIT_OP_UNION, KIT_OP_XOR, KIT_OP_DIFFERENCE,
                               KIT_OP_REVERSE_DIFFERENCE};
    const KitIRect probes[] = {{0, 0, 1, 1}, {9, 9, 11, 11}, {4, 4, 6, 6}, {-100, -100, 100, 100}, {25, 25, 26, 26}};
    for (const KitIRect& a : rects)
        for (const KitIRect& b : rects)
            for (KitRegionOp op : ops) {
                CKitRegion fast, slow = PixmanRect(a);
                fast.SetRect(a);
                CKitRegion other;
                other.SetRect(b);
                fast.Op(other, op);
                slow.Op(PixmanRect(b), op);
                const std::string label = Rects(PixmanRect(a)) + "op " + std::to_string(op) + " " + Rects(other);
                EXPECT_EQ(Rects(fast), Rects(slow)) << label;
                EXPECT_EQ(fast.IsEmpty(), slow.IsEmpty()) << label;
                // A union may be a rectangle again: 0..10 and 10..20 side by side give 0..20. Both
                // forms have to notice that, however they hold it.
                EXPECT_EQ(fast.IsRect(), slow.IsRect()) << label;
                EXPECT_EQ(fast.IsInfinite(), slow.IsInfinite()) << label;
                const KitIRect fb = fast.Bounds(), sb = slow.Bounds();
                EXPECT_TRUE(fb.left == sb.left && fb.top == sb.top && fb.right == sb.right && fb.bottom == sb.bottom)
                    << label;
                for (const KitIRect& p : probes) {
                    EXPECT_EQ(fast.Contains(p), slow.Contains(p)) << label;
                    EXPECT_EQ(fast.Intersects(p), slow.Intersects(p)) << label;
                    EXPECT_EQ(fast.ContainsPoint(p.left, p.top), slow.ContainsPoint(p.left, p.top)) << label;
                }
                std::string fastSpans, slowSpans;
                // The rows include the edges: 10 is the first row below a rectangle with bottom 10
                // and must give no span for it. The row number is part of the text, so a span on
                // the wrong row shows.
                for (int32_t row : {-1, 0, 5, 9, 10, 19, 25})
                    for (const CKitRegion* r : {&fast, &slow})
                        r->ForEachSpan(row, [&, r](int32_t x0, int32_t x1) {
                            (r == &fast ? fastSpans : slowSpans) +=
                                std::to_string(row) + ":" + std::to_string(x0) + "-" + std::to_string(x1) + " ";
                        });
                EXPECT_EQ(fastSpans, slowSpans) << label;
                // Copies of either form are the same region.
                CKitRegion copied(fast), assigned;
                // One copy is constructed from the rectangle form and the other assigned from the
                // pixman form, so both kinds of copying are covered.
                assigned = slow;
                EXPECT_EQ(Rects(copied), Rects(slow)) << label;
                EXPECT_EQ(Rects(assigned), Rects(slow)) << label;
            }
}

TEST(KitRegion, OneBoxIsARectangleAndEmptyBoxesAreNothing)
{
    CKitRegion region;
    const pixman_box32_t one{1, 2, 5, 7};
    region.SetBoxes(&one, 1);
    EXPECT_EQ(Rects(region), "1,2,5,7 ");
    // Left equals right, so the box has no area and must clear the region instead of leaving the
    // earlier box in place.
    const pixman_box32_t flat{4, 4, 4, 9};
    region.SetBoxes(&flat, 1);
    EXPECT_TRUE(region.IsEmpty());
    EXPECT_EQ(Rects(region), "");
    // A right edge left of the left edge means empty; the edges are not swapped.
    region.SetRect(KitIRect{3, 3, 1, 8});
    EXPECT_TRUE(region.IsEmpty());
    region.SetInfinite();
    EXPECT_TRUE(region.IsInfinite());
}

}  // namespace
