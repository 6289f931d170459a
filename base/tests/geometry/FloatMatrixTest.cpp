/*
 * Exercises a float affine matrix of six numbers, with e and f as the translation, along with box
 * helpers and text conversion. Results largely come back through reference arguments, so some
 * tests fill the target with a marker value first, to see whether a failed call leaves it alone.
 * Values that pass through float storage are compared with a tolerance.
 */
#include "base/FloatMatrix.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

void ExpectMatrix(const CFloatMatrix& m, float a, float b, float c, float d, float e, float f)
{
    EXPECT_FLOAT_EQ(m.a, a);
    EXPECT_FLOAT_EQ(m.b, b);
    EXPECT_FLOAT_EQ(m.c, c);
    EXPECT_FLOAT_EQ(m.d, d);
    EXPECT_FLOAT_EQ(m.e, e);
    EXPECT_FLOAT_EQ(m.f, f);
}

TEST(FloatMatrix, InvertScaleWithTranslation)
{
    CFloatMatrix inverse;
    ASSERT_TRUE(CFloatMatrix::Invert(CFloatMatrix(2, 0, 0, 2, 10, 20), inverse));
    ExpectMatrix(inverse, 0.5f, 0, 0, 0.5f, -5, -10);
}

TEST(FloatMatrix, InvertNearlySingularLeavesTarget)
{
    CFloatMatrix target(7, 7, 7, 7, 7, 7);
    // The determinant 0.00005 is not zero but counts as singular, and the target must keep its
    // sevens.
    EXPECT_FALSE(CFloatMatrix::Invert(CFloatMatrix(0.00005f, 0, 0, 1, 3, 4), target));
    ExpectMatrix(target, 7, 7, 7, 7, 7, 7);
}

TEST(FloatMatrix, MultiplyAppliesRightOperandFirstAndMayAlias)
{
    CFloatMatrix translate(1, 0, 0, 1, 10, 0), scale(2, 0, 0, 2, 0, 0), out;
    // Scale acts first: (1, 1) becomes (2, 2), then the shift gives (12, 2). The other order would
    // give (22, 2).
    CFloatMatrix::Multiply(out, translate, scale);
    CGeoPoint p(1, 1);
    CFloatMatrix::TransformPoint(out, p);
    EXPECT_DOUBLE_EQ(p.x, 12);
    EXPECT_DOUBLE_EQ(p.y, 2);
    // The output is also the left operand, so Multiply must not overwrite a value it still has to
    // read.
    CFloatMatrix::Multiply(translate, translate, scale);
    ExpectMatrix(translate, out.a, out.b, out.c, out.d, out.e, out.f);
}

TEST(FloatMatrix, RotatedBoxBounds)
{
    CFloatMatrix rotation;
    CFloatMatrix::SetRightAngleRotation(rotation, 90);
    CGeoRect bounds;
    CFloatMatrix::TransformRectBounds(bounds, CGeoRect(0, 0, 10, 20), rotation);
    // A quarter turn swaps the 10 by 20 extents. Sizes alone are checked, so the turning direction
    // stays open here.
    EXPECT_NEAR(bounds.right - bounds.left, 20, 1e-5);
    EXPECT_NEAR(bounds.bottom - bounds.top, 10, 1e-5);
}

TEST(FloatMatrix, RightAnglesOnly)
{
    EXPECT_DOUBLE_EQ(RightAngleToRadians(90), kPi / 2);
    EXPECT_DOUBLE_EQ(RightAngleToRadians(180), kPi);
    EXPECT_DOUBLE_EQ(RightAngleToRadians(270), 3 * kPi / 2);
    EXPECT_DOUBLE_EQ(RightAngleToRadians(45), 0);
    CFloatMatrix m(5, 5, 5, 5, 5, 5);
    // 45 is no right angle, so it counts as 0 and yields the identity instead of leaving the
    // fives.
    CFloatMatrix::SetRightAngleRotation(m, 45);
    ExpectMatrix(m, 1, 0, 0, 1, 0, 0);
}

TEST(FloatMatrix, DecomposeOrderAndComposeRoundTrip)
{
    CFloatMatrix m;
    // Argument orders differ: Compose takes scale x, rotation, shear, scale y, while Decompose
    // returns scale x, scale y, shear, rotation.
    CFloatMatrix::Compose(m, 2.0, kPi / 6, 0.25, 3.0, 7.0, -4.0);
    double sx, sy, shear, rotation, e, f;
    CFloatMatrix::Decompose(m, sx, sy, shear, rotation, e, f);
    EXPECT_NEAR(sx, 2.0, 1e-5);
    EXPECT_NEAR(sy, 3.0, 1e-5);
    EXPECT_NEAR(shear, 0.25, 1e-5);
    EXPECT_NEAR(rotation, kPi / 6, 1e-5);
    EXPECT_DOUBLE_EQ(e, 7.0);
    EXPECT_DOUBLE_EQ(f, -4.0);
}

TEST(FloatMatrix, PlainScaleAndGetScale)
{
    // A mirrored axis is not a plain scale, but an off-diagonal 0.00005 is within tolerance.
    EXPECT_EQ(CFloatMatrix::IsNotPlainScale(CFloatMatrix(1, 0, 0, -1, 0, 0)), 1);
    EXPECT_EQ(CFloatMatrix::IsNotPlainScale(CFloatMatrix(2, 0.00005f, 0, 3, 5, 5)), 0);
    double sx = 0, sy = 0;
    CFloatMatrix::GetScale(sx, CFloatMatrix(2, 0, 0, 3, 5, 5), sy);
    EXPECT_DOUBLE_EQ(sx, 2);
    EXPECT_DOUBLE_EQ(sy, 3);
    CFloatMatrix rotated;
    CFloatMatrix::Compose(rotated, 4.0, kPi / 2, 0.0, 5.0, 0, 0);
    // After a quarter turn the diagonal is near 0, so the scales cannot be read from it as in the
    // case above.
    CFloatMatrix::GetScale(sx, rotated, sy);
    EXPECT_NEAR(sx, 4, 1e-5);
    EXPECT_NEAR(sy, 5, 1e-5);
}

TEST(FloatMatrix, VectorLengthAndSignedAngle)
{
    EXPECT_FLOAT_EQ(FloatVectorLength(CFloatVector{3, 4}), 5);
    EXPECT_DOUBLE_EQ(GeoSignedAngle(1, 0, 0, 1), kPi / 2);
    EXPECT_DOUBLE_EQ(GeoSignedAngle(1, 0, 0, -1), -kPi / 2);
}

TEST(BoxGeometry, IntersectionUnionNormalizeDistance)
{
    CGeoRect out;
    // Touching boxes meet in a zero-width box, but separate ones give all zeros.
    EXPECT_EQ(GeoRectIntersection(CGeoRect(0, 0, 10, 10), CGeoRect(10, 0, 20, 10), out), CGeoRect(10, 0, 10, 10));
    EXPECT_EQ(GeoRectIntersection(CGeoRect(0, 0, 1, 1), CGeoRect(2, 2, 3, 3), out), CGeoRect(0, 0, 0, 0));
    // The all-zero box is not treated as empty: its corner at the origin stretches the union.
    EXPECT_EQ(GeoRectUnion(CGeoRect(0, 0, 0, 0), CGeoRect(2, 2, 3, 3), out), CGeoRect(0, 0, 3, 3));
    CGeoRect flipped(10, 8, 0, 2);
    GeoRectNormalize(flipped);
    EXPECT_EQ(flipped, CGeoRect(0, 2, 10, 8));
    // The corners are given in reverse, yet the point counts as inside. In the next case, offsets
    // of 3 and 4 past the corner give 5.
    EXPECT_DOUBLE_EQ(GeoRectDistanceToPoint(CGeoRect(10, 10, 0, 0), CGeoPoint(5, 5)), 0);
    EXPECT_DOUBLE_EQ(GeoRectDistanceToPoint(CGeoRect(0, 0, 10, 10), CGeoPoint(13, 14)), 5);
}

}  // namespace

namespace {

TEST(FloatMatrixText, ParseWithOrWithoutBrackets)
{
    CFloatMatrix a, b;
    ASSERT_NE(CFloatMatrix::Parse(u"[1 0 0 1 10 20]", a), nullptr);
    ASSERT_NE(CFloatMatrix::Parse(u"1 0 0 1 10 20", b), nullptr);
    ExpectMatrix(a, 1, 0, 0, 1, 10, 20);
    ExpectMatrix(b, 1, 0, 0, 1, 10, 20);
    // With five numbers Parse returns null and must not store the ones it has read.
    CFloatMatrix kept(2, 2, 2, 2, 2, 2);
    EXPECT_EQ(CFloatMatrix::Parse(u"1 0 0 1 10", kept), nullptr);
    ExpectMatrix(kept, 2, 2, 2, 2, 2, 2);
    EXPECT_EQ(CFloatMatrix::Parse(u"1,0,0,1,0,0", kept), nullptr);
}

TEST(FloatMatrixText, FormatTrimsZeros)
{
    CWideString text;
    CFloatMatrix::Format(text, CFloatMatrix(1.5f, 0, -0.25f, 2, 10, 0.0004f));
    EXPECT_TRUE(text == u"[1.5 0 -0.25 2 10 0]");
}

TEST(FloatMatrixText, BlankSeparatedNumbers)
{
    double v[3] = {};
    EXPECT_EQ(ParseBlankSeparatedNumbers(u"1   2", v, 3), 2);
    // Reading stops at the comma and returns the count so far.
    EXPECT_EQ(ParseBlankSeparatedNumbers(u"1,2", v, 3), 1);
    EXPECT_EQ(ParseBlankSeparatedNumbers(u"  ", v, 3), 0);
    EXPECT_EQ(ParseBlankSeparatedNumbers(nullptr, v, 3), 0);
}

}  // namespace
