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

namespace {

// The page's space runs y up from its top edge; the device's y runs down.
const double kFlip[6] = {1, 0, 0, -1, 0, 0};

void DrawItems(const CKeepingSink& sink, IHULRenderDevice& device, void* context)
{
    DrawDisplayItems(sink.items, &device, context, kFlip, nullptr, nullptr, false, false);
}

}  // namespace

int ShowDraw(CDLDoc* doc, int32_t pageNumber)
{
    if (pageNumber < 1 || pageNumber > doc->GetPageCount())
        return 2;
    CKeepingSink sink;
    doc->GetPageAt(pageNumber - 1)->RunContent(0, &sink, nullptr);
    CRecordingDevice device;
    DrawItems(sink, device, &device);
    for (const std::string& call : device.calls)
        std::printf("%s\n", call.c_str());
    return 0;
}

int ShowRaster(CDLDoc* doc, int32_t pageNumber, const char* outPath)
{
    if (pageNumber < 1 || pageNumber > doc->GetPageCount())
        return 2;
    CDLPage* page = doc->GetPageAt(pageNumber - 1);
    double box[4] = {0, 0, 0, 0};
    page->GetBox(1, box);
    const double w = std::ceil(std::fabs(box[2] - box[0])), h = std::ceil(std::fabs(box[3] - box[1]));
    if (!(w >= 1 && h >= 1 && w <= 10000 && h <= 10000)) {
        std::fprintf(stderr, "page size out of range\n");
        return 1;
    }
    const int32_t width = static_cast<int32_t>(w), height = static_cast<int32_t>(h);
    CKeepingSink sink;
    page->RunContent(0, &sink, nullptr);
    std::unique_ptr<IHULRenderDevice> device(NewHULRenderDevice(1));
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xFFFFFFFFu);
    RenderTarget target;
    target.width = width;
    target.height = height;
    target.pixelFormat = 2;
    target.dpi = 72;
    target.pixels = pixels.data();
    double dpiX = 72, dpiY = 72;
    void* context = device ? device->CreateContext(HUL_TARGET_BUFFER, &target, &dpiX, &dpiY) : nullptr;
    if (context == nullptr)
        return 1;
    DrawItems(sink, *device, context);
    device->ReleaseContext(context);
    FILE* out = std::fopen(outPath, "wb");
    if (out == nullptr)
        return 1;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (uint32_t pixel : pixels) {
        const unsigned char rgb[3] = {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)};
        std::fwrite(rgb, 1, 3, out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

int ShowRender(CDLDoc* doc, int32_t pageNumber, double dpi, const char* outPath)
{
    IHULProcDoc* proc = nullptr;
    if (HUL_CreateProcDoc(&proc) != 0)
        return 1;
    proc->SetDocument(doc);
    HULRenderPageRecord record;
    record.pageIndex = pageNumber - 1;
    record.dpi = dpi;
    int rc = 1;
    if (!proc->GetPageSize(record.pageIndex, dpi, 1, 1, &record.width, &record.height)) {
        std::fprintf(stderr, "no page %d, or its size at %g dpi is out of range\n", pageNumber, dpi);
        rc = 2;
    } else {
        std::vector<uint32_t> pixels(size_t(record.width) * size_t(record.height), 0xFFFFFFFFu);
        record.pixels = pixels.data();
        if (proc->RenderPages(&record, 1) == 1) {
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
