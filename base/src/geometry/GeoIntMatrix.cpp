/*
 * Integer 2x2 matrix work, with columns (a, b) and (c, d) as the images of the unit vectors.
 * Results that need fractions go through the double-precision vector and matrix code and are
 * rounded at the end, while purely integer ones are widened to 64 bits and wrapped back.
 */
#include "base/GeoIntMatrix.h"

#include "base/GeoMatrix.h"

#include <algorithm>

#include "WrapInt32.h"


const CGeoIntMatrix& CGeoIntMatrix::Identity() {
    static const CGeoIntMatrix identity;
    return identity;
}

CGeoIntPoint CGeoIntMatrix::Transform(const CGeoIntPoint& p) const {
    return {WrapInt32(int64_t{p.x} * a + int64_t{p.y} * c), WrapInt32(int64_t{p.x} * b + int64_t{p.y} * d)};
}

CGeoIntPoint CGeoIntMatrix::Transform(const CGeoPoint& p) const {
    return CGeoMatrix(*this).Transform(p).ToIntPoint();
}

bool CGeoIntMatrix::Solve(const CGeoIntPoint& p, double& s, double& t) const {
    return GeoVectorSolveBasis(CGeoVector(p.x, p.y), CGeoVector(a, b), CGeoVector(c, d), s, t);
}

bool CGeoIntMatrix::Split(const CGeoIntPoint& p, CGeoIntPoint& c1, CGeoIntPoint& c2) const {
    double s, t;
    bool ok = Solve(p, s, t);
    c1 = (CGeoVector(a, b) * s).ToIntPoint();
    // Taking the remainder, rather than rounding a second product, makes c1 and c2 add up to p.
    // Without a solution c1 is zero and c2 is p.
    c2 = GeoIntDifference(p.x, p.y, c1.x, c1.y);
    return ok;
}

bool CGeoIntMatrix::Contains(const CGeoIntPoint& p) const {
    int64_t det = Determinant();
    // With p = s * (a, b) + t * (c, d), d1 is t * det and d2 is s * det, so 0..1 is tested without
    // dividing.
    int64_t d1 = GeoIntCross(a, b, p.x, p.y);
    int64_t d2 = GeoIntCross(p.x, p.y, c, d);
    if (det < 0) {
        det = -det;
        d1 = -d1;
        d2 = -d2;
    }
    return d1 >= 0 && d1 <= det && d2 >= 0 && d2 <= det;
}

// The result holds left, top, right and bottom, not a transform: columns (3, 1) and (-2, 4) give
// (-2, 0, 3, 5).
CGeoIntMatrix CGeoIntMatrix::UnitSquareBounds() const {
    auto neg = [](int32_t v) { return int64_t{std::min(v, 0)}; };
    auto pos = [](int32_t v) { return int64_t{std::max(v, 0)}; };
    return CGeoIntMatrix(WrapInt32(neg(a) + neg(c)), WrapInt32(neg(b) + neg(d)), WrapInt32(pos(a) + pos(c)), WrapInt32(pos(b) + pos(d)));
}
