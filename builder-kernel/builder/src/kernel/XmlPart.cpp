#include "kernel/XmlPart.h"

#include <cstdint>

#include "base/EosStream.h"
#include "base/XmlSxcWriter.h"
#include "base/XmlWriter.h"
#include "qob/QOBReturnCodes.h"

CXmlPart::~CXmlPart()
{
    FreeWriter();
    delete m_stream;
}

void CXmlPart::FreeWriter()
{
    if (m_coder != nullptr)
        delete m_coder;  // m_writer too, while it is open
    else
        delete m_writer;
    m_writer = nullptr;
    m_coder = nullptr;
}

bool CXmlPart::Reset()
{
    FreeWriter();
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

int32_t CXmlPart::BeginCoded(const SchemaRef* schema, bool beside, bool compact)
{
    if (schema == nullptr)
        return Begin(false);
    // The stream stays empty until End puts the coded bytes in.
    if (!Reset())
        return QOB_E_XML_DOCUMENT;
    m_coder = CreateXmlSxcWriter(*schema, beside, compact);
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
    const int32_t code = m_writer->EndDocument();
    if (m_coder != nullptr) {
        // The coder stays for TakeCoder: its bytes are made where the part is stored.
        // A part coded beside the caller is judged by its verdict, later.
        m_refused = code != 0 || (!m_coder->Verdict() && !m_coder->Accepted());
        m_writer = nullptr;
        return code;
    }
    delete m_writer;
    m_writer = nullptr;
    return code;
}

std::unique_ptr<IXmlSxcWriter> CXmlPart::TakeCoder()
{
    if (m_writer != nullptr || m_refused)
        return nullptr;
    std::unique_ptr<IXmlSxcWriter> coder(m_coder);
    m_coder = nullptr;
    return coder;
}
