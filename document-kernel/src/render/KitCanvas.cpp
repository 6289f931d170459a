/*
 * Draws paths, images and pattern-filled rectangles through cairo while keeping the matrix and the
 * clip itself. Changes to either are only recorded; each draw goes through Begin, which brings the
 * cairo context up to date or refuses to draw. The clip is held in device pixels, so later matrix
 * changes do not move it. A canvas over raw pixels creates its cairo objects at first need, while
 * one over a surface does so in its constructor.
 */
#include "render/KitCanvas.h"

#include <algorithm>
#include <cmath>

#include "render/KitMatrix.h"

CKitCanvas::CKitCanvas(cairo_surface_t* surface)
{
    KitMatrixIdentity(matrix_);
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return;
    cairo_t* cr = cairo_create(surface);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return;
    }
    cr_ = cr;
    // The canvas keeps its own reference, so the caller may release the surface while the canvas
    // lives.
    surface_ = cairo_surface_reference(surface);
    width_ = cairo_image_surface_get_width(surface);
    height_ = cairo_image_surface_get_height(surface);
    clip_.SetRect(SurfaceBounds());
}

// Only checks and records the pixel layout; nothing is allocated until Open. The memory is used in
// place, so it must outlive the canvas. A refused layout leaves the canvas unable to draw.
CKitCanvas::CKitCanvas(const KitPixels& pixels)
{
    KitMatrixIdentity(matrix_);
    constexpr int32_t kLargest = 32767;
    if (!pixels.data || pixels.width < 0 || pixels.height < 0 || pixels.width > kLargest ||
        pixels.height > kLargest || pixels.stride % 4 != 0 || pixels.stride < int64_t(pixels.width) * 4 ||
        (pixels.format != CAIRO_FORMAT_ARGB32 && pixels.format != CAIRO_FORMAT_RGB24))
        return;
    pixels_ = pixels;
    width_ = pixels.width;
    height_ = pixels.height;
    clip_.SetRect(SurfaceBounds());
}

bool CKitCanvas::Open() const
{
    if (cr_)
        return true;
    if (!pixels_.data || surface_)
        return false;  // never opened over pixels, or cairo refused them once
    // The surface is stored before its status is checked, so a failed attempt leaves it set and
    // later calls give up at once.
    surface_ = cairo_image_surface_create_for_data(pixels_.data, pixels_.format, pixels_.width, pixels_.height,
                                                   pixels_.stride);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS)
        return false;
    cairo_t* cr = cairo_create(surface_);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        return false;
    }
    cr_ = cr;
    return true;
}

cairo_surface_t* CKitCanvas::Surface() const
{
    return Open() ? surface_ : nullptr;
}

void CKitCanvas::ResetMatrix()
{
    KitMatrixIdentity(matrix_);
}

CKitCanvas::~CKitCanvas()
{
    // The context goes before the surface it draws on. The flush then makes sure the finished
    // drawing has reached the pixel memory, which may belong to the caller.
    if (cr_)
        cairo_destroy(cr_);
    if (surface_) {
        cairo_surface_flush(surface_);
        cairo_surface_destroy(surface_);
    }
}

void CKitCanvas::Save()
{
    saved_.push_back(State{matrix_, clip_});
}

void CKitCanvas::Restore()
{
    if (saved_.empty())
        return;
    matrix_ = saved_.back().matrix;
    // Goes through SetClip so that the clip is marked for renewal; otherwise cairo would keep the
    // inner one. A Restore without a matching Save does nothing.
    SetClip(saved_.back().clip);
    saved_.pop_back();
}

void CKitCanvas::Concat(const cairo_matrix_t& m)
{
    matrix_ = KitMatrixProduct(m, matrix_);
}

void CKitCanvas::Translate(double x, double y)
{
    KitMatrixTranslate(matrix_, x, y);
}

void CKitCanvas::Rotate(double degrees)
{
    KitMatrixRotate(matrix_, degrees * 3.141592653589793 / 180.0);
}

void CKitCanvas::Scale(double x, double y)
{
    KitMatrixScale(matrix_, x, y);
}

void CKitCanvas::SetClip(const CKitRegion& region)
{
    clip_ = region;
    clipDirty_ = true;
}

void CKitCanvas::ClipRegion(const CKitRegion& region, KitRegionOp op)
{
    clip_.Op(region, op);
    // Operations such as union or replace can reach beyond the surface, so the result is cut back
    // to it.
    clip_.Op(SurfaceBounds(), KIT_OP_INTERSECT);
    clipDirty_ = true;
}

void CKitCanvas::ClipPath(const CKitPath& path, KitRegionOp op)
{
    // Mapping changes a path in place, so it works on a copy. The clip gets the shape in device
    // pixels under the matrix of this moment.
    CKitPath mapped = path;
    const cairo_matrix_t& m = matrix_;
    mapped.Map(CFloatMatrix(float(m.xx), float(m.yx), float(m.xy), float(m.yy), float(m.x0), float(m.y0)));
    CKitRegion region;
    region.SetPath(mapped, SurfaceBounds());
    ClipRegion(region, op);
}

void CKitCanvas::ClipRect(double x0, double y0, double x1, double y1, KitRegionOp op)
{
    const cairo_matrix_t& m = matrix_;
    // Without rotation or skew the rectangle stays upright and its edges snap to the nearest
    // pixel, halves going up: 10.4 becomes 10 and 2.5 becomes 3. Other matrices take the path
    // route.
    if (std::fabs(m.xy) < 1e-9 && std::fabs(m.yx) < 1e-9) {
        double ax = x0, ay = y0, bx = x1, by = y1;
        KitMatrixTransformPoint(m, ax, ay);
        KitMatrixTransformPoint(m, bx, by);
        auto edge = [](double v) { return static_cast<int32_t>(std::clamp(std::floor(v + 0.5), -2147483648.0, 2147483647.0)); };
        // A negative scale swaps the corners, so they are put back in order here.
        KitIRect r{edge(std::min(ax, bx)), edge(std::min(ay, by)), edge(std::max(ax, bx)), edge(std::max(ay, by))};
        CKitRegion region;
        region.SetRect(r);
        ClipRegion(region, op);
        return;
    }
    CKitPath path;
    path.AddRect(x0, y0, x1, y1);
    ClipPath(path, op);
}

// Gives the clip's box in user space, the margin being device pixels added before the matrix is
// undone. An empty clip or a matrix without an inverse gives four zeros.
void CKitCanvas::GetClipBounds(double out[4], double margin) const
{
    out[0] = out[1] = out[2] = out[3] = 0;
    if (clip_.IsEmpty())
        return;
    KitIRect b = clip_.Bounds();
    cairo_matrix_t inverse = matrix_;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS)
        return;
    double xs[4] = {b.left - margin, b.right + margin, b.right + margin, b.left - margin};
    double ys[4] = {b.top - margin, b.top - margin, b.bottom + margin, b.bottom + margin};
    for (int i = 0; i < 4; ++i) {
        cairo_matrix_transform_point(&inverse, &xs[i], &ys[i]);
        // The first corner seeds the result; otherwise the zeros set above would count as a point
        // of the box.
        if (i == 0) {
            out[0] = out[2] = xs[0];
            out[1] = out[3] = ys[0];
        }
        out[0] = std::min(out[0], xs[i]);
        out[1] = std::min(out[1], ys[i]);
        out[2] = std::max(out[2], xs[i]);
        out[3] = std::max(out[3], ys[i]);
    }
}

// Prepares the context for one draw, or returns null when the clip is empty, cairo cannot be
// opened or the matrix has no inverse. The inverse itself is not used; cairo puts a context into
// an error state when given such a matrix.
cairo_t* CKitCanvas::Begin()
{
    cairo_matrix_t inverse = matrix_;
    if (clip_.IsEmpty() || !Open() || cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    if (clipDirty_) {
        // The clip rectangles are device pixels, so they need the identity matrix. The reset is
        // required because cairo_clip can only narrow the clip already in force.
        cairo_identity_matrix(cr_);
        cairo_reset_clip(cr_);
        KitIRect b = clip_.Bounds();
        // A clip that is exactly the whole surface needs no cairo clip at all.
        bool whole = clip_.IsRect() && b.left == 0 && b.top == 0 && b.right == width_ && b.bottom == height_;
        if (!whole) {
            cairo_new_path(cr_);
            clip_.ForEachRect([this](const KitIRect& r) {
                cairo_rectangle(cr_, r.left, r.top, double(r.right) - r.left, double(r.bottom) - r.top);
            });
            // cairo_clip follows the context's current fill rule, which an earlier draw may have
            // changed.
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
            cairo_clip(cr_);
        }
        clipDirty_ = false;
    }
    cairo_new_path(cr_);
    cairo_set_matrix(cr_, &matrix_);
    return cr_;
}

void CKitCanvas::DrawPath(const CKitPath& path, const KitPaint& paint)
{
    cairo_t* cr = Begin();
    if (!cr)
        return;
    path.AppendTo(cr);
    DrawWithKitPaint(cr, paint, path.evenOdd);
}

void CKitCanvas::DrawSurface(cairo_surface_t* image, const double rect[4], const KitPaint& paint)
{
    cairo_t* cr = Begin();
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    double sx = (rect[2] - rect[0]) / w, sy = (rect[3] - rect[1]) / h;
    // A mirrored rectangle with a negative scale is accepted; one that is nearly flat or not
    // finite is refused. An image 10 wide in a rectangle 20 wide gives sx = 2.
    if (!cr || w <= 0 || h <= 0 || !(std::fabs(sx) > 1e-9) || !(std::fabs(sy) > 1e-9) || !std::isfinite(sx) ||
        !std::isfinite(sy))
        return;
    cairo_save(cr);
    cairo_translate(cr, rect[0], rect[1]);
    cairo_scale(cr, sx, sy);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    // Padding lets bilinear filtering repeat the border pixels instead of fading into
    // transparency. It would also extend the image without end, so the clip below limits painting
    // to the image's own area.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, (paint.flags & KIT_FILTER) ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
    cairo_set_antialias(cr, (paint.flags & KIT_ANTIALIAS) ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, paint.Alpha() / 255.0);
    cairo_restore(cr);
}

void CKitCanvas::DrawRect(const double rect[4], cairo_pattern_t* pattern, bool antialias)
{
    cairo_t* cr = Begin();
    if (!cr)
        return;
    cairo_save(cr);
    cairo_set_antialias(cr, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1]);
    // The pattern is read in the user space of this moment, so it moves and turns with the canvas.
    // The caller still owns its reference, and the save and restore keep source and antialiasing
    // from leaking into later draws.
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_restore(cr);
}
