// DjVu decoding with DjVuLibre over the whole input in memory.
#include <libdjvu/ddjvuapi.h>

#include <cstring>
#include <memory>

#include "ImageDecoders.h"

namespace {

// Renders the first page of a DjVu document into rows of samples in m_output. DecodeAll creates
// the context and document, then pumps messages until the document and the page are decoded,
// feeding the input when the library asks for its stream. DjvuHandles owns the library objects, so
// each early return releases whatever was created by then.
struct DjvuHandles {
    ddjvu_context_t* context = nullptr;
    ddjvu_document_t* document = nullptr;
    ddjvu_page_t* page = nullptr;
    ddjvu_format_t* format = nullptr;
    // Releases dependants first: the page before its document, the document before the context.
    ~DjvuHandles()
    {
        if (format)
            ddjvu_format_release(format);
        if (page)
            ddjvu_page_release(page);
        if (document)
            ddjvu_document_release(document);
        if (context)
            ddjvu_context_release(context);
    }
};

// Answers the library's messages: the main stream gets the input, any other
// stream (an indirect document's parts) is refused.
void PumpDjvu(DjvuHandles* h, const std::vector<uint8_t>& input, bool wait)
{
    // Blocks until a message arrives, so the callers' decoding_done loops do not spin.
    if (wait)
        ddjvu_message_wait(h->context);
    while (const ddjvu_message_t* message = ddjvu_message_peek(h->context)) {
        if (message->m_any.tag == DDJVU_NEWSTREAM) {
            const int id = message->m_newstream.streamid;
            if (id == 0)
                ddjvu_stream_write(h->document, id, reinterpret_cast<const char*>(input.data()),
                                   static_cast<unsigned long>(input.size()));
            // The last argument is the stop flag: 0 ends the main stream normally, 1 aborts any
            // other.
            ddjvu_stream_close(h->document, id, id != 0);
        }
        ddjvu_message_pop(h->context);
    }
}

}  // namespace

bool CDjvuDecoder::TakeParams(const void* params)
{
    m_components = 3;
    m_bits = 8;
    if (params) {
        FilterDjvuParams p;
        std::memcpy(&p, params, sizeof(p));
        m_components = p.components == 1 ? 1 : 3;
        m_bits = p.bitsPerComponent == 1 ? 1 : 8;
    }
    return true;
}

bool CDjvuDecoder::DecodeAll(const std::vector<uint8_t>& input)
{
    DjvuHandles h;
    h.context = ddjvu_context_create("dravo");
    if (!h.context)
        return false;
    // With no URL, the library asks for the data through a DDJVU_NEWSTREAM message, which PumpDjvu
    // answers.
    h.document = ddjvu_document_create(h.context, nullptr, 0);
    if (!h.document)
        return false;
    PumpDjvu(&h, input, false);
    while (!ddjvu_document_decoding_done(h.document))
        PumpDjvu(&h, input, true);
    if (ddjvu_document_decoding_error(h.document) || ddjvu_document_get_pagenum(h.document) < 1)
        return false;
    h.page = ddjvu_page_create_by_pageno(h.document, 0);
    if (!h.page)
        return false;
    while (!ddjvu_page_decoding_done(h.page))
        PumpDjvu(&h, input, true);
    if (ddjvu_page_decoding_error(h.page))
        return false;
    const int64_t width = ddjvu_page_get_width(h.page);
    const int64_t height = ddjvu_page_get_height(h.page);
    // A bitonal page is given as 1 bit per pixel even when 8 bits were asked for.
    const bool bitonal = m_bits == 1 || ddjvu_page_get_type(h.page) == DDJVU_PAGETYPE_BITONAL;
    // Bitonal rows are padded to whole bytes: 100 pixels take (100 + 7) / 8 = 13 bytes, against
    // 300 in RGB.
    const int64_t row = bitonal ? (width + 7) / 8 : width * (m_components == 1 ? 1 : 3);
    if (width <= 0 || height <= 0 || row * height > kMaxOutput)
        return false;
    h.format = ddjvu_format_create(bitonal ? DDJVU_FORMAT_MSBTOLSB
                                   : m_components == 1 ? DDJVU_FORMAT_GREY8
                                                       : DDJVU_FORMAT_RGB24,
                                   0, nullptr);
    if (!h.format)
        return false;
    // Both settings are needed for top-down output: rows stored from the top, and y counted
    // downwards.
    ddjvu_format_set_row_order(h.format, 1);
    ddjvu_format_set_y_direction(h.format, 1);
    // The fill is white in either format, as the bitonal bits are inverted after rendering.
    m_output.assign(static_cast<size_t>(row * height), bitonal ? 0x00 : 0xFF);
    // The same rectangle serves as page and render area, so the whole page comes out unscaled.
    ddjvu_rect_t rect{0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height)};
    if (!ddjvu_page_render(h.page, DDJVU_RENDER_COLOR, &rect, &rect, h.format, static_cast<unsigned long>(row),
                           reinterpret_cast<char*>(m_output.data())))
        return false;
    if (bitonal)
        for (auto& byte : m_output)
            byte = static_cast<uint8_t>(~byte);  // 1 was black
    return true;
}
