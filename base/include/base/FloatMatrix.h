#pragma once
// CFloatMatrix: an affine map of six floats. A point (x, y) maps to
// (a x + c y + e, b x + d y + f); (a, b) is the image of the x unit vector,
// (c, d) that of the y unit vector, (e, f) the translation. The document
// kernel keeps page-object transforms in it; the PDF kernel shares it.
//
// The operations are static and keep no state; any of the matrix arguments
// of Multiply may be the same object.
#include "base/GeoRect.h"
#include "base/WideString.h"
#include "base/GeoVector.h"

class CFloatMatrix {
public:
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, e = 0.0f, f = 0.0f;

    constexpr CFloatMatrix() = default;
    constexpr CFloatMatrix(float a_, float b_, float c_, float d_, float e_, float f_)
        : a(a_), b(b_), c(c_), d(d_), e(e_), f(f_) {}

    // False when the determinant (as a float) lies strictly within 0.0001 of
    // zero; the target is then left as it was. `source` and `target` differ.
    static bool Invert(const CFloatMatrix& source, CFloatMatrix& target);
    // out maps p to A(B(p)).
    static CFloatMatrix& Multiply(CFloatMatrix& out, const CFloatMatrix& A, const CFloatMatrix& B);
    // Maps the point in place, in double.
    static const CFloatMatrix& TransformPoint(const CFloatMatrix& m, CGeoPoint& point);
    // The smallest box holding the four mapped corners of `box`.
    static CGeoRect& TransformRectBounds(CGeoRect& out, const CGeoRect& box, const CFloatMatrix& m);
    // Scale x, scale y, shear, rotation (radians) of the linear part, then e and f.
    static void Decompose(const CFloatMatrix& m, double& scaleX, double& scaleY, double& shear,
                          double& rotation, double& e, double& f);
    static void Compose(CFloatMatrix& out, double scaleX, double rotation, double shear, double scaleY,
                        double e, double f);
    // A rotation by 90, 180 or 270 degrees; the identity for any other angle.
    static void SetRightAngleRotation(CFloatMatrix& out, int degrees);
    // 0 for a scale without flip (|b|, |c| below 0.0001, a and d not negative), else 1.
    static int IsNotPlainScale(const CFloatMatrix& m);
    // a and d for a plain scale, else the decomposition's scale x and scale y.
    static void GetScale(double& scaleX, const CFloatMatrix& m, double& scaleY);

    // Text form "[a b c d e f]": reading skips leading '[' and takes six
    // blank-separated numbers (null, matrix unchanged, when fewer); writing
    // gives each number with at most three fraction digits.
    static CFloatMatrix* Parse(const char16_t* text, CFloatMatrix& out);
    static void Format(CWideString& text, const CFloatMatrix& m);
};

struct CFloatVector {
    float x = 0.0f, y = 0.0f;
};

// pi/2, pi and 3 pi/2 for 90, 180 and 270; 0 for any other value.
double RightAngleToRadians(int degrees);
float FloatSqrt(float value);
float FloatVectorLength(const CFloatVector& v);
// The angle from (x1, y1) to (x2, y2) in radians, negative clockwise. Both
// vectors must have a length.
double GeoSignedAngle(double x1, double y1, double x2, double y2);
// Boxes are (left, top, right, bottom). Intersection of boxes that do not
// meet is all zeros; boxes that only touch give a zero width or height.
CGeoRect& GeoRectIntersection(const CGeoRect& A, const CGeoRect& B, CGeoRect& out);
CGeoRect& GeoRectUnion(const CGeoRect& A, const CGeoRect& B, CGeoRect& out);
void GeoRectNormalize(CGeoRect& box);
// 0 inside the box.
double GeoRectDistanceToPoint(const CGeoRect& box, const CGeoPoint& point);

// Reads up to `count` numbers separated by U+0020 only (a token runs to the
// next blank, so "12]" reads as 12); returns how many were read.
int32_t ParseBlankSeparatedNumbers(const char16_t* text, double* values, int32_t count);
// A real with at most three fraction digits, trailing zeros and a bare point
// dropped (1.500 gives 1.5, 2.000 gives 2).
void FormatShortReal(CWideString& text, double value);
// Appends the values in that form, separated by single blanks.
void AppendShortReals(CWideString& text, const double* values, int32_t count);
