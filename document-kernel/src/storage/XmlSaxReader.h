#pragma once
// CXmlSaxReader: reads XML text with Expat (UTF-8 build) in 65536-byte
// chunks and hands UTF-16 events to its handler. Text between two tags is
// gathered and delivered whole.
#include <expat.h>

#include <string>

#include "storage/SaxHandler.h"
#include "storage/Utf8Text.h"

class CXmlSaxReader final : public IXmlSaxReader {
public:
    static constexpr int32_t kChunkSize = 65536;

    CXmlSaxReader();
    ~CXmlSaxReader() override;
    CXmlSaxReader(const CXmlSaxReader&) = delete;
    CXmlSaxReader& operator=(const CXmlSaxReader&) = delete;

    void SetHandler(IXmlSaxHandler* handler) override { m_handler = handler; }
    void SetUserData(int32_t data) override { m_userData = data; }
    IXmlSaxHandler* GetHandler() override { return m_handler; }
    int32_t GetUserData() override { return m_userData; }
    int32_t ParseMemory(const void* bytes, int64_t length) override;
    int32_t ParseByteSource(CFileStream*) override { return SAX_E_NOT_SUPPORTED; }
    int32_t ParseStream(IEosStream* stream) override;
    int32_t ParseText(const char16_t* text) override;

private:
    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL OnEnd(void* data, const XML_Char* name);
    void Start(const XML_Char* name, const XML_Char** attributes);
    void End(const XML_Char* name);
    static void XMLCALL OnText(void* data, const XML_Char* text, int length);
    void FlushText();
    // A handler that raises an error ends the parse as failed; no later
    // event reaches it.
    void StopOnError();

    IXmlSaxHandler* m_handler = nullptr;
    int32_t m_userData = 0;
    XML_Parser m_parser;
    int32_t m_skipDepth = 0;
    bool m_aborted = false;
    zem::CUtf16Scratch m_element;
    zem::CUtf16Scratch m_attributeName;
    std::string m_pending;         // UTF-8 text since the last tag
    zem::CUtf16Scratch m_scratch;  // attribute values, the flushed text
};
