/*
 * Turns fractional coordinates, gamma and colours into the whole numbers that pixels need. An
 * image rectangle goes through the matrix, then each axis through SnapAxis, which rounds both
 * edges and keeps the span from collapsing. The functions share no state, but BuildCoverageTable
 * divides by gamma, so a raw value should pass NormalizeGamma first.
 */
#include "render/RenderMath.h"

#include <algorithm>
#include <cmath>

#include "base/FloatMatrix.h"
#include "base/GeoVector.h"

namespace {

double SnapEdge(double v)
{
    return v >= 0 ? std::trunc(v + 0.5001) : std::trunc(v - 0.5001);
}

void SnapAxis(double& e0, double& e1)
{
    double r0 = SnapEdge(e0);
    double r1 = SnapEdge(e1);
    // Edges 2.1 and 2.3 both round to 2; their middle 2.2 gives the span 2 to 3, so a thin image
    // still covers one pixel.
    if (r0 == r1) {
        double m = (e0 + e1) / 2;
        // Subtracting 1 makes trunc act as a floor below zero: a middle of -0.2 becomes
        // trunc(-1.1999) = -1, giving the span -1 to 0.
        double n = m >= 0 ? std::trunc(m + 0.0001) : std::trunc(m + 0.0001 - 1);
        if (e1 >= e0) {
            r0 = n;
            r1 = n + 1;
        } else {
            r1 = n;
            r0 = n + 1;
        }
    }
    e0 = r0;
    e1 = r1;
}

}  // namespace

void SnapRectToPixels(double rect[4])
{
    SnapAxis(rect[0], rect[2]);
    SnapAxis(rect[1], rect[3]);
}

void MapAndSnapImageRect(const double rect[4], const CFloatMatrix* matrix, double out[4])
{
    CGeoPoint p0(rect[0], rect[1]), p1(rect[2], rect[3]);
    if (matrix) {
        CFloatMatrix::TransformPoint(*matrix, p0);
        CFloatMatrix::TransformPoint(*matrix, p1);
    }
    out[0] = p0.x;
    out[1] = p0.y;
    out[2] = p1.x;
    out[3] = p1.y;
    SnapRectToPixels(out);
}

double NormalizeGamma(double gamma)
{
    // NaN fails both comparisons, so it needs its own test.
    return (gamma < 0.1 || gamma > 10 || std::isnan(gamma)) ? 1.0 : gamma;
}

void BuildCoverageTable(double gamma, uint8_t table[256])
{
    // pow(x, 1) is x exactly: the usual gamma of 1 needs no power (and every
    // device made, a printer's too, no call into the maths library).
    const bool linear = gamma == 1.0;
    for (int i = 0; i < 256; ++i) {
        double v = linear ? 255.0 * (i / 255.0) : 255.0 * std::pow(i / 255.0, 1.0 / gamma);
        table[i] = static_cast<uint8_t>(std::trunc(std::clamp(v, 0.0, 255.0)));
    }
}

int32_t RoundToPixel(double value)
{
    return GeoRound(value);
}

uint32_t PremultiplyArgb(uint32_t argb)
{
    uint32_t a = argb >> 24;
    // Adding 127 rounds the quotient to nearest: 201 at alpha 128 is 100.89 and becomes 101.
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | mul((argb >> 16) & 0xFF) << 16 | mul((argb >> 8) & 0xFF) << 8 | mul(argb & 0xFF);
}

uint32_t InterpolateArgb(uint32_t c0, uint32_t c1, double t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        double a = (c0 >> shift) & 0xFF;
        double b = (c1 >> shift) & 0xFF;
        double v = std::clamp(a + (b - a) * t, 0.0, 255.0);
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}
