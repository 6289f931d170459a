#pragma once
// CGdiSurface: the 32-bit drawing surface over a DC's bitmap that the GDI+
// device draws on with cairo. Whatever the bitmap (16, 24 or 32 bits, top-down
// or bottom-up, DIB section or compatible), drawing goes to a premultiplied
// 32-bit copy: Load brings the bitmap's pixels in, Store writes the copy back
// within the DC's clip region, converting to the bitmap's format. The copy is
// memory of its own; cairo's surface over it is made when first asked for.
#include <cairo.h>

#include <cstdint>
#include <memory>

#include "platform/Gdi.h"

class CGdiSurface {
public:
    // Null when the DC has no bitmap, or one larger than 32767 a side, or no
    // memory for the copy. Without `load` the copy is not read until the
    // caller loads it.
    static std::unique_ptr<CGdiSurface> Create(CGdiDc& dc, bool load = true);
    ~CGdiSurface();
    CGdiSurface(const CGdiSurface&) = delete;
    CGdiSurface& operator=(const CGdiSurface&) = delete;

    // The copy as a cairo image surface (opaque 0x00RRGGBB words), made on
    // the first call; null when cairo refuses it.
    cairo_surface_t* Surface() const;
    // The copy itself: Width() x Height() words in rows of Stride() bytes.
    uint8_t* Pixels() const { return pixels_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    int32_t Stride() const { return stride_; }
    CGdiDc& Dc() const { return dc_; }
    // Reads the whole bitmap, or only the area (left, top, right, bottom).
    void Load(const int32_t* area = nullptr);
    // Writes back the whole copy, or only the area (left, top, right, bottom).
    void Store(const int32_t* area = nullptr);

private:
    CGdiSurface(CGdiDc& dc, CGdiBitmap& bitmap, uint8_t* pixels, int32_t width, int32_t height)
        : dc_(dc), bitmap_(bitmap), pixels_(pixels), width_(width), height_(height), stride_(width * 4) {}
    CGdiDc& dc_;
    CGdiBitmap& bitmap_;
    uint8_t* pixels_;
    int32_t width_, height_, stride_;
    mutable cairo_surface_t* surface_ = nullptr;
};
