#include "platform/JpegToPng.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

#include "platform/PngWriter.h"

namespace platform {

namespace {

// The most pixels the raster engines decode (as their image loads refuse).
constexpr uint64_t kMostJpegPixels = uint64_t(1) << 28;

struct JpegRowErrors {
    jpeg_error_mgr manager;
    jmp_buf back;
    bool warned;
};

[[noreturn]] void LeaveJpegRows(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegRowErrors*>(info->err)->back, 1);
}

// Level -1 is a warning (corrupt data, a file cut short): the picture is
// then left to the caller's decoder.
void NoteJpegRowMessage(j_common_ptr info, int level)
{
    if (level < 0)
        reinterpret_cast<JpegRowErrors*>(info->err)->warned = true;
}

void QuietJpegRows(j_common_ptr) {}

// libjpeg's state for one picture. The calls below that set a jump point
// change nothing of their own after it, and only libjpeg's frames lie
// between them and the jump.
struct JpegRowDecoder {
    jpeg_decompress_struct info{};
    JpegRowErrors errors{};

    JpegRowDecoder()
    {
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = LeaveJpegRows;
        errors.manager.emit_message = NoteJpegRowMessage;
        errors.manager.output_message = QuietJpegRows;
    }
    // Destroys what the decoder's start made, if anything (libjpeg checks).
    ~JpegRowDecoder() { jpeg_destroy_decompress(&info); }
    JpegRowDecoder(const JpegRowDecoder&) = delete;
    JpegRowDecoder& operator=(const JpegRowDecoder&) = delete;
};

// Reads the markers and starts the decoder for a plain picture (see the
// header); false for any other.
bool StartJpegRows(JpegRowDecoder& decoder, const uint8_t* data, size_t size)
{
    jpeg_decompress_struct& info = decoder.info;
    if (setjmp(decoder.errors.back))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    // Segments the image library keeps as metadata are listed (their first
    // bytes only: a limit of 0 would skip them unlisted), so that such a
    // picture is left to it; JFIF and Adobe segments libjpeg reads itself.
    constexpr unsigned kListedBytes = 16;
    for (int marker = JPEG_APP0 + 1; marker <= JPEG_APP0 + 15; ++marker)
        if (marker != JPEG_APP0 + 14)
            jpeg_save_markers(&info, marker, kListedBytes);
    jpeg_save_markers(&info, JPEG_COM, kListedBytes);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.marker_list != nullptr || decoder.errors.warned ||
        info.progressive_mode || info.arith_code || info.data_precision != 8 || info.num_components != 3 ||
        info.jpeg_color_space != JCS_YCbCr || info.image_width == 0 || info.image_height == 0 ||
        uint64_t(info.image_width) * info.image_height > kMostJpegPixels)
        return false;
    // The image library's default load.
    info.out_color_space = JCS_RGB;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    return info.output_components == 3 && info.output_width == info.image_width &&
           info.output_height == info.image_height && !decoder.errors.warned;
}

bool ReadJpegRow(JpegRowDecoder& decoder, uint8_t* out)
{
    if (setjmp(decoder.errors.back))
        return false;
    JSAMPROW row = out;
    return jpeg_read_scanlines(&decoder.info, &row, 1) == 1 && !decoder.errors.warned;
}

bool FinishJpegRows(JpegRowDecoder& decoder)
{
    if (setjmp(decoder.errors.back))
        return false;
    return jpeg_finish_decompress(&decoder.info) && !decoder.errors.warned;
}

bool CodeJpegRows(JpegRowDecoder& decoder, const uint8_t* data, size_t size, uint32_t dotsPerMetreX,
                  uint32_t dotsPerMetreY, int level, std::vector<uint8_t>& out)
{
    if (!StartJpegRows(decoder, data, size))
        return false;
    PngRows rows;
    rows.width = decoder.info.output_width;
    rows.height = decoder.info.output_height;
    rows.colourType = 2;
    rows.dotsPerMetreX = dotsPerMetreX;
    rows.dotsPerMetreY = dotsPerMetreY;
    rows.inOrder = true;
    const size_t count = size_t(rows.width) * 3;
    bool decoded = true;
    uint32_t next = 0;
    rows.source = [&decoder, &decoded, &next, count](uint32_t y, uint8_t* row) {
        // A row that cannot be read is zeros, and the picture is dropped.
        if (!decoded || y != next || !ReadJpegRow(decoder, row)) {
            decoded = false;
            std::memset(row, 0, count);
        }
        ++next;
    };
    std::vector<uint8_t> png;
    if (!WritePng(rows, level, png) || !decoded || next != rows.height || !FinishJpegRows(decoder))
        return false;
    out = std::move(png);
    return true;
}

}  // namespace

bool CodeJpegAsPng(const uint8_t* data, size_t size, uint32_t dotsPerMetreX, uint32_t dotsPerMetreY, int level,
                   std::vector<uint8_t>& out)
{
    if (data == nullptr || size < 4 || size > size_t(0xffffffffu) || level < 0 || level > 9)
        return false;
    try {
        JpegRowDecoder decoder;
        return CodeJpegRows(decoder, data, size, dotsPerMetreX, dotsPerMetreY, level, out);
    } catch (const std::bad_alloc&) {
        return false;  // the caller's own decoder, or its failure
    }
}

size_t JpegAsPngBytes(uint32_t width, uint32_t height)
{
    const uint64_t filtered = (uint64_t(width) * 3 + 1) * height;
    return size_t(filtered / 2 + (uint64_t(1) << 20));
}

}  // namespace platform
