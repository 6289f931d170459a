// The processing document: the page loop of the raster device over caller
// buffers, and of the GDI device over a printer DC.
#include <cmath>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "content/ContentStream.h"
#include "content/FormObject.h"
#include "hul/Document.h"
#include "hul/HULKernel.h"
#include "hul/ProcDoc.h"
#include "platform/GdiPrinterDc.h"
#include "render/HULGdiDevice.h"
#include "render/HULPageDraw.h"
#include "render/HULRenderDevice.h"
#include "render/KeepingSink.h"

namespace {

// Upper limit for either side of a page in GetPageSize. At 300 dpi it allows about 109 inches,
// since 32768 / 300 is 109.2.
constexpr double kMaxPagePixels = 32768;

// The document pointer is borrowed: it is stored by SetDocument and not deleted here, so it has to
// outlive the calls that draw from it. RenderPages and PrintPages each build their own device, and
// what they carry over between calls is just the document and the gamma.
class CHULProcDoc final : public IHULProcDoc {
public:
    void SetDocument(CDLDoc* doc) override { m_doc = doc; }
    void SetGamma(double gamma) override { m_gamma = gamma; }
    int32_t RenderPages(const HULRenderPageRecord* records, int32_t count) override;
    bool GetPageSize(int32_t pageIndex, double dpi, double xScale, double yScale, int32_t* width,
                     int32_t* height) override;
    int32_t PrintPages(const HULPrintJobRecord* job, const HULPrintPageRecord* pages, int32_t count) override;

private:
    CDLPage* PageAt(int32_t index) const;
    bool RenderPage(IHULRenderDevice& device, const HULRenderPageRecord& record);
    // The page's content drawn on a context at the resolution and scales,
    // its top-left corner at the origin.
    // A page buffer is used unless printing: the printer DC gets the
    // drawing itself, stencils by the printer path.
    bool DrawPage(IHULRenderDevice& device, void* context, CDLPage* page, const HULRenderPageRecord& record,
                  bool pageBuffer = true);

    CDLDoc* m_doc = nullptr;
    double m_gamma = 1.0;
};

CDLPage* CHULProcDoc::PageAt(int32_t index) const
{
    // One gate for a missing document, a closed one and an index outside the page count. The
    // callers therefore need no more than a null test.
    if (m_doc == nullptr || !m_doc->IsOpen() || index < 0 || index >= m_doc->GetPageCount())
        return nullptr;
    return m_doc->GetPageAt(index);
}

bool CHULProcDoc::GetPageSize(int32_t pageIndex, double dpi, double xScale, double yScale, int32_t* width,
                              int32_t* height)
{
    CDLPage* page = PageAt(pageIndex);
    double box[4] = {0, 0, 0, 0};
    if (page == nullptr || !page->GetBox(1, box))
        return false;
    // With 1/72 inch per unit, a 612 unit wide box at 150 dpi and scale 1 gives 612 * 150 / 72 =
    // 1275 pixels. Taking off 1e-6 before rounding up keeps floating-point noise just above 1275
    // from adding a 1276th column. The absolute difference lets the box corners come in either
    // order.
    const double unit = dpi * page->GetInchesPerUnit();
    const double w = std::ceil(std::fabs(box[2] - box[0]) * unit * xScale - 1e-6);
    const double h = std::ceil(std::fabs(box[3] - box[1]) * unit * yScale - 1e-6);
    // Written as a negated "all in range" test so that a NaN from a bad dpi or scale fails too. It
    // also keeps the casts below within int32_t.
    if (!(w >= 1 && h >= 1 && w <= kMaxPagePixels && h <= kMaxPagePixels))
        return false;
    if (width != nullptr)
        *width = static_cast<int32_t>(w);
    if (height != nullptr)
        *height = static_cast<int32_t>(h);
    return true;
}

int32_t CHULProcDoc::RenderPages(const HULRenderPageRecord* records, int32_t count)
{
    if (records == nullptr || count <= 0)
        return 0;
    std::unique_ptr<IHULRenderDevice> device(NewHULRenderDevice(HUL_DEVICE_RASTER));
    if (device == nullptr)
        return 0;
    device->SetGamma(m_gamma);
    // A record that fails is skipped and the rest are still drawn, so a result below count does
    // not tell which record failed.
    int32_t drawn = 0;
    for (int32_t i = 0; i < count; ++i)
        if (RenderPage(*device, records[i]))
            ++drawn;
    return drawn;
}

bool CHULProcDoc::RenderPage(IHULRenderDevice& device, const HULRenderPageRecord& record)
{
    CDLPage* page = PageAt(record.pageIndex);
    double box[4] = {0, 0, 0, 0};
    // The negated dpi range also refuses NaN, which a plain pair of comparisons would let through.
    if (page == nullptr || !page->GetBox(1, box) || record.pixels == nullptr || record.width <= 0 ||
        record.height <= 0 || !(record.dpi > 0 && record.dpi <= 9600) || !std::isfinite(record.xScale) ||
        !std::isfinite(record.yScale) || !std::isfinite(record.originX) || !std::isfinite(record.originY))
        return false;
    // Zero stands for tightly packed rows and is resolved when the context is made. Any other
    // stride must hold four bytes for each pixel of the width.
    if (record.stride != 0 && record.stride < record.width * 4)
        return false;
    RenderTarget target;
    target.width = record.width;
    target.height = record.height;
    target.stride = record.stride;
    target.pixelFormat = ZEM_PIXELS_ALPHA;
    // The target carries a whole dpi, while HULDrawPage scales with the unrounded record.dpi, so
    // 150.4 dpi still draws at 150.4.
    target.dpi = static_cast<int32_t>(std::lround(record.dpi));
    target.pixels = record.pixels;
    double dpiX = record.dpi, dpiY = record.dpi;
    void* context = device.CreateContext(HUL_TARGET_BUFFER, &target, &dpiX, &dpiY);
    if (context == nullptr)
        return false;
    const bool ran = DrawPage(device, context, page, record);
    device.ReleaseContext(context);
    return ran;
}

bool CHULProcDoc::DrawPage(IHULRenderDevice& device, void* context, CDLPage* page, const HULRenderPageRecord& record,
                           bool pageBuffer)
{
    return HULDrawPage(device, context, page, record, pageBuffer);
}

int32_t CHULProcDoc::PrintPages(const HULPrintJobRecord* job, const HULPrintPageRecord* pages, int32_t count)
{
    if (job == nullptr || pages == nullptr || count <= 0 || !(job->dpi >= 1 && job->dpi <= 4800))
        return 0;
    // A spool path that is not empty wins over the queue name further down.
    const bool spool = job->spoolPath != nullptr && job->spoolPath[0] != 0;
    // Every page must have a size at the resolution before anything is printed.
    std::vector<std::pair<int32_t, int32_t>> sizes;
    for (int32_t i = 0; i < count; ++i) {
        int32_t w = 0, h = 0;
        if (!GetPageSize(pages[i].pageIndex, job->dpi, 1, 1, &w, &h))
            return 0;
        sizes.emplace_back(w, h);
    }
    // The printer is set up with the first page's size. The loop sets the size again before each
    // StartPage, so pages of different sizes can share one job.
    GdiPrinterSetup setup;
    setup.widthPixels = sizes[0].first;
    setup.heightPixels = sizes[0].second;
    setup.dpi = static_cast<int32_t>(std::lround(job->dpi));
    setup.offersPassThrough = job->passThrough;
    std::unique_ptr<CGdiPrinterDc> printer = CGdiPrinterDc::Create(setup);
    std::unique_ptr<CHULGdiDevice> device;
    try {
        device = std::make_unique<CHULGdiDevice>();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!printer)
        return 0;
    device->SetGamma(m_gamma);
    const HULPrintOptions options{job->outputMode, job->stencilMethod, job->printFlags};
    device->SetPrinting(true, &options);
    GdiPrintDestination destination;
    if (spool)
        destination.spoolPath = job->spoolPath;
    else if (job->queue)
        destination.queue = job->queue;  // empty: the server's default queue
    if (printer->StartDoc(job->title ? job->title : "PDF", destination) <= 0)
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        CDLPage* page = PageAt(pages[i].pageIndex);
        // A failure on one page aborts the whole job and returns 0, even after earlier pages went
        // through. The result is thus either 0 or count, unlike RenderPages, which counts page by
        // page.
        if (page == nullptr || !printer->SetPageSize(sizes[size_t(i)].first, sizes[size_t(i)].second) ||
            printer->StartPage() <= 0) {
            printer->AbortDoc();
            return 0;
        }
        // The last page has no successor to announce, which also keeps the index i + 1 inside
        // sizes.
        if (i + 1 < count)
            printer->AnnounceNextPage(sizes[size_t(i) + 1].first, sizes[size_t(i) + 1].second);
        CGdiDc* dc = printer.get();
        double dpiX = job->dpi, dpiY = job->dpi;
        // The device expects the address of a DC pointer for this target kind, not the DC itself,
        // hence the local dc.
        void* context = device->CreateContext(HUL_TARGET_DC, &dc, &dpiX, &dpiY);
        HULRenderPageRecord record;
        record.pageIndex = pages[i].pageIndex;
        record.dpi = job->dpi;
        record.paper = false;  // the page raster starts white
        // Passing false keeps HULDrawPage from opening a page buffer, so the drawing goes straight
        // to the printer's context.
        const bool drawn = context != nullptr && DrawPage(*device, context, page, record, false);
        if (context)
            device->ReleaseContext(context);
        if (!drawn || printer->EndPage() <= 0) {
            printer->AbortDoc();
            return 0;
        }
    }
    return printer->EndDoc() > 0 ? count : 0;
}

}  // namespace

// Draws one page in three steps: clip to the page's box on the target, paint white paper if asked,
// then run the content into a sink and draw the kept items. The result says whether the content
// ran.
bool HULDrawPage(IHULRenderDevice& device, void* context, CDLPage* page, const HULRenderPageRecord& record,
                 bool pageBuffer)
{
    double box[4] = {0, 0, 0, 0};
    if (!page->GetBox(1, box))
        return false;
    // The page's scales times the resolution over 72 x the page's unit.
    const double xScale = record.xScale * record.dpi * page->GetInchesPerUnit();
    const double yScale = record.yScale * record.dpi * page->GetInchesPerUnit();
    // For a 612 by 792 box at 144 dpi, 1/72 inch per unit and scale 1, both scales are 2 and the
    // area is 1224 by 1584 pixels from the origin.
    const double area[4] = {record.originX, record.originY,
                            record.originX + std::fabs(box[2] - box[0]) * xScale,
                            record.originY + std::fabs(box[3] - box[1]) * yScale};
    void* drawContext = pageBuffer ? device.BeginPageBuffer(context, area[0], area[1], area[2], area[3]) : nullptr;
    // Reached when no page buffer was asked for and also when the device could not give one.
    // Drawing then goes directly to the context.
    if (drawContext == nullptr)
        drawContext = context;
    // Saved before the clip is set, so that RestoreState below takes the page's clip off the
    // context again.
    const int32_t saved = device.SaveState(drawContext);
    device.ClipRect(drawContext, area, 0, false, nullptr);
    if (record.paper) {
        const uint8_t white[4] = {255, 255, 255, 255};
        if (IHULRenderBrush* brush = device.CreateSolidBrush(white)) {
            device.FillRectangle(drawContext, brush, area, 0, 3, false, nullptr);
            delete brush;
        }
    }
    // The page's space runs y up from its top edge; the target's y runs down.
    const double matrix[6] = {xScale, 0, 0, -yScale, record.originX, record.originY};
    bool ran = false;
    {
        // The sink has its own block so that it and its kept items are destroyed before
        // ResetContent runs.
        CKeepingSink sink;
        // Nothing is drawn while the content runs. Items are collected first, and content that
        // fails leaves no partial page, just the paper.
        ran = page->RunContent(RUN_DISPLAY, &sink, nullptr);
        if (ran)
            DrawDisplayItems(sink.items, &device, drawContext, matrix, nullptr, nullptr, false, false);
    }
    page->ResetContent();
    device.RestoreState(drawContext, saved, false, nullptr);
    if (device.IsPageBufferActive())
        device.EndPageBuffer();
    return ran;
}

// Returns 0 on success and 8 both for a null out pointer and for a failed allocation. In the
// latter case *out is set to null.
DRAVO_EXPORT int HUL_CreateProcDoc(IHULProcDoc** out)
{
    if (out == nullptr)
        return 8;
    *out = new (std::nothrow) CHULProcDoc();
    return *out ? 0 : 8;
}
