/*
 * Checks a 2x2 integer matrix whose first two numbers are one column and last two the other.
 * Results are compared with exact integers, with the double-based CGeoMatrix, and at the largest
 * 32-bit value, where the determinant needs 64 bits while transformed coordinates wrap.
 */
#include "base/GeoIntMatrix.h"
#include "base/GeoMatrix.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(GeoIntMatrix, TransformAndDeterminant) {
    CGeoIntMatrix m(2, 0, 0, 3);
    EXPECT_EQ(m.Transform(CGeoIntPoint{4, 5}), (CGeoIntPoint{8, 15}));
    EXPECT_EQ(m.Determinant(), 6);
    EXPECT_EQ(CGeoIntMatrix(1, 2, 3, 4).Transform(CGeoIntPoint{1, 1}), (CGeoIntPoint{4, 6}));
    // The exact result is (2.5, 1.5), and these positive halves round up.
    EXPECT_EQ(m.Transform(CGeoPoint(1.25, 0.5)), (CGeoIntPoint{3, 2}));
    EXPECT_TRUE(CGeoIntMatrix().IsIdentity());
    EXPECT_TRUE(CGeoIntMatrix::Identity().IsIdentity());
    EXPECT_TRUE(CGeoIntMatrix(0, 0, 0, 0).IsZero());
    EXPECT_TRUE(CGeoIntMatrix(1, 2, 2, 4).IsSingular());

    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(CGeoIntMatrix(kMax, 0, 0, kMax).Determinant(), int64_t{kMax} * kMax);
    EXPECT_EQ(CGeoIntMatrix(kMax, 0, 0, 1).Transform(CGeoIntPoint{2, 0}).x, -2);  // wraps
}

TEST(GeoIntMatrix, ColumnsSolveAndSplit) {
    CGeoIntMatrix m;
    m.SetFirstColumn({1, 0});
    m.SetSecondColumn({1, 1});
    EXPECT_EQ(m.FirstColumn(), (CGeoIntPoint{1, 0}));
    EXPECT_EQ(m.SecondColumn(), (CGeoIntPoint{1, 1}));
    double s, t;
    // Solves s * (1, 0) + t * (1, 1) = (3, 5): the second row gives t = 5, so s = -2.
    EXPECT_TRUE(m.Solve({3, 5}, s, t));
    EXPECT_DOUBLE_EQ(s, -2);
    EXPECT_DOUBLE_EQ(t, 5);

    CGeoIntMatrix halves(2, 0, 0, 1);
    CGeoIntPoint c1, c2;
    EXPECT_TRUE(halves.Split({3, 4}, c1, c2));
    EXPECT_EQ(c1, (CGeoIntPoint{3, 0}));  // 1.5 x (2, 0) = (3, 0)
    EXPECT_EQ(c2, (CGeoIntPoint{0, 4}));
    // Parallel columns give no unique split, so the call returns false and puts the whole vector
    // in the second part; the two still add up to it.
    EXPECT_FALSE(CGeoIntMatrix(1, 1, 2, 2).Split({3, 4}, c1, c2));
    EXPECT_EQ(c1, (CGeoIntPoint{0, 0}));
    EXPECT_EQ(c2, (CGeoIntPoint{3, 4}));
    m.SetIdentity();
    EXPECT_TRUE(m.IsIdentity());
}

TEST(GeoIntMatrix, ContainsMatchesTheDoubleTest) {
    const CGeoIntMatrix matrices[] = {{2, 0, 1, 1}, {1, 1, 2, 0}, {3, -1, -2, 4}};
    for (const auto& m : matrices) {
        CGeoMatrix dm(m);
        for (int32_t x = -4; x <= 6; ++x)
            for (int32_t y = -4; y <= 6; ++y)
                EXPECT_EQ(m.Contains({x, y}), dm.Contains(CGeoVector(x, y))) << x << "," << y;
    }
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    EXPECT_TRUE(CGeoIntMatrix(kMax, 0, 0, kMax).Contains({kMax, kMax}));
}

TEST(GeoIntMatrix, UnitSquareBounds) {
    // The corners (0, 0), (1, -2), (-3, 4) and (-2, 2) span x from -3 to 1 and y from -2 to 4. The
    // matrix fields are reused as left, top, right, bottom.
    EXPECT_EQ(CGeoIntMatrix(1, -2, -3, 4).UnitSquareBounds(), CGeoIntMatrix(-3, -2, 1, 4));
    EXPECT_EQ(CGeoIntMatrix(2, 3, 4, 5).UnitSquareBounds(), CGeoIntMatrix(0, 0, 6, 8));
}

}  // namespace
