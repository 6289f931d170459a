/*
 * Checks a 2x2 double matrix and the free functions that build such matrices, combine them and
 * take them apart. The numbers run column by column, and a product applies its left operand first,
 * so expected values depend on both conventions. Special matrices are tested mainly by what they
 * do to vectors, and decomposition by composing the parts again.
 */
#include "base/GeoIntMatrix.h"
#include "base/GeoMatrix.h"
#include "base/GeoRect.h"

#include <gtest/gtest.h>

namespace {

constexpr double kEps = 1e-12;

void ExpectNear(const CGeoMatrix& got, const CGeoMatrix& want, double eps = kEps) {
    EXPECT_NEAR(got.a(), want.a(), eps);
    EXPECT_NEAR(got.b(), want.b(), eps);
    EXPECT_NEAR(got.c(), want.c(), eps);
    EXPECT_NEAR(got.d(), want.d(), eps);
}

void ExpectNear(const CGeoVector& got, const CGeoVector& want) {
    EXPECT_NEAR(got.x, want.x, kEps);
    EXPECT_NEAR(got.y, want.y, kEps);
}

TEST(GeoMatrix, TransformUsesColumns) {
    CGeoMatrix m(1, 2, 3, 4);
    EXPECT_EQ(m.Transform(CGeoVector(1, 0)), CGeoVector(1, 2));
    EXPECT_EQ(m.Transform(CGeoVector(0, 1)), CGeoVector(3, 4));
    EXPECT_EQ(m.Transform(CGeoPoint(2, 1)), CGeoPoint(5, 8));
    EXPECT_DOUBLE_EQ(m.Determinant(), -2);
    EXPECT_TRUE(m.HasNegativeDeterminant());
    EXPECT_TRUE(CGeoMatrix().IsIdentity());
    EXPECT_TRUE(CGeoMatrix::Identity().IsIdentity());
    EXPECT_TRUE(CGeoMatrix(2, 0, 0, 3).IsPositiveScale());
    EXPECT_FALSE(CGeoMatrix(2, 0, 0, -3).IsPositiveScale());
    EXPECT_TRUE(CGeoMatrix(0, 0, 0, 0).IsZero());
}

// The failing rows have equal in and out: a singular matrix comes back as it was. GeoMatrixInverse
// returns no status, so its caller has to test for singularity separately.
TEST(GeoMatrix, InvertLeavesSingularMatricesUnchanged) {
    struct Case {
        CGeoMatrix in;
        bool ok;
        CGeoMatrix out;
    } cases[] = {
        {{2, 0, 0, 4}, true, {0.5, 0, 0, 0.25}},
        {{1, 2, 2, 4}, false, {1, 2, 2, 4}},
        {{0, 1, -1, 0}, true, {0, -1, 1, 0}},
        {{0, 0, 0, 0}, false, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        CGeoMatrix m = c.in;
        EXPECT_EQ(m.Invert(), c.ok);
        EXPECT_EQ(m, c.out);
        EXPECT_EQ(GeoMatrixInverse(c.in), c.out);
    }
}

TEST(GeoMatrix, PowersAndProductsApplyInOrder) {
    struct Case {
        CGeoMatrix m;
        int32_t k;
        CGeoMatrix out;
    } cases[] = {
        {{2, 0, 0, 2}, -2, {0.25, 0, 0, 0.25}},
        {{2, 0, 0, 2}, 0, {}},
        {{2, 0, 0, 2}, 3, {8, 0, 0, 8}},
        {{1, 0, 1, 1}, 4, {1, 0, 4, 1}},
        {{1, 0, 1, 1}, -1, {1, 0, -1, 1}},
    };
    // Power 0 gives the identity and a negative power inverts: a scale of 2 at -2 is 0.25.
    // Repeated shears add up, so c goes from 1 to 4 at power 4.
    for (const auto& c : cases)
        EXPECT_EQ(c.m.Power(c.k), c.out) << c.k;

    // m first, then n.
    CGeoMatrix m = GeoMatrixRotationDegrees(90), n = GeoMatrixScale(2, 3);
    CGeoVector v(1, 0);
    ExpectNear(GeoMatrixMultiply(m, n).Transform(v), n.Transform(m.Transform(v)));
    // Turning (1, 0) gives (0, 1) and scaling gives (0, 3); scaling first would give (0, 2).
    ExpectNear(GeoMatrixMultiply(m, n).Transform(v), CGeoVector(0, 3));
    CGeoMatrix concat = m;
    concat.Concat(n);
    EXPECT_EQ(concat, GeoMatrixMultiply(m, n));
    concat.ConcatInverse(n);
    ExpectNear(concat, m);
    // Divide gives the step that leads from m to n, that is the inverse of m followed by n.
    ExpectNear(GeoMatrixMultiply(m, GeoMatrixDivide(m, n)), n);
    CGeoMatrix b(1, 2, 3, 4);
    ExpectNear(GeoMatrixConjugate(b, n), GeoMatrixMultiply(GeoMatrixInverse(n), GeoMatrixMultiply(b, n)));
}

TEST(GeoMatrix, SpecialMatricesMapTheirVectors) {
    ExpectNear(GeoMatrixRotationDegrees(90).Transform(CGeoVector(1, 0)), {0, 1});
    ExpectNear(GeoMatrixRotation(kGeoPi).Transform(CGeoVector(1, 2)), {-1, -2});
    // Just the directions count: the target has length 2, yet the mapped vector keeps its length
    // 3.
    ExpectNear(GeoMatrixRotationFromTo({1, 0}, {0, 2}).Transform(CGeoVector(3, 0)), {0, 3});
    ExpectNear(GeoMatrixShearXDegrees(45).Transform(CGeoVector(0, 1)), {1, 1});
    ExpectNear(GeoMatrixShearYDegrees(45).Transform(CGeoVector(1, 0)), {1, 1});
    EXPECT_EQ(GeoMatrixScale(CGeoVector(2, 3)), CGeoMatrix(2, 0, 0, 3));
    ExpectNear(GeoMatrixReflection({1, 1}), CGeoMatrix(0, 1, 1, 0));
    ExpectNear(GeoMatrixScaleAlong(2, {1, 0}, 3, {0, 1}), CGeoMatrix(2, 0, 0, 3));

    CGeoVector u(1, 1), v(-1, 2);
    CGeoMatrix scale = GeoMatrixScaleAlong(2, u, 3, v);
    ExpectNear(scale.Transform(u), u * 2.0);
    ExpectNear(scale.Transform(v), v * 3.0);
    CGeoMatrix shear = GeoMatrixShearAlong(u, v);
    ExpectNear(shear.Transform(u), u);
    ExpectNear(shear.Transform(v), v + u);
    // Two independent vectors fix a 2x2 map, so u going to v while v - u stays put pins it down.
    // With equal vectors the difference is zero and the result is the identity.
    CGeoMatrix onto = GeoMatrixMapOnto(u, v);
    ExpectNear(onto.Transform(u), v);
    ExpectNear(onto.Transform(v - u), v - u);
    EXPECT_TRUE(GeoMatrixMapOnto(u, u).IsIdentity());
}

TEST(GeoMatrix, DecomposeAndComposeRoundTrip) {
    GeoMatrixParts parts;
    EXPECT_TRUE(GeoMatrixDecompose(CGeoMatrix(), parts));
    EXPECT_DOUBLE_EQ(parts.scaleX, 1);
    EXPECT_DOUBLE_EQ(parts.scaleY, 1);
    EXPECT_DOUBLE_EQ(parts.shear, 0);
    EXPECT_DOUBLE_EQ(parts.rotation, 0);

    // A zero first column has no direction, so the call returns false and reports rotation as 0;
    // the second column's scale is still filled in.
    EXPECT_FALSE(GeoMatrixDecompose(CGeoMatrix(0, 0, 0, 1), parts));
    EXPECT_DOUBLE_EQ(parts.scaleX, 0);
    EXPECT_DOUBLE_EQ(parts.scaleY, 1);
    EXPECT_DOUBLE_EQ(parts.shear, 0);
    EXPECT_DOUBLE_EQ(parts.rotation, 0);

    // The second column is parallel to the first, so nothing is left for scaleY, and shear is
    // reported as 0 too.
    EXPECT_FALSE(GeoMatrixDecompose(CGeoMatrix(1, 0, 2, 0), parts));
    EXPECT_DOUBLE_EQ(parts.scaleY, 0);
    EXPECT_DOUBLE_EQ(parts.shear, 0);

    const CGeoMatrix matrices[] = {
        {2, 0, 0, 3}, {0, 1, -1, 0}, {1, 2, 3, 4}, {-2, 0.5, 1, 3}, {0.1, -0.2, 5, 7},
    };
    // Some determinants are negative, such as -2 for {1, 2, 3, 4}, so the parts must preserve a
    // mirroring as well.
    for (const auto& m : matrices) {
        ASSERT_TRUE(GeoMatrixDecompose(m, parts));
        ExpectNear(GeoMatrixCompose(parts), m, 1e-9);
    }
    ExpectNear(GeoMatrixCompose({2, 3, 0, kGeoHalfPi}), CGeoMatrix(0, 2, -3, 0));
}

TEST(GeoMatrix, AnglesAndParallelogram) {
    CGeoMatrix m(2, 0, 1, 1);
    // The shear angle is how far the columns are from perpendicular: (2, 0) and (1, 1) are 45
    // degrees apart, so 90 - 45 = 45. Parallel columns give the full 90.
    EXPECT_NEAR(m.ShearAngle(), kGeoPi / 4, kEps);
    EXPECT_DOUBLE_EQ(CGeoMatrix(1, 1, 2, 2).ShearAngle(), kGeoHalfPi);
    EXPECT_NEAR(CGeoMatrix().ColumnAngle(), kGeoHalfPi, kEps);
    ExpectNear(m.UnitImage(0), m.first);
    ExpectNear(m.UnitImageDegrees(90), m.second);
    CGeoMatrix rot = GeoMatrixRotationDegrees(30);
    EXPECT_NEAR(rot.InverseAngleDegrees(rot.Transform(CGeoVector(0, 1))), 90, 1e-9);
    EXPECT_NEAR(rot.InverseAngle(rot.Transform(CGeoVector(1, 0))), 0, 1e-12);
    ExpectNear(rot.InverseTransform(rot.Transform(CGeoVector(3, 4))), {3, 4});

    // Edges and corners belong to the parallelogram: (3, 1) is the sum of both columns. (0.5, 1.5)
    // would need 1.5 times the second column, so it is outside.
    struct Case {
        CGeoVector v;
        bool inside;
    } cases[] = {
        {{0, 0}, true}, {{3, 1}, true}, {{1.5, 0.5}, true}, {{2, 0}, true},
        {{0.5, 1.5}, false}, {{-0.1, 0}, false}, {{3.5, 1}, false},
    };
    // The same parallelogram with the columns swapped has a negative determinant.
    CGeoMatrix swapped(m.second, m.first);
    ASSERT_TRUE(swapped.HasNegativeDeterminant());
    for (const auto& c : cases) {
        EXPECT_EQ(m.Contains(c.v), c.inside) << c.v.x << "," << c.v.y;
        EXPECT_EQ(swapped.Contains(c.v), c.inside) << c.v.x << "," << c.v.y;
    }
}

TEST(GeoMatrix, BoundsAndRounding) {
    CGeoRect bounds = CGeoMatrix(1, -2, -3, 4).UnitSquareBounds();
    EXPECT_EQ(bounds, CGeoRect(-3, -2, 1, 4));
    // Halves round away from zero: 1.5 to 2 and -1.5 to -2.
    EXPECT_EQ(CGeoMatrix(1.5, -1.5, 0.4, 2).Rounded(), CGeoIntMatrix(2, -2, 0, 2));
    EXPECT_EQ(CGeoMatrix(CGeoIntMatrix(1, 2, 3, 4)), CGeoMatrix(1, 2, 3, 4));
}

TEST(GeoTransform, CentreMattersOnlyForNonIdentity) {
    // Centres are ignored when both matrices are the identity, since such a transform moves
    // nothing about any centre.
    CGeoTransform a{CGeoMatrix(), CGeoPoint(1, 1)}, b{CGeoMatrix(), CGeoPoint(5, 5)};
    EXPECT_EQ(a, b);
    CGeoTransform c{CGeoMatrix(2, 0, 0, 2), CGeoPoint(1, 1)}, d{CGeoMatrix(2, 0, 0, 2), CGeoPoint(5, 5)};
    EXPECT_FALSE(c == d);
    d.centre = CGeoPoint(1, 1);
    EXPECT_EQ(c, d);
}

}  // namespace
