/*
 * Paints a colour-blended triangle by filling a temporary bitmap and drawing it onto the canvas in
 * one go. The colour planes are solved first, then the triangle's box is cut to the clip, and a
 * region built from the outline decides which pixels of each row get a colour. Pixel coordinates
 * here are in the canvas's user space, so the canvas matrix applies only at the final draw.
 * Degenerate, empty or oversized input paints nothing.
 */
#include "render/GouraudTriangle.h"

#include <algorithm>
#include <cmath>

#include "render/KitObjects.h"
#include "render/RenderMath.h"
#include "render/ShadingMath.h"

namespace {

constexpr int64_t kMaxTrianglePixels = int64_t(1) << 26;

}  // namespace

void PaintGouraudTriangle(CKitCanvas& canvas, const ShadingVertex* const v[3], const double clip[4],
                          bool truncatedPolygon, const KitPaint& paint)
{
    double xs[3] = {v[0]->x, v[1]->x, v[2]->x}, ys[3] = {v[0]->y, v[1]->y, v[2]->y};
    const uint8_t* colors[3] = {v[0]->color, v[1]->color, v[2]->color};
    ColorPlanes planes;
    if (!planes.Solve(xs, ys, colors))
        return;
    // The clip is widened by one unit on each side, so truncating to whole pixels does not lose a
    // partly covered edge.
    double minX = std::max(std::min({xs[0], xs[1], xs[2]}), clip[0] - 1);
    double maxX = std::min(std::max({xs[0], xs[1], xs[2]}), clip[2] + 1);
    double minY = std::max(std::min({ys[0], ys[1], ys[2]}), clip[1] - 1);
    double maxY = std::min(std::max({ys[0], ys[1], ys[2]}), clip[3] + 1);
    // The negated comparisons turn away NaN as well as an empty overlap, before the casts to
    // integers.
    if (!(minX <= maxX) || !(minY <= maxY))
        return;
    int64_t left = int64_t(std::trunc(minX)), top = int64_t(std::trunc(minY));
    int64_t right = int64_t(std::trunc(maxX)), bottom = int64_t(std::trunc(maxY));
    int64_t bw = right - left + 1, bh = bottom - top + 1;
    if (bw <= 0 || bh <= 0 || bw * bh > kMaxTrianglePixels)
        return;
    // The region tests pixel centres: the shape moves by half a pixel so that
    // pixel (j, i) counts when its corner lies inside.
    CKitPath shape;
    shape.evenOdd = truncatedPolygon;
    for (int k = 0; k < 3; ++k) {
        // Truncating first puts the vertex on a pixel centre: 3.7 becomes 3 and then 3.5.
        double x = (truncatedPolygon ? std::trunc(xs[k]) : xs[k]) + 0.5;
        double y = (truncatedPolygon ? std::trunc(ys[k]) : ys[k]) + 0.5;
        if (k == 0)
            shape.MoveTo(x, y);
        else
            shape.LineTo(x, y);
    }
    shape.Close();
    CKitRegion inside;
    inside.SetPath(shape, KitIRect{int32_t(left), int32_t(top), int32_t(right + 1), int32_t(bottom + 1)});
    CZemKitBitmap bitmap{static_cast<int32_t>(bw), static_cast<int32_t>(bh)};
    uint8_t* pixels = bitmap.Pixels();
    if (!pixels)
        return;
    // Pixels outside the triangle stay zero, which is fully transparent, so the final draw leaves
    // the canvas visible there.
    std::fill_n(pixels, int64_t(bitmap.Stride()) * bh, uint8_t(0));
    for (int64_t i = top; i <= bottom; ++i) {
        auto* px = reinterpret_cast<uint32_t*>(pixels + (i - top) * bitmap.Stride());
        inside.ForEachSpan(int32_t(i), [&](int32_t s0, int32_t s1) {
            // The spans stay within the box given to SetPath, which keeps j - left inside the row.
            for (int32_t j = s0; j < s1; ++j)
                px[j - left] = planes.At(j, double(i), true);
        });
    }
    cairo_surface_mark_dirty(bitmap.Surface());
    // The target rectangle has the bitmap's own size, so DrawSurface adds no scaling beyond the
    // canvas matrix.
    const double rect[4] = {double(left), double(top), double(left + bw), double(top + bh)};
    canvas.DrawSurface(bitmap.Surface(), rect, paint);
}
