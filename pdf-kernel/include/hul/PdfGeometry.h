#pragma once
// The 2x3 matrices and rectangles of the kernel: [a b c d e f] maps (x, y)
// to (a x + c y + e, b x + d y + f); rectangles are left, top, right, bottom.
#include <algorithm>

struct PdfMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

void PdfMatrixSetIdentity(PdfMatrix* m);
// Inline, with PdfMatrixTransformRect: glyph boxes map one each.
inline void PdfMatrixTransformPoint(double x, double y, double* outX, double* outY, const PdfMatrix& m)
{
    *outX = m.a * x + m.c * y + m.e;
    *outY = m.b * x + m.d * y + m.f;
}
void PdfMatrixTransformVector(const PdfMatrix& m, double x, double y, double* outX, double* outY);
// m1 then m2.
void PdfMatrixConcat(const PdfMatrix& m1, const PdfMatrix& m2, PdfMatrix* out);
bool PdfMatrixInvert(const PdfMatrix& m, PdfMatrix* out);
double PdfMatrixScaleX(const PdfMatrix& m, double length);
double PdfMatrixScaleY(const PdfMatrix& m, double length);
double PdfMatrixTransformLength(const PdfMatrix& m, double length);
// The box (left, top, right, bottom) of the rectangle's four corners mapped.
inline void PdfMatrixTransformRect(const PdfMatrix& m, const double rect[4], double out[4])
{
    const double xs[4] = {rect[0], rect[0], rect[2], rect[2]};
    const double ys[4] = {rect[1], rect[3], rect[3], rect[1]};
    double left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < 4; ++i) {
        double x;
        double y;
        PdfMatrixTransformPoint(xs[i], ys[i], &x, &y, m);
        if (i == 0) {
            left = right = x;
            top = bottom = y;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::max(top, y);
        bottom = std::min(bottom, y);
    }
    out[0] = left;
    out[1] = top;
    out[2] = right;
    out[3] = bottom;
}
bool PdfRectsDisjoint(const double a[4], const double b[4]);
// Closed boxes (x0, y1, x1, y0) that touch or overlap.
bool PdfBoxesIntersect(const double a[4], const double b[4]);
inline bool PdfRectsIntersect(const double a[4], const double b[4]) { return PdfBoxesIntersect(a, b); }
// Cells that overlap by at least a quarter along both axes.
bool PdfCellsOverlap(const double a[4], const double b[4]);
inline bool PdfRectsAligned(const double a[4], const double b[4]) { return PdfCellsOverlap(a, b); }
