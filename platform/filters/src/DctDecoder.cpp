// DCT decoding with libjpeg from memory; an Adobe marker's transform holds
// over ColorTransform.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "ImageDecoders.h"

namespace {

// Decodes a whole JPEG held in memory into packed sample rows for the image decoder base.
// TakeParams keeps the colour transform, and DecodeAll passes it with the input to DecodeJpeg. A
// fatal libjpeg error jumps from DctErrorExit back to DecodeJpeg's setjmp, which cleans up and
// returns false.
struct DctError {
    // Must stay the first member: DctErrorExit casts info->err back to DctError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void DctErrorExit(j_common_ptr info)
{
    // libjpeg requires that error_exit never return to it.
    std::longjmp(reinterpret_cast<DctError*>(info->err)->jump, 1);
}

void DctQuiet(j_common_ptr, int) {}

// Decodes into out; only plain data live here, as longjmp leaves it.
bool DecodeJpeg(const uint8_t* data, size_t size, int32_t colorTransform, std::vector<uint8_t>* out)
{
    jpeg_decompress_struct cinfo;
    DctError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = DctErrorExit;
    error.manager.emit_message = DctQuiet;
    // Volatile because it changes after setjmp; an ordinary local would be indeterminate after the
    // jump.
    volatile bool created = false;
    if (setjmp(error.jump)) {
        if (created)
            jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    created = true;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // jpeg_read_header has already guessed a colour space; -1 leaves that guess. With three
    // components and no Adobe marker, 0 selects JCS_RGB, so no YCbCr conversion takes place.
    if (!cinfo.saw_Adobe_marker && colorTransform >= 0) {
        if (cinfo.num_components == 3)
            cinfo.jpeg_color_space = colorTransform ? JCS_YCbCr : JCS_RGB;
        else if (cinfo.num_components == 4)
            cinfo.jpeg_color_space = colorTransform ? JCS_YCCK : JCS_CMYK;
    }
    if (cinfo.jpeg_color_space == JCS_YCCK || cinfo.jpeg_color_space == JCS_CMYK)
        cinfo.out_color_space = JCS_CMYK;
    else if (cinfo.num_components == 3)
        cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const size_t row = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    const auto total = static_cast<int64_t>(row) * cinfo.output_height;
    // The output dimensions are valid only after jpeg_start_decompress, so the size is checked
    // here, before allocating.
    if (row == 0 || total > CImageDecoder::kMaxOutput) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // An error jump during the loop leaves the full size in place, with unread rows still zero.
    out->resize(static_cast<size_t>(total));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW line = out->data() + row * cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, &line, 1) != 1)
            break;
    }
    out->resize(row * cinfo.output_scanline);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

bool CDctDecoder::TakeParams(const void* params)
{
    m_colorTransform = -1;
    if (params) {
        FilterDctParams p;
        std::memcpy(&p, params, sizeof(p));
        m_colorTransform = p.colorTransform;
    }
    return true;
}

bool CDctDecoder::DecodeAll(const std::vector<uint8_t>& input)
{
    return DecodeJpeg(input.data(), input.size(), m_colorTransform, &m_output);
}
