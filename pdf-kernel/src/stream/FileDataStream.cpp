// The raw bytes of a document's file or of one stream object.
#include <algorithm>

#include "hul/FileOP.h"
#include "hul/PdfPlatform.h"
#include "hul/PdfStream.h"

// Reads a byte range of a file through a private buffer, with positions as absolute file offsets.
// m_bufferPos is the offset of the buffer's first byte, so code that moves it also empties the
// buffer. Fill and FillStep refill through FillUpTo, which stops at the end of the range and at
// m_fileLimit. A negative m_length leaves the range open up to that limit.
CPDFFileDataStream::CPDFFileDataStream(IHULCBFileOP* file, int64_t start, int64_t length, int64_t fileLimit,
                                       const CHULObjectHandle& dict, int32_t bufferSize)
    : m_file(file), m_start(start), m_length(length), m_fileLimit(fileLimit), m_bufferPos(start),
      m_buffer(std::make_unique_for_overwrite<uint8_t[]>(size_t(std::max(bufferSize, 16)))),
      m_bufferSize(std::max(bufferSize, 16))
{
    m_dict = dict;
}

COLStream* CPDFFileDataStream::CreateDataStream(int64_t start, int64_t length, const CHULObjectHandle& dict)
{
    const int32_t size = length > 65536 ? 65536 : 1024;
    auto* stream = new CPDFFileDataStream(m_file, start, length, m_fileLimit, dict, size);
    stream->SetDocument(m_document);
    return stream;
}

bool CPDFFileDataStream::Rewind()
{
    m_bufferPos = m_start;
    EmptyBuffer();
    m_bitCount = 0;
    return true;
}

void CPDFFileDataStream::Close()
{
    EmptyBuffer();
}

bool CPDFFileDataStream::Seek(int64_t position)
{
    // A negative position counts back from the file limit: with a limit of 1000, -100 seeks to 900
    // and -2000 to 0.
    if (position < 0)
        position = std::max<int64_t>(0, m_fileLimit + position);
    m_bufferPos = position;
    EmptyBuffer();
    return true;
}

void CPDFFileDataStream::MoveStart(int64_t delta)
{
    m_start += delta;
    m_bufferPos = m_start;
    EmptyBuffer();
}

bool CPDFFileDataStream::AtEnd()
{
    if (m_cursor < m_end)
        return false;
    const int64_t pos = GetPos();
    if (pos >= m_fileLimit)
        return true;
    return m_length >= 0 && pos >= m_start + m_length;
}

int64_t CPDFFileDataStream::GetLength() const
{
    return m_length >= 0 ? m_length : m_fileLimit - m_start;
}

bool CPDFFileDataStream::Fill()
{
    return FillUpTo(m_bufferSize);
}

bool CPDFFileDataStream::FillStep()
{
    return FillUpTo(256);
}

bool CPDFFileDataStream::FillUpTo(int64_t count)
{
    m_bufferPos = GetPos();
    EmptyBuffer();
    count = std::min(count, m_bufferSize);
    // For start 100, length 50 and position 140, a request for 256 is cut to 10 bytes; at 150
    // nothing is left and the fill fails.
    if (m_length >= 0)
        count = std::min(count, m_start + m_length - m_bufferPos);
    count = std::min(count, m_fileLimit - m_bufferPos);
    if (count < 1 || m_bufferPos < 0)
        return false;
    int64_t got = 0;
    {
        // Streams made by CreateDataStream share m_file, so the seek and the read must stay under
        // one lock; otherwise another read could move the file position between them.
        std::lock_guard lock(PdfKernelLock());
        if (m_file->Seek(m_bufferPos, 0) != m_bufferPos)
            return false;
        got = m_file->Read(m_buffer.get(), count);
    }
    if (got <= 0)
        return false;
    SetBuffer(m_buffer.get(), m_buffer.get() + std::min(got, count));
    return true;
}
