// Opens a PDF from the input and, for every page, runs the content for
// drawing and for data objects, draws the drawing run on the raster device
// into a small buffer, and takes each image apart as the page data export
// does (converted at full size, flipped copies, encoded data decoded), the
// kept images' bitmaps as the store tells its listener of them; then
// draws the first pages through the processing document.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "FuzzWalk.h"
#include "KeepingSink.h"
#include "RenderTestSupport.h"
#include "content/ContentStream.h"
#include "content/GraphicObject.h"
#include "content/GraphicsState.h"
#include "content/Image.h"
#include "hul/Document.h"
#include "hul/HULKernel.h"
#include "hul/PdfDib.h"
#include "render/HULRenderDevice.h"
#include "writer/ContentResourceRef.h"

namespace {

void DrawPage(CDLPage* page, const CKeepingSink& sink)
{
    double box[4] = {0, 0, 0, 0};
    page->GetBox(1, box);
    const double w = std::fabs(box[2] - box[0]), h = std::fabs(box[3] - box[1]);
    if (!(w >= 1 && h >= 1 && w < 1e6 && h < 1e6))
        return;
    // At most 128 pixels a side: the page scaled down.
    const double scale = std::min(1.0, 128 / std::max(w, h));
    const int32_t width = std::max(1, static_cast<int32_t>(w * scale));
    const int32_t height = std::max(1, static_cast<int32_t>(h * scale));
    std::unique_ptr<IHULRenderDevice> device(NewHULRenderDevice(1));
    if (!device)
        return;
    PdfPageBuffer buffer(*device, width, height);
    if (buffer.context == nullptr)
        return;
    const double matrix[6] = {scale, 0, 0, -scale, 0, 0};
    for (const CSLDisplayItem& item : sink.items)
        item.object->Draw(device.get(), buffer.context, matrix, nullptr, nullptr, item.state, false, false);
}

void TakeImagesApart(const CKeepingSink& sink)
{
    for (const CSLDisplayItem& item : sink.items) {
        if (item.object->GetKind() != GRAPHIC_IMAGE)
            continue;
        auto* image = static_cast<CSLImage*>(item.object);
        image->FlipImage();
        image->PrepareMask();
        image->FlipMask();
        if (image->m_encodedData)
            image->DecodeToBitmap();
    }
}

// Reads every record the page data hold, nested lists and clips included.
size_t g_sink = 0;

// The bitmaps kept of an image object, read to their last row, and whether
// it may pass through as JPEG.
void ReadKept(CDLDoc* doc, int32_t objectNumber)
{
    g_sink += static_cast<size_t>(HUL_MayPassJpegImage(doc, objectNumber));
    HULKeptPageImage kept;
    if (!HUL_GetKeptPageImage(doc, objectNumber, &kept))
        return;
    const std::pair<const PdfDibHeader*, const uint8_t*> bitmaps[] = {{kept.header, kept.bits},
                                                                       {kept.maskHeader, kept.maskBits}};
    for (const auto& [header, bits] : bitmaps)
        if (header != nullptr && bits != nullptr)
            g_sink += bits[DibStride(header->width, header->bitCount) * header->height - 1];
}

// The store's listener: each entry a data run keeps, read to its last rows,
// and asked of the document inside the run as the PDF engine asks it.
void HearKept(void* context, int32_t objectNumber, int32_t maskKind, const HULKeptPageImage& kept)
{
    g_sink += static_cast<size_t>(objectNumber) + static_cast<size_t>(maskKind) +
              static_cast<size_t>(HUL_MayPassJpegImage(static_cast<CDLDoc*>(context), objectNumber));
    const std::pair<const PdfDibHeader*, const uint8_t*> bitmaps[] = {{kept.header, kept.bits},
                                                                       {kept.maskHeader, kept.maskBits}};
    for (const auto& [header, bits] : bitmaps)
        if (header != nullptr && bits != nullptr)
            g_sink += bits[DibStride(header->width, header->bitCount) * header->height - 1];
}

void WalkData(CDLDoc* doc, const CHULDataObjs& objects, int depth)
{
    if (depth > 64)
        return;
    for (int32_t i = 0; i < objects.GetCount(); ++i) {
        const HUL_DATA_OBJ* record = objects.GetAt(i);
        g_sink += static_cast<size_t>(record->kind) + static_cast<size_t>(record->box[0] != 0);
        if (record->state != nullptr && record->state->clip != nullptr)
            g_sink += static_cast<size_t>(record->state->clip->objects.GetCount());
        if (record->kind == HUL_DATA_FORM)
            WalkData(doc, static_cast<const HUL_DATA_FORM_OBJ*>(record)->objects, depth + 1);
        else if (record->kind == HUL_DATA_IMAGE && static_cast<const HUL_DATA_IMAGE_OBJ*>(record)->objectNumber > 0)
            ReadKept(doc, static_cast<const HUL_DATA_IMAGE_OBJ*>(record)->objectNumber);
        else if (record->kind == HUL_DATA_TEXT)
            g_sink += static_cast<const HUL_DATA_TEXT_OBJ*>(record)->glyphs.size();
        else if (record->kind == HUL_DATA_PATH)
            for (const __HULLINE* line = static_cast<const HUL_DATA_PATH_OBJ*>(record)->lines; line; line = line->next)
                g_sink += static_cast<size_t>(line->kind);
    }
}

// Every run and query the target makes of one page.
void VisitPage(CDLPage* page)
{
    {
        CKeepingSink sink;
        page->RunContent(0, &sink, nullptr);
        DrawPage(page, sink);
        TakeImagesApart(sink);
        page->ResetContent();
    }
    CPdfContentResourceRef list;
    page->RunContent(4, nullptr, &list);
    page->ResetContent();
    CHULDataObjs objects;
    CHULFontResMap fonts;
    CHULImageResMap images;
    HUL_SetKeptImageListener(page->GetDoc(), &HearKept, page->GetDoc());
    page->GetPageData(&objects, &fonts, &images);
    WalkData(page->GetDoc(), objects, 0);
    for (const auto& [number, font] : *fonts.GetMap())
        g_sink += static_cast<size_t>(number) + font->baseName.size();
    for (const auto& [number, image] : *images.GetMap())
        g_sink += static_cast<size_t>(number) + static_cast<size_t>(image->width);
}

// Draws the first pages through the processing document at a resolution
// that keeps them within 96 pixels a side, one with an offset and a stride.
void RenderPages(const uint8_t* data, size_t size)
{
    CHULMemoryFileOP file(data, size);
    CDLDoc doc;
    if (!doc.OpenDoc(&file, 0, 1))
        return;
    IHULProcDoc* proc = nullptr;
    if (HUL_CreateProcDoc(&proc) != 0)
        return;
    proc->SetDocument(&doc);
    std::vector<uint32_t> pixels;
    for (int32_t i = 0; i < doc.GetPageCount() && i < 4; ++i) {
        int32_t width = 0, height = 0;
        if (!proc->GetPageSize(i, 72, 1, 1, &width, &height))
            continue;
        HULRenderPageRecord record;
        record.pageIndex = i;
        record.dpi = std::max(1e-3, 72.0 * 96 / std::max(width, height));
        if (!proc->GetPageSize(i, record.dpi, 1, 1, &record.width, &record.height))
            continue;
        record.width += i;
        record.stride = record.width * 4 + 4 * i;
        record.originX = i;
        pixels.assign(size_t(record.stride / 4) * size_t(record.height), 0);
        record.pixels = pixels.data();
        proc->RenderPages(&record, 1);
    }
    HUL_DestroyProcDoc(&proc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ForEachFuzzPage(data, size, VisitPage, 16);
    RenderPages(data, size);
    return 0;
}
