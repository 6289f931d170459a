#include "engines/pdf/PdfEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "core/ConvertContext.h"
#include "core/DocBuilder.h"
#include "core/EstimateAdapter.h"
#include "core/Extensions.h"
#include "core/OlderContainer.h"
#include "core/PageBuilder.h"
#include "core/ReleaseBeside.h"
#include "base/WideText.h"
#include "engines/pdf/PdfPageReader.h"
#include "hul/HULKernel.h"
#include "quircore/ConvertOptions.h"
#include "quircore/ResultCodes.h"

namespace {

constexpr int64_t kPdfSourceLimit = int64_t(1) << 31;
// Finished pages are flushed a few at a time: the builder writes them on
// several threads beside the drawing of the next ones, and stores them as
// soon as all of them are written, or at the next flush.
constexpr int32_t kPdfFlushBatch = 6;

}  // namespace

PdfFontsAhead PdfFontsAheadSetting()
{
    const char* text = std::getenv("DRAVO_FONTS_AHEAD");
    if (text != nullptr && std::strcmp(text, "0") == 0)
        return PdfFontsAhead::Never;
    if (text != nullptr && std::strcmp(text, "1") == 0)
        return PdfFontsAhead::BeforeEachPage;
    return PdfFontsAhead::WhileWaiting;
}

bool CGLADocManager::FlushesEachPage() const
{
    // Pages go to the builder's writers as soon as they are drawn while
    // nothing a flush decides waits: no picture being coded, none kept in a
    // finished page's own resources (whether a later page shares it depends
    // on the usual flushes), and threads beside the page loop to write them.
    return pageWriting && pendingPictures.empty() && !builder->FinishedPagesKeepPictures();
}

namespace {

// Set when the kernel asked for a password during the current open.
bool g_pdfPasswordAsked = false;

int AskPdfPassword(void*, const char16_t*)
{
    // No password is given: the conversion reports the need (message 237).
    if (!g_pdfPasswordAsked)
        QueryDocumentPassword();
    g_pdfPasswordAsked = true;
    return 0;
}

}  // namespace

void PdfPageSizeInBook(const double box[4], int32_t rotate, double userUnit, double* width, double* height)
{
    double w = std::fabs(box[2] - box[0]), h = std::fabs(box[3] - box[1]);
    if (!std::isfinite(w) || !std::isfinite(h))
        w = h = 0.0;
    const int32_t quarter = ((rotate % 360 + 360) % 360) / 90;
    if (quarter % 2 == 1)
        std::swap(w, h);
    const double unit = userUnit > 0.0 && std::isfinite(userUnit) ? userUnit : 1.0;
    *width = w * unit * kPdfPointToBook;
    *height = h * unit * kPdfPointToBook;
}

int32_t PdfReportAfterPage(int32_t count)
{
    if (count >= 40)
        return 10;
    if (count >= 9)
        return count / 4;
    return 0;
}

CGLADocManager::CGLADocManager() = default;

CGLADocManager::~CGLADocManager()
{
    if (!document && !kernelStarted)
        return;
    // The kernel's document is read no more: it goes beside the book's save,
    // and the file it reads after it.
    ReleaseBeside([document = document, source = file.release(), started = kernelStarted]() mutable {
        if (document)
            HUL_DestroyDoc(&document);
        delete source;
        if (started)
            HUL_Destroy();
    });
}

int32_t CGLADocManager::Convert(ConvertContext* context)
{
    if (!context || !context->SourcePath || !builder || !builder->GetDocument())
        return QUIR_E_SOURCE;
    // Layout analysis is a library this build does not carry.
    if (options && options->PDFSegmenta)
        options->LayoutAnalysisFailed = 1;
    if (HasExtension(context->SourcePath, u"ZID") || (context->SourceKey && context->SourceKeyLength > 0)) {
        // The container opens through the older-container library's
        // read-only calls, which leave the file as it is; none of its items
        // holds the pages.
        OlderContainerLibrary container;
        uint8_t major = 0;
        uint8_t minor = 0;
        if (!container.Load())
            ReportMessage("The ZID source cannot be read: the older-container library is missing.",
                          QUIR_MESSAGE_ERROR);
        else if (!container.GetVersion(context->SourcePath, major, minor))
            ReportMessage("The source is not a ZID file.", QUIR_MESSAGE_ERROR);
        else
            ReportMessage("The ZID source cannot be converted: the pages of ZID files cannot be read.",
                          QUIR_MESSAGE_ERROR);
        return QUIR_E_ZID_SOURCE;
    }
    if (!builder->GetPublicResources())
        return QUIR_E_NO_CONTENT;
    if (int32_t code = OpenDocument(context))
        return code;
    return ConvertPages(context);
}

int32_t CGLADocManager::OpenDocument(ConvertContext* context)
{
    std::string path;
    std::error_code error;
    if (!ToUtf8Path(context->SourcePath, path) || !std::filesystem::is_regular_file(path, error)) {
        ReportMessage("The PDF source could not be read.", QUIR_MESSAGE_ERROR);
        return QUIR_E_PDF_FILE;
    }
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        ReportMessage("The PDF source could not be read.", QUIR_MESSAGE_ERROR);
        return QUIR_E_PDF_FILE;
    }
    if (size >= static_cast<uintmax_t>(kPdfSourceLimit)) {
        ReportMessage("The PDF source is 2 GB or larger.", QUIR_MESSAGE_ERROR);
        return QUIR_E_SOURCE_TOO_LARGE;
    }
    sourceBytes = static_cast<uint64_t>(size);
    CReleaseScope::Await();  // an earlier document's release ends the kernel first
    if (HUL_Initialize(nullptr, nullptr) != 0) {
        HUL_Destroy();
        ReportMessage("The PDF reader could not be started.", QUIR_MESSAGE_ERROR);
        return QUIR_E_PDF_KERNEL;
    }
    kernelStarted = true;
    if (HUL_CreateDoc(&document) != 0 || !document) {
        ReportMessage("The PDF reader could not be started.", QUIR_MESSAGE_ERROR);
        return QUIR_E_PDF_DOCUMENT;
    }
    file = std::make_unique<CHULStdioFileOP>(context->SourcePath);
    if (!file->IsOpen()) {
        ReportMessage("The PDF source could not be read.", QUIR_MESSAGE_ERROR);
        return QUIR_E_PDF_FILE;
    }
    g_pdfPasswordAsked = false;
    HUL_SetCheckPwdCallbackFunc(AskPdfPassword);
    // Documents are used through their virtual operations and the kernel's exports.
    IHULDoc* opener = document;
    const bool opened = opener->OpenDoc(file.get(), 0, 1);
    HUL_SetCheckPwdCallbackFunc(nullptr);
    // A refused password leaves the document closed or without its key.
    if ((opened && HUL_IsPasswordMissing(document)) || (!opened && g_pdfPasswordAsked)) {
        if (!g_pdfPasswordAsked)
            QueryDocumentPassword();
        return QUIR_E_PDF_PASSWORD;
    }
    if (!opened) {
        ReportMessage("The source is not a readable PDF document.", QUIR_MESSAGE_ERROR);
        return QUIR_E_PDF_DAMAGED;
    }
    return QUIR_OK;
}

int32_t CGLADocManager::ConvertPages(ConvertContext* context)
{
    auto* progress = static_cast<CGLAEstimateEngine*>(estimator);
    IHULDoc* source = document;
    const int32_t count = source->GetPageCount();
    if (count < 1) {
        ReportMessage("The PDF document has no pages.", QUIR_MESSAGE_ERROR);
        return QUIR_E_PDF_NO_PAGES;
    }
    const int32_t first = std::max(1, context->FirstPage);
    const int32_t last = context->LastPage == -1 || context->LastPage > count ? count : context->LastPage;
    if (first > count || last < first) {
        ReportMessage("The page range lies outside the PDF document.", QUIR_MESSAGE_ERROR);
        return QUIR_E_PDF_RANGE;
    }
    firstPage = first;
    lastPage = last;
    const int32_t total = last - first + 1;
    const int32_t reportAfter = PdfReportAfterPage(total);
    if (progress)
        progress->BeginStep();
    jobThreads = platform::PlanJobThreads({CPictureCoders::DefaultThreads(), total, sourceBytes});
    builder->GetDocument()->LimitPageWriters(static_cast<int32_t>(jobThreads.pageWriters));
    int32_t drawn = 0;
    const PdfFontsAhead fontsAhead = PdfFontsAheadSetting();
    {
        // The reader starts the pictures of the pages it parses as their
        // bitmaps are kept, before the rest of their page is parsed.
        if (!pictureCoders)
            pictureCoders = std::make_unique<CPictureCoders>(jobThreads.pictureCoders);
        pageTaken.store(first - 1, std::memory_order_relaxed);
        keptPictures.met.clear();
        // Pictures started for pages that were not drawn go with them, once
        // the reader (destroyed before this) can start no more.
        struct EarlyScope {
            CGLADocManager& engine;
            ~EarlyScope()
            {
                engine.TakeKeptPictures();
                engine.DropEarlyPictures(std::numeric_limits<int32_t>::max());
            }
        } earlyScope{*this};
        CPdfPageReader reader(document, first, last, CPdfPageReader::kFirstFontBytes,
                              [this](int32_t page, int32_t objectNumber, int32_t maskKind,
                                     const HULKeptPageImage& kept) {
                                  StartKeptPicture(page, objectNumber, maskKind, kept);
                              });
        pageReader = &reader;
        struct ReaderScope {
            CPdfPageReader*& reader;
            ~ReaderScope() { reader = nullptr; }
        } readerScope{pageReader};
        pageWriting = jobThreads.pageWriters > 0;
        // The book's package and part schema are set up while the reader
        // parses the first page, not by the first flush after it.
        builder->StartPageSave();
        for (int32_t i = first; i <= last; ++i) {
            const int32_t number = context->FirstPageNumber + i - first;
            if (i > first && FlushesEachPage()) {
                // The page joins those the writers hold, if any (once they
                // hold as many as the builder keeps running, it waits).
                builder->StoreWrittenPages();
                builder->FlushFinishedPagesBeside();
            } else if ((i - first) % kPdfFlushBatch == 0) {
                StorePendingPictures(0);
                builder->FlushFinishedPagesBeside();
            } else {
                // The pages the last flush left to the builder go once written.
                builder->StoreWrittenPages();
            }
            // While the next page is parsed, the fonts' later glyphs are
            // converted: the end then mostly embeds what is written.
            while ((fontsAhead == PdfFontsAhead::BeforeEachPage ||
                    (fontsAhead == PdfFontsAhead::WhileWaiting && reader.WouldWait())) &&
                   ConvertFontAhead()) {
            }
            PdfPageData data;
            if (!reader.Next(data))
                break;
            auto fresh = std::make_unique<CZulPageBuilder>();
            if (int32_t failed = fresh->Initialize(builder)) {
                ReleasePageData(data);
                StorePendingPictures(0);
                return failed;
            }
            fresh->PageNumber = number;
            CZulPageBuilder* page = fresh.get();
            builder->AddPage(fresh.release());
            if (data.page && DrawPage(data, page) == QUIR_OK)
                ++drawn;
            SendPageEvent(number);
            const int32_t done = i - first + 1;
            if (estimator && done == reportAfter)
                estimator->Report(done, total - done);
            if (progress)
                progress->SetFraction(static_cast<float>(done) / static_cast<float>(total));
        }
    }
    // The reader's thread is through: the kernel is this thread's alone again.
    if (drawn == 0) {
        StorePendingPictures(0);
        ReportMessage("The pages of the PDF document could not be read.", QUIR_MESSAGE_ERROR);
        return QUIR_E_PDF_PAGE;
    }
    // The fonts are embedded before the last pages are stored, so that the
    // builder codes their cluster beside that flush, and while the last
    // pictures are coded. The last pages go the way the others went, not
    // through the save's own page loop; unless pictures are still coded,
    // they are written beside the fonts' embedding.
    builder->StoreWrittenPages();
    if (pageWriting && pendingPictures.empty())
        builder->FlushFinishedPagesBeside();
    AddOutline();
    EmbedFonts();
    StorePendingPictures(0);
    // The pool's last job is done: its threads end during the last flush
    // rather than when the engine goes.
    if (pictureCoders)
        pictureCoders->EndIdleThreads();
    builder->FlushFinishedPages();
    if (progress)
        progress->EndStep();
    return QUIR_OK;
}
