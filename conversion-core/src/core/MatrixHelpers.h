#pragma once
// Affine matrices of the engines: {a, b, c, d, e, f} maps (x, y) to
// (a x + c y + e, b x + d y + f); the float form has the same order. Lengths
// of the output are in tenths of a millimetre.
#include <cstdint>

void MakeIdentityMatrix(double m[6]);
// False, out unchanged, when |determinant| <= 0.0001.
bool InvertMatrix(const double in[6], double out[6]);
bool InvertMatrixFloat(const float in[6], float out[6]);

// The length of the first column (scale), its angle, the shear, the ratio of
// the second scale to the first and the translation. A first column of
// length 0 gives ratio 1, shear 0 and the angle of the second column less pi/2.
void DecomposeMatrix(const double m[6], double& scale, double& angle, double& shear, double& ratio, double& tx,
                     double& ty);
// The inverse of DecomposeMatrix, as floats.
void ComposeMatrix(double scale, double angle, double shear, double ratio, double tx, double ty, float out[6]);
// {sx cos, -sx sin, sy sin, sy cos, tx, ty}.
void MakeScaleRotateMatrix(double sx, double sy, double angle, double tx, double ty, float out[6]);
void TransformPoint(double& x, double& y, const double m[6]);
// Length of the image of (x, 0), of (0, y), under the linear part.
double ScaledLengthX(const double m[6], double x);
double ScaledLengthY(const double m[6], double y);

inline double PointsToMillimetres(double value)
{
    return value * 25.4 / 72.0;
}
inline bool IsAboveU0FFF(uint32_t code)
{
    return code > 0x0FFF;
}
inline bool IsNotSurrogate(uint32_t code)
{
    return code < 0xD800 || code > 0xDFFF;
}
