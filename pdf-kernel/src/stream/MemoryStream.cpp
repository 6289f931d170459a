// Data of new or modified stream objects.
#include <zlib.h>

#include "hul/PdfStream.h"

// Holds a stream object's data as its own copy, which Compress replaces with its zlib form at most
// once until SetData brings in new bytes and clears the flag.
void CPDFMemoryStream::Init(CILXRefTable* document, const void* data, int64_t length, const CHULObjectHandle& dict)
{
    m_document = document;
    m_dict = dict;
    SetData(data, length);
}

void CPDFMemoryStream::SetData(const void* data, int64_t length)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes && length > 0)
        m_data.assign(bytes, bytes + length);
    else
        m_data.clear();
    m_compressed = false;
}

bool CPDFMemoryStream::Compress()
{
    if (m_compressed)
        return true;
    // compressBound gives the worst-case size, and compress2 then writes the real one into size.
    // On failure m_data stays as it was.
    uLongf size = compressBound(static_cast<uLong>(m_data.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, m_data.data(), static_cast<uLong>(m_data.size()), Z_DEFAULT_COMPRESSION) !=
        Z_OK)
        return false;
    packed.resize(size);
    m_data = std::move(packed);
    m_compressed = true;
    return true;
}
