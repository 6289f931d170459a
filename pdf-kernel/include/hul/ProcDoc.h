#pragma once
// The processing document: draws pages of an open document into caller
// buffers of 32-bit pixels on the raster device, and prints pages to a print
// queue or spool file through the GDI device. Made by HUL_CreateProcDoc,
// freed by HUL_DestroyProcDoc; one device serves every page of a request.
#include <cstdint>

class CDLDoc;

// One page to draw: the page (0-based), the target's pixels (bytes blue,
// green, red, alpha; top row first), its size and row stride in bytes (0:
// width x 4), the resolution, the page's scales and where its top-left corner
// lands on the target (pixels). With paper set the page area is painted white
// first.
struct HULRenderPageRecord {
    int32_t pageIndex = 0;
    void* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    double dpi = 72;
    double xScale = 1;
    double yScale = 1;
    double originX = 0;
    double originY = 0;
    bool paper = true;
};

// A print job: where it goes (a CUPS queue, null or empty for the server's
// default queue, or a spool file when spoolPath is set), its title, the printer's resolution, whether the printer offers
// PostScript pass-through, and the print options of the GDI device:
// outputMode 1 lets stencils use pass-through, stencilMethod 0 regions, 1 a
// PostScript image mask, 2 the stencil raster operation; printFlags 0x1 bands
// large images, 0x100 subsamples the bands.
struct HULPrintJobRecord {
    const char* queue = nullptr;
    const char* spoolPath = nullptr;
    const char* title = nullptr;
    double dpi = 300;
    bool passThrough = true;
    int32_t outputMode = 1;
    int32_t stencilMethod = 1;
    int32_t printFlags = 0;
};

// One page to print (0-based).
struct HULPrintPageRecord {
    int32_t pageIndex = 0;
};

class IHULProcDoc {
public:
    virtual ~IHULProcDoc() = default;
    // The document whose pages are drawn; not owned, null detaches.
    virtual void SetDocument(CDLDoc* doc) = 0;
    // The text gamma the device gets before each request (1.0 at start).
    virtual void SetGamma(double gamma) = 0;
    // Draws the pages in order; answers how many were drawn. A record with a
    // page out of range or an unusable target is passed over.
    virtual int32_t RenderPages(const HULRenderPageRecord* records, int32_t count) = 0;
    // The pixel size of a page at a resolution and scales (false for a page
    // out of range or a size beyond 2^15 pixels a side).
    virtual bool GetPageSize(int32_t pageIndex, double dpi, double xScale, double yScale, int32_t* width,
                             int32_t* height) = 0;
    // Prints the pages in order on a printer DC through the GDI device (kind
    // 2) and hands the job to its queue or spool file: the number of pages
    // printed, 0 when a page could not be printed or the job could not be
    // submitted or written (nothing is then delivered; no temporary file stays).
    virtual int32_t PrintPages(const HULPrintJobRecord* job, const HULPrintPageRecord* pages, int32_t count) = 0;
};
