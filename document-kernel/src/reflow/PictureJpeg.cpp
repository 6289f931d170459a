// A graphic unit drawn on white into a 32-bit buffer by the raster device,
// then compressed by libjpeg as a baseline RGB JPEG of quality 80.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <jpeglib.h>

#include "base/FloatMatrix.h"
#include "model/QuirGraphics.h"
#include "parts/GraphicUnit.h"
#include "render/RenderDevice.h"
#include "reflow/XhtmlWriter.h"
#include "zem/ZemEPub.h"

namespace {

// Pictures larger than this are not drawn (hostile bounds).
constexpr double kMaxPicturePixels = 16.0 * 1024 * 1024;

// The manager must stay the first member: libjpeg hands back only a pointer to it, which is cast
// to the whole struct to reach the jump buffer.
struct JpegErrorExit {
    jpeg_error_mgr manager;
    jmp_buf back;
};

// libjpeg requires that its error handler does not return, so this jumps back to the setjmp in
// CompressRows, which then reports false.
[[noreturn]] void OnJpegError(j_common_ptr info) { longjmp(reinterpret_cast<JpegErrorExit*>(info->err)->back, 1); }

// Replaces the default handler, which prints to stderr.
void SilenceJpegMessage(j_common_ptr) {}

// Kept out of the function that calls setjmp: nothing there changes after it.
void WriteRows(jpeg_compress_struct& info, const uint8_t* rgb, int32_t width, int32_t height)
{
    jpeg_start_compress(&info, TRUE);
    for (int32_t y = 0; y < height; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(y) * size_t(width) * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
}

// The compressed bytes in libjpeg's malloc'd buffer; false on any error.
bool CompressRows(jpeg_compress_struct& info, const uint8_t* rgb, int32_t width, int32_t height)
{
    JpegErrorExit* errors = reinterpret_cast<JpegErrorExit*>(info.err);
    // Reached a second time, with a nonzero value, when libjpeg fails in any call below. The jump
    // buffer is good only while this function is running.
    if (setjmp(errors->back))
        return false;
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, which therefore has to be set first; the quality call
    // then adjusts the tables that the defaults put in place.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 80, TRUE);
    WriteRows(info, rgb, width, height);
    return true;
}

// Packed RGB rows into a new[] buffer; false when libjpeg gave nothing.
bool CompressRgb(const uint8_t* rgb, int32_t width, int32_t height, MediaRecord* media)
{
    jpeg_compress_struct info{};
    JpegErrorExit errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnJpegError;
    errors.manager.output_message = SilenceJpegMessage;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the output itself and sets buffer and size when
    // compression finishes, so the result must be released with free and is copied into a new[]
    // array for the record.
    jpeg_mem_dest(&info, &buffer, &size);
    const bool compressed = CompressRows(info, rgb, width, height);
    jpeg_destroy_compress(&info);
    const bool ok = compressed && buffer && size > 0 && size <= INT32_MAX;
    if (ok) {
        media->data = new (std::nothrow) uint8_t[size];
        if (media->data) {
            std::memcpy(media->data, buffer, size);
            media->size = int32_t(size);
        }
    }
    std::free(buffer);
    return ok && media->data;
}

}  // namespace

// Returns 0 on success, 1 for unusable arguments, bounds or output, 7 without a device and 8 when
// the pixel buffer cannot be allocated.
int32_t RenderUnitToJpeg(CQuirGraphic* unit, double width, double height, double pixelsPerUnit,
                         MediaRecord* media)
{
    if (!unit || !media)
        return 1;
    const double w = std::fabs(width) * pixelsPerUnit, h = std::fabs(height) * pixelsPerUnit;
    // Tested as doubles, before the casts to int32_t could overflow. Each side counts as at least
    // one pixel, as it will below: 20000000 by 0.5 is taken as 20000000 pixels and refused.
    if (!std::isfinite(w) || !std::isfinite(h) || std::fmax(w, 1.0) * std::fmax(h, 1.0) > kMaxPicturePixels)
        return 1;
    const int32_t pw = std::max(1, int32_t(w)), ph = std::max(1, int32_t(h));
    CGeoRect box;
    // The negated comparisons turn away NaN as well as empty bounds, which would spoil the
    // divisions below.
    if (!GetUnitBounds(unit, nullptr, box) || !(box.right - box.left > 0) || !(box.bottom - box.top > 0))
        return 1;
    std::vector<uint8_t> pixels;
    try {
        pixels.assign(size_t(pw) * size_t(ph) * 4, 255);
    } catch (const std::bad_alloc&) {
        return 8;
    }
    RenderTarget target = OpaqueBufferTarget(pixels.data(), pw, ph, 96);
    std::unique_ptr<IZemRenderDevice> device(NewRenderDevice(ZEM_DEVICE_RASTER, ZEM_TARGET_BUFFER, &target));
    if (!device)
        return 7;
    if (!device->Attach(ZEM_TARGET_BUFFER, &target, false, 0))
        return 1;
    device->SetRenderFlags(14);
    // Maps the unit's bounds onto the whole buffer. With left 20, right 70 and 100 pixels across,
    // a is 2 and the shift is -40, so 20 lands on 0 and 70 on 100.
    const double a = pw / (box.right - box.left), d = ph / (box.bottom - box.top);
    const CFloatMatrix matrix(float(a), 0.0f, 0.0f, float(d), float(-box.left * a), float(-box.top * d));
    DrawUnit(unit, device.get(), matrix, nullptr);
    if (!device->Detach())
        return 1;
    // B, G, R, A to packed R, G, B in place.
    uint8_t* out = pixels.data();
    // Going forward is what makes this work in place: pixel i is written at 3i and read at 4i, so
    // no unread pixel is overwritten. The three locals are needed because the first pixels overlap
    // their own output.
    for (size_t i = 0, n = size_t(pw) * size_t(ph); i < n; ++i) {
        const uint8_t* p = pixels.data() + i * 4;
        const uint8_t r = p[2], g = p[1], b = p[0];
        out[i * 3] = r;
        out[i * 3 + 1] = g;
        out[i * 3 + 2] = b;
    }
    *media = MediaRecord{};
    if (!CompressRgb(pixels.data(), pw, ph, media))
        return 1;
    // Four units, so that the terminating zero is copied too.
    std::memcpy(media->extension, u"jpg", 4 * sizeof(char16_t));
    return 0;
}
