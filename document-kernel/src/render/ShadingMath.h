#pragma once
// Geometry the shading slots of both devices share.
#include <cstdint>
#include <vector>

// The colour stops of the two-circle radial shading: I the parameter length
// (the larger of the centre distance and the radius change), L the cycle
// length, spread 0 pad, 1 repeat, 2 reflect. Positions run from 0 to 1.
struct ShadingStop {
    double position;
    uint32_t color;  // ARGB
};
std::vector<ShadingStop> RadialShadingStops(double I, double L, int32_t spread, uint32_t start, uint32_t end);
// The colour of the stops at t (0..1; clamped outside).
uint32_t ColorAtStops(const std::vector<ShadingStop>& stops, double t);

// The cycle length L of the radial shading.
double RadialCycleLength(double I, double d, int32_t spread, double period);

// Per channel planes v(x, y) = A x + B y + C through three coloured points;
// false for a degenerate triangle.
struct ColorPlanes {
    double a[4], b[4], c[4];  // channels B, G, R, A
    bool Solve(const double x[3], const double y[3], const uint8_t* const colors[3]);
    // Premultiplied or not, bytes B, G, R, A as a little-endian word.
    uint32_t At(double x, double y, bool premultiply) const;
};
