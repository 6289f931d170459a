#pragma once
// CGdiSurface: the 32-bit drawing surface over a DC's bitmap that the GDI+
// device draws on with cairo. Whatever the bitmap (16, 24 or 32 bits, top-down
// or bottom-up, DIB section or compatible), drawing goes to a premultiplied
// 32-bit copy: Load brings the bitmap's pixels in, Store writes the copy back
// within the DC's clip region, converting to the bitmap's format.
#include <cairo.h>

#include <memory>

#include "platform/Gdi.h"

class CGdiSurface {
public:
    // Null when the DC has no bitmap or cairo cannot make the copy. Without
    // `load` the copy is not read until the caller loads it.
    static std::unique_ptr<CGdiSurface> Create(CGdiDc& dc, bool load = true);
    ~CGdiSurface();
    CGdiSurface(const CGdiSurface&) = delete;
    CGdiSurface& operator=(const CGdiSurface&) = delete;

    cairo_surface_t* Surface() const { return surface_; }
    CGdiDc& Dc() const { return dc_; }
    // Reads the whole bitmap, or only the area (left, top, right, bottom).
    void Load(const int32_t* area = nullptr);
    // Writes back the whole copy, or only the area (left, top, right, bottom).
    void Store(const int32_t* area = nullptr);

private:
    CGdiSurface(CGdiDc& dc, CGdiBitmap& bitmap, cairo_surface_t* surface)
        : dc_(dc), bitmap_(bitmap), surface_(surface) {}
    CGdiDc& dc_;
    CGdiBitmap& bitmap_;
    cairo_surface_t* surface_;
};
