#pragma once
// Opaque 32-bit pixels (top row first, no padding) written as a PNG file.
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

// False when the file cannot be written.
inline bool WriteOpaquePng(std::vector<uint32_t>& pixels, int width, int height, const std::string& path)
{
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                   CAIRO_FORMAT_RGB24, width, height, width * 4);
    const cairo_status_t written = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    return written == CAIRO_STATUS_SUCCESS;
}
