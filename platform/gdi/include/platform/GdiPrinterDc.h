#pragma once
// CGdiPrinterDc: a printer device context that makes a PostScript job.
// GDI output of a page goes into a 24-bit page raster (white at StartPage) at
// the DC's resolution; PostScript handed over with POSTSCRIPT_PASSTHROUGH
// follows it in the page, in device space (pixels, y downwards, origin at the
// page's top left) as a PostScript driver sets it up. Whether the driver
// offers pass-through is a setting of the DC. EndDoc hands the job (one
// PostScript document; per page the raster as an image, then the page's
// pass-through bytes, then showpage) to a print queue, or writes it to a spool
// file. The job is written to a file of its own beside the spool file (or in
// the private temporary folder for a queue) and renamed or submitted; no
// temporary file outlives EndDoc, AbortDoc or the destructor.
// A page's raster is coded on helper threads while the next page is drawn;
// its PostScript is written when the next page ends or the document does, so
// a page that cannot be coded or written fails that later call (and EndDoc).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/Gdi.h"

struct GdiPrinterSetup {
    int32_t widthPixels = 0;   // the page at the DC's resolution
    int32_t heightPixels = 0;
    int32_t dpi = 300;
    bool offersPassThrough = true;
};

struct GdiPrintDestination {
    std::string queue;      // a CUPS queue, when spoolPath is empty
    std::string spoolPath;  // the job's file
};

class CGdiPrinterDc final : public CGdiDc {
public:
    // Null for a page outside 1 to 32767 pixels a side or a resolution outside 1 to 4800.
    static std::unique_ptr<CGdiPrinterDc> Create(const GdiPrinterSetup& setup);
    ~CGdiPrinterDc() override;

    // QUERYESCSUPPORT answers for itself and, when offered, POSTSCRIPT_PASSTHROUGH.
    // POSTSCRIPT_PASSTHROUGH: the input is a 16-bit count followed by the bytes
    // (at most inputSize of them are taken); answers the count, SP_ERROR when
    // not offered or outside a page.
    int Escape(int32_t escape, int32_t inputSize, const void* input, void* output) override;

    // Each answers a positive value on success, 0 or less (SP_ERROR) on failure;
    // StartDoc fails while a document is open, StartPage outside a document or
    // inside a page, EndPage outside a page.
    int StartDoc(const std::string& title, const GdiPrintDestination& destination);
    int StartPage();
    // The size of the pages started from now on (1 to 32767 pixels a side);
    // false inside a page.
    bool SetPageSize(int32_t widthPixels, int32_t heightPixels);
    // A page of this size follows the open one. When the raster of the page
    // before the open one cannot serve it, a raster is made white on a helper
    // thread while the open page is drawn (a fresh raster's first writes are
    // a large part of a page's drawing). A hint only: a page of any size
    // still prints.
    void AnnounceNextPage(int32_t widthPixels, int32_t heightPixels);
    int EndPage();
    // Ends an open page, finishes the job and delivers it; the job id of the
    // queue (or 1 for a spool file), SP_ERROR when the job could not be
    // written or the queue refused it (the message says why).
    int EndDoc();
    // Drops the job; nothing is delivered.
    void AbortDoc();

    int PagesPrinted() const { return pages_; }
    const std::string& LastMessage() const { return message_; }
    const GdiPrinterSetup& Setup() const { return setup_; }

private:
    explicit CGdiPrinterDc(const GdiPrinterSetup& setup);
    bool Put(const void* data, size_t length);
    bool Put(const std::string& text) { return Put(text.data(), text.size()); }
    struct CodedPage;
    struct ReadyRaster;
    // Writes the page coded last, when there is one, and keeps its raster as the spare.
    void FinishCodedPage();
    void CloseJobFile();

    GdiPrinterSetup setup_;
    GdiPrintDestination destination_;
    std::string title_;
    std::string jobPath_;
    FILE* job_ = nullptr;
    bool inDoc_ = false;
    bool failed_ = false;
    std::unique_ptr<CGdiBitmap> page_;
    // The raster of the page sent last, white again: the next page's when it has its size.
    std::unique_ptr<CGdiBitmap> spare_;
    // The page ended last, while its raster is coded.
    std::unique_ptr<CodedPage> coding_;
    // A raster being made white for a page announced to come.
    std::unique_ptr<ReadyRaster> ready_;
    std::string passThrough_;
    int pages_ = 0;
    std::string message_;
};
