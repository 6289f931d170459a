/*
 * Applies, combines, inverts and splits single-precision affine matrices, where a point maps to
 * (a*x + c*y + e, b*x + d*y + f), and adds double-precision helpers for rectangles and angles.
 * Decompose and Compose hand the linear part to the CGeoMatrix functions and carry e and f across
 * unchanged. GetScale takes that route only when the matrix is not a plain scale. The rectangle
 * functions here compare raw edges and know no special empty value.
 */
#include "base/FloatMatrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/GeoMatrix.h"

namespace {
constexpr double kTolerance = 0.0001;
}

bool CFloatMatrix::Invert(const CFloatMatrix& s, CFloatMatrix& t)
{
    // The products are formed in double so that two nearly equal ones do not lose their difference
    // before narrowing.
    float det = static_cast<float>(static_cast<double>(s.a) * s.d - static_cast<double>(s.c) * s.b);
    // The bound is absolute: a uniform scale of 0.005 has determinant 0.000025 and is refused,
    // with t left untouched.
    if (det > -kTolerance && det < kTolerance)
        return false;
    float k = 1.0f / det;
    t.a = s.d * k;
    t.b = -s.b * k;
    t.c = -s.c * k;
    t.d = s.a * k;
    // The new offset is the inverse linear part applied to (-e, -f). For scale 2 and e = 10, k is
    // 0.25 and t.e = 0.25 * (0 - 20) = -5, which takes x = 10 back to 0.
    t.e = k * (s.f * s.c - s.e * s.d);
    t.f = k * (s.e * s.b - s.f * s.a);
    return true;
}

// B acts first, then A. The result is built in r, so out may be A or B.
CFloatMatrix& CFloatMatrix::Multiply(CFloatMatrix& out, const CFloatMatrix& A, const CFloatMatrix& B)
{
    CFloatMatrix r(A.a * B.a + A.c * B.b, A.b * B.a + A.d * B.b, A.a * B.c + A.c * B.d, A.b * B.c + A.d * B.d,
                   A.a * B.e + A.c * B.f + A.e, A.b * B.e + A.d * B.f + A.f);
    out = r;
    return out;
}

const CFloatMatrix& CFloatMatrix::TransformPoint(const CFloatMatrix& m, CGeoPoint& p)
{
    // Both old coordinates are saved because p.y still needs the x that the next line overwrites.
    double x = p.x, y = p.y;
    p.x = double(m.a) * x + double(m.c) * y + m.e;
    p.y = double(m.b) * x + double(m.d) * y + m.f;
    return m;
}

CGeoRect& CFloatMatrix::TransformRectBounds(CGeoRect& out, const CGeoRect& box, const CFloatMatrix& m)
{
    CGeoPoint corners[4] = {{box.left, box.top}, {box.right, box.top}, {box.left, box.bottom}, {box.right, box.bottom}};
    for (auto& corner : corners)
        TransformPoint(m, corner);
    // Seeding from a real corner, not from zero, keeps the origin out of the bounds. A quarter
    // turn (0, 1, -1, 0) of the box (0, 0, 2, 1) yields (-1, 0, 0, 2).
    CGeoRect r(corners[0].x, corners[0].y, corners[0].x, corners[0].y);
    for (const auto& corner : corners) {
        r.left = std::min(r.left, corner.x);
        r.top = std::min(r.top, corner.y);
        r.right = std::max(r.right, corner.x);
        r.bottom = std::max(r.bottom, corner.y);
    }
    out = r;
    return out;
}

void CFloatMatrix::Decompose(const CFloatMatrix& m, double& scaleX, double& scaleY, double& shear, double& rotation,
                             double& e, double& f)
{
    GeoMatrixParts parts;
    // The status is dropped: for a singular matrix the parts still hold the fallback values set
    // there.
    GeoMatrixDecompose(CGeoMatrix(double(m.a), double(m.b), double(m.c), double(m.d)), parts);
    scaleX = parts.scaleX;
    scaleY = parts.scaleY;
    shear = parts.shear;
    rotation = parts.rotation;
    e = m.e;
    f = m.f;
}

// The argument order differs from Decompose: rotation comes second and scaleY fourth. All are
// doubles, so a mix-up still compiles.
void CFloatMatrix::Compose(CFloatMatrix& out, double scaleX, double rotation, double shear, double scaleY, double e,
                           double f)
{
    GeoMatrixParts parts;
    parts.scaleX = scaleX;
    parts.scaleY = scaleY;
    parts.shear = shear;
    parts.rotation = rotation;
    CGeoMatrix g = GeoMatrixCompose(parts);
    out = CFloatMatrix(float(g.a()), float(g.b()), float(g.c()), float(g.d()), float(e), float(f));
}

void CFloatMatrix::SetRightAngleRotation(CFloatMatrix& out, int degrees)
{
    // Angles other than 90, 180 and 270 become 0 radians and so give the identity.
    Compose(out, 1.0, RightAngleToRadians(degrees), 0.0, 1.0, 0.0, 0.0);
}

int CFloatMatrix::IsNotPlainScale(const CFloatMatrix& m)
{
    // A negative a or d is a mirror or half turn and therefore not plain.
    bool plain = std::fabs(m.b) < kTolerance && std::fabs(m.c) < kTolerance && m.a >= 0 && m.d >= 0;
    return plain ? 0 : 1;
}

void CFloatMatrix::GetScale(double& scaleX, const CFloatMatrix& m, double& scaleY)
{
    if (!IsNotPlainScale(m)) {
        scaleX = m.a;
        scaleY = m.d;
        return;
    }
    // On this path scaleX is a length and never negative, so a mirror shows up in scaleY: a = -1,
    // d = 1 gives scaleX 1 and scaleY -1.
    double shear, rotation, e, f;
    Decompose(m, scaleX, scaleY, shear, rotation, e, f);
}

double RightAngleToRadians(int degrees)
{
    switch (degrees) {
    case 90: return std::numbers::pi / 2;
    case 180: return std::numbers::pi;
    case 270: return 3 * std::numbers::pi / 2;
    default: return 0.0;
    }
}

float FloatSqrt(float value)
{
    return static_cast<float>(std::sqrt(static_cast<double>(value)));
}

float FloatVectorLength(const CFloatVector& v)
{
    return FloatSqrt(v.x * v.x + v.y * v.y);
}

double GeoSignedAngle(double x1, double y1, double x2, double y2)
{
    double cosine = (x1 * x2 + y1 * y2) / std::sqrt((x1 * x1 + y1 * y1) * (x2 * x2 + y2 * y2));
    // Rounding can push the cosine just past 1, where acos would return NaN. The sign of the cross
    // product then picks the side: (1, 0) to (0, 1) is +pi/2.
    double angle = std::acos(std::clamp(cosine, -1.0, 1.0));
    return x1 * y2 - y1 * x2 < 0 ? -angle : angle;
}

CGeoRect& GeoRectIntersection(const CGeoRect& A, const CGeoRect& B, CGeoRect& out)
{
    // Rectangles that only touch pass this test and give a result of zero width or height;
    // separate ones give all zeros.
    if (A.right >= B.left && A.left <= B.right && A.bottom >= B.top && A.top <= B.bottom)
        out = CGeoRect(std::max(A.left, B.left), std::max(A.top, B.top), std::min(A.right, B.right),
                       std::min(A.bottom, B.bottom));
    else
        out = CGeoRect(0.0, 0.0, 0.0, 0.0);
    return out;
}

CGeoRect& GeoRectUnion(const CGeoRect& A, const CGeoRect& B, CGeoRect& out)
{
    // An all-zero rectangle is not skipped: joined with (10, 10, 20, 20) it gives (0, 0, 20, 20).
    out = CGeoRect(std::min(A.left, B.left), std::min(A.top, B.top), std::max(A.right, B.right),
                   std::max(A.bottom, B.bottom));
    return out;
}

void GeoRectNormalize(CGeoRect& box)
{
    if (box.right < box.left)
        std::swap(box.left, box.right);
    if (box.bottom < box.top)
        std::swap(box.top, box.bottom);
}

double GeoRectDistanceToPoint(const CGeoRect& box, const CGeoPoint& p)
{
    CGeoRect r = box;
    GeoRectNormalize(r);
    // Returns the squared gap along one axis. For the box (0, 0, 10, 10) and the point (13, 14)
    // the gaps are 9 and 16, so the distance is 5.
    auto axis = [](double v, double low, double high) {
        if (v >= low && v <= high)
            return 0.0;
        return std::min((v - low) * (v - low), (v - high) * (v - high));
    };
    return std::sqrt(axis(p.x, r.left, r.right) + axis(p.y, r.top, r.bottom));
}
