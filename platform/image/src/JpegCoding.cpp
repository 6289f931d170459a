/*
 * Codes 24-bit rows as a JPEG in memory with libjpeg. CodeJpegBgrRows checks its arguments, sets
 * the error handlers and the memory destination, then calls CodeJpeg, which sets the jump target
 * before coding starts. An error raised while coding jumps back there and becomes false, so the
 * compressor and buffer are released on both paths.
 */
#include "JpegCoding.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

struct JpegCodingErrors {
    // Must stay the first member: info.err points at it and is cast back to the whole struct to
    // reach the jump buffer.
    jpeg_error_mgr manager;
    jmp_buf back;
};

// libjpeg requires error_exit not to return, and its default one ends the process.
[[noreturn]] void LeaveJpegCoding(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegCodingErrors*>(info->err)->back, 1);
}

void QuietJpegCoding(j_common_ptr) {}

struct JpegRows {
    const uint8_t* rows;
    size_t stride;
    int32_t width, height;
    bool bottomUp;
};

// Kept out of the function that calls setjmp: nothing there changes after it.
void WriteJpegRows(jpeg_compress_struct& info, const JpegRows& source)
{
    jpeg_start_compress(&info, TRUE);
    for (int32_t y = 0; y < source.height; ++y) {
        // For a bottom-up picture of 3 rows, y 0, 1, 2 reads memory rows 2, 1, 0.
        const int32_t memoryRow = source.bottomUp ? source.height - 1 - y : y;
        JSAMPROW row = const_cast<JSAMPROW>(source.rows + size_t(memoryRow) * source.stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
}

bool CodeJpeg(jpeg_compress_struct& info, const JpegRows& source, int quality, unsigned dpiX, unsigned dpiY)
{
    auto* errors = reinterpret_cast<JpegCodingErrors*>(info.err);
    if (setjmp(errors->back))
        return false;
    info.image_width = JDIMENSION(source.width);
    info.image_height = JDIMENSION(source.height);
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    // Derives its settings from in_color_space, so that must be set first; quality and density
    // come after, or they would be overwritten.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.density_unit = 1;
    // The JFIF field has 16 bits: 70000 is held at 65535 instead of wrapping to 4464.
    info.X_density = UINT16(dpiX > 65535 ? 65535 : dpiX);
    info.Y_density = UINT16(dpiY > 65535 ? 65535 : dpiY);
    WriteJpegRows(info, source);
    return true;
}

}  // namespace

namespace platform {

bool CodeJpegBgrRows(const uint8_t* rows, size_t stride, int32_t width, int32_t height, bool bottomUp, int quality,
                     unsigned dpiX, unsigned dpiY, std::vector<uint8_t>& out)
{
    out.clear();
    if (rows == nullptr || width <= 0 || height <= 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION ||
        stride < size_t(width) * 3 || quality < 1 || quality > 100)
        return false;
    jpeg_compress_struct info{};
    JpegCodingErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = LeaveJpegCoding;
    errors.manager.output_message = QuietJpegCoding;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    const bool coded = CodeJpeg(info, JpegRows{rows, stride, width, height, bottomUp}, quality, dpiX, dpiY);
    jpeg_destroy_compress(&info);
    if (coded && buffer && size > 0) {
        // A failed allocation is caught here so that the malloc'd buffer is still freed below.
        try {
            out.assign(buffer, buffer + size);
        } catch (...) {
            out.clear();
        }
    }
    std::free(buffer);
    return !out.empty();
}

}  // namespace platform
