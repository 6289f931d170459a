#pragma once
// The matrices of the page data's records, as hosts replay them: row vectors
// [a b c d e f], p' = p x m. Inline, so hosts of the shared library use them
// without an export.
#include <algorithm>
#include <cmath>

// out = m x n; out may be m or n.
inline void HULMultiplyMatrix(const double m[6], const double n[6], double out[6])
{
    const double r[6] = {m[0] * n[0] + m[1] * n[2],        m[0] * n[1] + m[1] * n[3],
                         m[2] * n[0] + m[3] * n[2],        m[2] * n[1] + m[3] * n[3],
                         m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
    std::copy_n(r, 6, out);
}

// False for a matrix that cannot be inverted (or whose inverse is not finite).
inline bool HULInvertMatrix(const double m[6], double out[6])
{
    const double det = m[0] * m[3] - m[1] * m[2];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12)
        return false;
    out[0] = m[3] / det;
    out[1] = -m[1] / det;
    out[2] = -m[2] / det;
    out[3] = m[0] / det;
    out[4] = (m[2] * m[5] - m[3] * m[4]) / det;
    out[5] = (m[1] * m[4] - m[0] * m[5]) / det;
    return std::isfinite(out[4]) && std::isfinite(out[5]);
}
