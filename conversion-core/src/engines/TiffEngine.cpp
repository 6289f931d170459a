/*
 * Converts a TIFF, optionally paired with a DjVu document for its hidden text, into output pages
 * showing each scan as a picture, with invisible text where there is any. Convert opens the
 * source, prepares the recogniser and fonts, and then hands over to BuildPages or, for one page
 * kept unchanged, BuildSinglePage. BuildPages decodes on its own thread, lets a pool reduce and
 * code the pictures, and places them in page order. Text arrives through AddTextRun and gathers in
 * m_currentText until HandTextToPage puts it on m_currentPage. FinishFonts runs last, when the
 * characters used are known.
 */
#include "engines/TiffEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/ConvertContext.h"
#include "core/CoreStreams.h"
#include "core/DocBuilder.h"
#include "core/Extensions.h"
#include "core/ImageReduce.h"
#include "core/OptionTests.h"
#include "core/PictureCoders.h"
#include "core/PageBuilder.h"
#include "base/WideText.h"
#include "engines/DjvuText.h"
#include "engines/ImageEngine.h"
#include "engines/PagePicture.h"
#include "engines/TiffPageReader.h"
#include "engines/TiffScan.h"
#include "fonts/FontSubsetEmbedder.h"
#include "mesloc/Mesloc.h"
#include "qob/objects/Font.h"
#include "qob/objects/Text.h"
#include "quircore/ConvertOptions.h"
#include "quircore/ResultCodes.h"

namespace {

// Finished pages are written eight at a time (as the PDF engine writes them).
constexpr int32_t kTiffFlushBatch = 8;

// A packed device-independent bitmap of a page: header, palette, rows.
std::vector<uint8_t> PackedDib(FIBITMAP* bitmap)
{
    std::vector<uint8_t> dib;
    if (!bitmap || !platform::fi::HasPixels(bitmap) || platform::fi::GetImageType(bitmap) != FIT_BITMAP)
        return dib;
    const BITMAPINFOHEADER* header = platform::fi::GetInfoHeader(bitmap);
    size_t paletteBytes = size_t(platform::fi::GetColorsUsed(bitmap)) * sizeof(RGBQUAD);
    size_t bitsBytes = size_t(platform::fi::GetPitch(bitmap)) * platform::fi::GetHeight(bitmap);
    // Header, palette and rows must lie back to back, as the recogniser reads them from one
    // pointer. An 8-bit page of 100 x 50 with 256 colours takes 40 + 1024 + 5000 = 6064 bytes; the
    // pitch already includes the padding of each row to 4 bytes.
    dib.resize(sizeof(BITMAPINFOHEADER) + paletteBytes + bitsBytes);
    std::memcpy(dib.data(), header, sizeof(BITMAPINFOHEADER));
    if (paletteBytes)
        std::memcpy(dib.data() + sizeof(BITMAPINFOHEADER), platform::fi::GetPalette(bitmap), paletteBytes);
    std::memcpy(dib.data() + sizeof(BITMAPINFOHEADER) + paletteBytes, platform::fi::GetBits(bitmap), bitsBytes);
    return dib;
}

}  // namespace

// The source opened as a multi-page bitmap, and its pages' directories for
// reading page after page in time proportional to the pages.
struct CTiff2QUIREngine::MultiPage {
    FIMULTIBITMAP* pages = nullptr;
    TiffPageReader reader;
    std::vector<uint64_t> directories;  // empty when the reader is not open
    ~MultiPage()
    {
        if (pages)
            platform::fi::CloseMultiBitmap(pages, 0);
    }
    // A copy of page `index` (from 0); null when it cannot be decoded.
    BitmapPtr Clone(int32_t index)
    {
        // The directory offsets lead straight to a page. LockPage is the fallback for when the
        // reader could not open the file, not for a page it fails to decode.
        if (index >= 0 && size_t(index) < directories.size())
            return reader.Load(directories[size_t(index)]);
        FIBITMAP* locked = platform::fi::LockPage(pages, index);
        if (!locked)
            return nullptr;
        BitmapPtr copy(platform::fi::Clone(locked));
        platform::fi::UnlockPage(pages, locked, FALSE);
        if (copy && !platform::fi::HasPixels(copy.get()))
            copy.reset();
        return copy;
    }
};

CTiff2QUIREngine::CTiff2QUIREngine() = default;

// The path serves the hidden text alone; the page images still come from the SourcePath given to
// Convert. A null path leaves m_djvuSource set with an empty path.
CTiff2QUIREngine::CTiff2QUIREngine(const char16_t* djvuPath)
    : m_djvuPath(djvuPath ? djvuPath : u""), m_djvuSource(true)
{
}

// The sink holds a bare pointer to this engine and would outlive it. It is cleared only when it
// still points here, so another engine's registration stays.
CTiff2QUIREngine::~CTiff2QUIREngine()
{
    if (OcrTextSink().sink == this)
        OcrTextSink().sink = nullptr;
}

double CTiff2QUIREngine::Unit() const
{
    return builder ? builder->GetUnit() : 0.1;
}

int32_t CTiff2QUIREngine::Convert(ConvertContext* context)
{
    if (!context || !context->SourcePath || !builder)
        return QUIR_E_SOURCE;
    std::string source;
    std::vector<TiffPageSize> sizes;
    bool readable = ToUtf8Path(context->SourcePath, source) && ScanTiffPages(source, sizes);
    // One page over the limit refuses the whole source before its pages are decoded; the product
    // is taken in 64 bits.
    for (const TiffPageSize& size : sizes)
        readable = readable && int64_t(size.width) * size.height <= kMaxImagePixels;
    MultiPage tiff;
    if (readable)
        tiff.pages = platform::fi::OpenMultiBitmap(FIF_TIFF, source.c_str(), FALSE, TRUE, FALSE, 0);
    if (tiff.pages && tiff.reader.Open(source)) {
        for (const TiffPageSize& size : sizes)
            tiff.directories.push_back(size.directory);
    }
    if (!tiff.pages) {
        ReportTableMessage(kMsgImageFileError, QUIR_MESSAGE_ERROR);
        if (estimator)
            estimator->EndStep();
        return QUIR_E_SOURCE;
    }
    int32_t count = platform::fi::GetPageCount(tiff.pages);
    // From here count is the number of the last page to convert, counted from 1; LastPage -1 means
    // up to the end. With 10 pages, FirstPage 3 and LastPage 6 it is 6, and n below is 4.
    if (context->LastPage != -1 && context->LastPage < count)
        count = context->LastPage;
    if (count < context->FirstPage) {
        if (estimator)
            estimator->EndStep();
        return QUIR_OK;
    }

    m_tempFolder = context->WorkingFolder ? context->WorkingFolder : builder->GetWorkingFolder();
    if (estimator) {
        int32_t n = count - context->FirstPage + 1;
        std::vector<float> weights(size_t(n), 0.2f);
        estimator->AddSubPhases(n, weights.data());
        const float closing[1] = {float(n * 0.05)};
        estimator->AddSubPhases(1, closing);
        estimator->BeginStep();
    }
    builder->GetPublicResources();
    if (options && options->QUIRFileType == kSubsetM)
        builder->EnsureStructureRoot();

    if ((options && options->OCRTiff) || m_djvuSource) {
        // A DjVu source needs this object even without recognition or the library: Load registers
        // the engine as the sink also when it fails, and the hidden text arrives through that
        // sink.
        m_ocr = std::make_unique<COCRInterFace>();
        m_ocrLoaded = m_ocr->Load(this, options ? options->AutoJust : 0) == 0;
        bool embed = (options && options->QUIRFileType == kSubsetA) || IsFaceEmbedded(options, kTextFace);
        if (embed && !m_fontCollector) {
            m_fontCollector = std::make_unique<FontSubsetEmbedder>();
            m_fontCollector->Open(kTextFace, options);
        }
    }
    ReportTableMessage(kMsgGeneratingPages, QUIR_MESSAGE_STATUS);

    int32_t result;
    if (count == 1 && GetUnchangeImage(options) && options->QUIRFileType == kSubsetA && !m_djvuSource)
        result = BuildSinglePage(tiff, context);
    else
        result = BuildPages(tiff, context, count);
    // Fonts wait for the last page, since any page may add characters to the subset.
    if (result == QUIR_OK && m_ocr && (m_ocrLoaded || m_djvuSource))
        result = FinishFonts();
    m_ocr.reset();
    return result;
}

// A page decoded on the engine's thread (the TIFF readers serve one thread)
// and reduced and coded by the pool; placed in page order.
struct CTiff2QUIREngine::CodedPage {
    BitmapPtr page;  // null: the page cannot be decoded
    QOBRect rect{};
    size_t bytes = 0;  // what the page holds while it is coded
    CodedPicture picture;
};

// BuildPages runs this on pool threads, several pages at once, so it changes nothing but out.
// Running out of memory is turned into encoded = false, as an exception must not leave a noexcept
// function. A null reduceOver keeps the bitmap's resolution.
void CTiff2QUIREngine::CodePageImage(FIBITMAP* bitmap, const QOBRect* reduceOver, CodedPicture& out,
                                     bool shareBytes) const noexcept
{
    try {
        BitmapPtr reduced = reduceOver ? ReduceBitmap(bitmap, *reduceOver, options) : nullptr;
        FIBITMAP* coded = reduced ? reduced.get() : bitmap;
        ImageEncoding encoding{2, kImageFormatPng, 0};
        if (GetUnchangeImage(options) && options->QUIRFileType == kSubsetA)
            encoding = {3, kImageFormatTiff, 0};
        else
            ChooseImageEncoding(coded, int32_t(platform::fi::GetBPP(coded)), options, encoding);
        // Size of the bitmap actually coded: after a reduction it differs from the page's, and
        // image object and key must agree with the bytes.
        out.width = int32_t(platform::fi::GetWidth(coded));
        out.height = int32_t(platform::fi::GetHeight(coded));
        out.format = encoding.format;
        out.encoded = EncodeBitmap(coded, encoding.format, encoding.flags, out.bytes);
        if (out.encoded && shareBytes)
            out.key = PictureKeyOfBytes(out.bytes, out.format, out.width, out.height);
    } catch (const std::bad_alloc&) {
        out.encoded = false;
    }
    if (!out.encoded)
        out.bytes.clear();
}

int32_t CTiff2QUIREngine::PlaceCodedPicture(CodedPicture& picture, double width, double height,
                                            CZulPageBuilder* page, const char16_t* sourcePath)
{
    int32_t format = picture.format;
    if (!picture.encoded) {
        // The image library cannot write the page so: the source file is stored.
        format = kImageFormatTiff;
        picture.bytes.clear();
        ReadWholeFile(sourcePath, picture.bytes);
    }
    // The key describes the coded bytes, so the source file stored in their place goes without
    // one.
    return PlacePicture(builder, page, picture.width, picture.height, picture.bytes, format, width, height,
                        GetQUIRVersion(options) == 0, picture.encoded ? picture.key : std::string());
}

int32_t CTiff2QUIREngine::BuildPages(MultiPage& tiff, ConvertContext* context, int32_t count)
{
    std::string djvu;
    if (m_djvuSource && m_ocr) {
        ToUtf8Path(m_djvuPath.c_str(), djvu);
        GetDjvuPageText(djvu, -1, nullptr);
    }
    const int32_t first = std::max(context->FirstPage, 1);
    // Sized once: the pool's jobs hold references to the slots, which growing the vector would
    // break. Slot 0 belongs to page first.
    std::vector<CodedPage> coded(size_t(std::max(count - first + 1, 0)));
    CPictureCoders coders;  // after `coded`: its jobs end before the pages go
    // Pages are decoded a few ahead of the page loop, as long as the pages
    // held stay within the pool's budget.
    const int32_t ahead = int32_t(2 * coders.Threads());
    size_t held = 0;
    int32_t decoded = first;
    const auto decodeNext = [&] {
        CodedPage& slot = coded[size_t(decoded - first)];
        slot.page = tiff.Clone(decoded - 1);
        if (slot.page) {
            // Taken from the page before any reduction, so the output page keeps its dimensions.
            slot.rect = ComputePageRect(slot.page.get(), Unit());
            // The page and the coder's rows and output.
            slot.bytes = size_t(platform::fi::GetPitch(slot.page.get())) * platform::fi::GetHeight(slot.page.get()) * 2;
            held += slot.bytes;
            coders.Submit([this, &slot] { CodePageImage(slot.page.get(), &slot.rect, slot.picture, true); },
                          slot.bytes);
        } else {
            // The empty job keeps job numbers equal to slot numbers, on which the Wait below
            // depends.
            coders.Submit([] {});  // the loop reports it in its turn
        }
        ++decoded;
    };
    int32_t result = QUIR_OK;
    int32_t pageNumber = context->FirstPageNumber;
    for (int32_t i = first; i <= count && result == QUIR_OK; ++i, ++pageNumber) {
        // Pages without a text layer are written eight at a time, so that the
        // book's pictures are not all held until the end.
        if (!m_ocr && i > first && (i - first) % kTiffFlushBatch == 0)
            if ((result = builder->FlushFinishedPages()) != QUIR_OK)
                break;
        // The current page is decoded whatever the budget, since Wait would otherwise expect a job
        // never submitted. Pages ahead are limited twice: with 4 threads, page 1 lets decoding run
        // up to page 9, unless held reaches the budget first.
        while (decoded <= count && (decoded == i || (decoded <= i + ahead && held < CPictureCoders::kDefaultBudget)))
            decodeNext();
        // The slot belongs to its job until this returns; only then may the loop read the picture
        // and release the page.
        coders.Wait(size_t(i - first));
        CodedPage& slot = coded[size_t(i - first)];
        m_currentPage = GetPageBuilder(pageNumber);
        if (!m_currentPage) {
            auto page = std::make_unique<CZulPageBuilder>();
            if (page->Initialize(builder) != QUIR_OK) {
                result = QUIR_E_NO_MEMORY;
                break;
            }
            page->PageNumber = pageNumber;
            m_currentPage = page.get();
            builder->AddPage(page.release());
        }
        if (!slot.page) {
            ReportTableMessage(kMsgImageFileError, QUIR_MESSAGE_ERROR);
            result = QUIR_E_SOURCE;
            break;
        }
        if (estimator)
            estimator->SetFraction(0.5f);
        m_currentPage->SetPageBoxes(slot.rect);
        // Works on the decoded page, not the reduced one, and comes before the picture, so the
        // text precedes it in the page's content.
        if (m_ocr)
            AddTextLayer(slot.page.get(), i);
        result = PlaceCodedPicture(slot.picture, slot.rect.right, slot.rect.bottom, m_currentPage,
                                   context->SourcePath);
        // Frees the decoded page and its coded bytes and lowers held, which lets the next pages be
        // decoded.
        held -= slot.bytes;
        slot = CodedPage{};

        SendPageEvent(pageNumber);
        char text[256];
        std::snprintf(text, sizeof text, LoadMultiLanguageString(kMsgGeneratingPage), pageNumber);
        ReportMessage(text, QUIR_MESSAGE_PAGE);
        if (estimator)
            estimator->EndStep();
    }
    if (m_djvuSource && m_ocr)
        GetDjvuPageText(djvu, -1, nullptr);
    return result;
}

void CTiff2QUIREngine::AddTextLayer(FIBITMAP* bitmap, int32_t sourcePage)
{
    // Document units per pixel: with a unit of 0.1 an inch has 254 units, so 96 dots per inch give
    // 254 / 96 = 2.646. The horizontal resolution serves both directions.
    float scale = float((25.4 / Unit()) / DotsPerInch(platform::fi::GetDotsPerMeterX(bitmap)));
    bool noHiddenText = true;
    if (m_djvuSource) {
        std::string djvu;
        ToUtf8Path(m_djvuPath.c_str(), djvu);
        // DjVu boxes count y from the bottom of the page, so the page height is passed to turn
        // them over; recognised boxes below already count downwards and pass 0.
        bool delivered = DjvuPageTextToSink(djvu, scale, float(platform::fi::GetHeight(bitmap)), sourcePage) != 0;
        if (delivered && m_currentText)
            HandTextToPage();
        m_currentText = nullptr;
        noHiddenText = !delivered;
    }
    // A TIFF is recognised whenever the library is loaded. A DjVu page is recognised only if it
    // gave no hidden text and the OCRDJVU option is set; with no library the call then simply
    // fails and the page stays without text.
    bool recognise = (m_ocrLoaded && !m_djvuSource) ||
                     (m_djvuSource && noHiddenText && options && options->OCRDJVU);
    if (!recognise)
        return;
    std::vector<uint8_t> dib = PackedDib(bitmap);
    if (dib.empty())
        return;
    ReportTableMessage(kMsgOcrStart, QUIR_MESSAGE_PAGE);
    m_ocr->RecognizePage(dib.data(), scale, 0.0f);
    ReportTableMessage(kMsgOcrEnd, QUIR_MESSAGE_PAGE);
    if (m_currentText)
        HandTextToPage();
    m_currentText = nullptr;
}

int32_t CTiff2QUIREngine::BuildSinglePage(MultiPage& tiff, ConvertContext* context)
{
    // Locked only to read its size and resolution; the picture itself is the source file's bytes,
    // stored as they are.
    FIBITMAP* locked = platform::fi::LockPage(tiff.pages, 0);
    if (!locked) {
        ReportTableMessage(kMsgImageFileError, QUIR_MESSAGE_ERROR);
        return QUIR_E_SOURCE;
    }
    QOBRect rect = ComputePageRect(locked, Unit());
    int32_t width = int32_t(platform::fi::GetWidth(locked)), height = int32_t(platform::fi::GetHeight(locked));
    platform::fi::UnlockPage(tiff.pages, locked, FALSE);

    CZulPageBuilder* page = GetPageBuilder(context->FirstPageNumber);
    if (!page) {
        auto fresh = std::make_unique<CZulPageBuilder>();
        if (fresh->Initialize(builder) != QUIR_OK)
            return QUIR_E_NO_MEMORY;
        fresh->PageNumber = context->FirstPageNumber;
        page = fresh.get();
        builder->AddPage(fresh.release());
    }
    page->SetPageBoxes(rect);
    std::vector<uint8_t> bytes;
    ReadWholeFile(context->SourcePath, bytes);
    return PlacePicture(builder, page, width, height, bytes, kImageFormatTiff, rect.right, rect.bottom,
                        GetQUIRVersion(options) == 0);
}

int32_t CTiff2QUIREngine::PlacePageImage(FIBITMAP* bitmap, double width, double height, CZulPageBuilder* page,
                                         const char16_t* sourcePath)
{
    CodedPicture picture;
    CodePageImage(bitmap, nullptr, picture);
    return PlaceCodedPicture(picture, width, height, page, sourcePath);
}

int32_t CTiff2QUIREngine::HandTextToPage()
{
    IQOBText* text = m_currentText;
    m_currentText = nullptr;
    if (!text || !m_currentPage)
        return QUIR_OK;
    m_currentPage->AddPageResource(text);
    auto* reference =
        static_cast<IQOBGraphicRef*>(builder->GetObjectFactory()->CreateObject(QOB_KIND_GRAPHIC_REF));
    if (!reference)
        return QUIR_E_NO_OBJECT;
    if (GetQUIRVersion(options) == 0)
        reference->SetBoundary(QOBRect{0.0, 0.0, 0.0, 0.0});
    reference->SetGraphicUnit(text);
    return m_currentPage->AddContent(reference);
}

int32_t CTiff2QUIREngine::StartText(double points)
{
    IQOBObjectFactory* factory = builder ? builder->GetObjectFactory() : nullptr;
    if (!factory)
        return QUIR_E_NO_OBJECT;
    // One font object serves all the text of the document; FinishFonts adds it to the public
    // resources.
    if (!m_font) {
        m_font = static_cast<IQOBFont*>(factory->CreateObject(QOB_KIND_FONT));
        if (!m_font)
            return QUIR_E_NO_OBJECT;
        m_font->SetFontName(kTextFace);
    }
    m_currentText = static_cast<IQOBText*>(factory->CreateObject(QOB_KIND_TEXT));
    if (!m_currentText)
        return QUIR_E_NO_OBJECT;
    m_currentText->SetFontSize(points);
    m_currentText->SetFont(m_font);
    // The page still shows only the scan; the text lies there unseen.
    m_currentText->SetInvisible(true);
    return QUIR_OK;
}

int32_t CTiff2QUIREngine::AddTextRun(int32_t size, const char16_t* text, int32_t x, int32_t y, bool sizeChanged)
{
    if (size == 0 || !text || !*text)
        return QUIR_OK;
    // Takes size in tenths of a millimetre, 254 to the inch: 35 gives 35 * 72 / 254 = 9.92 points.
    float points = float(size * 72) / 254.0f;
    // A text object has one font size, so a change closes the current one first. A new page starts
    // with none open and gets its own even when the size is unchanged.
    if (sizeChanged && m_currentText)
        HandTextToPage();
    if (!m_currentText)
        if (int32_t code = StartText(points))
            return code;
    TextCodeRecord code{};
    code.text = text;
    code.x = x;
    code.y = y;
    m_currentText->AddTextCode(code);
    if (m_fontCollector)
        for (const char16_t* c = text; *c; ++c)
            m_fontCollector->AddCode(*c, 0);
    return QUIR_OK;
}

int32_t CTiff2QUIREngine::FinishFonts()
{
    if (m_fontCollector) {
        if (!m_fontFile) {
            m_fontFile = static_cast<IQOBFontPackage*>(builder->GetObjectFactory()->CreateObject(QOB_KIND_FONT_PACKAGE));
            if (!m_fontFile)
                return QUIR_E_NO_OBJECT;
            builder->AddPublicResource(m_fontFile);
        }
        m_fontCollector->WriteEmbedded(m_fontFile, m_font, m_tempFolder.c_str());
        m_fontCollector.reset();
    }
    // A conversion that met no text leaves m_font null, and then no font is added.
    if (m_font)
        builder->AddPublicResource(m_font);
    return QUIR_OK;
}
