#include "kernel/XmlPart.h"

#include "base/EosStream.h"
#include "base/XmlWriter.h"
#include "qob/QOBReturnCodes.h"

CXmlPart::~CXmlPart()
{
    delete m_writer;
    delete m_stream;
}

int32_t CXmlPart::Begin(bool fragment)
{
    delete m_writer;
    m_writer = nullptr;
    delete m_stream;
    m_stream = nullptr;
    if (CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, 0, &m_stream) != EOS_OK || m_stream == nullptr)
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

int32_t CXmlPart::End()
{
    if (m_writer == nullptr)
        return QOB_E_FAIL;
    int32_t code = m_writer->EndDocument();
    delete m_writer;
    m_writer = nullptr;
    return code;
}
