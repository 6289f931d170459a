#pragma once
#include <cmath>
#include <concepts>
#include <cstdint>

// 2-D value types of the page model: CGeoVector (a displacement) and CGeoPoint
// (a position), with the free functions that combine them. Pure computation:
// no allocation and no shared state. Angles are in radians unless a name says
// Degrees.

inline constexpr double kGeoPi = 3.141592653589793;
inline constexpr double kGeoHalfPi = 1.5707963267948966;
inline constexpr double kGeoDegree = kGeoPi / 180.0;   // degrees to radians
inline constexpr double kGeoRadian = 1.0 / kGeoDegree;  // radians to degrees

// A pair of int32: a rounded point or vector, or a matrix column.
struct CGeoIntPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const CGeoIntPoint&, const CGeoIntPoint&) = default;
};

// Rounds half away from zero; NaN gives 0 and values beyond the int32 range
// give the nearest end of it.
int32_t GeoRound(double value);

// What CGeoVector and CGeoPoint share; Self is the derived type.
template <class Self>
class CGeoPair {
public:
    double x = 0.0;
    double y = 0.0;

    constexpr CGeoPair() = default;
    constexpr CGeoPair(double x_, double y_) : x(x_), y(y_) {}
    template <std::integral I>
    constexpr CGeoPair(I x_, I y_) : x(static_cast<double>(x_)), y(static_cast<double>(y_)) {}

    double Length() const { return std::sqrt(x * x + y * y); }
    // atan2(y, x); 0 for the zero pair.
    double Angle() const { return IsZero() ? 0.0 : std::atan2(y, x); }
    CGeoIntPoint ToIntPoint() const { return {GeoRound(x), GeoRound(y)}; }
    void Get(double& outX, double& outY) const {
        outX = x;
        outY = y;
    }

    bool IsZero() const { return x == 0.0 && y == 0.0; }
    bool IsNearZero(double tolerance) const {
        return std::fabs(x) <= tolerance && std::fabs(y) <= tolerance;
    }
    // Equal when the difference is exactly zero.
    friend bool operator==(const Self& a, const Self& b) {
        return a.x - b.x == 0.0 && a.y - b.y == 0.0;
    }

    Self& operator*=(double s) {
        x *= s;
        y *= s;
        return self();
    }
    // A divisor of 0 leaves the value unchanged.
    Self& operator/=(double s) {
        if (s != 0.0) {
            x /= s;
            y /= s;
        }
        return self();
    }
    Self operator*(double s) const { return Self(x * s, y * s); }
    // No check for zero.
    Self operator/(double s) const { return Self(x / s, y / s); }
    Self operator-() const { return Self(-x, -y); }

    Self& Scale(double sx, double sy) {
        x *= sx;
        y *= sy;
        return self();
    }
    Self& Rotate(double angle) {
        double c = std::cos(angle), s = std::sin(angle);
        double nx = x * c - y * s;
        y = x * s + y * c;
        x = nx;
        return self();
    }
    // Rotates by n quarter turns counter-clockwise (n taken modulo 4).
    Self& RotateQuarter(int32_t n) {
        double ox = x, oy = y;
        switch (((n % 4) + 4) % 4) {
        case 1: x = -oy; y = ox; break;
        case 2: x = -ox; y = -oy; break;
        case 3: x = oy; y = -ox; break;
        default: break;
        }
        return self();
    }
    static Self FromPolar(double length, double angle) {
        return Self(length * std::cos(angle), length * std::sin(angle));
    }

private:
    Self& self() { return static_cast<Self&>(*this); }
};

class CGeoVector : public CGeoPair<CGeoVector> {
public:
    using CGeoPair::CGeoPair;

    CGeoVector& operator+=(const CGeoVector& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    CGeoVector& operator-=(const CGeoVector& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    friend CGeoVector operator+(CGeoVector a, const CGeoVector& b) { return a += b; }
    friend CGeoVector operator-(CGeoVector a, const CGeoVector& b) { return a -= b; }
};

class CGeoPoint : public CGeoPair<CGeoPoint> {
public:
    using CGeoPair::CGeoPair;
    explicit constexpr CGeoPoint(const CGeoVector& v) : CGeoPair(v.x, v.y) {}
    CGeoVector ToVector() const { return CGeoVector(x, y); }

    CGeoPoint& operator+=(const CGeoVector& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    CGeoPoint& operator-=(const CGeoVector& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    friend CGeoPoint operator+(CGeoPoint p, const CGeoVector& v) { return p += v; }
    friend CGeoPoint operator-(CGeoPoint p, const CGeoVector& v) { return p -= v; }
    friend CGeoVector operator-(const CGeoPoint& p, const CGeoPoint& q) {
        return CGeoVector(p.x - q.x, p.y - q.y);
    }
};

inline double GeoCross(const CGeoVector& u, const CGeoVector& v) { return u.x * v.y - u.y * v.x; }
inline double GeoDot(const CGeoVector& u, const CGeoVector& v) { return u.x * v.x + u.y * v.y; }

// Vectors.
CGeoVector GeoVectorAdd(const CGeoVector& u, const CGeoVector& v);
CGeoVector GeoVectorScale(const CGeoVector& v, double s);
// angle(v) - angle(u) in (-pi, pi]; 0 when either vector is zero (or, with a
// tolerance, near zero).
double GeoVectorAngleBetween(const CGeoVector& u, const CGeoVector& v);
double GeoVectorAngleBetween(const CGeoVector& u, const CGeoVector& v, double tolerance);
// dot(v, d) / dot(d, d); 0 when d is zero.
double GeoVectorProjectionFactor(const CGeoVector& v, const CGeoVector& d);
CGeoVector GeoVectorProjection(const CGeoVector& v, const CGeoVector& d);
// v minus its projection on d.
CGeoVector GeoVectorPerpendicular(const CGeoVector& v, const CGeoVector& d);
// Each output is optional; false (factor 0) when d is zero.
bool GeoVectorProject(const CGeoVector& v, const CGeoVector& d, double* factor,
                      CGeoVector* projection, CGeoVector* perpendicular);
// (0, 0) when v has no length.
CGeoVector GeoVectorUnit(const CGeoVector& v);
CGeoVector GeoVectorWithLength(const CGeoVector& v, double length);
CGeoVector GeoVectorWithLengthOf(const CGeoVector& v, const CGeoVector& other);
// The reflection of v across the line of d.
CGeoVector GeoVectorReflect(const CGeoVector& v, const CGeoVector& d);
// v = s e1 + t e2; false with s = t = 0 when e1 and e2 are parallel.
bool GeoVectorSolveBasis(const CGeoVector& v, const CGeoVector& e1, const CGeoVector& e2,
                         double& s, double& t);
// The components s e1 and t e2 (zero vectors when e1 and e2 are parallel).
bool GeoVectorSplitBasis(const CGeoVector& v, const CGeoVector& e1, const CGeoVector& e2,
                         CGeoVector& c1, CGeoVector& c2);
// Rounds each vector to an int32 pair, and back.
void GeoVectorsToInt(const CGeoVector* in, CGeoIntPoint* out, int32_t count);
void GeoVectorsFromInt(const CGeoIntPoint* in, CGeoVector* out, int32_t count);

// Points.
double GeoPointDistance(const CGeoPoint& p, const CGeoPoint& q);
CGeoPoint GeoPointMidpoint(const CGeoPoint& p, const CGeoPoint& q);
// (0, 0) for count <= 0.
CGeoPoint GeoPointCentroid(const CGeoPoint* points, int32_t count);
// p0 when the weights add up to 0; (0, 0) for count <= 0.
CGeoPoint GeoPointWeightedCentroid(const CGeoPoint* points, const double* weights, int32_t count);
// The mirror image of p through q.
CGeoPoint GeoPointMirror(const CGeoPoint& p, const CGeoPoint& q);
CGeoPoint GeoPointInterpolate(const CGeoPoint& p, const CGeoPoint& q, double f);
// p + (q - p) wq / (wp + wq); p when wp + wq is 0.
CGeoPoint GeoPointWeighted(const CGeoPoint& p, double wp, const CGeoPoint& q, double wq);
// a - b trunc(a / b); a when b is 0.
double GeoRemainder(double a, double b);

// Integer functions. Products are exact in 64 bits; the pair results wrap
// around like the int32 arithmetic they stand for.
int64_t GeoIntDot(int32_t a, int32_t b, int32_t c, int32_t d);
int64_t GeoIntCross(int32_t a, int32_t b, int32_t c, int32_t d);
CGeoIntPoint GeoIntDifference(int32_t a, int32_t b, int32_t c, int32_t d);
int32_t GeoIntMidpoint(int32_t a, int32_t b);
CGeoIntPoint GeoIntMidpoint(const CGeoIntPoint& p, const CGeoIntPoint& q);
// (2c - a, 2d - b): the mirror of (a, b) through (c, d).
CGeoIntPoint GeoIntMirror(int32_t a, int32_t b, int32_t c, int32_t d);
int32_t GeoIntLength(const CGeoIntPoint& p);
double GeoIntAngle(const CGeoIntPoint& p);
double GeoIntAngleBetween(const CGeoIntPoint& p, const CGeoIntPoint& q);
