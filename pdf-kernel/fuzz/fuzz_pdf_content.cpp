// Opens a PDF from the input and runs the content of every page in the
// drawing, text-capture, text-run, graphic-operation and data-object modes;
// the drawing run's items (forms with their content) are drawn on a
// recording device and a small raster target. A graphic run records its
// patterns and shadings in a collector; the page's content object is made
// and walked for images and hits. The page's text is captured and queried,
// selected and searched.
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzWalk.h"
#include "RecordingDevice.h"
#include "content/ContentResources.h"
#include "content/ContentStream.h"
#include "content/FormObject.h"
#include "content/GraphicObject.h"
#include "content/GraphicsState.h"
#include "content/TextPage.h"
#include "writer/ContentResourceRef.h"
#include "writer/TextRunList.h"
#include "hul/Document.h"
#include "render/PdfDisplayList.h"

namespace {

// Draws the groups of a drawing run on the recording device and, at a
// quarter of the page's size, on a small raster target, and lets them go.
struct DroppingSink : ISLGroupSink {
    DroppingSink()
    {
        target.width = target.height = 64;
        target.pixelFormat = 2;
        target.dpi = 72;
        target.pixels = pixels.data();
        double dpi[2] = {72, 72};
        if (raster)
            context = raster->CreateContext(HUL_TARGET_BUFFER, &target, &dpi[0], &dpi[1]);
    }
    ~DroppingSink() override
    {
        if (context != nullptr)
            raster->ReleaseContext(context);
    }
    DroppingSink(const DroppingSink&) = delete;
    DroppingSink& operator=(const DroppingSink&) = delete;
    void AddGroup(const char*, const std::vector<CSLDisplayItem>& items) override
    {
        const double flip[6] = {1, 0, 0, -1, 0, 0};
        DrawDisplayItems(items, &device, &device, flip, nullptr, nullptr, false, false);
        if (context != nullptr) {
            const double small[6] = {0.25, 0, 0, -0.25, 0, 0};
            DrawDisplayItems(items, raster.get(), context, small, nullptr, nullptr, false, false);
        }
        for (const CSLDisplayItem& item : items)
            delete item.state;
        device.calls.clear();
    }
    CRecordingDevice device;
    std::unique_ptr<IHULRenderDevice> raster{NewHULRenderDevice(1)};
    std::vector<uint32_t> pixels = std::vector<uint32_t>(64 * 64, 0xFFFFFFFFu);
    RenderTarget target;
    void* context = nullptr;
};

// Every run and query the target makes of one page.
void VisitPage(CDLPage* page)
{
    CPdfTextRunList runs;
    page->RunTextRuns(&runs);
    page->ResetContent();
    for (int32_t mode : {0, 1, 3, 4}) {
        DroppingSink sink;
        CPdfContentResourceRef list;
        page->RunContent(mode, mode == 0 ? &sink : nullptr, &list);
        page->ResetContent();
    }
    {
        CPdfContentResourceRef list;
        CPdfContentResources collector;
        page->RunContent(RUN_GRAPHIC_OPS, nullptr, &list, nullptr, &collector);
        page->ResetContent();
        collector.GetPatternRecords();
    }
    if (CPdfDisplayList* content = page->GetContent()) {
        int32_t images = 0;
        content->CollectImages(nullptr, &images);
        const double point[2] = {20, -20};
        content->HitTest(PDF_GRAPHIC_IMAGE, point);
    }
    if (CHULTextPage* text = page->GetTextPage()) {
        CSLTextCollector* collector = text->GetCollector();
        collector->GetPageText(true);
        collector->GetTextInRect(-1000, -2000, 2000, 1000);
        collector->Select(0, 0, 300, -400, 1);
        collector->Select(0, 0, 300, -400, 0);
        text->HitTestRect(10, -10, 100, -100);
        text->FindText(u"e t", false, true, true, 0, 0, 10, 1);
        text->FindTextInRegion(u"the", true, true, true, false, false, 0, 0, 0, 0, 10, 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ForEachFuzzPage(data, size, VisitPage);
    return 0;
}
