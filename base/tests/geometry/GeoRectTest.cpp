/*
 * Checks rectangle arithmetic under both settings of a program-wide mode that decides which
 * rectangles count as empty. In mode 0 a zero width is empty and a new rectangle is all zeros; in
 * mode 1 a new rectangle is inverted and lines are kept. The fixture resets the mode around each
 * test, so a test may change it freely. Bottom is the larger y value throughout.
 */
#include "base/GeoIntMatrix.h"
#include "base/GeoRect.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

// Edges at opposite extremes make this the neutral start for a union: taking minima and maxima
// with it gives back the other rectangle.
const CGeoRect kInverted(DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX);

// Every test starts and ends in the zero mode, the start-up default.
class GeoRectTest : public ::testing::Test {
protected:
    void SetUp() override { GeoSetEmptyRectMode(0); }
    void TearDown() override { GeoSetEmptyRectMode(0); }
};

TEST_F(GeoRectTest, ZeroModeEmptyRectangles) {
    EXPECT_EQ(GeoGetEmptyRectMode(), 0);
    CGeoRect r;
    EXPECT_EQ(r, CGeoRect(0, 0, 0, 0));
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_TRUE(CGeoRect(0, 0, 0, 5).IsEmpty());
    CGeoRect a(0, 0, 2, 2);
    // An empty result takes the inverted form even in mode 0, so it differs from a default
    // rectangle though both are empty.
    a.Intersect(CGeoRect(3, 3, 4, 4));
    EXPECT_TRUE(a.IsInvertedEmpty());
    EXPECT_EQ(a, kInverted);
    EXPECT_TRUE(a.IsEmpty());
}

TEST_F(GeoRectTest, InvertedModeEmptyRectangles) {
    GeoSetEmptyRectMode(1);
    CGeoRect r;
    EXPECT_EQ(r, kInverted);
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_FALSE(CGeoRect(0, 0, 0, 5).IsEmpty());
    r |= CGeoRect(1, 2, 3, 4);
    EXPECT_EQ(r, CGeoRect(1, 2, 3, 4));
    CGeoRect a(0, 0, 2, 2);
    a.Intersect(CGeoRect(3, 3, 4, 4));
    EXPECT_TRUE(a.IsEmpty());
    // Touching rectangles meet in a line, which is not empty in this mode.
    CGeoRect line;
    EXPECT_TRUE(line.SetIntersection(CGeoRect(0, 0, 2, 2), CGeoRect(2, 0, 4, 2)));
    EXPECT_EQ(line, CGeoRect(2, 0, 2, 2));
}

TEST_F(GeoRectTest, CombiningRespectsEmptyOperands) {
    const CGeoRect empties[] = {CGeoRect(0, 0, 0, 0), kInverted, CGeoRect(5, 5, 5, 9)};
    for (int32_t mode : {0, 1}) {
        GeoSetEmptyRectMode(mode);
        for (const CGeoRect& e : empties) {
            // A zero width counts as empty in mode 0 but not in mode 1, so which entries are
            // skipped depends on the mode.
            if (!e.IsEmpty())
                continue;
            CGeoRect r(1, 2, 3, 4);
            r |= e;
            EXPECT_EQ(r, CGeoRect(1, 2, 3, 4)) << mode;
            // The sides are not treated alike: an empty right operand turns r into the inverted
            // form, while an empty left operand stays exactly as it was.
            r &= e;
            EXPECT_TRUE(r.IsInvertedEmpty()) << mode;
            CGeoRect self = e;
            self &= CGeoRect(1, 2, 3, 4);
            EXPECT_EQ(self, e) << mode;
            self |= CGeoRect(1, 2, 3, 4);
            EXPECT_EQ(self, CGeoRect(1, 2, 3, 4)) << mode;
        }
    }
    // Mode 1 is still set here, left by the last pass of the loop.
    CGeoRect u;
    EXPECT_TRUE(u.SetUnion(CGeoRect(0, 0, 1, 1), CGeoRect(2, -1, 3, 0)));
    EXPECT_EQ(u, CGeoRect(0, -1, 3, 1));
    EXPECT_FALSE(u.SetIntersection(CGeoRect(0, 0, 1, 1), CGeoRect(2, 2, 3, 3)));
    // The zero rectangle counts as a point at the origin here and stretches the result.
    u.SetPlainUnion(CGeoRect(0, 0, 0, 0), CGeoRect(2, 2, 3, 3));
    EXPECT_EQ(u, CGeoRect(0, 0, 3, 3));
    u.SetPlainIntersection(CGeoRect(0, 0, 2, 2), CGeoRect(1, 1, 3, 3));
    EXPECT_EQ(u, CGeoRect(1, 1, 2, 2));
    EXPECT_EQ(CGeoRect(0, 0, 2, 2) & CGeoRect(1, 1, 3, 3), CGeoRect(1, 1, 2, 2));
    EXPECT_EQ(CGeoRect(0, 0, 2, 2) | CGeoRect(1, 1, 3, 3), CGeoRect(0, 0, 3, 3));
}

// The result must stay one rectangle, so a cut takes effect just when it covers a whole side: (0,
// 0, 10, 4) spans the width and moves top to 4, but a corner cut would leave an L shape and is
// ignored.
TEST_F(GeoRectTest, CutRemovesOnlyWholeSideBands) {
    const CGeoRect base(0, 0, 10, 10);
    struct Case {
        CGeoRect cut, result;
    } cases[] = {
        {{0, 0, 10, 4}, {0, 4, 10, 10}},     // top band
        {{-1, 6, 11, 12}, {0, 0, 10, 6}},    // bottom band
        {{-1, -1, 3, 11}, {3, 0, 10, 10}},   // left band
        {{7, 0, 10, 10}, {0, 0, 7, 10}},     // right band
        {{4, 4, 6, 6}, {0, 0, 10, 10}},      // hole
        {{8, 8, 12, 12}, {0, 0, 10, 10}},    // corner
        {{2, 2, 2, 20}, {0, 0, 10, 10}},     // no area
        {{-1, -1, 11, 11}, kInverted},       // everything
    };
    for (const auto& c : cases) {
        CGeoRect r = base;
        r.Cut(c.cut);
        EXPECT_EQ(r, c.result) << c.cut.left << "," << c.cut.top << "," << c.cut.right << "," << c.cut.bottom;
    }
    CGeoRect d;
    EXPECT_FALSE(d.SetDifference(base, CGeoRect(-1, -1, 11, 11)));
    EXPECT_TRUE(d.SetDifference(base, CGeoRect(0, 0, 10, 4)));
}

TEST_F(GeoRectTest, BorderTests) {
    CGeoRect r(0, 0, 3, 10);
    EXPECT_TRUE(r.IsOnBorder({3, 7}));
    // On the line of the right edge but past its end at 10.
    EXPECT_FALSE(r.IsOnBorder({3, 12}));
    EXPECT_TRUE(r.IsOnBorder({1, 0}));
    EXPECT_FALSE(r.IsOnBorder({1, 1}));
    EXPECT_TRUE(r.Contains({1, 1}));
    EXPECT_TRUE(r.Contains({3, 10}));
    EXPECT_FALSE(r.Contains({3.1, 10}));
    EXPECT_TRUE(r.IsNearBorder({3.05, 5}, 0.1));
    EXPECT_TRUE(r.IsNearBorder({-0.05, 10.05}, 0.1));
    EXPECT_FALSE(r.IsNearBorder({3.1, 5}, 0.1));  // strictly within
    EXPECT_FALSE(r.IsNearBorder({1.5, 5}, 0.1));
    EXPECT_FALSE(CGeoRect(0, 0, 0, 10).IsNearBorder({0, 5}, 0.1));  // empty
}

TEST_F(GeoRectTest, GapBetweenRectangles) {
    const CGeoRect a(0, 0, 1, 1);
    struct Case {
        CGeoRect b;
        CGeoVector gap;
    } cases[] = {
        {{3, 0, 4, 1}, {2, 0}},
        {{-4, 0, -2, 1}, {-2, 0}},
        {{0, 5, 1, 6}, {0, 4}},
        {{-3, -3, -1, -2}, {-1, -2}},
        {{0.5, 0.5, 2, 2}, {0, 0}},
        {{0, 0, 0, 0}, {0, 0}},
    };
    // The gap points from a to b: for b ending at x = -2 it runs from a's left edge at 0, giving
    // -2. An axis on which they overlap gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(GeoRectGap(a, c.b), c.gap) << c.b.left << "," << c.b.top;
}

TEST_F(GeoRectTest, InsideAndOverlap) {
    const CGeoRect a(0, 0, 2, 2);
    struct Case {
        CGeoRect b;
        bool aInsideB, overlap;
    } cases[] = {
        {{-1, -1, 3, 3}, true, true},
        {{0, 0, 2, 2}, true, true},
        {{1, 1, 3, 3}, false, true},
        {{2, 0, 4, 2}, false, true},  // touching edges overlap
        {{3, 0, 4, 2}, false, false},
        {{0, 0, 0, 0}, false, false},
    };
    // The all-zero b touches a's corner, and touching counts as overlap, so its false results come
    // from being empty. An empty rectangle is still inside another empty one, as the last check
    // shows.
    for (const auto& c : cases) {
        EXPECT_EQ(GeoRectInside(a, c.b), c.aInsideB) << c.b.left;
        EXPECT_EQ(GeoRectOverlap(a, c.b), c.overlap) << c.b.left;
    }
    EXPECT_TRUE(GeoRectInside(CGeoRect(), CGeoRect(0, 0, 0, 0)));
}

TEST_F(GeoRectTest, NormalizeKeepsTheInvertedForm) {
    struct Case {
        CGeoRect in, out;
    } cases[] = {
        {{5, 6, 1, 2}, {1, 2, 5, 6}},
        {{1, 6, 5, 2}, {1, 2, 5, 6}},
        {{1, 2, 5, 6}, {1, 2, 5, 6}},
        {kInverted, kInverted},
    };
    for (const auto& c : cases) {
        CGeoRect r = c.in;
        // Each axis is ordered separately. The inverted form is left alone, as swapping its edges
        // would turn an empty rectangle into one covering everything.
        r.Normalize();
        EXPECT_EQ(r, c.out);
    }
    EXPECT_TRUE(CGeoRect(5, 6, 1, 2).IsInverted());
    EXPECT_FALSE(CGeoRect(5, 6, 1, 2).IsNormal());
}

TEST_F(GeoRectTest, ConstructionMeasuresAndMoves) {
    CGeoRect r(CGeoPoint(1, 2), CGeoVector(3, 4));
    EXPECT_EQ(r, CGeoRect(1, 2, 4, 6));
    EXPECT_EQ(CGeoRect(CGeoPoint(1, 2), CGeoPoint(4, 6)), r);
    EXPECT_EQ(CGeoRect::FromRanges(1, 4, 2, 6), r);
    EXPECT_DOUBLE_EQ(r.Width(), 3);
    EXPECT_DOUBLE_EQ(r.Height(), 4);
    EXPECT_EQ(r.Diagonal(), CGeoVector(3, 4));
    EXPECT_EQ(r.Centre(), CGeoPoint(2.5, 4));
    EXPECT_EQ(r.BottomLeft(), CGeoPoint(1, 6));
    EXPECT_EQ(r.TopRight(), CGeoPoint(4, 2));
    EXPECT_EQ(r + CGeoVector(1, 1), CGeoRect(2, 3, 5, 7));
    EXPECT_EQ(r - CGeoPoint(1, 2), CGeoRect(0, 0, 3, 4));
    // Adding a rectangle treats it as margins: left and top are subtracted, right and bottom
    // added, so 1 - 1 = 0 and 4 + 3 = 7. Subtracting does the reverse without reordering, here
    // leaving left at 2 and right at 1.
    EXPECT_EQ(r + CGeoRect(1, 2, 3, 4), CGeoRect(0, 0, 7, 10));
    EXPECT_EQ(r - CGeoRect(1, 2, 3, 4), CGeoRect(2, 4, 1, 2));
    CGeoRect g = r;
    g.Inflate(1, 2);
    EXPECT_EQ(g, CGeoRect(0, 0, 5, 8));
    g.Deflate(CGeoVector(1, 2));
    EXPECT_EQ(g, r);
    // The integer matrix carries left, top, right, bottom. Halves round away from zero, so -0.5
    // becomes -1.
    EXPECT_EQ(CGeoRect(0.5, -0.5, 2.5, 1.4).Rounded(), CGeoIntMatrix(1, -1, 3, 1));
}

}  // namespace
