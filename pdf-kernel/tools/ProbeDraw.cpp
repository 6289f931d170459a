// pdfprobe draw: the device calls of a drawing run of one page; pdfprobe
// raster: the page drawn on the raster device at 72 dpi; pdfprobe render: the
// page drawn through the processing document as a PNG.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "KeepingSink.h"
#include "RecordingDevice.h"
#include "content/ContentStream.h"
#include "content/FormObject.h"
#include "content/GraphicObject.h"
#include "content/GraphicsState.h"
#include "hul/Document.h"
#include "hul/HULKernel.h"
#include "hul/ProcDoc.h"
#include "platform/Gdi.h"
#include "render/HULGdiDevice.h"
#include "render/HULPageDraw.h"

namespace {

// The page's space runs y up from its top edge; the device's y runs down.
const double kFlip[6] = {1, 0, 0, -1, 0, 0};

// Shared by the recorded and the raster run, so both replay the same items under the same matrix.
// With kFlip a point at (100, -50) in page space lands at (100, 50) on the device.
void DrawItems(const CKeepingSink& sink, IHULRenderDevice& device, void* context)
{
    DrawDisplayItems(sink.items, &device, context, kFlip, nullptr, nullptr, false, false);
}

}  // namespace

// Runs the page's content into the sink, replays the kept items on a recording device and prints
// the calls one to a line. Returns 2 for a page number out of range, otherwise 0.
int ShowDraw(CDLDoc* doc, int32_t pageNumber)
{
    if (pageNumber < 1 || pageNumber > doc->GetPageCount())
        return 2;
    CKeepingSink sink;
    doc->GetPageAt(pageNumber - 1)->RunContent(0, &sink, nullptr);
    CRecordingDevice device;
    // The recording device also serves as its own context. The sink has to stay alive during the
    // replay, because its items are what is drawn.
    DrawItems(sink, device, &device);
    for (const std::string& call : device.calls)
        std::printf("%s\n", call.c_str());
    return 0;
}

// Draws the page into a pixel buffer and writes that as a binary PPM. Returns 2 for a page number
// out of range and 1 for an unusable size, a missing device or context, or a file that cannot be
// opened or closed properly.
int ShowRaster(CDLDoc* doc, int32_t pageNumber, const char* outPath)
{
    if (pageNumber < 1 || pageNumber > doc->GetPageCount())
        return 2;
    CDLPage* page = doc->GetPageAt(pageNumber - 1);
    // Starting from zeros, a box that GetBox does not fill has size 0 and is refused below.
    double box[4] = {0, 0, 0, 0};
    page->GetBox(1, box);
    // fabs accepts the corners in either order, and ceil keeps a partly covered last pixel: a
    // width of 595.28 gives 596. At 72 dpi one point is one pixel.
    const double w = std::ceil(std::fabs(box[2] - box[0])), h = std::ceil(std::fabs(box[3] - box[1]));
    // Written as a negated range test so that NaN, which fails each comparison, is refused too.
    // The limits also keep the casts to int32_t below in range.
    if (!(w >= 1 && h >= 1 && w <= 10000 && h <= 10000)) {
        std::fprintf(stderr, "page size out of range\n");
        return 1;
    }
    const int32_t width = static_cast<int32_t>(w), height = static_cast<int32_t>(h);
    CKeepingSink sink;
    page->RunContent(0, &sink, nullptr);
    std::unique_ptr<IHULRenderDevice> device(NewHULRenderDevice(1));
    // White at the start, so whatever the page does not paint stays white.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFFFFFFFFu);
    RenderTarget target;
    target.width = width;
    target.height = height;
    target.pixelFormat = 2;
    target.dpi = 72;
    // The target only points at the vector, which therefore must not be resized or destroyed while
    // the context exists.
    target.pixels = pixels.data();
    double dpiX = 72, dpiY = 72;
    // A missing device and a failed context both end up as null, so one test covers them.
    void* context = device ? device->CreateContext(HUL_TARGET_BUFFER, &target, &dpiX, &dpiY) : nullptr;
    if (context == nullptr)
        return 1;
    DrawItems(sink, *device, context);
    // The context is released before the pixels are read for the file.
    device->ReleaseContext(context);
    FILE* out = std::fopen(outPath, "wb");
    if (out == nullptr)
        return 1;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (uint32_t pixel : pixels) {
        // The top byte is dropped and the rest written red first: 0x00FF8000 becomes FF 80 00.
        const unsigned char rgb[3] = {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)};
        std::fwrite(rgb, 1, 3, out);
    }
    // Buffered output may fail only when it is flushed, so the result of fclose decides the return
    // value.
    return std::fclose(out) == 0 ? 0 : 1;
}

namespace {

// The page through the GDI device on a memory DC over a DIB section of the
// page's size, white at the start; the bitmap's pixels become the PNG.
int RenderThroughGdi(CDLDoc* doc, int32_t pageIndex, double dpi, int32_t width, int32_t height, int bits,
                     bool topDown, const char* outPath)
{
    // A negative height is how a DIB header says that the top row is stored first.
    auto bitmap = CGdiBitmap::CreateDibSection(GdiDibHeader(width, topDown ? -height : height, uint16_t(bits)));
    if (!bitmap) {
        std::fprintf(stderr, "no DIB section of %dx%d\n", width, height);
        return 1;
    }
    CGdiDc dc;
    // The bitmap is declared before the DC and so is destroyed after it; the DC never holds a
    // bitmap that is already gone.
    dc.SelectBitmap(bitmap.get());
    CHULGdiDevice device;
    CGdiDc* target = &dc;
    double dpiX = dpi, dpiY = dpi;
    // For this target kind the device is handed the address of a pointer to the DC, not the DC
    // itself.
    void* context = device.CreateContext(HUL_TARGET_DC, &target, &dpiX, &dpiY);
    if (!context)
        return 1;
    HULRenderPageRecord record;
    record.pageIndex = pageIndex;
    record.dpi = dpi;
    const bool ran = HULDrawPage(device, context, doc->GetPageAt(pageIndex), record, true);
    // Released before the result is looked at, so a failed drawing does not leave the context
    // behind.
    device.ReleaseContext(context);
    if (!ran)
        return 1;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // The pixels go over one at a time through GetRgb, which hides the bitmap's depth and row
    // order. Rows are found by cairo's own stride, which need not be width * 4.
    for (int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * stride);
        for (int32_t x = 0; x < width; ++x)
            row[x] = bitmap->GetRgb(x, y);
    }
    // cairo has to be told that the data was changed behind its back before it uses the surface
    // again.
    cairo_surface_mark_dirty(surface);
    const int rc = cairo_surface_write_to_png(surface, outPath) == CAIRO_STATUS_SUCCESS ? 0 : 1;
    cairo_surface_destroy(surface);
    return rc;
}

}  // namespace

// With gdiBits 0 the page goes through RenderPages into a 32-bit buffer; another value is the
// depth of the bitmap used for the GDI path, and topDown matters there alone. Returns 0 when the
// PNG is written, 2 when the page size is refused and 1 for other failures.
int ShowRender(CDLDoc* doc, int32_t pageNumber, double dpi, const char* outPath, int gdiBits, bool topDown)

{
    IHULProcDoc* proc = nullptr;
    if (HUL_CreateProcDoc(&proc) != 0)
        return 1;
    proc->SetDocument(doc);
    HULRenderPageRecord record;
    record.pageIndex = pageNumber - 1;
    record.dpi = dpi;
    int rc = 1;
    // This fills in the record's width and height, which both paths need. The page number is not
    // checked beforehand, so a refusal here is what produces the result 2.
    if (!proc->GetPageSize(record.pageIndex, dpi, 1, 1, &record.width, &record.height)) {
        std::fprintf(stderr, "no page %d, or its size at %g dpi is out of range\n", pageNumber, dpi);
        rc = 2;
    } else {
        if (gdiBits != 0) {
            rc = RenderThroughGdi(doc, record.pageIndex, dpi, record.width, record.height, gdiBits, topDown, outPath);
            // This path returns early and must destroy the processing document itself.
            HUL_DestroyProcDoc(&proc);
            return rc;
        }
        std::vector<uint32_t> pixels(size_t(record.width) * size_t(record.height), 0xFFFFFFFFu);
        record.pixels = pixels.data();
        // rc is still 1 from its initialisation, so a run that does not report the one page as
        // drawn counts as failed and writes no file.
        if (proc->RenderPages(&record, 1) == 1) {
            // cairo uses the vector's memory without copying it, at four bytes a pixel with no
            // padding. The surface must be destroyed before the vector goes out of scope.
            cairo_surface_t* surface = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24, record.width, record.height,
                record.width * 4);
            rc = cairo_surface_write_to_png(surface, outPath) == CAIRO_STATUS_SUCCESS ? 0 : 1;
            cairo_surface_destroy(surface);
        }
    }
    HUL_DestroyProcDoc(&proc);
    return rc;
}
