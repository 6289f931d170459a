/*
 * Builds, combines, inverts and takes apart 2x2 linear maps in double precision, stored as the
 * images of the two unit vectors. Product applies its right argument first, while Concat and
 * GeoMatrixMultiply take their matrices in the order of application. Maps defined by directions
 * are built as target columns times the inverse of source columns. GeoMatrixCompose and
 * GeoMatrixDecompose share one fixed order of scale, shear and rotation, so a change to one must
 * be matched in the other.
 */
#include "base/GeoMatrix.h"

#include "base/GeoIntMatrix.h"
#include "base/GeoRect.h"

#include <algorithm>

namespace {

// m times n: n applied first.
CGeoMatrix Product(const CGeoMatrix& m, const CGeoMatrix& n) {
    return CGeoMatrix(m.Transform(n.first), m.Transform(n.second));
}

}  // namespace

CGeoMatrix::CGeoMatrix(const CGeoIntMatrix& m) : first(m.a, m.b), second(m.c, m.d) {}

const CGeoMatrix& CGeoMatrix::Identity() {
    static const CGeoMatrix identity;
    return identity;
}

CGeoVector CGeoMatrix::InverseTransform(const CGeoVector& v) const {
    return GeoMatrixInverse(*this).Transform(v);
}

CGeoPoint CGeoMatrix::InverseTransform(const CGeoPoint& p) const {
    return GeoMatrixInverse(*this).Transform(p);
}

// The point at angle t on the unit circle, carried through the matrix; InverseAngle goes the other
// way, from an image back to its angle.
CGeoVector CGeoMatrix::UnitImage(double t) const {
    return first * std::cos(t) + second * std::sin(t);
}

CGeoVector CGeoMatrix::UnitImageDegrees(double degrees) const {
    return UnitImage(degrees * kGeoDegree);
}

double CGeoMatrix::InverseAngle(const CGeoVector& v) const { return InverseTransform(v).Angle(); }

double CGeoMatrix::InverseAngleDegrees(const CGeoVector& v) const {
    return InverseAngle(v) * kGeoRadian;
}

double CGeoMatrix::ShearAngle() const {
    double det = Determinant();
    if (det == 0.0)
        return kGeoHalfPi;
    // This is how far the columns lean from a right angle. For GeoMatrixShearX(t) the dot product
    // is tan(t) and the determinant 1, which gives back t.
    return std::atan(GeoDot(first, second) / det);
}

bool CGeoMatrix::Contains(const CGeoVector& v) const {
    double det = Determinant();
    // The cross products are the two basis coordinates of v times det. Leaving them undivided and
    // flipping all signs for a mirrored matrix allows one range test, edges included.
    double d1 = GeoCross(first, v);
    double d2 = GeoCross(v, second);
    if (det < 0.0) {
        det = -det;
        d1 = -d1;
        d2 = -d2;
    }
    return d1 >= 0.0 && d1 <= det && d2 >= 0.0 && d2 <= det;
}

CGeoRect CGeoMatrix::UnitSquareBounds() const {
    // The corners are 0, first, second and their sum, so the extremes per axis are the sums of the
    // negative and of the positive parts.
    return CGeoRect(std::min(a(), 0.0) + std::min(c(), 0.0), std::min(b(), 0.0) + std::min(d(), 0.0),
                    std::max(a(), 0.0) + std::max(c(), 0.0), std::max(b(), 0.0) + std::max(d(), 0.0));
}

CGeoIntMatrix CGeoMatrix::Rounded() const {
    return CGeoIntMatrix(GeoRound(a()), GeoRound(b()), GeoRound(c()), GeoRound(d()));
}

// The current matrix acts first, then n. Product returns a new value, so n may be this same
// matrix.
CGeoMatrix& CGeoMatrix::Concat(const CGeoMatrix& n) {
    *this = Product(n, *this);
    return *this;
}

CGeoMatrix& CGeoMatrix::ConcatInverse(const CGeoMatrix& n) { return Concat(GeoMatrixInverse(n)); }

CGeoMatrix CGeoMatrix::Power(int32_t k) const {
    if (k == 0)
        return CGeoMatrix();
    CGeoMatrix base = k < 0 ? GeoMatrixInverse(*this) : *this;
    // Widened because the negation of the smallest int32 does not fit in 32 bits.
    int64_t count = k < 0 ? -int64_t{k} : int64_t{k};
    // The result already holds one factor, hence the loop from 1.
    CGeoMatrix result = base;
    for (int64_t i = 1; i < count; ++i)
        result.Concat(base);
    return result;
}

bool CGeoMatrix::Invert() {
    double det = Determinant();
    if (det == 0.0)
        return false;
    *this = CGeoMatrix(d() / det, -b() / det, -c() / det, a() / det);
    return true;
}

// A singular matrix comes back unchanged, since Invert then does nothing and its status is
// dropped. Callers that must tell the cases apart should call Invert themselves.
CGeoMatrix GeoMatrixInverse(const CGeoMatrix& m) {
    CGeoMatrix copy = m;
    copy.Invert();
    return copy;
}

bool GeoMatrixEqual(const CGeoMatrix& m, const CGeoMatrix& n) { return m == n; }

CGeoMatrix GeoMatrixMultiply(const CGeoMatrix& m, const CGeoMatrix& n) { return Product(n, m); }

// The map that takes each image under m to the image under n: m is undone first, then n applied.
CGeoMatrix GeoMatrixDivide(const CGeoMatrix& m, const CGeoMatrix& n) {
    return Product(n, GeoMatrixInverse(m));
}

// Undoes m, applies b and applies m again, which is b carried out in the coordinates that m sets
// up.
CGeoMatrix GeoMatrixConjugate(const CGeoMatrix& b, const CGeoMatrix& m) {
    return Product(Product(m, b), GeoMatrixInverse(m));
}

CGeoMatrix GeoMatrixRotation(double t) {
    double c = std::cos(t), s = std::sin(t);
    return CGeoMatrix(c, s, -s, c);
}

CGeoMatrix GeoMatrixRotationDegrees(double degrees) { return GeoMatrixRotation(degrees * kGeoDegree); }

// Only the directions count; the lengths of u and v do not scale the result.
CGeoMatrix GeoMatrixRotationFromTo(const CGeoVector& u, const CGeoVector& v) {
    return GeoMatrixRotation(v.Angle() - u.Angle());
}

CGeoMatrix GeoMatrixShearX(double t) { return CGeoMatrix(1.0, 0.0, std::tan(t), 1.0); }

CGeoMatrix GeoMatrixShearXDegrees(double degrees) { return GeoMatrixShearX(degrees * kGeoDegree); }

CGeoMatrix GeoMatrixShearY(double t) { return CGeoMatrix(1.0, std::tan(t), 0.0, 1.0); }

CGeoMatrix GeoMatrixShearYDegrees(double degrees) { return GeoMatrixShearY(degrees * kGeoDegree); }

CGeoMatrix GeoMatrixScale(double sx, double sy) { return CGeoMatrix(sx, 0.0, 0.0, sy); }

CGeoMatrix GeoMatrixScale(const CGeoVector& s) { return GeoMatrixScale(s.x, s.y); }

// The inverse finds the coordinates along u and v, which are then stretched by f and g. The two
// must not be parallel.
CGeoMatrix GeoMatrixScaleAlong(double f, const CGeoVector& u, double g, const CGeoVector& v) {
    return Product(CGeoMatrix(u * f, v * g), GeoMatrixInverse(CGeoMatrix(u, v)));
}

CGeoMatrix GeoMatrixReflection(const CGeoVector& d) {
    return CGeoMatrix(GeoVectorReflect(CGeoVector(1.0, 0.0), d), GeoVectorReflect(CGeoVector(0.0, 1.0), d));
}

// Keeps u in place and moves v to v + u.
CGeoMatrix GeoMatrixShearAlong(const CGeoVector& u, const CGeoVector& v) {
    return Product(CGeoMatrix(u, v + u), GeoMatrixInverse(CGeoMatrix(u, v)));
}

// Sends u to v and leaves their difference fixed. For u = (1, 0) and v = (1, 1) the difference (0,
// 1) stays, giving columns (1, 1) and (0, 1).
CGeoMatrix GeoMatrixMapOnto(const CGeoVector& u, const CGeoVector& v) {
    // Equal vectors would make the difference zero and the source columns singular.
    if (u == v)
        return CGeoMatrix();
    CGeoVector kept = v - u;
    return Product(CGeoMatrix(kept, v), GeoMatrixInverse(CGeoMatrix(kept, u)));
}

CGeoMatrix GeoMatrixCompose(const GeoMatrixParts& parts) {
    // Scale acts first, then shear, then rotation, so the x axis is only stretched and turned.
    // GeoMatrixDecompose relies on this to read both from the first column.
    return Product(Product(GeoMatrixRotation(parts.rotation), GeoMatrixShearX(parts.shear)),
                   GeoMatrixScale(parts.scaleX, parts.scaleY));
}

// Returns false for a singular matrix but still fills all four parts. Columns (0, 2) and (-3, 0)
// give scaleX 2, a quarter turn, scaleY 6 / 2 = 3 and no shear.
bool GeoMatrixDecompose(const CGeoMatrix& m, GeoMatrixParts& parts) {
    parts.scaleX = m.first.Length();
    if (parts.scaleX == 0.0) {
        parts.scaleY = 1.0;
        parts.shear = 0.0;
        // With no first column the direction comes from the second, which stands a quarter turn
        // ahead of the x axis.
        parts.rotation = m.second.Angle() - kGeoHalfPi;
        return false;
    }
    parts.rotation = m.first.Angle();
    // The determinant brings its sign along, so a mirror appears as a negative scaleY.
    parts.scaleY = m.Determinant() / parts.scaleX;
    if (parts.scaleY == 0.0) {
        parts.shear = 0.0;
        return false;
    }
    parts.shear = m.ShearAngle();
    return true;
}
