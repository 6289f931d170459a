#pragma once
// CDjVuTxt: reads the hidden text of DjVu pages word by word with each
// word's box, for the invisible text layer of DjVu sources.
//
// The process-wide reader behind GetDjvuPageText is made on first use and
// kept, whatever path later calls give, until a call with page -1 releases
// it; the TIFF engine releases it before and after its page loop. It takes
// no lock: one conversion at a time per process.
#include <cstdint>
#include <string>

#include <libdjvu/miniexp.h>

struct ddjvu_context_s;
struct ddjvu_document_s;

// Receives one leaf of the text: its box in page pixels (origin at the
// bottom left, y upwards), its text in the ANSI code page, the byte length
// of the text with its terminator, the language 2052 and two zeros.
using DjvuTextCallback = int32_t (*)(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, const char* text,
                                     int32_t length, int32_t language, int32_t reserved1, int32_t reserved2);

class CDjVuTxt
{
public:
    CDjVuTxt() = default;
    virtual ~CDjVuTxt();
    CDjVuTxt(const CDjVuTxt&) = delete;
    CDjVuTxt& operator=(const CDjVuTxt&) = delete;

    // Opens the document (UTF-8 path) and waits until it is decoded. False
    // when it cannot be opened; the error goes to the standard error stream.
    bool Open(const std::string& path);
    // Delivers the leaves of page `page` (from 1) at word detail in reading
    // order, and writes the page's text tree to the standard output. False
    // when the page has no text or the document is not open.
    bool GetPageText(int32_t page, DjvuTextCallback callback);

private:
    void Walk(miniexp_t zone);

    std::string m_path;
    std::string m_detail = "word";
    ddjvu_context_s* m_context = nullptr;
    ddjvu_document_s* m_document = nullptr;
    DjvuTextCallback m_callback = nullptr;
};

// The process-wide reader: page -1 releases it; any other page opens it on
// `path` when none exists and delivers that page. Always 0.
int32_t GetDjvuPageText(const std::string& path, int32_t page, DjvuTextCallback callback);

// Resets the OCR text sink to (scale, pageHeight) and delivers the page's
// hidden text to it. 1 when any text was delivered, else 0.
int32_t DjvuPageTextToSink(const std::string& path, float scale, float pageHeight, int32_t page);
