#pragma once
// CDDjVu: renders every page of a DjVu document, at its full pixel size,
// into one multi-page TIFF file (one directory per page, in page order).
// Bitonal pages become 1-bit pages (CCITT group 4 when libtiff has it),
// all others 24-bit RGB pages stored as JPEG of quality 75 (YCbCr).
//
// Errors are written to the standard error stream as one line "ddjvu: "
// and the message, and end the run with a failure: the TIFF file is then
// incomplete and must not be used. One object per run, on the caller's
// stack.
#include <cstdint>
#include <string>

class IDKEstimateEngine;

struct ddjvu_context_s;
struct ddjvu_document_s;
struct tiff;

class CDDjVu
{
public:
    CDDjVu() = default;
    virtual ~CDDjVu();
    CDDjVu(const CDDjVu&) = delete;
    CDDjVu& operator=(const CDDjVu&) = delete;

    // input, output: UTF-8 paths. 0 when every page was written; 1 on the
    // first error. With an estimator: one sub-phase of weight 0.5 per page.
    int32_t Convert(const std::string& input, const std::string& output, IDKEstimateEngine* estimator);

    // Takes one option ("-format=tiff", "-jpeg=75", "--quality=75"): true
    // when it is known and its value valid.
    bool ParseOption(const std::string& option);

private:
    bool DoPage(int32_t pageNumber);
    bool Fail(const std::string& message);

    char m_format = 0;       // 't': TIFF
    int32_t m_quality = 0;   // JPEG quality of colour pages
    std::string m_pages;     // "1-$": every page
    std::string m_input, m_output;
    tiff* m_tiff = nullptr;
    ddjvu_context_s* m_context = nullptr;
    ddjvu_document_s* m_document = nullptr;
};

// Renders the DjVu file into the TIFF file (UTF-8 paths): 0 on success,
// 16913 when the document or a page cannot be rendered or written.
int32_t ConvertDjvuToTiff(const std::string& djvuPath, const std::string& tiffPath, IDKEstimateEngine* estimator);
