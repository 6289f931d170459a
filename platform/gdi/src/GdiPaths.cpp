/*
 * Fills and strokes polygons, strokes polylines and copies bitmaps on a device context, and builds
 * clip regions from polygons. For drawing, DevicePoints adds the viewport origin; PolygonScanner
 * then turns the inside of polygons into a region, while StrokeFigures lets cairo draw the outline
 * into a mask and collects its pixels as a region. Both regions are cut to bitmap and clip before
 * PaintRegion writes them without bounds tests. Between GdiBeginPath and GdiEndPath polylines are
 * collected in the DC's path bracket, whose state goes from 1 to 2, and GdiStrokePath then draws
 * them and resets it.
 */
#include "platform/GdiPaths.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/GdiPens.h"

namespace {

// Bounds the row loop of the scanner, so a polygon with huge coordinates cannot make it run
// through the whole integer range.
constexpr int32_t kRowLimit = 1 << 20;
// Crossings are clamped to this before they become int32_t, which could not hold a larger double.
constexpr double kColumnLimit = double(1 << 30);

// One polygon side that is not horizontal, stored from its upper to its lower end. dir keeps the
// way it was drawn, 1 downwards and -1 upwards, for the winding count.
struct PolyEdge {
    double top, bottom;  // top < bottom
    double x, slope;     // x at `top`, change of x per row
    int dir;
};

// Swaps red and blue and drops the top byte: 0x332211 becomes 0x112233.
uint32_t RgbOfColorRef(uint32_t c)
{
    return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The pixel rows of a set of closed polygons (device coordinates as doubles)
// whose centres lie inside by the rule, as a region.
class PolygonScanner {
public:
    void AddPolygon(const double* xy, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const double x0 = xy[2 * i], y0 = xy[2 * i + 1];
            // The last point is joined to the first, so callers need not repeat it.
            const size_t j = (i + 1) % count;
            const double x1 = xy[2 * j], y1 = xy[2 * j + 1];
            // A horizontal side cannot cross a row's centre line at a single point, and its slope
            // would divide by zero.
            if (y0 == y1)
                continue;
            PolyEdge e;
            e.dir = y0 < y1 ? 1 : -1;
            e.top = std::min(y0, y1);
            e.bottom = std::max(y0, y1);
            const double xt = y0 < y1 ? x0 : x1, xb = y0 < y1 ? x1 : x0;
            // A side from (0,0) to (10,5) has slope 2, so at the centre of row 0, y 0.5, it is at
            // x 1.
            e.slope = (xb - xt) / (e.bottom - e.top);
            e.x = xt;
            edges_.push_back(e);
        }
    }

    // Rows outside [rowMin, rowMax) are left out.
    void Scan(bool winding, CGdiRegion& out, int64_t rowMin = -kRowLimit, int64_t rowMax = kRowLimit)
    {
        std::vector<pixman_box32_t> boxes;
        if (!edges_.empty()) {
            // Ordered by top, the edges can be admitted with one index that moves forward as the
            // rows go down.
            std::sort(edges_.begin(), edges_.end(), [](const PolyEdge& a, const PolyEdge& b) { return a.top < b.top; });
            double ymin = edges_.front().top, ymax = ymin;
            for (const PolyEdge& e : edges_)
                ymax = std::max(ymax, e.bottom);
            // The first row is the one whose centre is at or below the top: 0.5 gives row 0, 0.6
            // gives row 1. The double is limited before the cast, since converting one out of
            // range is undefined.
            const int64_t first = std::max<int64_t>(int64_t(std::max(std::ceil(ymin - 0.5), -2.0 * kRowLimit)),
                                                    std::max<int64_t>(rowMin, -kRowLimit));
            const int64_t last = std::min<int64_t>(int64_t(std::min(std::ceil(ymax - 0.5), 2.0 * kRowLimit)),
                                                   std::min<int64_t>(rowMax, kRowLimit));
            std::vector<const PolyEdge*> active;
            std::vector<std::pair<double, int>> crossings;
            std::vector<pixman_box32_t> row, previous;
            size_t next = 0;
            size_t previousStart = 0;
            for (int64_t y = first; y < last; ++y) {
                const double centre = double(y) + 0.5;
                // An edge counts from its top up to but not including its bottom. Where two sides
                // meet exactly on a centre line, one running on below the other, the point is
                // counted once and not twice.
                while (next < edges_.size() && edges_[next].top <= centre)
                    active.push_back(&edges_[next++]);
                active.erase(std::remove_if(active.begin(), active.end(),
                                            [centre](const PolyEdge* e) { return e->bottom <= centre; }),
                             active.end());
                crossings.clear();
                // The crossing is computed from the edge's top for every row rather than by adding
                // the slope, so rounding errors do not build up.
                for (const PolyEdge* e : active)
                    if (e->top <= centre)
                        crossings.emplace_back(e->x + (centre - e->top) * e->slope, e->dir);
                std::sort(crossings.begin(), crossings.end());
                row.clear();
                int count = 0;
                // Looks at the span between two neighbouring crossings. It is inside if the
                // directions so far do not add up to 0 (winding) or if the number of crossings is
                // odd (alternate).
                for (size_t k = 0; k + 1 < crossings.size(); ++k) {
                    count += winding ? crossings[k].second : 1;
                    const bool inside = winding ? count != 0 : (count & 1) != 0;
                    if (!inside)
                        continue;
                    // Picks columns whose centre lies from the left crossing up to but not
                    // including the right one. Crossings at 1.0 and 4.5 give 1 and 4, so columns
                    // 1, 2 and 3; a polygon that starts at 4.5 takes column 4.
                    const double a = std::clamp(std::ceil(crossings[k].first - 0.5), -kColumnLimit, kColumnLimit);
                    const double b = std::clamp(std::ceil(crossings[k + 1].first - 0.5), -kColumnLimit, kColumnLimit);
                    if (b <= a)
                        continue;
                    if (!row.empty() && row.back().x2 >= int32_t(a))
                        row.back().x2 = std::max(row.back().x2, int32_t(b));
                    else
                        row.push_back({int32_t(a), int32_t(y), int32_t(b), int32_t(y + 1)});
                }
                // Rows alike grow the band above instead of adding boxes.
                const bool same = !row.empty() && row.size() == previous.size() &&
                                  std::equal(row.begin(), row.end(), previous.begin(),
                                             [](const pixman_box32_t& p, const pixman_box32_t& q) {
                                                 return p.x1 == q.x1 && p.x2 == q.x2;
                                             }) &&
                                  boxes.size() >= previous.size() && boxes.back().y2 == int32_t(y);
                // The boxes from previousStart on are the band that ended at this row; if the
                // spans are alike, they grow by one row. A rectangle ten rows high thus ends as
                // one box. An empty row ends the band.
                if (same) {
                    for (size_t k = previousStart; k < boxes.size(); ++k)
                        boxes[k].y2 = int32_t(y + 1);
                } else {
                    previousStart = boxes.size();
                    boxes.insert(boxes.end(), row.begin(), row.end());
                }
                previous.swap(row);
            }
        }
        // Native() makes sure there is a pixman region to free, and the new one is built in its
        // place. Both outcomes must leave out initialised, because its destructor frees it again.
        pixman_region32_fini(out.Native());
        if (boxes.empty() || !pixman_region32_init_rects(out.Native(), boxes.data(), int(boxes.size())))
            pixman_region32_init(out.Native());
    }

private:
    std::vector<PolyEdge> edges_;
};

// The region within the DC's bitmap and clip.
void LimitToDc(const CGdiDc& dc, CGdiRegion& area)
{
    // The pointer is used without a test, so the caller must have checked that a bitmap is
    // selected.
    const CGdiBitmap* bitmap = dc.CurrentBitmap();
    area.Combine(CGdiRegion(0, 0, bitmap->Width(), bitmap->Height()), 1);
    CGdiRegion clip;
    if (dc.GetClipRegion(clip))
        area.Combine(clip, 1);
}

// Paints device pixels of the region (already within bitmap and clip).
void PaintRegion(CGdiBitmap& bitmap, const CGdiRegion& area, const CGdiBrush& brush)
{
    if (brush.style == GDI_BS_NULL)
        return;
    auto* pattern = const_cast<CGdiBitmap*>(brush.style == GDI_BS_PATTERN ? brush.pattern : nullptr);
    // A pattern brush without a usable bitmap paints nothing, which also keeps the remainders
    // below from dividing by zero.
    if (brush.style == GDI_BS_PATTERN && (!pattern || pattern->Width() <= 0 || pattern->Height() <= 0))
        return;
    const uint32_t rgb = RgbOfColorRef(brush.color);
    int n = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(const_cast<pixman_region32_t*>(area.Native()), &n);
    // The pattern is laid out from the bitmap's corner, not from the shape's: with a pattern 8
    // wide, x 19 takes its column 3. The remainders are valid because the region holds no negative
    // coordinates.
    for (int i = 0; i < n; ++i)
        for (int32_t y = boxes[i].y1; y < boxes[i].y2; ++y)
            for (int32_t x = boxes[i].x1; x < boxes[i].x2; ++x)
                bitmap.SetRgb(x, y, pattern ? pattern->GetRgb(x % pattern->Width(), y % pattern->Height()) : rgb);
}

// The dash lengths of a geometric pen, in pixels (empty: solid).
std::vector<double> DashesOf(const CGdiPen& pen, double width)
{
    // The fixed styles scale with the pen: width 3 gives dashes of 9 and gaps of 3.
    const double w = std::max(width, 1.0);
    switch (pen.style & GDI_PS_STYLE_MASK) {
    case GDI_PS_DASH: return {3 * w, w};
    case GDI_PS_DOT: return {w, w};
    case GDI_PS_DASHDOT: return {3 * w, w, w, w};
    case GDI_PS_DASHDOTDOT: return {3 * w, w, w, w, w, w};
    case GDI_PS_USERSTYLE: {
        std::vector<double> out;
        // User lengths are taken as pixels without scaling by the width. Zeros are raised to 1,
        // since cairo goes into an error state when all dash lengths are 0.
        for (uint32_t v : pen.lengths)
            out.push_back(double(std::max<uint32_t>(v, 1)));
        return out;
    }
    default: return {};
    }
}

// Points on the edges count as inside, unlike the half-open pixel boxes.
bool Inside(const double p[2], const double box[4])
{
    return p[0] >= box[0] && p[0] <= box[2] && p[1] >= box[1] && p[1] <= box[3];
}

// Cuts the segment to the box (Liang-Barsky); false when none of it is inside.
bool ClipSegment(double a[2], double b[2], const double box[4])
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    // The part kept runs from t0 to t1 along the segment, and each side of the box can narrow it.
    // From x -10 to 10 in a box from -5 to 5, the left side raises t0 to 0.25 and the right lowers
    // t1 to 0.75, giving -5 to 5.
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a[0] - box[0], box[2] - a[0], a[1] - box[1], box[3] - a[1]};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, so it is either wholly beyond it or not limited
        // by it; dividing would fail.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const double ax = a[0], ay = a[1];
    b[0] = ax + t1 * dx;
    b[1] = ay + t1 * dy;
    a[0] = ax + t0 * dx;
    a[1] = ay + t0 * dy;
    return true;
}

// Strokes figures of device points (x, y pairs) with the pen, within the
// DC's bitmap and clip; `close` closes every figure.
void StrokeFigures(CGdiDc& dc, const CGdiPen& pen, const int32_t* xy, const uint32_t* counts, uint32_t figures,
                   bool close)
{
    CGdiBitmap* bitmap = dc.CurrentBitmap();
    if (!bitmap || (pen.style & GDI_PS_STYLE_MASK) == GDI_PS_NULL || pen.brush.style == GDI_BS_NULL)
        return;
    // Pens that are not geometric, or are at most 1 wide, are drawn one pixel wide with cairo's
    // default caps and joins.
    const bool geometric = (pen.style & GDI_PS_GEOMETRIC) != 0 && pen.width > 1;
    const double width = geometric ? double(pen.width) : 1.0;
    // The area the stroke may reach, within the clip box.
    int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    size_t total = 0;
    for (uint32_t f = 0; f < figures; ++f)
        total += counts[f];
    for (size_t i = 0; i < total; ++i) {
        minX = std::min<int64_t>(minX, xy[2 * i]);
        maxX = std::max<int64_t>(maxX, xy[2 * i]);
        minY = std::min<int64_t>(minY, xy[2 * i + 1]);
        maxY = std::max<int64_t>(maxY, xy[2 * i + 1]);
    }
    if (total == 0)
        return;
    // A pen 10 wide reaches 52 pixels, which covers the joins that the miter limit set below
    // allows.
    const int64_t reach = int64_t(std::ceil(width * 5)) + 2;  // miter joins reach farther than the width
    int32_t box[4];
    CGdiRegion clip;
    const bool clipped = dc.GetClipRegion(clip);
    if (clipped)
        clip.GetBox(box);
    else
        box[0] = box[1] = 0, box[2] = bitmap->Width(), box[3] = bitmap->Height();
    // The mask covers just the part of the stroke's area inside the clip's box and the bitmap, so
    // far-off points do not make it large. The 1 added on the right and bottom includes the last
    // point's own pixel.
    const int64_t left = std::max<int64_t>({minX - reach, box[0], 0});
    const int64_t top = std::max<int64_t>({minY - reach, box[1], 0});
    const int64_t right = std::min<int64_t>({maxX + reach + 1, box[2], bitmap->Width()});
    const int64_t bottom = std::min<int64_t>({maxY + reach + 1, box[3], bitmap->Height()});
    if (left >= right || top >= bottom)
        return;
    const int w = int(right - left), h = int(bottom - top);
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* cr = cairo_create(mask);
    // Without antialiasing a mask pixel is either covered or not, so the runs below have hard
    // edges.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, width);
    if (geometric) {
        switch (pen.style & GDI_PS_ENDCAP_MASK) {
        case GDI_PS_ENDCAP_SQUARE: cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE); break;
        case GDI_PS_ENDCAP_FLAT: cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT); break;
        default: cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND); break;
        }
        switch (pen.style & GDI_PS_JOIN_MASK) {
        case GDI_PS_JOIN_BEVEL: cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL); break;
        case GDI_PS_JOIN_ROUND: cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND); break;
        default: cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER); break;
        }
        // Joins sharper than this limit allows are bevelled by cairo.
        cairo_set_miter_limit(cr, 4);
    }
    const std::vector<double> dashes = DashesOf(pen, width);
    if (!dashes.empty())
        cairo_set_dash(cr, dashes.data(), int(dashes.size()), 0);
    // Segments are cut to the area grown by the pen's reach, so that cairo
    // sees small coordinates; cut ends and their caps lie outside the area.
    const double ox = 0.5 - double(left), oy = 0.5 - double(top);
    // In mask coordinates. The 0.5 in ox and oy puts a point in the centre of its pixel: device x
    // 12 with left 10 becomes 2.5.
    const double limit[4] = {-double(reach), -double(reach), double(w + reach), double(h + reach)};
    const int32_t* p = xy;
    for (uint32_t f = 0; f < figures; ++f) {
        const uint32_t n = counts[f];
        // whole stays true while the figure is one unbroken line and may be closed; open says that
        // cairo's current point is the start of the next segment.
        bool whole = true, open = false;
        // Two points are not closed, since the way back would repeat the line. The test for n > 0
        // keeps n - 1 from wrapping.
        const uint32_t segments = close && n > 2 ? n : (n > 0 ? n - 1 : 0);
        for (uint32_t k = 0; k < segments; ++k) {
            const uint32_t j = (k + 1) % n;
            double a[2] = {p[2 * k] + ox, p[2 * k + 1] + oy}, b[2] = {p[2 * j] + ox, p[2 * j + 1] + oy};
            const bool cutA = !Inside(a, limit), cutB = !Inside(b, limit);
            if ((cutA || cutB) && !ClipSegment(a, b, limit)) {
                whole = false;
                open = false;
                continue;
            }
            // A new line begins at the first segment and after each cut. If that happens later
            // than the first segment, the figure is in pieces and must not be closed.
            if (!open || cutA) {
                cairo_move_to(cr, a[0], a[1]);
                whole = whole && k == 0;
            }
            cairo_line_to(cr, b[0], b[1]);
            open = !cutB;
            if (cutB)
                whole = false;
        }
        // Closing gives the first point a join like the other corners instead of two line caps.
        if (close && n > 2 && whole)
            cairo_close_path(cr);
        p += 2 * size_t(n);
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    // Cairo requires the flush before the surface's pixels are read directly.
    cairo_surface_flush(mask);
    // The covered pixels as a region, painted with the pen's colour.
    const uint8_t* data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    std::vector<pixman_box32_t> runs;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = data + ptrdiff_t(y) * stride;
        for (int x = 0; x < w;) {
            if (row[x] < 128) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < w && row[end] >= 128)
                ++end;
            // Runs are moved from mask to device coordinates. They are copied out because the
            // pixel data goes away with the surface.
            runs.push_back({int32_t(left + x), int32_t(top + y), int32_t(left + end), int32_t(top + y + 1)});
            x = end;
        }
    }
    cairo_surface_destroy(mask);
    if (runs.empty())
        return;
    CGdiRegion area;
    pixman_region32_fini(area.Native());
    // If this fails, area still has to be made a valid empty region, because its destructor frees
    // it.
    if (!pixman_region32_init_rects(area.Native(), runs.data(), int(runs.size()))) {
        pixman_region32_init(area.Native());
        return;
    }
    // The mask was limited to the clip's bounding box; here the clip's real shape is applied.
    if (clipped)
        area.Combine(clip, 1);
    CGdiBrush ink;
    // Takes over just the colour of the pen's brush, not its style or pattern.
    ink.color = pen.brush.color;
    PaintRegion(*bitmap, area, ink);
}

// Device points of logical ones.
std::vector<int32_t> DevicePoints(const CGdiDc& dc, const GdiPoint* points, size_t count)
{
    int32_t ox = 0, oy = 0;
    dc.GetViewportOrigin(ox, oy);
    std::vector<int32_t> out(2 * count);
    for (size_t i = 0; i < count; ++i) {
        // Clamping to half the range keeps the difference of two coordinates within int32_t: from
        // -1073741824 to 1073741823 is 2147483647.
        out[2 * i] = int32_t(std::clamp<int64_t>(int64_t(points[i].x) + ox, INT32_MIN / 2, INT32_MAX / 2));
        out[2 * i + 1] = int32_t(std::clamp<int64_t>(int64_t(points[i].y) + oy, INT32_MIN / 2, INT32_MAX / 2));
    }
    return out;
}

}  // namespace

std::unique_ptr<CGdiRegion> GdiCreatePolyPolygonRgn(const GdiPoint* points, const int32_t* counts, int32_t polygons,
                                                    int mode)
{
    return GdiCreatePolyPolygonRgnWithin(points, counts, polygons, mode, -kRowLimit, kRowLimit);
}

// Works like GdiCreatePolyPolygonRgn but leaves out rows outside top to bottom, which saves
// scanning rows the caller does not need. Points are used as given, without a viewport origin. The
// result is null for bad arguments, while polygons that cover no pixel centre give an empty
// region.
std::unique_ptr<CGdiRegion> GdiCreatePolyPolygonRgnWithin(const GdiPoint* points, const int32_t* counts,
                                                          int32_t polygons, int mode, int32_t top, int32_t bottom)
{
    if (!points || !counts || polygons <= 0 || (mode != GDI_ALTERNATE && mode != GDI_WINDING))
        return nullptr;
    PolygonScanner scanner;
    std::vector<double> xy;
    const GdiPoint* p = points;
    for (int32_t i = 0; i < polygons; ++i) {
        // One polygon with fewer than two points makes the whole call fail.
        if (counts[i] < 2)
            return nullptr;
        xy.resize(2 * size_t(counts[i]));
        for (int32_t k = 0; k < counts[i]; ++k) {
            xy[2 * size_t(k)] = p[k].x;
            xy[2 * size_t(k) + 1] = p[k].y;
        }
        // The polygons are scanned together, so one inside another can make a hole, depending on
        // the mode.
        scanner.AddPolygon(xy.data(), size_t(counts[i]));
        p += counts[i];
    }
    auto region = std::make_unique<CGdiRegion>();
    scanner.Scan(mode == GDI_WINDING, *region, top, bottom);
    return region;
}

// Tells regions apart by their number of rectangles, so an L shape is complex. Unless the region
// is empty, asking makes it native.
int GdiRegionKind(const CGdiRegion& region)
{
    if (region.IsEmpty())
        return GDI_NULLREGION;
    return pixman_region32_n_rects(const_cast<pixman_region32_t*>(region.Native())) == 1 ? GDI_SIMPLEREGION
                                                                                         : GDI_COMPLEXREGION;
}

int GdiOffsetRgn(CGdiRegion& region, int32_t dx, int32_t dy)
{
    region.Offset(dx, dy);
    return GdiRegionKind(region);
}

int GdiSelectClipRgn(CGdiDc& dc, const CGdiRegion* region)
{
    dc.SelectClipRegion(region);
    CGdiRegion clip;
    // Without a clip the whole bitmap can be drawn on, which is reported as a simple region.
    if (!dc.GetClipRegion(clip))
        return GDI_SIMPLEREGION;
    return GdiRegionKind(clip);
}

// Checks the counts of all polygons before drawing, so a bad one leaves the bitmap untouched. The
// fill comes first and the outline is painted over its edge. Without brush or pen that step is
// left out, and the result is still true.
bool GdiPolyPolygon(CGdiDc& dc, const GdiPoint* points, const int32_t* counts, int32_t polygons)
{
    CGdiBitmap* bitmap = dc.CurrentBitmap();
    if (!bitmap || !points || !counts || polygons <= 0)
        return false;
    size_t total = 0;
    for (int32_t i = 0; i < polygons; ++i) {
        if (counts[i] < 2)
            return false;
        total += size_t(counts[i]);
    }
    const std::vector<int32_t> device = DevicePoints(dc, points, total);
    if (const CGdiBrush* brush = dc.CurrentBrush()) {
        PolygonScanner scanner;
        std::vector<double> xy;
        size_t at = 0;
        for (int32_t i = 0; i < polygons; ++i) {
            // Points are x and y pairs, so point number at begins at index 2 * at.
            xy.assign(device.begin() + ptrdiff_t(2 * at), device.begin() + ptrdiff_t(2 * (at + size_t(counts[i]))));
            scanner.AddPolygon(xy.data(), size_t(counts[i]));
            at += size_t(counts[i]);
        }
        CGdiRegion area;
        // Scanning just the bitmap's rows spares work for polygons that reach far above or below
        // it.
        scanner.Scan(dc.GetPolyFillMode() == GDI_WINDING, area, 0, bitmap->Height());
        LimitToDc(dc, area);
        PaintRegion(*bitmap, area, *brush);
    }
    if (const CGdiPen* pen = dc.CurrentPen()) {
        std::vector<uint32_t> figures(counts, counts + polygons);
        StrokeFigures(dc, *pen, device.data(), figures.data(), uint32_t(polygons), true);
    }
    return true;
}

bool GdiPolyPolyline(CGdiDc& dc, const GdiPoint* points, const uint32_t* counts, uint32_t polylines)
{
    if (!dc.CurrentBitmap() || !points || !counts || polylines == 0)
        return false;
    size_t total = 0;
    for (uint32_t i = 0; i < polylines; ++i) {
        if (counts[i] < 2)
            return false;
        total += counts[i];
    }
    const std::vector<int32_t> device = DevicePoints(dc, points, total);
    CGdiDc::PathBracket& bracket = dc.Path();
    // While a path is open the lines are recorded, not drawn. Device points are stored, so a later
    // change of the viewport origin does not move them.
    if (bracket.state == 1) {
        bracket.points.insert(bracket.points.end(), device.begin(), device.end());
        bracket.counts.insert(bracket.counts.end(), counts, counts + polylines);
        return true;
    }
    if (const CGdiPen* pen = dc.CurrentPen())
        StrokeFigures(dc, *pen, device.data(), counts, polylines, false);
    return true;
}

// Discards a path that was begun or ended earlier but not stroked.
bool GdiBeginPath(CGdiDc& dc)
{
    CGdiDc::PathBracket& bracket = dc.Path();
    bracket.points.clear();
    bracket.counts.clear();
    bracket.state = 1;
    return true;
}

bool GdiEndPath(CGdiDc& dc)
{
    CGdiDc::PathBracket& bracket = dc.Path();
    // Fails unless a path is open, so a second call in a row returns false.
    if (bracket.state != 1)
        return false;
    bracket.state = 2;
    return true;
}

bool GdiStrokePath(CGdiDc& dc)
{
    CGdiDc::PathBracket& bracket = dc.Path();
    // The path must have been ended first. On failure it is kept, and the call can be repeated
    // once a bitmap is selected.
    if (bracket.state != 2 || !dc.CurrentBitmap())
        return false;
    if (const CGdiPen* pen = dc.CurrentPen())
        StrokeFigures(dc, *pen, bracket.points.data(), bracket.counts.data(), uint32_t(bracket.counts.size()),
                      false);
    // The path is used up even if no pen was selected. The pen is the one selected now, not the
    // one in place when the lines were recorded.
    bracket = CGdiDc::PathBracket{};
    return true;
}

// Copies with nearest-pixel scaling. A negative width or height mirrors the picture and extends it
// to the left of x or above y; source sizes must be positive. Pixels outside either bitmap or the
// clip are skipped, and the result is still true.
bool GdiStretchBlt(CGdiDc& destination, int32_t x, int32_t y, int32_t width, int32_t height, CGdiDc& source,
                   int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, uint32_t rop)
{
    CGdiBitmap* dst = destination.CurrentBitmap();
    CGdiBitmap* src = source.CurrentBitmap();
    if (!dst || !src || width == 0 || height == 0 || sourceWidth <= 0 || sourceHeight <= 0 || width == INT32_MIN ||
        height == INT32_MIN)
        return false;
    int32_t dox = 0, doy = 0, sox = 0, soy = 0;
    destination.GetViewportOrigin(dox, doy);
    source.GetViewportOrigin(sox, soy);
    const int64_t aw = width < 0 ? -int64_t(width) : width, ah = height < 0 ? -int64_t(height) : height;
    // A width of -10 at x 100 covers columns 90 to 99.
    const int64_t left = int64_t(x) + dox + (width < 0 ? width : 0);
    const int64_t top = int64_t(y) + doy + (height < 0 ? height : 0);
    const uint32_t pattern = destination.CurrentBrush() ? RgbOfColorRef(destination.CurrentBrush()->color) : 0;
    // Starts and ends the loops at the bitmap's edges: with left at -5 and 20 columns, c runs from
    // 5.
    const int64_t c0 = std::max<int64_t>(0, -left), c1 = std::min<int64_t>(aw, dst->Width() - left);
    const int64_t r0 = std::max<int64_t>(0, -top), r1 = std::min<int64_t>(ah, dst->Height() - top);
    for (int64_t r = r0; r < r1; ++r) {
        const int64_t k = height < 0 ? ah - 1 - r : r;
        // Scales by whole-number division: 10 source rows on 4 target rows take rows 0, 2, 5 and
        // 7.
        const int64_t sy = int64_t(sourceY) + soy + k * sourceHeight / ah;
        if (sy < 0 || sy >= src->Height())
            continue;
        const int32_t dy = int32_t(top + r);
        for (int64_t c = c0; c < c1; ++c) {
            const int64_t kc = width < 0 ? aw - 1 - c : c;
            const int64_t sx = int64_t(sourceX) + sox + kc * sourceWidth / aw;
            const int32_t dx = int32_t(left + c);
            if (sx < 0 || sx >= src->Width() || !destination.Drawable(dx, dy))
                continue;
            const uint32_t s = src->GetRgb(int32_t(sx), int32_t(sy));
            // A plain copy does not depend on the target, so reading it is spared.
            const uint32_t d = rop == GDI_SRCCOPY ? 0 : dst->GetRgb(dx, dy);
            dst->SetRgb(dx, dy, GdiApplyRop3(rop, pattern, s, d));
        }
    }
    return true;
}

bool GdiBitBlt(CGdiDc& destination, int32_t x, int32_t y, int32_t width, int32_t height, CGdiDc& source,
               int32_t sourceX, int32_t sourceY, uint32_t rop)
{
    // Equal sizes make the scaling one to one. Negative sizes are refused here, so there is no
    // mirroring.
    if (width <= 0 || height <= 0)
        return false;
    return GdiStretchBlt(destination, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

std::unique_ptr<CGdiBitmap> GdiCreateDIBitmap(const GdiBitmapInfoHeader& header, uint32_t init, const void* bits,
                                              const GdiBitmapInfo* info, uint32_t usage)
{
    // The sign of the height gives the row order, and just its size matters here. Negating in 64
    // bits also handles INT32_MIN.
    const int64_t h = header.height < 0 ? -int64_t(header.height) : header.height;
    if (header.width <= 0 || header.width > 32767 || h <= 0 || h > 32767)
        return nullptr;
    auto bitmap = CGdiBitmap::CreateCompatible(header.width, int32_t(h));
    // Without the init flag the bitmap is returned as CreateCompatible made it, filled with zeros.
    if (!bitmap || !(init & GDI_CBM_INIT))
        return bitmap;
    // INT32_MIN is refused because the next step negates the height in 32 bits.
    if (!info || !bits || info->header.height == INT32_MIN)
        return nullptr;
    const int32_t sh = info->header.height < 0 ? -info->header.height : info->header.height;
    CGdiDc dc;
    dc.SelectBitmap(bitmap.get());
    // The picture is scaled from the size in info to the size in header if they differ.
    const int drawn = GdiStretchDIBits(dc, 0, 0, header.width, int32_t(h), 0, 0, info->header.width, sh, bits, info,
                                       usage, GDI_SRCCOPY);
    dc.SelectBitmap(nullptr);
    // If no rows were drawn, the result is null and the new bitmap is freed.
    return drawn > 0 ? std::move(bitmap) : nullptr;
}
