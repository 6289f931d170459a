#include "kernel/XmlPart.h"

#include <cstdint>
#include <vector>

#include "base/EosStream.h"
#include "base/XmlSxcWriter.h"
#include "base/XmlWriter.h"
#include "qob/QOBReturnCodes.h"

CXmlPart::~CXmlPart()
{
    delete m_writer;  // the coder too
    delete m_stream;
}

bool CXmlPart::Reset()
{
    delete m_writer;
    m_writer = nullptr;
    m_coder = nullptr;
    m_coded = m_refused = false;
    delete m_stream;
    m_stream = nullptr;
    return CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, 0, &m_stream) == EOS_OK && m_stream != nullptr;
}

int32_t CXmlPart::Begin(bool fragment)
{
    if (!Reset())
        return QOB_E_XML_DOCUMENT;
    m_writer = CreateXmlTextWriter(m_stream);
    if (m_writer == nullptr)
        return QOB_E_XML_DOCUMENT;
    if (!fragment)
        return m_writer->StartDocument(nullptr);
    XmlWriterOptions options;
    options.omitByteOrderMark = true;
    options.omitDeclaration = true;
    return m_writer->StartDocument(&options);
}

int32_t CXmlPart::BeginCoded(const SchemaRef* schema)
{
    if (schema == nullptr)
        return Begin(false);
    // The stream stays empty until End puts the coded bytes in.
    if (!Reset())
        return QOB_E_XML_DOCUMENT;
    m_coder = CreateXmlSxcWriter(*schema);
    m_writer = m_coder;
    if (m_writer == nullptr)
        return QOB_E_XML_DOCUMENT;
    m_coded = true;
    return m_writer->StartDocument(nullptr);
}

int32_t CXmlPart::End()
{
    if (m_writer == nullptr)
        return QOB_E_FAIL;
    int32_t code = m_writer->EndDocument();
    if (code == 0 && m_coder != nullptr) {
        std::vector<uint8_t> coded;
        m_refused = m_coder->Finish(coded, SIZE_MAX) != SxcMemoryResult::Done;
        if (!m_refused && (code = m_stream->Open(EOS_MODE_WRITE)) == EOS_OK) {
            code = m_stream->Write(coded.data(), static_cast<int64_t>(coded.size()));
            const int32_t closed = m_stream->Close();
            if (code == EOS_OK)
                code = closed;
        }
    }
    delete m_writer;
    m_writer = nullptr;
    m_coder = nullptr;
    return code;
}
