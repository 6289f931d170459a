#pragma once
#include "base/GeoVector.h"

class CGeoMatrix;

// A 2x2 matrix of int32 with the columns (a, b) and (c, d); the default is the
// identity. A rounded rectangle is held in one too, read as left, top, right,
// bottom. Products are taken in 64 bits and wrap to int32 like the integer
// arithmetic they stand for.
class CGeoIntMatrix {
public:
    int32_t a = 1, b = 0, c = 0, d = 1;

    constexpr CGeoIntMatrix() = default;
    constexpr CGeoIntMatrix(int32_t a_, int32_t b_, int32_t c_, int32_t d_) : a(a_), b(b_), c(c_), d(d_) {}

    static const CGeoIntMatrix& Identity();
    void SetIdentity() { *this = CGeoIntMatrix(); }

    CGeoIntPoint FirstColumn() const { return {a, b}; }
    CGeoIntPoint SecondColumn() const { return {c, d}; }
    void SetFirstColumn(const CGeoIntPoint& p) {
        a = p.x;
        b = p.y;
    }
    void SetSecondColumn(const CGeoIntPoint& p) {
        c = p.x;
        d = p.y;
    }

    bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1; }
    bool IsZero() const { return a == 0 && b == 0 && c == 0 && d == 0; }
    int64_t Determinant() const { return GeoIntCross(a, b, c, d); }
    bool IsSingular() const { return Determinant() == 0; }

    // (x a + y c, x b + y d).
    CGeoIntPoint Transform(const CGeoIntPoint& p) const;
    // Through a CGeoMatrix of the same entries, rounded.
    CGeoIntPoint Transform(const CGeoPoint& p) const;
    // p = s first + t second; false with s = t = 0 when singular.
    bool Solve(const CGeoIntPoint& p, double& s, double& t) const;
    // c1 = s first, rounded; c2 = p - c1. Returns what Solve returns.
    bool Split(const CGeoIntPoint& p, CGeoIntPoint& c1, CGeoIntPoint& c2) const;
    // p lies in the parallelogram spanned by the columns (borders included).
    bool Contains(const CGeoIntPoint& p) const;
    // The bounds of the unit square's image, as left, top, right, bottom.
    CGeoIntMatrix UnitSquareBounds() const;

    friend bool operator==(const CGeoIntMatrix&, const CGeoIntMatrix&) = default;
};
