/*
 * Checks the plane geometry helpers on plain values and at their edges: rounding ties, angle
 * wrap-around, zero vectors, weights that cancel, and the ends of int32. Functions with many edge
 * cases get a local table whose loop prints the failing input; the rest are single calls against
 * results worked out by hand. Nonzero angles and rotated vectors are compared within a small
 * tolerance, because trigonometry does not land exactly on 0 or 1. The tests share no state, so
 * they can run in any order.
 */
#include "base/GeoVector.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Absolute, not relative: it suits the results here, which stay at 10 or below, and would be too
// strict for large coordinates.
constexpr double kVectorEps = 1e-12;

void ExpectNear(const CGeoVector& got, double x, double y) {
    EXPECT_NEAR(got.x, x, kVectorEps);
    EXPECT_NEAR(got.y, y, kVectorEps);
}

// Ties go away from zero, so -2.5 gives -3 where floor(x + 0.5) would give -2. Converting an
// out-of-range double or a NaN to int32_t is undefined in C++, so both must be handled before any
// cast: 1e300 ends at the maximum and NaN at 0.
TEST(GeoRound, HalfAwayFromZeroAndClampedToInt32) {
    struct Case {
        double in;
        int32_t out;
    } cases[] = {
        {2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-2.4999, -2}, {-0.4, 0}, {0.5, 1},
        {2147483647.4, 2147483647}, {1e300, std::numeric_limits<int32_t>::max()},
        {-1e300, std::numeric_limits<int32_t>::min()}, {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeoRound(c.in), c.out) << c.in;
    // The parentheses around the braced point are needed because the preprocessor would split the
    // macro argument at its comma.
    EXPECT_EQ(CGeoVector(2.5, -2.5).ToIntPoint(), (CGeoIntPoint{3, -3}));
}

// The range is (-pi, pi], so opposite vectors give +pi in both orders. From (-1, 1) to (-1, -1)
// the plain difference is -3pi/4 - 3pi/4 = -3pi/2, and adding a full turn gives pi/2. A zero
// vector on either side gives 0.
TEST(GeoVector, AngleBetweenIsBroughtIntoHalfOpenRange) {
    struct Case {
        CGeoVector u, v;
        double angle;
    } cases[] = {
        {{1, 0}, {-1, 0}, kGeoPi},
        {{-1, 0}, {1, 0}, kGeoPi},
        {{1, 0}, {0, -1}, -kGeoHalfPi},
        {{0, -1}, {1, 0}, kGeoHalfPi},
        {{-1, 1}, {-1, -1}, kGeoHalfPi},
        {{0, 0}, {1, 0}, 0.0},
        {{1, 0}, {0, 0}, 0.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(GeoVectorAngleBetween(c.u, c.v), c.angle, kVectorEps) << c.u.x << "," << c.u.y;
    // The third argument is a length below which a vector counts as zero: 1e-9 is under 1e-6, so
    // the angle is 0 although the directions are a quarter turn apart.
    EXPECT_DOUBLE_EQ(GeoVectorAngleBetween({1e-9, 0}, {0, 1}, 1e-6), 0.0);
    EXPECT_NEAR(GeoVectorAngleBetween({1, 0}, {0, 1}, 1e-6), kGeoHalfPi, kVectorEps);
    EXPECT_EQ(CGeoVector().Angle(), 0.0);
}

// Negative counts wrap too: -3 turns equal 1. The int32 minimum is divisible by 4 and turns
// nothing, while the maximum leaves 3. The minimum cannot be negated in int32_t, so reducing the
// count must not rely on that.
TEST(GeoVector, QuarterTurnsTakeTheTurnCountModuloFour) {
    struct Case {
        int32_t n;
        CGeoVector out;
    } cases[] = {
        {0, {1, 0}}, {1, {0, 1}}, {-1, {0, -1}}, {5, {0, 1}}, {2, {-1, 0}}, {-2, {-1, 0}},
        {3, {0, -1}}, {-3, {0, 1}}, {std::numeric_limits<int32_t>::min(), {1, 0}},
        {std::numeric_limits<int32_t>::max(), {0, -1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGeoVector(1, 0).RotateQuarter(c.n), c.out) << c.n;
}

TEST(GeoVector, ArithmeticAndConstruction) {
    CGeoVector v(3, 4);
    EXPECT_DOUBLE_EQ(v.Length(), 5.0);
    // Compound division by zero leaves the vector as it was, unlike the binary operator below,
    // which yields infinity.
    v /= 0.0;
    EXPECT_EQ(v, CGeoVector(3, 4));
    v /= 2.0;
    EXPECT_EQ(v, CGeoVector(1.5, 2.0));
    EXPECT_TRUE(std::isinf((CGeoVector(1, 0) / 0.0).x));
    EXPECT_EQ(-CGeoVector(1, -2), CGeoVector(-1, 2));
    EXPECT_EQ(CGeoVector(1, 2).Scale(3, -1), CGeoVector(3, -2));
    ExpectNear(CGeoVector::FromPolar(2, kGeoHalfPi), 0, 2);
    ExpectNear(CGeoVector(1, 0).Rotate(kGeoHalfPi), 0, 1);
    EXPECT_TRUE(CGeoVector(1e-7, -1e-7).IsNearZero(1e-6));
    EXPECT_FALSE(CGeoVector(1e-7, 0).IsZero());

    CGeoPoint p(1, 1);
    CGeoPoint q = p + CGeoVector(2, 3);
    EXPECT_EQ(q, CGeoPoint(3, 4));
    EXPECT_EQ(q - p, CGeoVector(2, 3));
    EXPECT_DOUBLE_EQ(GeoPointDistance(CGeoPoint(0, 0), CGeoPoint(3, 4)), 5.0);
}

TEST(GeoVector, ProjectionReflectionAndUnit) {
    CGeoVector v(3, 4), d(2, 0);
    // The factor is dot(v, d) / dot(d, d) = 6 / 4 = 1.5, so d need not have unit length. The
    // projection is then 1.5 * d = (3, 0), the rest of v is (0, 4), and reflecting flips that
    // rest, mirroring v across the line along d.
    EXPECT_DOUBLE_EQ(GeoVectorProjectionFactor(v, d), 1.5);
    EXPECT_EQ(GeoVectorProjection(v, d), CGeoVector(3, 0));
    EXPECT_EQ(GeoVectorPerpendicular(v, d), CGeoVector(0, 4));
    EXPECT_EQ(GeoVectorReflect(v, d), CGeoVector(3, -4));

    double factor = -1;
    CGeoVector proj(9, 9), perp(9, 9);
    EXPECT_TRUE(GeoVectorProject(v, d, &factor, &proj, &perp));
    EXPECT_DOUBLE_EQ(factor, 1.5);
    EXPECT_EQ(perp, CGeoVector(0, 4));
    // With no direction to project on, the call fails but still writes its outputs: factor 0 and
    // all of v as the perpendicular part. A null output pointer is accepted.
    EXPECT_FALSE(GeoVectorProject(v, CGeoVector(), &factor, nullptr, &perp));
    EXPECT_EQ(factor, 0.0);
    EXPECT_EQ(perp, v);

    ExpectNear(GeoVectorUnit(v), 0.6, 0.8);
    EXPECT_EQ(GeoVectorUnit(CGeoVector()), CGeoVector());
    ExpectNear(GeoVectorWithLength(v, 10), 6, 8);
    ExpectNear(GeoVectorWithLengthOf(CGeoVector(0, 7), CGeoVector(3, 4)), 0, 5);
}

TEST(GeoVector, SolveAndSplitInABasis) {
    double s = 9, t = 9;
    // Finds s and t with s * (1, 0) + t * (1, 1) = (3, 5): y gives t = 5, then x gives s = 3 - 5 =
    // -2.
    EXPECT_TRUE(GeoVectorSolveBasis({3, 5}, {1, 0}, {1, 1}, s, t));
    EXPECT_DOUBLE_EQ(s, -2);
    EXPECT_DOUBLE_EQ(t, 5);
    CGeoVector c1, c2;
    EXPECT_TRUE(GeoVectorSplitBasis({3, 5}, {1, 0}, {1, 1}, c1, c2));
    EXPECT_EQ(c1, CGeoVector(-2, 0));
    EXPECT_EQ(c2, CGeoVector(5, 5));

    // Parallel basis vectors have the determinant 1 * 2 - 1 * 2 = 0. The results still hold -2 and
    // 5 from above, so the zeros show that failure overwrites them.
    EXPECT_FALSE(GeoVectorSolveBasis({3, 5}, {1, 1}, {2, 2}, s, t));
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(t, 0.0);
    EXPECT_FALSE(GeoVectorSplitBasis({3, 5}, {1, 1}, {2, 2}, c1, c2));
    EXPECT_TRUE(c1.IsZero());
    EXPECT_TRUE(c2.IsZero());
}

TEST(GeoPoint, CentroidsAndInterpolation) {
    CGeoPoint pts[] = {{0, 0}, {2, 0}, {4, 6}};
    double ones[] = {1, 1, 1};
    double cancelling[] = {1, -1, 0};
    EXPECT_EQ(GeoPointCentroid(pts, 3), CGeoPoint(2, 2));
    EXPECT_EQ(GeoPointCentroid(pts, 0), CGeoPoint());
    EXPECT_EQ(GeoPointWeightedCentroid(pts, ones, 2), CGeoPoint(1, 0));
    // The weights sum to 0 and cannot be divided by, so the first point is returned. A count of
    // zero or less gives the default point instead.
    EXPECT_EQ(GeoPointWeightedCentroid(pts, cancelling, 3), pts[0]);
    EXPECT_EQ(GeoPointWeightedCentroid(pts, ones, -1), CGeoPoint());
    EXPECT_EQ(GeoPointMidpoint({1, 2}, {3, 6}), CGeoPoint(2, 4));
    EXPECT_EQ(GeoPointMirror({1, 2}, {3, 6}), CGeoPoint(5, 10));
    EXPECT_EQ(GeoPointInterpolate({0, 0}, {4, 8}, 0.25), CGeoPoint(1, 2));
    EXPECT_EQ(GeoPointWeighted({0, 0}, 3, {4, 8}, 1), CGeoPoint(1, 2));
    EXPECT_EQ(GeoPointWeighted({7, 7}, 1, {4, 8}, -1), CGeoPoint(7, 7));
}

// The sign follows the dividend: -7 = -2 * 3 - 1. A zero divisor returns the dividend, where
// std::fmod would give NaN.
TEST(GeoRemainder, TruncatesTowardZero) {
    struct Case {
        double a, b, r;
    } cases[] = {{7, 3, 1}, {-7, 3, -1}, {7, -3, 1}, {7.5, 2, 1.5}, {7, 0, 7}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(GeoRemainder(c.a, c.b), c.r) << c.a << " % " << c.b;
}

// Halves round down, not toward zero: -3 and -4 sum to -7 and give -4. Adding kMax and kMax - 2 in
// int32_t would overflow, so the sum cannot be formed in that width.
TEST(GeoInt, MidpointWithoutOverflow) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case {
        int32_t a, b, mid;
    } cases[] = {
        {7, 9, 8}, {-3, -4, -4}, {kMax, kMax - 2, kMax - 1}, {kMin, kMin, kMin}, {kMax, kMax, kMax},
        {kMin, kMax, -1}, {3, 3, 3}, {-1, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeoIntMidpoint(c.a, c.b), c.mid) << c.a << " " << c.b;
    EXPECT_EQ(GeoIntMidpoint(CGeoIntPoint{7, -3}, CGeoIntPoint{9, -4}), (CGeoIntPoint{8, -4}));
}

TEST(GeoInt, ProductsAreExactAndPairsWrap) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(GeoIntDot(1, 2, 3, 4), 11);
    EXPECT_EQ(GeoIntCross(1, 2, 3, 4), -2);
    EXPECT_EQ(GeoIntCross(kMax, 0, 0, kMax), int64_t{kMax} * kMax);
    EXPECT_EQ(GeoIntDifference(5, 7, 2, 10), (CGeoIntPoint{3, -3}));
    EXPECT_EQ(GeoIntMirror(1, 2, 3, 6), (CGeoIntPoint{5, 10}));
    EXPECT_EQ(GeoIntMirror(-1, 0, kMax, 0).x, -1);  // 2^32 - 1 wrapped
    EXPECT_EQ(GeoIntLength({3, 4}), 5);
    EXPECT_EQ(GeoIntLength({1, 1}), 1);
    EXPECT_NEAR(GeoIntAngle({0, 5}), kGeoHalfPi, kVectorEps);
    EXPECT_NEAR(GeoIntAngleBetween({-1, 0}, {1, 0}), kGeoPi, kVectorEps);
}

TEST(GeoVector, ArrayConversionRounds) {
    CGeoVector in[] = {{1.5, -1.5}, {0.49, 2}};
    CGeoIntPoint ints[2];
    GeoVectorsToInt(in, ints, 2);
    EXPECT_EQ(ints[0], (CGeoIntPoint{2, -2}));
    EXPECT_EQ(ints[1], (CGeoIntPoint{0, 2}));
    CGeoVector back[2];
    GeoVectorsFromInt(ints, back, 2);
    EXPECT_EQ(back[0], CGeoVector(2, -2));
}

}  // namespace
