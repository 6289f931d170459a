#pragma once
// CKitCanvas: a cairo context on a 32-bit image surface with the raster
// kit's clip (a region of whole device pixels) and matrix. The clip starts as
// the surface's bounds and never leaves them; Save and Restore keep matrix
// and clip together. A canvas made over pixels opens its cairo surface and
// context on the first drawing (or the first asking for its surface): a
// canvas only moved and clipped never reaches cairo.
#include <cairo.h>

#include <cstdint>
#include <vector>

#include "render/KitPaint.h"
#include "render/KitPath.h"
#include "render/KitRegion.h"

// Pixels of 32 bits in rows of `stride` bytes (a multiple of 4, at least the
// width's), at most 32767 a side, as cairo's image surfaces take them.
struct KitPixels {
    uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    cairo_format_t format = CAIRO_FORMAT_ARGB32;
};

class CKitCanvas {
public:
    // Takes a reference to the surface; false from Valid() when cairo refuses it.
    explicit CKitCanvas(cairo_surface_t* surface);
    // Over the caller's pixels, which outlive the canvas; false from Valid()
    // when they are not as KitPixels says.
    explicit CKitCanvas(const KitPixels& pixels);
    ~CKitCanvas();
    CKitCanvas(const CKitCanvas&) = delete;
    CKitCanvas& operator=(const CKitCanvas&) = delete;

    bool Valid() const { return cr_ != nullptr || pixels_.data != nullptr; }
    // The canvas's cairo surface, opened now if it was not; null when cairo refuses it.
    cairo_surface_t* Surface() const;
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

    void Save();
    void Restore();
    const cairo_matrix_t& Matrix() const { return matrix_; }
    void Concat(const cairo_matrix_t& m);
    void Translate(double x, double y);
    void Rotate(double degrees);
    void Scale(double x, double y);
    void ResetMatrix();

    const CKitRegion& Clip() const { return clip_; }
    void ClipRegion(const CKitRegion& region, KitRegionOp op);
    // The path (in the canvas's frame) as whole pixels.
    void ClipPath(const CKitPath& path, KitRegionOp op);
    void ClipRect(double x0, double y0, double x1, double y1, KitRegionOp op);
    // The clip's bounds grown by `margin` pixels (the kit's anti-aliased edge
    // mode grows them by one), in the canvas's frame; all zero for an empty clip.
    void GetClipBounds(double out[4], double margin = 1) const;

    // The context, clipped and with the canvas matrix, ready to draw; null
    // when the clip is empty.
    cairo_t* Begin();
    void DrawPath(const CKitPath& path, const KitPaint& paint);
    // The whole surface into the rectangle (x0, y0, x1, y1), in the canvas frame.
    void DrawSurface(cairo_surface_t* image, const double rect[4], const KitPaint& paint);
    void DrawRect(const double rect[4], cairo_pattern_t* pattern, bool antialias);

private:
    struct State {
        cairo_matrix_t matrix;
        CKitRegion clip;
    };
    KitIRect SurfaceBounds() const { return KitIRect{0, 0, width_, height_}; }
    void SetClip(const CKitRegion& region);
    // Opens the surface and context over pixels_ when not yet open.
    bool Open() const;

    KitPixels pixels_;
    mutable cairo_surface_t* surface_ = nullptr;
    mutable cairo_t* cr_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    cairo_matrix_t matrix_;
    CKitRegion clip_;
    bool clipDirty_ = true;
    std::vector<State> saved_;
};
