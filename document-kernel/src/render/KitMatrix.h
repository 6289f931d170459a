#pragma once
// The canvas's matrix arithmetic on cairo's matrix record, of its own: a
// canvas made, moved and clipped without drawing needs no cairo library.
// The sums are the ones cairo makes, term for term, so a matrix built here
// is the one cairo would build.
#include <cairo.h>

#include <cmath>

inline void KitMatrixInit(cairo_matrix_t& m, double xx, double yx, double xy, double yy, double x0, double y0)
{
    m.xx = xx;
    m.yx = yx;
    m.xy = xy;
    m.yy = yy;
    m.x0 = x0;
    m.y0 = y0;
}

inline void KitMatrixIdentity(cairo_matrix_t& m)
{
    KitMatrixInit(m, 1, 0, 0, 1, 0, 0);
}

// a, then b.
inline cairo_matrix_t KitMatrixProduct(const cairo_matrix_t& a, const cairo_matrix_t& b)
{
    cairo_matrix_t r;
    r.xx = a.xx * b.xx + a.yx * b.xy;
    r.yx = a.xx * b.yx + a.yx * b.yy;
    r.xy = a.xy * b.xx + a.yy * b.xy;
    r.yy = a.xy * b.yx + a.yy * b.yy;
    r.x0 = a.x0 * b.xx + a.y0 * b.xy + b.x0;
    r.y0 = a.x0 * b.yx + a.y0 * b.yy + b.y0;
    return r;
}

// m after the translation, the scale or the rotation (in radians).
inline void KitMatrixTranslate(cairo_matrix_t& m, double tx, double ty)
{
    cairo_matrix_t t;
    KitMatrixInit(t, 1, 0, 0, 1, tx, ty);
    m = KitMatrixProduct(t, m);
}

inline void KitMatrixScale(cairo_matrix_t& m, double sx, double sy)
{
    cairo_matrix_t t;
    KitMatrixInit(t, sx, 0, 0, sy, 0, 0);
    m = KitMatrixProduct(t, m);
}

inline void KitMatrixRotate(cairo_matrix_t& m, double radians)
{
    const double s = std::sin(radians), c = std::cos(radians);
    cairo_matrix_t t;
    KitMatrixInit(t, c, s, -s, c, 0, 0);
    m = KitMatrixProduct(t, m);
}

inline void KitMatrixTransformPoint(const cairo_matrix_t& m, double& x, double& y)
{
    const double nx = m.xx * x + m.xy * y;
    const double ny = m.yx * x + m.yy * y;
    x = nx + m.x0;
    y = ny + m.y0;
}
