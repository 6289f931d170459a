// Slots 41-44 of the GDI+ device: line gradient bands, ellipse sequences,
// per-pixel triangles and texture tiles.
#include <algorithm>
#include <cmath>

#include "render/GdipDevice.h"
#include "render/GouraudTriangle.h"
#include "render/RenderMath.h"
#include "render/ShadingMath.h"

namespace {

// Pixel budget for a tiling texture. One cell may use a quarter of it, because mirroring in both
// directions makes the texture two by two cells.
constexpr int64_t kMaxGdipShadingPixels = int64_t(1) << 26;
constexpr double kMaxEllipseSteps = 1e6;

void AddGradientStop(cairo_pattern_t* pattern, double offset, uint32_t argb)
{
    cairo_pattern_add_color_stop_rgba(pattern, offset, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0,
                                      (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
}

// Scales alpha along with the colour channels and drops the fraction, so 0xFF at q = 0.5 becomes
// 127. The clamp keeps each result within its own byte.
uint32_t ScaleChannels(uint32_t argb, double q)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= static_cast<uint32_t>(std::clamp(((argb >> shift) & 0xFF) * q, 0.0, 255.0)) << shift;
    return out;
}

}  // namespace

// Works in a frame turned so that the axis is horizontal. There the shading is at most three
// upright bands: solid color0 before the start, the gradient between the two ends, and a solid
// colour after the end.
void CZemGdipDevice::DrawAxialShading(int32_t spread, double period, int32_t extend, double x0, double y0,
                                      uint32_t color0, double x1, double y1, uint32_t color1)
{
    CKitCanvas* canvas = Canvas();
    // An axis this short has no usable direction, and the periodic branch below divides by its
    // length.
    if (!canvas || (std::fabs(x0 - x1) <= 0.0001 && std::fabs(y0 - y1) <= 0.0001))
        return;
    double theta = GeoSignedAngle(1, 0, x1 - x0, y0 - y1);
    double ra = std::cos(theta), rb = std::sin(theta), rc = -std::sin(theta), rd = std::cos(theta);
    double clip[4];
    GetClipBounds(clip);
    // All four clip corners go through the rotation, because the bands must cover the clip's
    // extent in the turned frame, not in the original one.
    double xs[4] = {clip[0], clip[2], clip[2], clip[0]}, ys[4] = {clip[1], clip[1], clip[3], clip[3]};
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (int i = 0; i < 4; ++i) {
        double x = ra * xs[i] + rc * ys[i], y = rb * xs[i] + rd * ys[i];
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    double p0x = ra * x0 + rc * y0, p0y = rb * x0 + rd * y0, p1x = ra * x1 + rc * y1;
    double ex = p1x, ey = rb * x1 + rd * y1;
    bool periodic = (spread == 1 || spread == 2) && period > 0;
    double length = std::hypot(x1 - x0, y1 - y0);
    // With repeat or reflect, the gradient vector is one period long instead of the whole axis,
    // and the pattern's extend mode fills the rest. An axis of 100 with a period of 25 shows four
    // cycles, while the band still ends at p1x.
    if (periodic) {
        double ux = (x1 - x0) / length, uy = (y1 - y0) / length;
        ex = p0x + period * (ra * ux + rc * uy);
        ey = p0y + period * (rb * ux + rd * uy);
    }
    double height = std::fabs(bottom - top);
    canvas->Save();
    // The coordinates above were turned by theta, so the canvas turns by the opposite angle to
    // bring them back to their place. Rotate takes degrees.
    canvas->Rotate(theta * (-180.0 / kGeoPi));
    auto fill = [&](double l, double r, cairo_pattern_t* pattern) {
        const double rect[4] = {l, top, r, top + height};
        canvas->DrawRect(rect, pattern, graphics_->smoothing);
    };
    // extend 1 asks for the band before the start, 2 for the one after the end and 3 for both. The
    // band is skipped when the clip does not reach past the axis on that side.
    if ((extend == 1 || extend == 3) && left < p0x) {
        cairo_pattern_t* solid = cairo_pattern_create_rgba(((color0 >> 16) & 0xFF) / 255.0, ((color0 >> 8) & 0xFF) / 255.0,
                                                           (color0 & 0xFF) / 255.0, (color0 >> 24) / 255.0);
        fill(left, p0x, solid);
        cairo_pattern_destroy(solid);
    }
    cairo_pattern_t* line = cairo_pattern_create_linear(p0x, p0y, ex, ey);
    AddGradientStop(line, 0, color0);
    AddGradientStop(line, 1, color1);
    cairo_pattern_set_extend(line, spread == 1 ? CAIRO_EXTEND_REPEAT : spread == 2 ? CAIRO_EXTEND_REFLECT
                                                                                    : CAIRO_EXTEND_PAD);
    fill(p0x, p1x, line);
    cairo_pattern_destroy(line);
    if ((extend == 2 || extend == 3) && right > p1x) {
        uint32_t after = color1;
        if (periodic) {
            double cycles = length / period;
            // q is how far into its cycle the axis stops: length 100 and period 40 give 2.5
            // cycles, so q = 0.5. On reflect an odd cycle runs backwards, so length 50 gives 1.25
            // cycles and q turns from 0.25 into 0.75.
            double whole = std::floor(cycles), q = cycles - whole;
            if (spread == 2 && std::fmod(whole, 2) == 1)
                q = 1 - q;
            after = ScaleChannels(color1, q);
        }
        cairo_pattern_t* solid = cairo_pattern_create_rgba(((after >> 16) & 0xFF) / 255.0, ((after >> 8) & 0xFF) / 255.0,
                                                           (after & 0xFF) / 255.0, (after >> 24) / 255.0);
        fill(p1x, right, solid);
        cairo_pattern_destroy(solid);
    }
    canvas->Restore();
    graphics_->Commit();
}

// Paints the shading as a row of one-unit-wide ellipse outlines, stepping centre and radius
// together from the start circle to the end circle. t is the position along that walk, from 0 to
// I, and goes outside this range where a circle is extended.
void CZemGdipDevice::DrawRadialShading(int32_t spread, double period, double eccentricity, double angle,
                                       const ShadingCircle* start, const ShadingCircle* end)
{
    CKitCanvas* canvas = Canvas();
    if (!canvas || !start || !end)
        return;
    double x0 = start->x, y0 = start->y, r0 = start->radius, r1 = end->radius;
    double d = std::hypot(end->x - x0, end->y - y0);
    // Taking the larger of the two distances keeps both centre and radius from moving more than
    // half a unit per step. Centres 30 apart with radii 10 and 50 give I = 40, a radius step of
    // 0.5 and a centre step of 0.375.
    double I = std::max(d, std::fabs(r1 - r0));
    if (std::fabs(I) < 0.0001 || !std::isfinite(I))
        return;
    double L = RadialCycleLength(I, d, spread, period);
    // Ratio of the ellipse's second half-axis to its first: an eccentricity of 0.2 gives 0.8 /
    // 1.2, about 0.67. Values of 1 and above, -1 and NaN fail the test below.
    double w = (1 - eccentricity) / (1 + eccentricity);
    if (!(w > 0) || !std::isfinite(w))
        return;
    double stepX = (end->x - x0) / I * 0.5, stepY = (end->y - y0) / I * 0.5, stepR = (r1 - r0) / I * 0.5;
    bool sameCentre = std::fabs(end->x - x0) <= 0.0001 && std::fabs(end->y - y0) <= 0.0001;
    bool radiiDiffer = std::fabs(r1 - r0) > 0.0001;
    // Picks how an end is extended: 0 not at all, 1 by sliding on until past the clip, 2 by
    // shrinking until the radius reaches zero. Shrinking wins when both could apply, and a
    // concentric end that would only grow gets 0.
    auto mode = [&](bool extended, bool shrinksAway) {
        if (!extended)
            return 0;
        if (radiiDiffer && shrinksAway)
            return 2;
        return sameCentre ? 0 : 1;
    };
    int startMode = mode(start->extend != 0, r0 < r1);
    int endMode = mode(end->extend != 0, r1 < r0);
    // Steps from a centre to the clip's edge along the axis, in the frame
    // where the axis is horizontal.
    double clip[4];
    GetClipBounds(clip);
    double stepLength = std::hypot(stepX, stepY);
    // The clip's diagonal plus the distance from the start centre to one clip corner is at least
    // the distance from that centre to any point of the clip.
    double reach = std::hypot(clip[2] - clip[0], clip[3] - clip[1]) + std::hypot(x0 - clip[0], y0 - clip[1]);
    double startSteps = 0, endT = I;
    if (startMode == 1 && stepLength > 0)
        startSteps = std::ceil(reach / stepLength);
    else if (startMode == 2 && std::fabs(stepR) > 0)
        startSteps = std::ceil(r0 / std::fabs(stepR));
    if (endMode == 1 && stepLength > 0)
        endT = I + std::ceil(reach / stepLength) * 0.5;
    else if (endMode == 2 && std::fabs(stepR) > 0)
        endT = I + r1 / std::fabs(stepR) * 0.5;
    // Each step strokes an ellipse, so the total is bounded before the loop starts.
    if (startSteps + (endT / 0.5) > kMaxEllipseSteps)
        return;
    uint32_t c0 = BgraToArgb(start->color), c1 = BgraToArgb(end->color);
    double t = -startSteps * 0.5;
    double cx = x0 - stepX * startSteps, cy = y0 - stepY * startSteps, r = r0 - stepR * startSteps;
    KitPaint pen;
    pen.stroke = true;
    pen.strokeWidth = 1;
    pen.color = c0;
    pen.flags = graphics_->smoothing ? KIT_ANTIALIAS : 0;
    bool extraStep = spread == 1 || spread == 2;
    for (; t <= endT + 0.0001; t += 0.5, cx += stepX, cy += stepY, r += stepR) {
        bool inside = t >= -0.0001 && t <= I + 0.0001;
        // The colour changes only inside the axis; steps before it keep c0 and steps after it keep
        // the last colour set. Repeat and reflect also take the first step past I, clamped to I,
        // so the extension carries the exact end colour. With I = 10.3 that is the step at t =
        // 10.5.
        if (inside || (extraStep && t > I && t - 0.5 <= I)) {
            // n counts whole cycles and phase is the rest. With L = 4 and t = 7, n is 1 and phase
            // 0.75; on reflect that odd cycle blends from c1 back to c0.
            double n = std::trunc(std::min(t, I) / L);
            double phase = (std::min(t, I) - n * L) / L;
            bool back = spread == 2 && std::fmod(n, 2) == 1;
            pen.color = back ? InterpolateArgb(c1, c0, phase) : InterpolateArgb(c0, c1, phase);
            if (t >= I - 0.0001 && spread == 0)
                pen.color = c1;
        }
        // Rounding the start steps up can overshoot zero: r0 = 10.2 with a step of 0.5 takes 21
        // steps and begins at -0.3. The step is skipped rather than ending the loop, because the
        // radius grows from there.
        if (r < 0)
            continue;
        CKitPath ellipse;
        ellipse.AddOval(-r, -r * w, r, r * w);
        CFloatMatrix place;
        double a = angle * kGeoDegree;
        // The oval is built around the origin and only then turned and moved, so the flattening
        // follows the given angle rather than the canvas axes.
        place = CFloatMatrix(float(std::cos(a)), float(std::sin(a)), float(-std::sin(a)), float(std::cos(a)), float(cx),
                             float(cy));
        ellipse.Map(place);
        canvas->DrawPath(ellipse, pen);
    }
    graphics_->Commit();
}

void CZemGdipDevice::DrawGouraudTriangle(const ShadingVertex* v0, const ShadingVertex* v1, const ShadingVertex* v2)
{
    CKitCanvas* canvas = Canvas();
    if (!canvas || !v0 || !v1 || !v2)
        return;
    const ShadingVertex* vertices[3] = {v0, v1, v2};
    double clip[4];
    GetClipBounds(clip);
    PaintGouraudTriangle(*canvas, vertices, clip, true, KitPaint{});
    graphics_->Commit();
}

void CZemGdipDevice::DrawTilingPattern(IZemRenderBitmap* tile, double xStep, double yStep, const double origin[2],
                                       const double box[4], int32_t tilingMode, const CFloatMatrix* matrix)
{
    CZemGdipBitmap* image = GdipBitmapOf(tile);
    CKitCanvas* canvas = image ? Canvas() : nullptr;
    if (!canvas || !origin || !box || !matrix)
        return;
    int32_t tw = image->GetWidth(), th = image->GetHeight();
    // A step near zero falls back to the tile's own size, and the sign of a step is dropped.
    double sx = std::fabs(xStep) <= 0.0001 ? tw : std::fabs(xStep);
    double sy = std::fabs(yStep) <= 0.0001 ? th : std::fabs(yStep);
    // Written as negated ranges so that NaN is refused as well, before the casts below.
    if (!(sx > 0 && sx <= 32767) || !(sy > 0 && sy <= 32767))
        return;
    int32_t cellW = static_cast<int32_t>(std::ceil(sx)), cellH = static_cast<int32_t>(std::ceil(sy));
    if (cellW <= 0 || cellH <= 0 || int64_t(cellW) * cellH > kMaxGdipShadingPixels / 4)
        return;
    // The texture: one cell (the source rectangle of the step's size), or
    // two by two cells with the mirrored ones flipped, repeated.
    int32_t across = (tilingMode & 1) ? 2 : 1, down = (tilingMode & 2) ? 2 : 1;
    cairo_surface_t* texture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cellW * across, cellH * down);
    cairo_t* cr = cairo_create(texture);
    for (int32_t j = 0; j < down; ++j) {
        for (int32_t i = 0; i < across; ++i) {
            cairo_save(cr);
            // The clip stops a tile larger than the step from spilling into the neighbouring cell.
            cairo_rectangle(cr, i * sx, j * sy, sx, sy);
            cairo_clip(cr);
            // A mirrored cell maps source x to 2 * sx - x. With sx = 10, column 3 lands at 17,
            // inside the second cell, which spans 10 to 20.
            cairo_translate(cr, i ? 2 * sx : 0, j ? 2 * sy : 0);
            cairo_scale(cr, i ? -1 : 1, j ? -1 : 1);
            cairo_set_source_surface(cr, image->Kit().Surface(), 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
        }
    }
    cairo_destroy(cr);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(texture);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    // The texture has whole pixels but the step may be fractional. A pattern matrix maps user
    // space to the texture, so for sx = 10.5 and cellW = 11, 10.5 units cover 11 texture pixels
    // and the repeat keeps the exact step.
    if (std::fabs(sx - cellW) > 1e-9 || std::fabs(sy - cellH) > 1e-9) {
        cairo_matrix_t scale;
        cairo_matrix_init_scale(&scale, cellW / sx, cellH / sy);
        cairo_pattern_set_matrix(pattern, &scale);
    }
    canvas->Save();
    cairo_matrix_t m;
    cairo_matrix_init(&m, matrix->a, matrix->b, matrix->c, matrix->d, matrix->e, matrix->f);
    canvas->Concat(m);
    // The pattern starts at the current origin, so moving there anchors the tiles. The box has the
    // same offset subtracted and therefore stays where it was.
    canvas->Translate(origin[0], origin[1]);
    const double rect[4] = {box[0] - origin[0], box[1] - origin[1], box[2] - origin[0], box[3] - origin[1]};
    canvas->DrawRect(rect, pattern, false);
    canvas->Restore();
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(texture);
    graphics_->Commit();
}
