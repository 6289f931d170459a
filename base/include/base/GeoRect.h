#pragma once
#include "base/GeoVector.h"

class CGeoIntMatrix;

// How an empty rectangle is represented, process-wide; 0 at start-up. Set it
// once, before rectangles are made, and never while other threads compute.
//   nonzero: the inverted form (left = top = DBL_MAX, right = bottom =
//            -DBL_MAX); empty means right < left or bottom < top.
//   0:       the zero form (all four 0); empty unless right > left and
//            bottom > top.
// An empty intersection gives the inverted form, which is empty in both modes.
void GeoSetEmptyRectMode(int32_t mode);
int32_t GeoGetEmptyRectMode();

// A rectangle of doubles: the corner (left, top), then (right, bottom).
class CGeoRect {
public:
    double left, top, right, bottom;

    // The empty rectangle of the current mode.
    CGeoRect() { SetEmpty(); }
    constexpr CGeoRect(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}
    template <std::integral I>
    constexpr CGeoRect(I l, I t, I r, I b)
        : left(static_cast<double>(l)), top(static_cast<double>(t)),
          right(static_cast<double>(r)), bottom(static_cast<double>(b)) {}
    CGeoRect(const CGeoPoint& p1, const CGeoPoint& p2) { SetCorners(p1, p2); }
    CGeoRect(const CGeoPoint& corner, const CGeoVector& diagonal) { SetCorners(corner, corner + diagonal); }
    static CGeoRect FromRanges(double left, double right, double top, double bottom) {
        return CGeoRect(left, top, right, bottom);
    }

    void Set(double l, double t, double r, double b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetCorners(const CGeoPoint& p1, const CGeoPoint& p2) { Set(p1.x, p1.y, p2.x, p2.y); }
    void Assign(const CGeoRect& r) { *this = r; }

    friend bool operator==(const CGeoRect& a, const CGeoRect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    // left, top, right, bottom rounded half away from zero.
    CGeoIntMatrix Rounded() const;

    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    CGeoVector Diagonal() const { return CGeoVector(Width(), Height()); }
    CGeoPoint TopLeft() const { return CGeoPoint(left, top); }
    CGeoPoint TopRight() const { return CGeoPoint(right, top); }
    CGeoPoint BottomLeft() const { return CGeoPoint(left, bottom); }
    CGeoPoint BottomRight() const { return CGeoPoint(right, bottom); }
    CGeoPoint Centre() const { return GeoPointMidpoint(TopLeft(), BottomRight()); }

    void SetEmpty();
    bool IsEmpty() const;
    void SetZero() { Set(0.0, 0.0, 0.0, 0.0); }
    bool IsZero() const { return left == 0.0 && top == 0.0 && right == 0.0 && bottom == 0.0; }
    void SetInvertedEmpty();
    bool IsInvertedEmpty() const;
    bool IsNormal() const { return right >= left && bottom >= top; }
    bool HasArea() const { return right > left && bottom > top; }
    bool IsInverted() const { return right < left || bottom < top; }
    // Swaps reversed sides; the inverted empty form stays as it is.
    void Normalize();
    // An empty rectangle (by the mode) becomes the inverted form.
    void MakeEmptyIfEmpty();

    void Inflate(double dx, double dy) { Inflate(dx, dy, dx, dy); }
    void Inflate(const CGeoVector& v) { Inflate(v.x, v.y); }
    void Inflate(double l, double t, double r, double b) { Set(left - l, top - t, right + r, bottom + b); }
    void Inflate(const CGeoRect& margins) { Inflate(margins.left, margins.top, margins.right, margins.bottom); }
    void Deflate(double dx, double dy) { Inflate(-dx, -dy); }
    void Deflate(const CGeoVector& v) { Inflate(-v.x, -v.y); }
    void Deflate(double l, double t, double r, double b) { Inflate(-l, -t, -r, -b); }
    void Deflate(const CGeoRect& margins) { Deflate(margins.left, margins.top, margins.right, margins.bottom); }
    void Offset(double dx, double dy) { Set(left + dx, top + dy, right + dx, bottom + dy); }
    void Offset(const CGeoVector& v) { Offset(v.x, v.y); }
    void Offset(const CGeoPoint& p) { Offset(p.x, p.y); }

    bool Contains(const CGeoPoint& p) const {
        return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
    }
    bool IsOnBorder(const CGeoPoint& p) const;
    // Within the tolerance of a side (strictly); false when empty.
    bool IsNearBorder(const CGeoPoint& p, double tolerance) const;

    // The core operations, without empty checks.
    void Intersect(const CGeoRect& r);
    void Union(const CGeoRect& r);
    // Intersection and union that respect empty rectangles.
    CGeoRect& operator&=(const CGeoRect& r);
    CGeoRect& operator|=(const CGeoRect& r);
    // this = a combined with b; true when the result is not empty.
    bool SetIntersection(const CGeoRect& a, const CGeoRect& b);
    bool SetUnion(const CGeoRect& a, const CGeoRect& b);
    bool SetDifference(const CGeoRect& a, const CGeoRect& b);
    void SetPlainIntersection(const CGeoRect& a, const CGeoRect& b);
    void SetPlainUnion(const CGeoRect& a, const CGeoRect& b);
    // Removes b where it covers a whole side band of this; a hole in the
    // middle or a covered corner changes nothing.
    void Cut(const CGeoRect& b);

    friend CGeoRect operator+(CGeoRect r, const CGeoVector& v) { r.Offset(v); return r; }
    friend CGeoRect operator-(CGeoRect r, const CGeoVector& v) { r.Offset(-v); return r; }
    friend CGeoRect operator+(CGeoRect r, const CGeoPoint& p) { r.Offset(p); return r; }
    friend CGeoRect operator-(CGeoRect r, const CGeoPoint& p) { r.Offset(-p); return r; }
    friend CGeoRect operator+(CGeoRect r, const CGeoRect& margins) { r.Inflate(margins); return r; }
    friend CGeoRect operator-(CGeoRect r, const CGeoRect& margins) { r.Deflate(margins); return r; }
    friend CGeoRect operator&(CGeoRect a, const CGeoRect& b) { return a &= b; }
    friend CGeoRect operator|(CGeoRect a, const CGeoRect& b) { return a |= b; }
};

// True when a is empty, or b is not empty and holds all of a.
bool GeoRectInside(const CGeoRect& a, const CGeoRect& b);
// Both not empty and not apart; touching edges overlap.
bool GeoRectOverlap(const CGeoRect& a, const CGeoRect& b);
// How far b lies left/right and above/below a (0 where they overlap);
// (0, 0) when either is empty.
CGeoVector GeoRectGap(const CGeoRect& a, const CGeoRect& b);
