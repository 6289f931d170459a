/*
 * Vector and point arithmetic in double, followed by integer versions that compute in 64 bits and
 * wrap to 32. Projection, perpendicular part and reflection all rest on one projection factor, and
 * splitting along a basis rests on GeoVectorSolveBasis. Zero directions, zero weights and parallel
 * bases are caught before a division and give a neutral result, with a false return where the
 * function has a status.
 */
#include "base/GeoVector.h"

#include <limits>

#include "WrapInt32.h"

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. NaN becomes 0 and values out of
// range stop at the int32 limits, because the bare cast would be undefined for them.
int32_t GeoRound(double value) {
    if (std::isnan(value))
        return 0;
    double r = value < 0.0 ? value - 0.5 : value + 0.5;
    if (r >= 2147483648.0)
        return std::numeric_limits<int32_t>::max();
    // The cast cuts toward zero, so -2147483648.5 still fits and only values from -2147483649 down
    // need the limit.
    if (r <= -2147483649.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

CGeoVector GeoVectorAdd(const CGeoVector& u, const CGeoVector& v) { return u + v; }

CGeoVector GeoVectorScale(const CGeoVector& v, double s) { return v * s; }

double GeoVectorAngleBetween(const CGeoVector& u, const CGeoVector& v) {
    if (u.IsZero() || v.IsZero())
        return 0.0;
    double a = v.Angle() - u.Angle();
    // Brings the difference into the range above -pi up to pi: from 170 to -170 degrees the raw
    // -340 becomes 20.
    if (a <= -kGeoPi)
        a += 2.0 * kGeoPi;
    else if (a > kGeoPi)
        a -= 2.0 * kGeoPi;
    return a;
}

double GeoVectorAngleBetween(const CGeoVector& u, const CGeoVector& v, double tolerance) {
    if (u.IsNearZero(tolerance) || v.IsNearZero(tolerance))
        return 0.0;
    return GeoVectorAngleBetween(u, v);
}

double GeoVectorProjectionFactor(const CGeoVector& v, const CGeoVector& d) {
    if (d.IsZero())
        return 0.0;
    return GeoDot(v, d) / GeoDot(d, d);
}

CGeoVector GeoVectorProjection(const CGeoVector& v, const CGeoVector& d) {
    return d * GeoVectorProjectionFactor(v, d);
}

CGeoVector GeoVectorPerpendicular(const CGeoVector& v, const CGeoVector& d) {
    return v - GeoVectorProjection(v, d);
}

// Each output pointer may be null. For a zero d the outputs are still written, as 0, the zero
// vector and v, and the return value is false.
bool GeoVectorProject(const CGeoVector& v, const CGeoVector& d, double* factor,
                      CGeoVector* projection, CGeoVector* perpendicular) {
    double f = GeoVectorProjectionFactor(v, d);
    CGeoVector p = d * f;
    if (factor)
        *factor = f;
    if (projection)
        *projection = p;
    if (perpendicular)
        *perpendicular = v - p;
    return !d.IsZero();
}

CGeoVector GeoVectorUnit(const CGeoVector& v) {
    double length = v.Length();
    // Written as a negated test so that a NaN length also ends here.
    if (!(length > 0.0))
        return CGeoVector();
    return v / length;
}

// A negative length turns the vector round; a zero v stays zero whatever the length.
CGeoVector GeoVectorWithLength(const CGeoVector& v, double length) {
    return GeoVectorUnit(v) * length;
}

CGeoVector GeoVectorWithLengthOf(const CGeoVector& v, const CGeoVector& other) {
    return GeoVectorWithLength(v, other.Length());
}

CGeoVector GeoVectorReflect(const CGeoVector& v, const CGeoVector& d) {
    // Mirrors v across the line along d: (1, 2) with d = (1, 0) gives (2, 0) - (1, 2) = (1, -2). A
    // zero d yields -v.
    return GeoVectorProjection(v, d) * 2.0 - v;
}

bool GeoVectorSolveBasis(const CGeoVector& v, const CGeoVector& e1, const CGeoVector& e2,
                         double& s, double& t) {
    double det = GeoCross(e1, e2);
    if (det == 0.0) {
        s = t = 0.0;
        return false;
    }
    // Cramer's rule for v = s * e1 + t * e2. With e1 = (2, 0), e2 = (0, 4) and v = (2, 2), det is
    // 8, s is 8 / 8 = 1 and t is 4 / 8 = 0.5.
    s = GeoCross(v, e2) / det;
    t = GeoCross(e1, v) / det;
    return true;
}

bool GeoVectorSplitBasis(const CGeoVector& v, const CGeoVector& e1, const CGeoVector& e2,
                         CGeoVector& c1, CGeoVector& c2) {
    double s, t;
    bool ok = GeoVectorSolveBasis(v, e1, e2, s, t);
    c1 = e1 * s;
    c2 = e2 * t;
    return ok;
}

void GeoVectorsToInt(const CGeoVector* in, CGeoIntPoint* out, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        out[i] = in[i].ToIntPoint();
}

void GeoVectorsFromInt(const CGeoIntPoint* in, CGeoVector* out, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        out[i] = CGeoVector(in[i].x, in[i].y);
}

double GeoPointDistance(const CGeoPoint& p, const CGeoPoint& q) { return (p - q).Length(); }

CGeoPoint GeoPointMidpoint(const CGeoPoint& p, const CGeoPoint& q) {
    return CGeoPoint((p.x + q.x) / 2.0, (p.y + q.y) / 2.0);
}

CGeoPoint GeoPointCentroid(const CGeoPoint* points, int32_t count) {
    if (count <= 0)
        return CGeoPoint();
    // Summing offsets from the first point keeps the numbers small, and so more exact, for points
    // far from the origin. Its own offset is zero, hence the loop from 1.
    CGeoVector sum;
    for (int32_t i = 1; i < count; ++i)
        sum += points[i] - points[0];
    return points[0] + sum / static_cast<double>(count);
}

CGeoPoint GeoPointWeightedCentroid(const CGeoPoint* points, const double* weights, int32_t count) {
    if (count <= 0)
        return CGeoPoint();
    CGeoVector sum;
    // The first weight adds nothing to sum but must count in the total: 0 and 10 with weights 1
    // and 3 give 30 / 4 = 7.5.
    double total = weights[0];
    for (int32_t i = 1; i < count; ++i) {
        sum += (points[i] - points[0]) * weights[i];
        total += weights[i];
    }
    if (total == 0.0)
        return points[0];
    return points[0] + sum / total;
}

CGeoPoint GeoPointMirror(const CGeoPoint& p, const CGeoPoint& q) {
    return CGeoPoint(2.0 * q.x - p.x, 2.0 * q.y - p.y);
}

// f = 0 gives p and f = 1 gives q; nothing clamps f, so values outside run on past the ends.
CGeoPoint GeoPointInterpolate(const CGeoPoint& p, const CGeoPoint& q, double f) {
    return p + (q - p) * f;
}

CGeoPoint GeoPointWeighted(const CGeoPoint& p, double wp, const CGeoPoint& q, double wq) {
    double total = wp + wq;
    if (total == 0.0)
        return p;
    return p + (q - p) * wq / total;
}

double GeoRemainder(double a, double b) {
    if (b == 0.0)
        return a;
    // The sign follows a, because the quotient is cut toward zero: -7 and 3 give -7 + 6 = -1.
    return a - b * std::trunc(a / b);
}


int64_t GeoIntDot(int32_t a, int32_t b, int32_t c, int32_t d) {
    return int64_t{a} * c + int64_t{b} * d;
}

int64_t GeoIntCross(int32_t a, int32_t b, int32_t c, int32_t d) {
    return int64_t{a} * d - int64_t{b} * c;
}

CGeoIntPoint GeoIntDifference(int32_t a, int32_t b, int32_t c, int32_t d) {
    return {WrapInt32(int64_t{a} - c), WrapInt32(int64_t{b} - d)};
}

// Halving first avoids the overflow of a + b, and the last term restores the 1 lost when both are
// odd: 3 and 5 give 1 + 2 + 1 = 4. Uneven sums round down, also below zero.
int32_t GeoIntMidpoint(int32_t a, int32_t b) { return (a >> 1) + (b >> 1) + (a & b & 1); }

CGeoIntPoint GeoIntMidpoint(const CGeoIntPoint& p, const CGeoIntPoint& q) {
    return {GeoIntMidpoint(p.x, q.x), GeoIntMidpoint(p.y, q.y)};
}

// Mirrors the point (a, b) through (c, d).
CGeoIntPoint GeoIntMirror(int32_t a, int32_t b, int32_t c, int32_t d) {
    return {WrapInt32(2 * int64_t{c} - a), WrapInt32(2 * int64_t{d} - b)};
}

int32_t GeoIntLength(const CGeoIntPoint& p) { return GeoRound(CGeoVector(p.x, p.y).Length()); }

double GeoIntAngle(const CGeoIntPoint& p) { return CGeoVector(p.x, p.y).Angle(); }

double GeoIntAngleBetween(const CGeoIntPoint& p, const CGeoIntPoint& q) {
    return GeoVectorAngleBetween(CGeoVector(p.x, p.y), CGeoVector(q.x, q.y));
}
