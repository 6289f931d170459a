// Matrix and rectangle arithmetic.
#include "hul/PdfGeometry.h"

#include <algorithm>
#include <cmath>

// Does plane arithmetic on six-value matrices and on boxes stored as left, top, right, bottom,
// with y growing upward. Points are row vectors, x' = a*x + c*y + e, so a concatenation applies
// its first matrix first. The functions share no state and write through caller pointers that must
// not be null.
void PdfMatrixSetIdentity(PdfMatrix* m)
{
    *m = PdfMatrix{};
}

// Leaves out e and f, so it suits directions and distances, not positions.
void PdfMatrixTransformVector(const PdfMatrix& m, double x, double y, double* outX, double* outY)
{
    *outX = m.a * x + m.c * y;
    *outY = m.b * x + m.d * y;
}

void PdfMatrixConcat(const PdfMatrix& m1, const PdfMatrix& m2, PdfMatrix* out)
{
    // Built in a local first, so out may be the same object as m1 or m2.
    const PdfMatrix r{m1.a * m2.a + m1.b * m2.c,        m1.a * m2.b + m1.b * m2.d,
                      m1.c * m2.a + m1.d * m2.c,        m1.c * m2.b + m1.d * m2.d,
                      m1.e * m2.a + m1.f * m2.c + m2.e, m1.e * m2.b + m1.f * m2.d + m2.f};
    *out = r;
}

bool PdfMatrixInvert(const PdfMatrix& m, PdfMatrix* out)
{
    const double det = m.a * m.d - m.b * m.c;
    // A nearly singular matrix is refused and out stays untouched: scaling both axes by 0.005
    // gives 0.000025.
    if (std::fabs(det) <= 0.0001)
        return false;
    const PdfMatrix r{m.d / det, -m.b / det, -m.c / det, m.a / det, (m.c * m.f - m.d * m.e) / det,
                      (m.b * m.e - m.a * m.f) / det};
    *out = r;
    return true;
}

double PdfMatrixScaleX(const PdfMatrix& m, double length)
{
    return std::hypot(m.a * length, m.b * length);
}

double PdfMatrixScaleY(const PdfMatrix& m, double length)
{
    return std::hypot(m.c * length, m.d * length);
}

double PdfMatrixTransformLength(const PdfMatrix& m, double length)
{
    // Length of the mapped vector (1, 1) over the square root of 2; scales 3 and 4 give about
    // 3.54.
    return std::sqrt(((m.a + m.c) * (m.a + m.c) + (m.b + m.d) * (m.b + m.d)) / 2) * length;
}

bool PdfRectsDisjoint(const double a[4], const double b[4])
{
    // Boxes that only share an edge count as disjoint here, while PdfBoxesIntersect accepts them.
    return a[2] <= b[0] || a[0] >= b[2] || a[3] >= b[1] || a[1] <= b[3];
}

bool PdfBoxesIntersect(const double a[4], const double b[4])
{
    return b[2] >= a[0] && b[1] >= a[3] && a[2] >= b[0] && a[1] >= b[3];
}

bool PdfCellsOverlap(const double a[4], const double b[4])
{
    bool horizontal;
    // The gap between the left edges may be at most a third of the span from the inner left edge
    // to the outer box's right. With b from 0 to 40, a left edge at 10 passes (30 <= 30) and 11
    // fails (33 <= 29). The vertical test does the same with top edges.
    if (b[0] <= a[0] && a[0] <= b[2])
        horizontal = (a[0] - b[0]) * 3 <= b[2] - a[0];
    else if (a[0] <= b[0] && b[0] <= a[2])
        horizontal = (b[0] - a[0]) * 3 <= a[2] - b[0];
    else
        horizontal = false;
    bool vertical;
    if (b[3] <= a[1] && a[1] <= b[1])
        vertical = (b[1] - a[1]) * 3 <= a[1] - b[3];
    else if (a[3] <= b[1] && b[1] <= a[1])
        vertical = (a[1] - b[1]) * 3 <= b[1] - a[3];
    else
        vertical = false;
    return horizontal && vertical;
}
