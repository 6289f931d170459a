#include "QuadraticCurves.h"

#include <cmath>

namespace ttf {

double QuadraticDeviation(CurvePoint p0, CurvePoint p1, CurvePoint p2, CurvePoint p3)
{
    // The cubic minus the quadratic is d/2 t (1 - t) (1 - 2t) with
    // d = p3 - 3 p2 + 3 p1 - p0, whose largest value on [0, 1] is
    // sqrt(3) / 36 |d|.
    double dx = p3.x - 3 * p2.x + 3 * p1.x - p0.x;
    double dy = p3.y - 3 * p2.y + 3 * p1.y - p0.y;
    return std::sqrt(3.0) / 36.0 * std::hypot(dx, dy);
}

size_t AppendQuadratics(CurvePoint p0, CurvePoint p1, CurvePoint p2, CurvePoint p3, double tolerance,
                        size_t maxParts, std::vector<CurvePoint>& out)
{
    // Splitting into n equal parts divides d by n^3.
    double deviation = QuadraticDeviation(p0, p1, p2, p3);
    if (!(deviation == deviation) || !(tolerance > 0) || maxParts == 0)
        return 0;
    size_t parts = 1;
    if (deviation > tolerance) {
        double needed = std::ceil(std::cbrt(deviation / tolerance));
        if (!(needed <= double(maxParts)))
            return 0;
        parts = size_t(needed);
    }
    auto at = [&](double t) {
        double u = 1 - t;
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        return CurvePoint{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
    };
    // Derivative of the cubic, for the inner control points of each part.
    auto slope = [&](double t) {
        double u = 1 - t;
        return CurvePoint{3 * (u * u * (p1.x - p0.x) + 2 * u * t * (p2.x - p1.x) + t * t * (p3.x - p2.x)),
                          3 * (u * u * (p1.y - p0.y) + 2 * u * t * (p2.y - p1.y) + t * t * (p3.y - p2.y))};
    };
    // Each part starts where the one before ended: its point and slope there
    // are those already computed, the same values.
    double t0 = 0.0 / double(parts);
    CurvePoint q0 = at(t0), s0 = slope(t0);
    for (size_t i = 0; i < parts; ++i) {
        double t1 = double(i + 1) / double(parts), h = t1 - t0;
        CurvePoint q3 = at(t1), s1 = slope(t1);
        CurvePoint q1{q0.x + s0.x * h / 3, q0.y + s0.y * h / 3};
        CurvePoint q2{q3.x - s1.x * h / 3, q3.y - s1.y * h / 3};
        out.push_back({(3 * (q1.x + q2.x) - q0.x - q3.x) / 4, (3 * (q1.y + q2.y) - q0.y - q3.y) / 4});
        out.push_back(i + 1 == parts ? p3 : q3);
        t0 = t1;
        q0 = q3;
        s0 = s1;
    }
    return parts;
}

}  // namespace ttf
