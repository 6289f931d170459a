/*
 * Inverts, takes apart, builds and applies six-number affine matrices. Both inversions go through
 * one template that calculates in double and converts only the results. Taking apart and putting
 * together hand the linear part to the GeoMatrix routines and carry the translation around them
 * unchanged. Nothing is kept between calls: results go to the caller's arrays and references.
 */
#include "core/MatrixHelpers.h"

#include <cmath>

#include "base/GeoMatrix.h"

namespace {

constexpr double kMinDeterminant = 0.0001;

template <class T>
bool Invert(const T in[6], T out[6])
{
    // Copying the input first lets in and out be the same array. {2, 0, 0, 4, 10, 20} has
    // determinant 8 and becomes {0.5, 0, 0, 0.25, -5, -5}.
    double a = in[0], b = in[1], c = in[2], d = in[3], e = in[4], f = in[5];
    double det = a * d - b * c;
    if (std::fabs(det) <= kMinDeterminant)
        return false;
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    out[0] = static_cast<T>(ia);
    out[1] = static_cast<T>(ib);
    out[2] = static_cast<T>(ic);
    out[3] = static_cast<T>(id);
    out[4] = static_cast<T>(-(ia * e + ic * f));
    out[5] = static_cast<T>(-(ib * e + id * f));
    return true;
}

}  // namespace

void MakeIdentityMatrix(double m[6])
{
    m[0] = 1.0;
    m[1] = 0.0;
    m[2] = 0.0;
    m[3] = 1.0;
    m[4] = 0.0;
    m[5] = 0.0;
}

bool InvertMatrix(const double in[6], double out[6])
{
    return Invert(in, out);
}

bool InvertMatrixFloat(const float in[6], float out[6])
{
    return Invert(in, out);
}

void DecomposeMatrix(const double m[6], double& scale, double& angle, double& shear, double& ratio, double& tx,
                     double& ty)
{
    tx = m[4];
    ty = m[5];
    double length = std::hypot(m[0], m[1]);
    if (length == 0.0) {
        scale = 0.0;
        ratio = 1.0;
        shear = 0.0;
        // A second column of (0, 1) gives atan2(1, 0) - pi/2 = 0, so an upright second axis counts
        // as unrotated.
        angle = std::atan2(m[3], m[2]) - M_PI / 2;
        return;
    }
    GeoMatrixParts parts;
    GeoMatrixDecompose(CGeoMatrix(m[0], m[1], m[2], m[3]), parts);
    scale = parts.scaleX;
    angle = parts.rotation;
    shear = parts.shear;
    ratio = parts.scaleY / parts.scaleX;
}

void ComposeMatrix(double scale, double angle, double shear, double ratio, double tx, double ty, float out[6])
{
    GeoMatrixParts parts;
    parts.scaleX = scale;
    // Undoes the division in DecomposeMatrix: scale 2 with ratio 1.5 gives a second scale of 3.
    parts.scaleY = scale * ratio;
    parts.shear = shear;
    parts.rotation = angle;
    CGeoMatrix m = GeoMatrixCompose(parts);
    out[0] = static_cast<float>(m.a());
    out[1] = static_cast<float>(m.b());
    out[2] = static_cast<float>(m.c());
    out[3] = static_cast<float>(m.d());
    out[4] = static_cast<float>(tx);
    out[5] = static_cast<float>(ty);
}

void MakeScaleRotateMatrix(double sx, double sy, double angle, double tx, double ty, float out[6])
{
    out[0] = static_cast<float>(sx * std::cos(angle));
    out[1] = static_cast<float>(-sx * std::sin(angle));
    out[2] = static_cast<float>(sy * std::sin(angle));
    out[3] = static_cast<float>(sy * std::cos(angle));
    out[4] = static_cast<float>(tx);
    out[5] = static_cast<float>(ty);
}

void TransformPoint(double& x, double& y, const double m[6])
{
    // Both results are computed before x is overwritten, because the second one still needs the
    // old x.
    double nx = m[0] * x + m[2] * y + m[4];
    double ny = m[1] * x + m[3] * y + m[5];
    x = nx;
    y = ny;
}

double ScaledLengthX(const double m[6], double x)
{
    // The translation plays no part in a length. With m[0] = 3, m[1] = 4 and x = 2 this is
    // hypot(6, 8) = 10.
    return std::hypot(m[0] * x, m[1] * x);
}

double ScaledLengthY(const double m[6], double y)
{
    return std::hypot(m[2] * y, m[3] * y);
}
