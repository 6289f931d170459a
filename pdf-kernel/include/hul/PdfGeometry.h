#pragma once
// The 2x3 matrices and rectangles of the kernel: [a b c d e f] maps (x, y)
// to (a x + c y + e, b x + d y + f); rectangles are left, top, right, bottom.
struct PdfMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

void PdfMatrixSetIdentity(PdfMatrix* m);
void PdfMatrixTransformPoint(double x, double y, double* outX, double* outY, const PdfMatrix& m);
void PdfMatrixTransformVector(const PdfMatrix& m, double x, double y, double* outX, double* outY);
// m1 then m2.
void PdfMatrixConcat(const PdfMatrix& m1, const PdfMatrix& m2, PdfMatrix* out);
bool PdfMatrixInvert(const PdfMatrix& m, PdfMatrix* out);
double PdfMatrixScaleX(const PdfMatrix& m, double length);
double PdfMatrixScaleY(const PdfMatrix& m, double length);
double PdfMatrixTransformLength(const PdfMatrix& m, double length);
void PdfMatrixTransformRect(const PdfMatrix& m, const double rect[4], double out[4]);
bool PdfRectsDisjoint(const double a[4], const double b[4]);
// Closed boxes (x0, y1, x1, y0) that touch or overlap.
bool PdfBoxesIntersect(const double a[4], const double b[4]);
inline bool PdfRectsIntersect(const double a[4], const double b[4]) { return PdfBoxesIntersect(a, b); }
// Cells that overlap by at least a quarter along both axes.
bool PdfCellsOverlap(const double a[4], const double b[4]);
inline bool PdfRectsAligned(const double a[4], const double b[4]) { return PdfCellsOverlap(a, b); }
