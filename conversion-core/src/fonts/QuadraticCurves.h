#pragma once
// Approximation of cubic Bezier curves by quadratic ones within a distance.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ttf {

struct CurvePoint {
    double x = 0;
    double y = 0;
};

// The largest distance between the cubic p0..p3 and the quadratic whose
// control point is (3 (p1 + p2) - p0 - p3) / 4.
double QuadraticDeviation(CurvePoint p0, CurvePoint p1, CurvePoint p2, CurvePoint p3);

// Splits the cubic p0..p3 into the fewest equal parts (at most maxParts)
// whose quadratics stay within tolerance and appends each part's control
// point and end point to out (p0 itself is not appended). Returns the
// number of parts; 0 when even maxParts parts would stray further.
size_t AppendQuadratics(CurvePoint p0, CurvePoint p1, CurvePoint p2, CurvePoint p3, double tolerance,
                        size_t maxParts, std::vector<CurvePoint>& out);

// std::lround of a finite value within ±2^52 (halves away from zero),
// without the library call: a converted glyph rounds each of its points.
inline int64_t RoundedCoordinate(double value)
{
    const auto whole = static_cast<int64_t>(value);          // towards zero
    const double rest = value - static_cast<double>(whole);  // exact
    return whole + (rest >= 0.5 ? 1 : rest <= -0.5 ? -1 : 0);
}

}  // namespace ttf
