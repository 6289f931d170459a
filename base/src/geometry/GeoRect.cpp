/*
 * Set operations and border tests on double rectangles, under a process-wide mode that decides
 * what counts as empty: no area in mode 0, inverted edges in the others. The operators &= and |=
 * check for empty operands and then use Intersect and Union, which work on raw edges. The Set
 * functions first copy a into this object and then apply b, so b must not be the object itself
 * unless a is too. Intersections and cuts that come out empty are stored in the inverted form in
 * either mode.
 */
#include "base/GeoRect.h"

#include "base/GeoIntMatrix.h"

#include <algorithm>
#include <atomic>
#include <cfloat>

namespace {

// Relaxed access is enough because the flag orders no other data. Changing it converts no existing
// rectangle, only how IsEmpty judges it.
std::atomic<int32_t> g_emptyRectMode{0};

bool InvertedMode() { return g_emptyRectMode.load(std::memory_order_relaxed) != 0; }

bool Near(double value, double edge, double tolerance) { return std::fabs(value - edge) < tolerance; }

}  // namespace

void GeoSetEmptyRectMode(int32_t mode) { g_emptyRectMode.store(mode, std::memory_order_relaxed); }

int32_t GeoGetEmptyRectMode() { return g_emptyRectMode.load(std::memory_order_relaxed); }

CGeoIntMatrix CGeoRect::Rounded() const {
    return CGeoIntMatrix(GeoRound(left), GeoRound(top), GeoRound(right), GeoRound(bottom));
}

void CGeoRect::SetEmpty() {
    if (InvertedMode())
        SetInvertedEmpty();
    else
        SetZero();
}

bool CGeoRect::IsEmpty() const { return InvertedMode() ? IsInverted() : !HasArea(); }

// Each edge loses every min or max against a real one, so a plain Union with this value returns
// the other rectangle.
void CGeoRect::SetInvertedEmpty() { Set(DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX); }

bool CGeoRect::IsInvertedEmpty() const {
    return left == DBL_MAX && top == DBL_MAX && right == -DBL_MAX && bottom == -DBL_MAX;
}

void CGeoRect::Normalize() {
    // Swapping the edges of the empty marker would turn it into a rectangle covering the whole
    // plane.
    if (IsInvertedEmpty())
        return;
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
}

void CGeoRect::MakeEmptyIfEmpty() {
    if (IsEmpty())
        SetInvertedEmpty();
}

bool CGeoRect::IsOnBorder(const CGeoPoint& p) const {
    return (left <= p.x && p.x <= right && (p.y == top || p.y == bottom)) ||
           (top <= p.y && p.y <= bottom && (p.x == left || p.x == right));
}

// The border is widened by t, also past the corners. Near compares strictly, so t = 0 matches
// nothing; IsOnBorder does the exact test.
bool CGeoRect::IsNearBorder(const CGeoPoint& p, double t) const {
    if (IsEmpty())
        return false;
    return (left - t <= p.x && p.x <= right + t && (Near(p.y, top, t) || Near(p.y, bottom, t))) ||
           (top - t <= p.y && p.y <= bottom + t && (Near(p.x, left, t) || Near(p.x, right, t)));
}

void CGeoRect::Intersect(const CGeoRect& r) {
    // Separate ranges cross over: 0..10 with 20..30 gives left 20 and right 10, which the next
    // call replaces with the marker.
    Set(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right), std::min(bottom, r.bottom));
    MakeEmptyIfEmpty();
}

// No operand is checked for being empty, so a zero rectangle stretches the result to the origin;
// operator|= filters such operands out.
void CGeoRect::Union(const CGeoRect& r) {
    Set(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right), std::max(bottom, r.bottom));
}

CGeoRect& CGeoRect::operator&=(const CGeoRect& r) {
    if (IsEmpty())
        return *this;
    if (r.IsEmpty())
        SetInvertedEmpty();
    else
        Intersect(r);
    return *this;
}

CGeoRect& CGeoRect::operator|=(const CGeoRect& r) {
    if (IsEmpty())
        *this = r;
    else if (!r.IsEmpty())
        Union(r);
    return *this;
}

bool CGeoRect::SetIntersection(const CGeoRect& a, const CGeoRect& b) {
    *this = a;
    *this &= b;
    return !IsEmpty();
}

bool CGeoRect::SetUnion(const CGeoRect& a, const CGeoRect& b) {
    *this = a;
    *this |= b;
    return !IsEmpty();
}

bool CGeoRect::SetDifference(const CGeoRect& a, const CGeoRect& b) {
    *this = a;
    Cut(b);
    return !IsEmpty();
}

void CGeoRect::SetPlainIntersection(const CGeoRect& a, const CGeoRect& b) {
    *this = a;
    Intersect(b);
}

void CGeoRect::SetPlainUnion(const CGeoRect& a, const CGeoRect& b) {
    *this = a;
    Union(b);
}

// Removes b only where the rest is still one rectangle, so b must span the full width or height
// and reach an edge. Cutting (0, 0, 10, 4) from (0, 0, 10, 10) moves top to 4, while a hole or a
// bitten corner changes nothing.
void CGeoRect::Cut(const CGeoRect& b) {
    if (!HasArea() || !b.HasArea())
        return;
    if (b.left <= left && b.right >= right) {
        if (b.top <= top && top < b.bottom)
            top = b.bottom;
        else if (b.top < bottom && bottom <= b.bottom)
            bottom = b.top;
    }
    if (b.top <= top && b.bottom >= bottom) {
        if (b.left <= left && left < b.right)
            left = b.right;
        else if (b.left < right && right <= b.right)
            right = b.left;
    }
    MakeEmptyIfEmpty();
}

bool GeoRectInside(const CGeoRect& a, const CGeoRect& b) {
    // An empty rectangle lies inside any other, even an empty one.
    if (a.IsEmpty())
        return true;
    return !b.IsEmpty() && b.left <= a.left && b.right >= a.right && b.top <= a.top && b.bottom >= a.bottom;
}

bool GeoRectOverlap(const CGeoRect& a, const CGeoRect& b) {
    if (a.IsEmpty() || b.IsEmpty())
        return false;
    // Shared edges count as overlap, in line with GeoRectGap, which gives zero for them.
    return !(b.right < a.left || b.left > a.right || b.bottom < a.top || b.top > a.bottom);
}

// The signed distance from a to b per axis, negative when b lies to the left or above. From (0, 0,
// 10, 10) to (15, -8, 20, -3) it is (5, -3). Zero can mean contact, overlap or an empty operand.
CGeoVector GeoRectGap(const CGeoRect& a, const CGeoRect& b) {
    if (a.IsEmpty() || b.IsEmpty())
        return CGeoVector();
    CGeoVector gap;
    if (b.right < a.left)
        gap.x = b.right - a.left;
    else if (b.left > a.right)
        gap.x = b.left - a.right;
    if (b.bottom < a.top)
        gap.y = b.bottom - a.top;
    else if (b.top > a.bottom)
        gap.y = b.top - a.bottom;
    return gap;
}
