/*
 * Renders a DjVu document into a TIFF file page by page. Convert opens the document, waits for its
 * decoding and calls DoPage for each page in turn; DoPage decodes, renders into a memory buffer
 * and writes that buffer row by row as one TIFF directory. The context, document and TIFF handles
 * live in the object, so after a failure at any step the destructor releases what was opened.
 */
#include "engines/DjvuRender.h"

#include <libdjvu/ddjvuapi.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engines/DjvuMessages.h"
#include "platform/ImageLibrary.h"
#include "qob/QOBEstimate.h"
#include "quircore/ResultCodes.h"

namespace {

constexpr const char* kRenderProgram = "ddjvu";
constexpr int32_t kDefaultQuality = 75;
// A page buffer larger than this is refused rather than allocated.
constexpr uint64_t kMaxPageBytes = uint64_t(1) << 30;

// Text that does not fit is cut at 1023 bytes, so a very long path shortens the message.
std::string Formatted(const char* format, const std::string& text)
{
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format, text.c_str());
    return buffer;
}

// A format with a single %ld ignores the second number.
std::string Formatted(const char* format, long first, long second = 0)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, first, second);
    return buffer;
}

// Falls back when this libtiff was built without the preferred codec: first to PackBits, then to
// no compression.
uint16_t ChooseCompression(uint16_t preferred)
{
    if (TIFFIsCODECConfigured(preferred))
        return preferred;
    if (TIFFIsCODECConfigured(COMPRESSION_PACKBITS))
        return COMPRESSION_PACKBITS;
    return COMPRESSION_NONE;
}

struct FormatDeleter {
    void operator()(ddjvu_format_t* format) const { ddjvu_format_release(format); }
};
struct PageDeleter {
    void operator()(ddjvu_page_t* page) const { ddjvu_page_release(page); }
};

}  // namespace

CDDjVu::~CDDjVu()
{
    // The document belongs to the context, so it is released before it. m_tiff is still set here
    // only when Convert did not reach its own close.
    if (m_tiff)
        TIFFClose(m_tiff);
    if (m_document)
        ddjvu_document_release(m_document);
    if (m_context)
        ddjvu_context_release(m_context);
}

// Always returns false, so DoPage can return the call directly, while Convert uses the comma
// operator to turn it into 1.
bool CDDjVu::Fail(const std::string& message)
{
    ReportDjvuError(kRenderProgram, message.c_str());
    return false;
}

bool CDDjVu::ParseOption(const std::string& option)
{
    std::string text = option;
    // One or two leading dashes are dropped, so "--quality=75" splits into "quality" and "75".
    // Without '=' the value is empty, which both known options refuse.
    if (text.rfind("--", 0) == 0)
        text.erase(0, 2);
    else if (text.rfind("-", 0) == 0)
        text.erase(0, 1);
    size_t equals = text.find('=');
    std::string name = text.substr(0, equals);
    std::string value = equals == std::string::npos ? std::string() : text.substr(equals + 1);
    if (name == "format") {
        if (value != "tiff" && value != "tif")
            return false;
        m_format = 't';
        return true;
    }
    if (name == "jpeg" || name == "quality") {
        // At most three digits reach stoi, so it can neither throw nor overflow.
        if (value.empty() || value.size() > 3 || value.find_first_not_of("0123456789") != std::string::npos)
            return false;
        int32_t quality = std::stoi(value);
        if (quality < 25 || quality > 150)
            return false;
        m_quality = quality;
        return true;
    }
    return false;
}

int32_t CDDjVu::Convert(const std::string& input, const std::string& output, IDKEstimateEngine* estimator)
{
    // Sets the format and quality for this run: m_quality is 75 from here on.
    ParseOption("-format=tiff");
    ParseOption("-jpeg=" + std::to_string(kDefaultQuality));
    m_input = input;
    m_output = output;
    if (m_output.empty())
        return Fail("Tiff output requires a valid output file name."), 1;
    if (m_input.empty())
        return Fail(Formatted("Cannot open djvu document '%s'.", m_input)), 1;

    m_context = ddjvu_context_create(kRenderProgram);
    if (!m_context)
        return Fail("Cannot create djvu context."), 1;
    m_document = ddjvu_document_create_by_filename_utf8(m_context, m_input.c_str(), 1);
    if (!m_document)
        return Fail(Formatted("Cannot open djvu document '%s'.", m_input)), 1;
    // DjVuLibre decodes in the background and posts messages as it goes; each wait sleeps until
    // one arrives, then the state is tested again.
    while (!ddjvu_document_decoding_done(m_document))
        DrainDjvuMessages(m_context, true, kRenderProgram);
    DrainDjvuMessages(m_context, false, kRenderProgram);
    // Decoding also counts as done when it failed, so the error is asked for separately.
    if (ddjvu_document_decoding_error(m_document))
        return Fail(Formatted("Cannot open djvu document '%s'.", m_input)), 1;

    int32_t pages = ddjvu_document_get_pagenum(m_document);
    if (pages <= 0)
        return Fail(Formatted("Cannot access page %ld.", 1)), 1;
    if (estimator) {
        std::vector<float> weights(size_t(pages), 0.5f);
        estimator->AddSubPhases(pages, weights.data());
        estimator->BeginStep();
    }
    for (int32_t page = 1; page <= pages; ++page) {
        if (!DoPage(page))
            return 1;
        if (estimator)
            estimator->EndStep();
    }
    // DoPage writes a page's directory only when the next page starts, so the last one is
    // completed by this flush and the close.
    if (!TIFFFlush(m_tiff))
        return Fail("Error while flushing tiff file."), 1;
    // m_tiff is cleared first so that the destructor does not close the file a second time.
    TIFF* tiff = m_tiff;
    m_tiff = nullptr;
    TIFFClose(tiff);
    return 0;
}

bool CDDjVu::DoPage(int32_t pageNumber)
{
    // Pages count from 1 here but from 0 in DjVuLibre.
    std::unique_ptr<ddjvu_page_t, PageDeleter> page(ddjvu_page_create_by_pageno(m_document, pageNumber - 1));
    if (!page)
        return Fail(Formatted("Cannot access page %ld.", pageNumber));
    while (!ddjvu_page_decoding_done(page.get()))
        DrainDjvuMessages(m_context, true, kRenderProgram);
    DrainDjvuMessages(m_context, false, kRenderProgram);
    if (ddjvu_page_decoding_error(page.get()))
        return Fail(Formatted("Cannot access page %ld.", pageNumber));

    // The file is created only after the first page has decoded, so a document that fails before
    // that leaves no output. For later pages TIFFWriteDirectory finishes the previous page and
    // starts a new directory.
    if (!m_tiff) {
        platform::QuietTiffMessages();
        m_tiff = TIFFOpen(m_output.c_str(), "w");
        if (!m_tiff)
            return Fail(Formatted("Cannot open output tiff file '%s'.", m_output));
    } else if (!TIFFWriteDirectory(m_tiff)) {
        return Fail("Problem writing TIFF directory.");
    }

    int32_t width = ddjvu_page_get_width(page.get());
    int32_t height = ddjvu_page_get_height(page.get());
    int32_t dpi = ddjvu_page_get_resolution(page.get());
    if (width <= 0 || height <= 0)
        return Fail(Formatted("Cannot access page %ld.", pageNumber));
    bool bitonal = ddjvu_page_get_type(page.get()) == DDJVU_PAGETYPE_BITONAL;

    std::unique_ptr<ddjvu_format_t, FormatDeleter> format(
        ddjvu_format_create(bitonal ? DDJVU_FORMAT_MSBTOLSB : DDJVU_FORMAT_RGB24, 0, nullptr));
    if (!format)
        return Fail("Cannot determine pixel style");
    // Both settings mean top to bottom, so the first row in the buffer is the top of the page, as
    // ORIENTATION_TOPLEFT and the write loop expect.
    ddjvu_format_set_row_order(format.get(), 1);
    ddjvu_format_set_y_direction(format.get(), 1);

    // Rows are padded to whole bytes: a width of 2550 takes 319 bytes as 1-bit and 7650 as RGB.
    // The 64-bit product with the height cannot overflow, even for the largest int32_t sizes.
    uint64_t rowSize = bitonal ? (uint64_t(width) + 7) / 8 : uint64_t(width) * 3;
    if (rowSize * uint64_t(height) > kMaxPageBytes)
        return Fail("Cannot allocate image buffer");
    std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[rowSize * height]);
    if (!image)
        return Fail("Cannot allocate image buffer");
    // White: 0 bits for 1-bit pages (0 is white there), 0xFF for RGB.
    std::memset(image.get(), bitonal ? 0x00 : 0xFF, rowSize * height);
    // The same rectangle serves as page and as drawn area, so one page pixel gives one output
    // pixel without scaling.
    ddjvu_rect_t rect{0, 0, unsigned(width), unsigned(height)};
    ddjvu_page_render(page.get(), DDJVU_RENDER_COLOR, &rect, &rect, format.get(), (unsigned long)rowSize,
                      reinterpret_cast<char*>(image.get()));
    DrainDjvuMessages(m_context, false, kRenderProgram);

    // 300 dpi stands in when the page gives no resolution.
    float resolution = dpi > 0 ? float(dpi) : 300.0f;
    TIFFSetField(m_tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(m_tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(m_tiff, TIFFTAG_XRESOLUTION, resolution);
    TIFFSetField(m_tiff, TIFFTAG_YRESOLUTION, resolution);
    TIFFSetField(m_tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(m_tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // JPEG strips need a row count that is a multiple of 16 with libtiff's default colour
    // subsampling; 64 fits.
    TIFFSetField(m_tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(64));
    if (bitonal) {
        TIFFSetField(m_tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(1));
        TIFFSetField(m_tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(m_tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        TIFFSetField(m_tiff, TIFFTAG_COMPRESSION, ChooseCompression(COMPRESSION_CCITTFAX4));
        // DjVuLibre sets a bit for black, so 0 must be declared as white or the page would come
        // out inverted.
        TIFFSetField(m_tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    } else {
        uint16_t compression = ChooseCompression(m_quality > 0 ? COMPRESSION_JPEG : COMPRESSION_PACKBITS);
        TIFFSetField(m_tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
        TIFFSetField(m_tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
        TIFFSetField(m_tiff, TIFFTAG_COMPRESSION, compression);
        // The JPEG tags exist only once the JPEG codec is chosen, so COMPRESSION is set before
        // them. JPEGCOLORMODE_RGB lets the rows be passed as RGB while libtiff stores YCbCr.
        if (compression == COMPRESSION_JPEG) {
            TIFFSetField(m_tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
            TIFFSetField(m_tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            TIFFSetField(m_tiff, TIFFTAG_JPEGQUALITY, int(m_quality));
        } else {
            TIFFSetField(m_tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        }
    }
    // Asked after all tags are set, because the result depends on them. TIFFWriteScanline takes
    // this many bytes per row, so a different rowSize would shift rows or read past the buffer.
    tmsize_t scanline = TIFFScanlineSize(m_tiff);
    if (uint64_t(scanline) != rowSize)
        return Fail(Formatted("internal error (%ld!=%ld)", long(scanline), long(rowSize)));
    for (int32_t y = 0; y < height; ++y) {
        if (TIFFWriteScanline(m_tiff, image.get() + uint64_t(y) * rowSize, uint32_t(y), 0) < 0)
            return Fail("Problem writing TIFF directory.");
    }
    return true;
}

// A fresh renderer for each call; its destructor releases all handles on return, and its 1 becomes
// QUIR_E_RASTER.
int32_t ConvertDjvuToTiff(const std::string& djvuPath, const std::string& tiffPath, IDKEstimateEngine* estimator)
{
    CDDjVu renderer;
    return renderer.Convert(djvuPath, tiffPath, estimator) == 0 ? 0 : QUIR_E_RASTER;
}
