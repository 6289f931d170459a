/*
 * Drives Expat over a byte stream, a memory block or a UTF-16 string and passes what it finds to
 * an IXmlSaxHandler. Expat gets the reader as user data, so the static callbacks can forward to
 * Start and End or gather text in m_pending, which the next tag flushes before its own event.
 * m_skipDepth and m_aborted decide whether an event still goes through. Nothing here resets the
 * Expat parser or m_aborted, so use a new reader for each document.
 */
#include "storage/XmlSaxReader.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <new>

#include "base/EosStream.h"
#include "platform/CodePage.h"
#include "storage/Utf8Text.h"

CXmlSaxReader::CXmlSaxReader() : m_parser(XML_ParserCreate(nullptr))
{
    if (!m_parser)
        return;
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &CXmlSaxReader::OnStart, &CXmlSaxReader::OnEnd);
    XML_SetCharacterDataHandler(m_parser, &CXmlSaxReader::OnText);
}

CXmlSaxReader::~CXmlSaxReader()
{
    if (m_parser)
        XML_ParserFree(m_parser);
}

IXmlSaxReader* CreateSaxReader()
{
    return new (std::nothrow) CXmlSaxReader();
}

void CXmlSaxReader::FlushText()
{
    if (m_pending.empty())
        return;
    SaxValue value;
    value.kind = SAX_VALUE_TEXT;
    value.text = m_scratch.Assign(m_pending);
    m_pending.clear();
    m_handler->Characters(&value);
}

void CXmlSaxReader::StopOnError()
{
    m_aborted = true;
    // XML_FALSE makes the stop final, so the running parse call returns an error and the caller
    // gets SAX_E_PARSE. Expat may still deliver a callback after this, which is why Start and End
    // also test m_aborted.
    XML_StopParser(m_parser, XML_FALSE);
}

void XMLCALL CXmlSaxReader::OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto* self = static_cast<CXmlSaxReader*>(data);
    // Exceptions must not unwind through Expat's C frames, so they end here and become a stopped
    // parse.
    try {
        self->Start(name, attributes);
    } catch (...) {
        self->StopOnError();
    }
}

void CXmlSaxReader::Start(const XML_Char* name, const XML_Char** attributes)
{
    if (!m_handler || m_aborted)
        return;
    if (m_skipDepth >= 1) {
        ++m_skipDepth;
        return;
    }
    FlushText();
    if (m_handler->StartElement(m_element.Assign(name)) != 0) {
        // A nonzero answer drops the whole element: attributes, content and EndElement. For a
        // refused <a><b/></a> the depth goes 1, 2, 1, 0, and events resume after </a>.
        m_skipDepth = 1;
        return;
    }
    for (const XML_Char** pair = attributes; pair[0] && pair[1]; pair += 2) {
        const char16_t* attributeName = m_attributeName.Assign(pair[0]);
        SaxValue value;
        value.kind = SAX_VALUE_TEXT;
        value.text = m_scratch.Assign(pair[1]);
        m_handler->Attribute(attributeName, &value);
    }
}

void XMLCALL CXmlSaxReader::OnEnd(void* data, const XML_Char* name)
{
    auto* self = static_cast<CXmlSaxReader*>(data);
    try {
        self->End(name);
    } catch (...) {
        self->StopOnError();
    }
}

void CXmlSaxReader::End(const XML_Char* name)
{
    if (!m_handler || m_aborted)
        return;
    if (m_skipDepth >= 1) {
        --m_skipDepth;
        return;
    }
    FlushText();
    m_handler->EndElement(m_element.Assign(name));
}

void XMLCALL CXmlSaxReader::OnText(void* data, const XML_Char* text, int length)
{
    auto* self = static_cast<CXmlSaxReader*>(data);
    if (!self->m_handler || self->m_skipDepth >= 1 || length < 0)
        return;
    try {
        self->m_pending.append(text, static_cast<size_t>(length));
    } catch (...) {
        self->StopOnError();
    }
}

int32_t CXmlSaxReader::ParseStream(IEosStream* stream)
{
    if (!stream)
        return SAX_E_INVALID_ARG;
    if (!m_parser)
        return SAX_E_PARSE;
    try {
        if (m_handler)
            m_handler->StartDocument();
        bool failed = false;
        for (;;) {
            void* buffer = XML_GetBuffer(m_parser, kChunkSize);
            if (!buffer)
                return SAX_E_NO_MEMORY;
            int64_t got = 0;
            int32_t code = stream->Read(buffer, kChunkSize, got);
            if (code != EOS_OK)
                return code;
            // A short read marks the end of input, so the stream must fill the buffer until then.
            // Input of exactly 65536 bytes takes a second read of 0 bytes, passed on as the final
            // chunk.
            bool last = got < kChunkSize;
            if (XML_ParseBuffer(m_parser, static_cast<int>(got), last) == XML_STATUS_ERROR) {
                failed = true;
                break;
            }
            if (last)
                break;
        }
        // A syntax error still gets EndDocument, a handler that threw does not. Read errors and
        // lack of memory return earlier, without it.
        if (m_handler && !m_aborted)
            m_handler->EndDocument();
        return failed ? SAX_E_PARSE : SAX_OK;
    } catch (const std::bad_alloc&) {
        return SAX_E_NO_MEMORY;
    } catch (...) {
        return SAX_E_PARSE;
    }
}

int32_t CXmlSaxReader::ParseMemory(const void* bytes, int64_t length)
{
    return ParseMemoryAsStream(*this, bytes, length);
}

// The text goes to Expat as UTF-8 with its byte count in one final chunk.
int32_t CXmlSaxReader::ParseText(const char16_t* text)
{
    if (!m_parser)
        return SAX_E_PARSE;
    if (!text)
        return SAX_E_INVALID_ARG;
    // Text that fails to convert becomes an empty document, which Expat rejects, so the result is
    // SAX_E_PARSE.
    std::string utf8 = platform::Utf16ToUtf8(text).value_or(std::string());
    if (utf8.size() > static_cast<size_t>(INT32_MAX))
        return SAX_E_PARSE;
    if (m_handler)
        m_handler->StartDocument();
    bool ok = XML_Parse(m_parser, utf8.data(), static_cast<int>(utf8.size()), 1) != XML_STATUS_ERROR;
    if (m_handler && !m_aborted)
        m_handler->EndDocument();
    return ok ? SAX_OK : SAX_E_PARSE;
}
