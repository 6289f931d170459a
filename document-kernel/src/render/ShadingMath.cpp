/*
 * Works out gradient colours in two separate ways. For radial shadings, RadialCycleLength gives
 * the cycle length by which RadialShadingStops lays out colour stops over 0 to 1, and ColorAtStops
 * reads a colour from that list. For triangles, ColorPlanes::Solve fits a plane per channel and At
 * evaluates it, so At has meaning only after Solve returned true.
 */
#include "render/ShadingMath.h"

#include <algorithm>
#include <cmath>

#include "render/RenderMath.h"

double RadialCycleLength(double I, double d, int32_t spread, double period)
{
    if ((spread == 1 || spread == 2) && period > 0 && d >= 0.0001 && d != I)
        return I * period / d;
    return I;
}

std::vector<ShadingStop> RadialShadingStops(double I, double L, int32_t spread, uint32_t start, uint32_t end)
{
    std::vector<ShadingStop> stops;
    if (!(I > 0) || !(L > 0))
        return stops;
    double ratio = I / L;
    if (ratio > 4096)  // more cycles than pixels can show
        ratio = 4096;
    int64_t n = static_cast<int64_t>(ratio);
    double f = ratio - double(n);
    // With I 10 and L 4 the ratio is 2.5, so n is 2 and f is 0.5; spread 2 gets four stops, at 0,
    // 0.4, 0.8 and 1. Spread 1 adds n more, because each full cycle's end is followed by a new
    // start.
    int64_t count = std::fabs(f) < 0.0001 ? n + 1 : n + 2;
    if (spread == 1)
        count += n;
    for (int64_t i = 0; i < count; ++i) {
        int64_t k = spread == 1 ? i - i / 2 : i;
        ShadingStop stop;
        // The last cycle is cut off at I, so its stop takes the colour reached at fraction f; a
        // reflected cycle on its way back runs from end to start.
        if (I < L * double(k)) {
            bool swap = spread == 2 && i % 2 == 0;
            stop.color = swap ? InterpolateArgb(end, start, f) : InterpolateArgb(start, end, f);
            stop.position = 1;
        } else {
            stop.color = (i % 2 == 1) ? end : start;
            // Sharing the position of the end stop before it makes the hard edge between repeats.
            if (spread == 1 && i % 2 == 0 && i >= 1)
                stop.position = stops.back().position;
            else if (spread == 1 && i % 2 == 1)
                stop.position = L * double(i - i / 2) / I;
            else
                stop.position = L * double(i) / I;
        }
        stop.position = std::clamp(stop.position, 0.0, 1.0);
        stops.push_back(stop);
    }
    return stops;
}

uint32_t ColorAtStops(const std::vector<ShadingStop>& stops, double t)
{
    if (stops.empty())
        return 0;
    if (t <= stops.front().position)
        return stops.front().color;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].position) {
            double span = stops[i].position - stops[i - 1].position;
            double u = span > 0 ? (t - stops[i - 1].position) / span : 1;
            return InterpolateArgb(stops[i - 1].color, stops[i].color, u);
        }
    }
    return stops.back().color;
}

bool ColorPlanes::Solve(const double x[3], const double y[3], const uint8_t* const colors[3])
{
    double det = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (std::fabs(det) < 1e-12)
        return false;
    // Cramer's rule on differences from point 0. For points (0, 0), (10, 0), (0, 10) with values
    // 0, 100, 50, det is 100, a is 10, b is 5 and c is 0.
    for (int ch = 0; ch < 4; ++ch) {
        double v0 = colors[0][ch], v1 = colors[1][ch], v2 = colors[2][ch];
        a[ch] = ((v1 - v0) * (y[2] - y[0]) - (v2 - v0) * (y[1] - y[0])) / det;
        b[ch] = ((v2 - v0) * (x[1] - x[0]) - (v1 - v0) * (x[2] - x[0])) / det;
        c[ch] = v0 - a[ch] * x[0] - b[ch] * y[0];
    }
    return true;
}

uint32_t ColorPlanes::At(double x, double y, bool premultiply) const
{
    uint32_t v[4];
    for (int ch = 0; ch < 4; ++ch)
        v[ch] = static_cast<uint32_t>(std::clamp(a[ch] * x + b[ch] * y + c[ch], 0.0, 255.0));
    if (premultiply)
        for (int ch = 0; ch < 3; ++ch)
            v[ch] = (v[ch] * v[3] + 127) / 255;
    return v[0] | v[1] << 8 | v[2] << 16 | v[3] << 24;
}
