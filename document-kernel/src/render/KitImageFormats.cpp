/*
 * Turns JPEG, GIF and TIFF bytes in memory into ARGB32 cairo surfaces, and reads JPEG and TIFF
 * sizes without decoding pixels. Each decoder gives its library a view of the caller's bytes, has
 * DecodableSize pass the declared size, takes a zeroed surface from NewDecodeSurface, fills it row
 * by row through SurfaceRow and marks it dirty for cairo. Library handles are closed before a
 * function returns, and the caller's bytes need to last only for the call. The lasting shared
 * state is libtiff's message handlers, switched off once for the process.
 */
#include "render/KitImageFormats.h"

#include <cairo.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <tiffio.h>

// The 64-bit parameters keep a header's huge unsigned side from turning negative. Both limits
// count: 8192 x 8192 is exactly 2^26 pixels and passes, while 32767 x 2049 has legal sides but
// 67139583 pixels and is refused.
bool DecodableSize(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxDecodedSide && height <= kMaxDecodedSide &&
           width * height <= kMaxDecodedPixels;
}

cairo_surface_t* NewDecodeSurface(int32_t width, int32_t height)
{
    if (!DecodableSize(width, height))
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // cairo reports failure through an error surface, not null, so the status is asked and the
    // reference still given back.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_surface_flush(s);
    // Zero is fully transparent in premultiplied ARGB; DecodeGif relies on it for the pixels it
    // skips.
    std::memset(cairo_image_surface_get_data(s), 0, size_t(cairo_image_surface_get_stride(s)) * height);
    return s;
}

namespace {

// The stride counts bytes, so the row offset is added before the cast to pixels. The row is not
// checked: callers keep y within the surface.
uint32_t* SurfaceRow(cairo_surface_t* s, int32_t y)
{
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + int64_t(cairo_image_surface_get_stride(s)) * y);
}

// JPEG: libjpeg's errors end the decode through a jump back.
struct JpegFailure {
    // Must stay the first member: JpegFail casts libjpeg's pointer to the manager back to the
    // whole JpegFailure.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, and its default one ends the process. The 1 is
// what setjmp returns the second time.
void JpegFail(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegFailure*>(cinfo->err)->jump, 1);
}

// Drops warnings and traces, so a file whose damage libjpeg can work around still yields a
// picture.
void JpegQuiet(j_common_ptr, int) {}

}  // namespace

cairo_surface_t* DecodeJpeg(const uint8_t* data, size_t size)
{
    jpeg_decompress_struct cinfo;
    JpegFailure failure;
    // jpeg_std_error fills in every handler, so the two replacements come after it. All this and
    // the setjmp precede jpeg_create_decompress, which can already report an error.
    cinfo.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = JpegFail;
    failure.manager.emit_message = JpegQuiet;
    // Everything the jump may skip lives outside this frame's locals that change.
    cairo_surface_t* volatile surface = nullptr;
    std::vector<uint8_t> row;
    // Zero on the first pass; non-zero when JpegFail jumps back from any libjpeg call below. The
    // surface pointer is volatile so that its value set after this point can be read here.
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&cinfo);
        if (surface)
            cairo_surface_destroy(surface);
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // libjpeg does not convert CMYK or YCCK to RGB, so these are asked for as CMYK and mixed
    // below. The output space must be chosen between reading the header and starting the decode.
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    if (!DecodableSize(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    jpeg_start_decompress(&cinfo);
    surface = NewDecodeSurface(int32_t(cinfo.output_width), int32_t(cinfo.output_height));
    if (!surface) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    row.resize(size_t(cinfo.output_width) * cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
        int32_t y = int32_t(cinfo.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1)
            break;
        uint32_t* out = SurfaceRow(surface, y);
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
            const uint8_t* p = &row[size_t(x) * cinfo.output_components];
            uint32_t r, g, b;
            if (cinfo.output_components == 1) {
                r = g = b = p[0];
            } else if (cmyk) {
                // Adobe's files store the inks inverted.
                uint32_t k = p[3];
                // With inverted inks 255 means no ink, so a product is enough: ink 200 with black
                // 128 gives 200 * 128 / 255 = 100, and 255 with 255 stays white.
                r = p[0] * k / 255;
                g = p[1] * k / 255;
                b = p[2] * k / 255;
            } else {
                r = p[0];
                g = p[1];
                b = p[2];
            }
            out[x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Stops after the header. The sizes are written even when DecodableSize refuses them, and left as
// they were when libjpeg fails, so they count only after true.
bool JpegSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height)
{
    jpeg_decompress_struct cinfo;
    JpegFailure failure;
    cinfo.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = JpegFail;
    failure.manager.emit_message = JpegQuiet;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    bool ok = DecodableSize(cinfo.image_width, cinfo.image_height);
    width = int32_t(cinfo.image_width);
    height = int32_t(cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

namespace {

struct GifSource {
    const uint8_t* data;
    size_t size;
    // Never passes size, which keeps size - pos in GifRead from wrapping.
    size_t pos;
};

int GifRead(GifFileType* gif, GifByteType* out, int length)
{
    auto* s = static_cast<GifSource*>(gif->UserData);
    // Near the end fewer bytes than asked are given; giflib takes the short count as the end of
    // the data.
    size_t n = std::min(size_t(length > 0 ? length : 0), s->size - s->pos);
    std::memcpy(out, s->data + s->pos, n);
    s->pos += n;
    return int(n);
}

}  // namespace

cairo_surface_t* DecodeGif(const uint8_t* data, size_t size)
{
    GifSource source{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, GifRead, &error);
    if (!gif)
        return nullptr;
    cairo_surface_t* surface = nullptr;
    // DGifSlurp loads every frame, but only the first is drawn, on a surface of the logical
    // screen's size.
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 && DecodableSize(gif->SWidth, gif->SHeight)) {
        const SavedImage& image = gif->SavedImages[0];
        const GifImageDesc& d = image.ImageDesc;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        GraphicsControlBlock gcb{};
        // Set before the call below, which leaves the block alone when the frame has no graphics
        // control extension; a plain zero would make colour 0 transparent.
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, 0, &gcb);
        int64_t pixels = int64_t(d.Width) * d.Height;
        if (map && d.Width > 0 && d.Height > 0 && pixels <= kMaxDecodedPixels && image.RasterBits)
            surface = NewDecodeSurface(gif->SWidth, gif->SHeight);
        if (surface) {
            // Rows of an interlaced picture come in four passes.
            std::vector<int32_t> order;
            if (d.Interlace) {
                for (int32_t start : {0, 4, 2, 1})
                    for (int32_t y = start; y < d.Height; y += (start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2))
                        order.push_back(y);
            }
            for (int32_t i = 0; i < d.Height; ++i) {
                int32_t y = d.Interlace ? order[size_t(i)] : i;
                // A frame may reach past the logical screen, so rows and columns outside it are
                // skipped: with Top 5 on a screen 10 high, rows from y = 5 on are dropped.
                int64_t dy = int64_t(d.Top) + y;
                if (dy < 0 || dy >= gif->SHeight)
                    continue;
                uint32_t* out = SurfaceRow(surface, int32_t(dy));
                const GifByteType* in = image.RasterBits + int64_t(i) * d.Width;
                for (int32_t x = 0; x < d.Width; ++x) {
                    int64_t dx = int64_t(d.Left) + x;
                    int index = in[x];
                    if (dx < 0 || dx >= gif->SWidth || index == gcb.TransparentColor || index >= map->ColorCount)
                        continue;
                    const GifColorType& c = map->Colors[index];
                    out[dx] = 0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
                }
            }
            cairo_surface_mark_dirty(surface);
        }
    }
    // Frees the saved frames and colour maps too, so nothing taken from gif may be used after
    // this.
    DGifCloseFile(gif, &error);
    return surface;
}

namespace {

struct TiffSource {
    const uint8_t* data;
    toff_t size;
    toff_t pos;
};

tsize_t TiffRead(thandle_t h, tdata_t buffer, tsize_t length)
{
    auto* s = static_cast<TiffSource*>(h);
    // TiffSeek may leave pos past the end, hence the inner min. Of 100 bytes, a read of 20 at 90
    // gives 10, and at 120 gives none.
    toff_t n = std::min<toff_t>(toff_t(length > 0 ? length : 0), s->size - std::min(s->pos, s->size));
    std::memcpy(buffer, s->data + s->pos, size_t(n));
    s->pos += n;
    return tsize_t(n);
}

tsize_t TiffWrite(thandle_t, tdata_t, tsize_t)
{
    return 0;
}

toff_t TiffSeek(thandle_t h, toff_t offset, int whence)
{
    auto* s = static_cast<TiffSource*>(h);
    toff_t base = whence == SEEK_CUR ? s->pos : whence == SEEK_END ? s->size : 0;
    // The offset is unsigned, so a step back arrives wrapped and the sum wraps back: 100 plus a
    // wrapped -4 is 96.
    s->pos = base + offset;
    return s->pos;
}

int TiffClose(thandle_t)
{
    return 0;
}

toff_t TiffStreamSize(thandle_t h)
{
    return static_cast<TiffSource*>(h)->size;
}

int TiffMap(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}

void TiffUnmap(thandle_t, tdata_t, toff_t) {}

void TiffSilence()
{
    // The handlers belong to the whole process, so this silences libtiff for its other users as
    // well; call_once keeps concurrent first decodes from racing.
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

// A TIFF over bytes in memory, with the library's messages silenced.
TIFF* OpenTiffBytes(TiffSource& source)
{
    TiffSilence();
    // The "m" turns file mapping off, so libtiff reads through TiffRead. It keeps the pointer to
    // source, which must outlive the handle.
    return TIFFClientOpen("image", "rm", &source, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffStreamSize, TiffMap,
                          TiffUnmap);
}

}  // namespace

bool TiffSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height)
{
    TiffSource source{data, toff_t(size), 0};
    TIFF* tiff = OpenTiffBytes(source);
    if (!tiff)
        return false;
    uint32_t w = 0, h = 0;
    bool ok = TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w) && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h) &&
              DecodableSize(w, h);
    TIFFClose(tiff);
    width = int32_t(w);
    height = int32_t(h);
    return ok;
}

cairo_surface_t* DecodeTiff(const uint8_t* data, size_t size)
{
    TiffSource source{data, toff_t(size), 0};
    TIFF* tiff = OpenTiffBytes(source);
    if (!tiff)
        return nullptr;
    uint32_t width = 0, height = 0;
    cairo_surface_t* surface = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height) &&
        DecodableSize(width, height)) {
        std::vector<uint32_t> raster;
        // Checked sizes bound this at 2^26 pixels of 4 bytes, 256 MiB, and the surface takes as
        // much again while the raster is still held.
        raster.resize(size_t(width) * height);
        // The orientation puts the top row first, as cairo has it; the final 0 asks libtiff to
        // carry on past read errors.
        if (TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
            surface = NewDecodeSurface(int32_t(width), int32_t(height));
            for (uint32_t y = 0; surface && y < height; ++y) {
                uint32_t* out = SurfaceRow(surface, int32_t(y));
                for (uint32_t x = 0; x < width; ++x) {
                    uint32_t v = raster[size_t(y) * width + x];  // A, B, G, R from the top byte, premultiplied
                    // Swaps red and blue and keeps alpha and green: 0xFF112233 becomes 0xFF332211.
                    out[x] = (v & 0xFF00FF00u) | (v & 0xFF) << 16 | ((v >> 16) & 0xFF);
                }
            }
            if (surface)
                cairo_surface_mark_dirty(surface);
        }
    }
    TIFFClose(tiff);
    return surface;
}
