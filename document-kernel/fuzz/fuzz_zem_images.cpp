// The raster kit's image decoders (PNG, JPEG, GIF, TIFF, BMP) over hostile
// bytes, as book items reach them.
#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "render/KitImages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int32_t width = 0, height = 0;
    ImageSizeOfBytes(data, size, width, height);
    cairo_surface_t* surface = DecodeImageBytes(data, size);
    if (surface) {
        // Touch the decoded pixels: a wrong size shows up here.
        cairo_surface_flush(surface);
        const uint8_t* pixels = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        int height = cairo_image_surface_get_height(surface);
        volatile uint8_t sink = pixels[int64_t(stride) * height - 1];
        (void)sink;
        cairo_surface_destroy(surface);
    }
    return 0;
}
