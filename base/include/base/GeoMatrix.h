#pragma once
#include "base/GeoVector.h"

class CGeoRect;
class CGeoIntMatrix;

// A 2x2 linear map held as two columns, first (a, b) and second (c, d): it
// maps (x, y) to (a x + c y, b x + d y). The default value is the identity.
class CGeoMatrix {
public:
    CGeoVector first{1.0, 0.0};
    CGeoVector second{0.0, 1.0};

    constexpr CGeoMatrix() = default;
    constexpr CGeoMatrix(const CGeoVector& col1, const CGeoVector& col2) : first(col1), second(col2) {}
    constexpr CGeoMatrix(double a, double b, double c, double d) : first(a, b), second(c, d) {}
    template <std::integral I>
    constexpr CGeoMatrix(I a, I b, I c, I d) : first(a, b), second(c, d) {}
    explicit CGeoMatrix(const CGeoIntMatrix& m);

    // One shared identity, made on first use.
    static const CGeoMatrix& Identity();

    double a() const { return first.x; }
    double b() const { return first.y; }
    double c() const { return second.x; }
    double d() const { return second.y; }

    double Determinant() const { return GeoCross(first, second); }
    bool HasPositiveDeterminant() const { return Determinant() > 0.0; }
    bool HasNegativeDeterminant() const { return Determinant() < 0.0; }
    bool IsSingular() const { return Determinant() == 0.0; }
    bool IsIdentity() const { return a() == 1.0 && b() == 0.0 && c() == 0.0 && d() == 1.0; }
    bool IsDiagonal() const { return b() == 0.0 && c() == 0.0; }
    bool IsPositiveScale() const { return IsDiagonal() && a() > 0.0 && d() > 0.0; }
    bool IsZero() const { return first.IsZero() && second.IsZero(); }

    CGeoVector Transform(double x, double y) const {
        return CGeoVector(a() * x + c() * y, b() * x + d() * y);
    }
    CGeoVector Transform(const CGeoVector& v) const { return Transform(v.x, v.y); }
    CGeoPoint Transform(const CGeoPoint& p) const { return CGeoPoint(Transform(p.x, p.y)); }
    // Through the inverse of a copy; a singular matrix transforms unchanged.
    CGeoVector InverseTransform(const CGeoVector& v) const;
    CGeoPoint InverseTransform(const CGeoPoint& p) const;

    // The image of the unit vector at angle t.
    CGeoVector UnitImage(double t) const;
    CGeoVector UnitImageDegrees(double degrees) const;
    // The angle of v transformed by the inverse.
    double InverseAngle(const CGeoVector& v) const;
    double InverseAngleDegrees(const CGeoVector& v) const;
    // atan(dot(first, second) / determinant); pi / 2 when singular.
    double ShearAngle() const;
    double ColumnAngle() const { return GeoVectorAngleBetween(first, second); }

    bool Solve(const CGeoVector& v, double& s, double& t) const {
        return GeoVectorSolveBasis(v, first, second, s, t);
    }
    bool Split(const CGeoVector& v, CGeoVector& c1, CGeoVector& c2) const {
        return GeoVectorSplitBasis(v, first, second, c1, c2);
    }
    // v lies in the parallelogram spanned by the columns (borders included).
    bool Contains(const CGeoVector& v) const;
    // The bounding rectangle of the unit square's image.
    CGeoRect UnitSquareBounds() const;
    CGeoIntMatrix Rounded() const;

    // This becomes n times this: apply this, then n.
    CGeoMatrix& Concat(const CGeoMatrix& n);
    // This becomes inverse(n) times this.
    CGeoMatrix& ConcatInverse(const CGeoMatrix& n);
    // k = 0 the identity; k < 0 the inverse raised to -k.
    CGeoMatrix Power(int32_t k) const;
    // False, and unchanged, when singular.
    bool Invert();

    friend bool operator==(const CGeoMatrix& m, const CGeoMatrix& n) {
        return m.first == n.first && m.second == n.second;
    }
};

// A matrix applied about a centre. Two are equal when their matrices are equal
// and either their centres are equal or the matrix is the identity.
struct CGeoTransform {
    CGeoMatrix matrix;
    CGeoPoint centre;
    friend bool operator==(const CGeoTransform& s, const CGeoTransform& t) {
        return s.matrix == t.matrix && (s.centre == t.centre || s.matrix.IsIdentity());
    }
};

// The inverse of a copy of m (the copy unchanged when m is singular).
CGeoMatrix GeoMatrixInverse(const CGeoMatrix& m);
bool GeoMatrixEqual(const CGeoMatrix& m, const CGeoMatrix& n);
// n times m: m applied first.
CGeoMatrix GeoMatrixMultiply(const CGeoMatrix& m, const CGeoMatrix& n);
// n times inverse(m).
CGeoMatrix GeoMatrixDivide(const CGeoMatrix& m, const CGeoMatrix& n);
// m times b times inverse(m).
CGeoMatrix GeoMatrixConjugate(const CGeoMatrix& b, const CGeoMatrix& m);

CGeoMatrix GeoMatrixRotation(double t);
CGeoMatrix GeoMatrixRotationDegrees(double degrees);
CGeoMatrix GeoMatrixRotationFromTo(const CGeoVector& u, const CGeoVector& v);
// (1, 0, tan t, 1) and (1, tan t, 0, 1).
CGeoMatrix GeoMatrixShearX(double t);
CGeoMatrix GeoMatrixShearXDegrees(double degrees);
CGeoMatrix GeoMatrixShearY(double t);
CGeoMatrix GeoMatrixShearYDegrees(double degrees);
CGeoMatrix GeoMatrixScale(double sx, double sy);
CGeoMatrix GeoMatrixScale(const CGeoVector& s);
// Scales by f along u and by g along v.
CGeoMatrix GeoMatrixScaleAlong(double f, const CGeoVector& u, double g, const CGeoVector& v);
// The reflection across the line of d.
CGeoMatrix GeoMatrixReflection(const CGeoVector& d);
// Keeps u and maps v to v + u.
CGeoMatrix GeoMatrixShearAlong(const CGeoVector& u, const CGeoVector& v);
// Maps u onto v, keeping v - u.
CGeoMatrix GeoMatrixMapOnto(const CGeoVector& u, const CGeoVector& v);

struct GeoMatrixParts {
    double scaleX = 1.0;
    double scaleY = 1.0;
    double shear = 0.0;
    double rotation = 0.0;
};

// rotation(rotation) times horizontal shear(shear) times scale(sx, sy).
CGeoMatrix GeoMatrixCompose(const GeoMatrixParts& parts);
// The inverse of GeoMatrixCompose; false for a degenerate matrix (the parts
// are then still filled as far as they are defined).
bool GeoMatrixDecompose(const CGeoMatrix& m, GeoMatrixParts& parts);
