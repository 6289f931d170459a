// Slots 41-44 of the raster device: shadings and tiling patterns.
#include <algorithm>
#include <cmath>

#include "render/GouraudTriangle.h"
#include "render/RasterDevice.h"
#include "render/RenderMath.h"
#include "render/ShadingMath.h"

namespace {

// cairo expects stop colours as straight, not premultiplied, fractions from 0 to 1, so argb is
// passed without premultiplying.
void SetStopRgba(cairo_pattern_t* pattern, double offset, uint32_t argb)
{
    cairo_pattern_add_color_stop_rgba(pattern, offset, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                                      (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

// The bounding box of the rectangle mapped by the linear map (a, b, c, d).
void MapBounds(const double in[4], double a, double b, double c, double d, double out[4])
{
    double xs[4] = {in[0], in[2], in[2], in[0]}, ys[4] = {in[1], in[1], in[3], in[3]};
    for (int i = 0; i < 4; ++i) {
        double x = a * xs[i] + c * ys[i], y = b * xs[i] + d * ys[i];
        // The box starts from the first mapped corner rather than from zeros, which would wrongly
        // stretch it to include the origin.
        if (i == 0) {
            out[0] = out[2] = x;
            out[1] = out[3] = y;
        }
        out[0] = std::min(out[0], x);
        out[1] = std::min(out[1], y);
        out[2] = std::max(out[2], x);
        out[3] = std::max(out[3], y);
    }
}

// Pixels of a shading are painted only over a bounded area.
constexpr int64_t kMaxShadingPixels = int64_t(1) << 26;

}  // namespace

// Works in a frame rotated so that the axis is horizontal. The part before the start or after the
// end can then be cut off with an upright clip rectangle, and the canvas is rotated back by the
// opposite angle for drawing.
void CZemRasterDevice::DrawAxialShading(int32_t spread, double period, int32_t extend, double x0, double y0,
                                        uint32_t color0, double x1, double y1, uint32_t color1)
{
    // Ends that coincide give no direction, and would make len zero in the division below.
    if (!canvas_ || (std::fabs(x0 - x1) <= 0.0001 && std::fabs(y0 - y1) <= 0.0001))
        return;
    // The y difference is negated because y runs downwards. An axis from (10, 10) to (10, 30) has
    // cosine 0 and sine -1, so its ends map to (10, -10) and (30, -10), on one horizontal line.
    double theta = GeoSignedAngle(1, 0, x1 - x0, y0 - y1);
    double ra = std::cos(theta), rb = std::sin(theta), rc = -std::sin(theta), rd = std::cos(theta);
    double clip[4], box[4];
    canvas_->GetClipBounds(clip);
    MapBounds(clip, ra, rb, rc, rd, box);
    double p0x = ra * x0 + rc * y0, p0y = rb * x0 + rd * y0;
    double p1x = ra * x1 + rc * y1, p1y = rb * x1 + rd * y1;
    double ex = p1x, ey = p1y;
    // A repeating or reflecting gradient ends its first cycle one period along the axis, and the
    // pattern's extend mode produces the rest: an axis of 20 with period 5 shows four cycles. The
    // band below still uses the true end p1x.
    if ((spread == 1 || spread == 2) && period > 0) {
        double len = std::hypot(x1 - x0, y1 - y0);
        double ux = (x1 - x0) / len, uy = (y1 - y0) / len;
        ex = p0x + period * (ra * ux + rc * uy);
        ey = p0y + period * (rb * ux + rd * uy);
    }
    canvas_->Save();
    canvas_->Rotate(theta * (-180.0 / kGeoPi));
    cairo_pattern_t* pattern = cairo_pattern_create_linear(p0x, p0y, ex, ey);
    SetStopRgba(pattern, 0, color0);
    SetStopRgba(pattern, 1, color1);
    cairo_pattern_set_extend(pattern, spread == 1 ? CAIRO_EXTEND_REPEAT
                                      : spread == 2 ? CAIRO_EXTEND_REFLECT
                                                    : CAIRO_EXTEND_PAD);
    // The band spans the axis ends across the full height of the clip box. Extending one side
    // moves that edge to the box. If the other end lies beyond the box, the edges swap order,
    // hence the min and max, and the band then falls outside the visible area.
    double band[4] = {p0x, box[1], p1x, box[3]};
    if (extend == 1)
        band[0] = box[0];
    else if (extend == 2)
        band[2] = box[2];
    if (extend != 3)
        canvas_->ClipRect(std::min(band[0], band[2]), band[1], std::max(band[0], band[2]), band[3], KIT_OP_INTERSECT);
    canvas_->DrawRect(box, pattern, true);
    cairo_pattern_destroy(pattern);
    canvas_->Restore();
}

// Finds, for each device pixel in the clip bounds, the circle of the blend that passes through it.
// Circle t has its centre at t * (cdx, cdy) and radius r0 + t * dr, which leads to the quadratic
// a*t*t - 2*pb*t + pc = 0. The result is built in a bitmap and drawn once.
void CZemRasterDevice::DrawRadialShading(int32_t spread, double period, double eccentricity, double angle,
                                         const ShadingCircle* start, const ShadingCircle* end)
{
    if (!canvas_ || !start || !end)
        return;
    double d = std::hypot(end->x - start->x, end->y - start->y);
    double I = std::max(d, std::fabs(end->radius - start->radius));
    // Circles with the same centre and radius leave nothing to interpolate.
    if (std::fabs(I) < 0.0001 || !std::isfinite(I))
        return;
    double L = RadialCycleLength(I, d, spread, period);
    std::vector<ShadingStop> stops =
        RadialShadingStops(I, L, spread, BgraToArgb(start->color), BgraToArgb(end->color));
    // The point's frame: start centre at the origin, rotated by -angle, with
    // the vertical axis stretched by 1 / w so that the ellipses become circles.
    double w = 1;
    double ca = 1, sa = 0;
    if (std::fabs(eccentricity) >= 0.0001) {
        // An eccentricity of 0.5 gives w = 0.5 / 1.5, a third. Values of 1 or more in size make w
        // zero, negative or infinite, and the check below then stops the drawing.
        w = (1 - eccentricity) / (1 + eccentricity);
        ca = std::cos(angle * kGeoDegree);
        sa = std::sin(angle * kGeoDegree);
    }
    if (!(w > 1e-6) || !std::isfinite(w))
        return;
    auto toFrame = [&](double px, double py, double& fx, double& fy) {
        double dx = px - start->x, dy = py - start->y;
        fx = ca * dx + sa * dy;
        fy = (-sa * dx + ca * dy) / w;
    };
    double cdx, cdy;
    toFrame(end->x, end->y, cdx, cdy);
    double r0 = start->radius, dr = end->radius - start->radius;
    double a = cdx * cdx + cdy * cdy - dr * dr;
    bool extendStart = start->extend != 0, extendEnd = end->extend != 0;
    auto accept = [&](double t) {
        // A circle counts only if its radius is not negative, and t may leave the range 0 to 1
        // only on a side that extends.
        return r0 + t * dr >= 0 && (t >= 0 || extendStart) && (t <= 1 || extendEnd);
    };

    // Painted pixel by pixel over the clip's bounds, in device pixels.
    const CKitRegion& clip = canvas_->Clip();
    if (clip.IsEmpty())
        return;
    KitIRect b = clip.Bounds();
    int64_t bw = int64_t(b.right) - b.left, bh = int64_t(b.bottom) - b.top;
    // The limit is 2^26 pixels, for example 8192 x 8192. A larger area is skipped entirely, not
    // painted in part.
    if (bw <= 0 || bh <= 0 || bw * bh > kMaxShadingPixels)
        return;
    CZemKitBitmap bitmap{static_cast<int32_t>(bw), static_cast<int32_t>(bh)};
    uint8_t* pixels = bitmap.Pixels();
    if (!pixels)
        return;
    // The canvas matrix maps the shading's frame to the device.
    cairo_matrix_t inverse = canvas_->Matrix();
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS)
        return;
    for (int64_t row = 0; row < bh; ++row) {
        auto* px = reinterpret_cast<uint32_t*>(pixels + row * bitmap.Stride());
        for (int64_t col = 0; col < bw; ++col) {
            // Sampling at the pixel centre, hence the added 0.5, before going back through the
            // inverse matrix.
            double x = double(b.left + col) + 0.5, y = double(b.top + row) + 0.5;
            cairo_matrix_transform_point(&inverse, &x, &y);
            double qx, qy;
            toFrame(x, y, qx, qy);
            double pb = qx * cdx + qy * cdy + r0 * dr;
            double pc = qx * qx + qy * qy - r0 * r0;
            double t = 0;
            bool found = false;
            // When the centre distance equals the radius difference, the squared term vanishes and
            // dividing by a would fail, so the remaining linear equation is solved.
            if (std::fabs(a) < 1e-9) {
                if (std::fabs(pb) > 1e-12) {
                    t = pc / (2 * pb);
                    found = accept(t);
                }
            } else {
                double disc = pb * pb - a * pc;
                if (disc >= 0) {
                    double root = std::sqrt(disc);
                    double t1 = (pb + root) / a, t2 = (pb - root) / a;
                    // The sign of a decides which root is larger. The larger accepted t wins, so
                    // later circles cover earlier ones. With a shared centre and radii 0 and 10, a
                    // point at distance 5 has a = -100 and roots -0.5 and 0.5; 0.5 is taken.
                    double hi = std::max(t1, t2), lo = std::min(t1, t2);
                    if (accept(hi)) {
                        t = hi;
                        found = true;
                    } else if (accept(lo)) {
                        t = lo;
                        found = true;
                    }
                }
            }
            px[col] = found ? PremultiplyArgb(ColorAtStops(stops, t)) : 0;
        }
    }
    cairo_surface_mark_dirty(bitmap.Surface());
    canvas_->Save();
    // The bitmap is already in device pixels, so the canvas matrix must not be applied a second
    // time.
    canvas_->ResetMatrix();
    double rect[4] = {double(b.left), double(b.top), double(b.right), double(b.bottom)};
    KitPaint paint;
    canvas_->DrawSurface(bitmap.Surface(), rect, paint);
    canvas_->Restore();
}

void CZemRasterDevice::DrawGouraudTriangle(const ShadingVertex* v0, const ShadingVertex* v1, const ShadingVertex* v2)
{
    if (!canvas_ || !v0 || !v1 || !v2)
        return;
    const ShadingVertex* vertices[3] = {v0, v1, v2};
    double clip[4];
    canvas_->GetClipBounds(clip);
    KitPaint paint;
    // Antialiasing is fixed here and does not follow RF_ANTIALIAS in renderFlags_.
    paint.flags = KIT_ANTIALIAS;
    PaintGouraudTriangle(*canvas_, vertices, clip, false, paint);
}

// Lays a grid of cells over the box, anchored at origin, and draws the tile once in each cell that
// may touch the clip. The grid is measured in pairs of cells so that mirrored modes keep their
// phase wherever the box begins.
void CZemRasterDevice::DrawTilingPattern(IZemRenderBitmap* tile, double xStep, double yStep, const double origin[2],
                                         const double box[4], int32_t tilingMode, const CFloatMatrix* matrix)
{
    CZemKitBitmap* kit = KitBitmapOf(tile);
    if (!canvas_ || !kit || !origin || !box || !matrix)
        return;
    double tw = kit->GetWidth(), th = kit->GetHeight();
    // The sign of a step is dropped, and a step near zero falls back to the tile's own size.
    double stepX = std::fabs(xStep) <= 0.0001 ? tw : std::fabs(xStep);
    double stepY = std::fabs(yStep) <= 0.0001 ? th : std::fabs(yStep);
    double bx0 = std::min(box[0], box[2]), bx1 = std::max(box[0], box[2]);
    double by0 = std::min(box[1], box[3]), by1 = std::max(box[1], box[3]);
    if (!(stepX > 0) || !(stepY > 0))
        return;
    auto gridStart = [](double b0, double o, double step) {
        if (std::fabs(b0 - o) <= 0.0001)
            return o;
        // Steps back to an even cell at or before the box. With origin 0 and step 10, a box
        // starting at 25 begins at 20, and one starting at -5 begins at -20.
        double k = std::trunc(0.5 * (b0 - o) / step);
        if (b0 < o)
            k -= 1;
        return o + 2 * step * k;
    };
    auto cellCount = [](double b1, double s, double step) {
        // Counts pairs of cells, rounding up: from 20 to 65 with step 10 gives 3 pairs, which
        // reach 80.
        double c = std::trunc(0.5 * (b1 - s) / step);
        if (std::fabs(2 * step * c - (b1 - s)) > 0.0001)
            c += 1;
        return c;
    };
    double sx = gridStart(bx0, origin[0], stepX), sy = gridStart(by0, origin[1], stepY);
    double cx = cellCount(bx1, sx, stepX), cy = cellCount(by1, sy, stepY);
    // Also refuses an empty box, and caps the pairs so that tiny steps cannot make the loops run
    // almost without end.
    if (!(cx > 0) || !(cy > 0) || cx * cy > 1e7)
        return;
    canvas_->Save();
    cairo_matrix_t m;
    cairo_matrix_init(&m, matrix->a, matrix->b, matrix->c, matrix->d, matrix->e, matrix->f);
    canvas_->Concat(m);
    canvas_->Translate(sx, sy);
    canvas_->ClipRect(bx0 - sx, by0 - sy, bx1 - sx, by1 - sy, KIT_OP_INTERSECT);
    // Read after the translation, so the bounds share the cells' coordinates and can be compared
    // with x and y directly.
    double clip[4];
    canvas_->GetClipBounds(clip);
    int64_t columns = int64_t(2 * cx), rows = int64_t(2 * cy);
    for (int64_t row = 0; row < rows; ++row) {
        double y = double(row) * stepY;
        if (y > clip[3] || y + std::max(th, stepY) < clip[1])
            continue;
        for (int64_t col = 0; col < columns; ++col) {
            double x = double(col) * stepX;
            if (x > clip[2] || x + std::max(tw, stepX) < clip[0])
                continue;
            // Odd columns (rows) of the mirrored modes show the tile flipped
            // within its cell, as the wrap modes of the other device do.
            bool flipX = (tilingMode & 1) && (col % 2 == 1);
            bool flipY = (tilingMode & 2) && (row % 2 == 1);
            // Each cell needs its own save and restore, since intersected clips only shrink and
            // the next cell would vanish. The clip also keeps a tile larger than its step out of
            // the neighbouring cells.
            canvas_->Save();
            canvas_->ClipRect(x, y, x + stepX, y + stepY, KIT_OP_INTERSECT);
            // A flipped cell starts from its far edge and draws backwards: a tile 8 wide in the
            // cell from 10 to 20 covers 12 to 20.
            canvas_->Translate(flipX ? x + stepX : x, flipY ? y + stepY : y);
            canvas_->Scale(flipX ? -1 : 1, flipY ? -1 : 1);
            double rect[4] = {0, 0, tw, th};
            canvas_->DrawSurface(kit->Surface(), rect, imagePaint_);
            canvas_->Restore();
        }
    }
    canvas_->Restore();
}
