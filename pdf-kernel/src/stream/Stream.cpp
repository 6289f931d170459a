// The operations every stream shares.
#include <algorithm>
#include <cstring>

#include "hul/PdfStream.h"

// Gives streams their shared reference counting and buffered reading. Reads take bytes from
// m_cursor up to m_end and call Fill, or FillStep for step reads, when that window is used up.
// Release deletes the stream once its count reaches zero, and CPdfStreamRef::Reset swaps a held
// reference. CPDFBufferStream needs no refill, since its window covers its own copy of the data.
int32_t CPDFStream::Release()
{
    const int32_t count = --m_refCount;
    if (count <= 0)
        delete this;
    return count;
}

void CPdfStreamRef::Reset(CPDFStream* stream, bool addRef)
{
    // Adding before releasing keeps a stream alive when it is reset to itself. With addRef false
    // the caller's reference is taken over.
    if (stream && addRef)
        stream->AddRef();
    if (m_stream)
        m_stream->Release();
    m_stream = stream;
}

// Returns the line without its end characters, or nullptr at the end of the data. One byte is kept
// for the terminator, so a line longer than size - 1 comes back in pieces.
char* CPDFStream::ReadLine(char* buffer, int32_t size)
{
    if (buffer == nullptr || size < 1 || PeekChar() < 0)
        return nullptr;
    // Whole runs of the buffered bytes are searched and copied at once: the
    // repair scans every line of a damaged file this way.
    size_t n = 0;
    const auto room = static_cast<size_t>(size - 1);
    while (n < room && (m_cursor < m_end || (Fill() && m_cursor < m_end))) {
        const size_t count = std::min(static_cast<size_t>(m_end - m_cursor), room - n);
        const auto* newline = static_cast<const uint8_t*>(std::memchr(m_cursor, '\n', count));
        const size_t upToNewline = newline ? static_cast<size_t>(newline - m_cursor) : count;
        const auto* ret = static_cast<const uint8_t*>(std::memchr(m_cursor, '\r', upToNewline));
        const uint8_t* stop = ret ? ret : m_cursor + upToNewline;
        const auto run = static_cast<size_t>(stop - m_cursor);
        std::memcpy(buffer + n, m_cursor, run);
        n += run;
        m_cursor = stop;
        if (ret) {
            ++m_cursor;
            // PeekChar can refill the buffer, so a CR LF pair split between two fills still counts
            // as one line end.
            if (PeekChar() == '\n')
                Skip();
            break;
        }
        if (newline) {
            ++m_cursor;
            break;
        }
    }
    buffer[n] = '\0';
    return buffer;
}

// Takes the most significant bits first and keeps the rest of a byte for the next call: from 0xA5
// 0x3C, 4 bits give 0xA and the next 8 give 0x53. A bad n or the end of the data gives -1, which
// the 64-bit result keeps apart from 32 one bits.
int64_t CPDFStream::ReadBits(int32_t n)
{
    if (n < 1 || n > 32)
        return -1;
    uint64_t result = 0;
    int32_t need = n;
    while (need > 0) {
        if (m_bitCount == 0) {
            const int c = GetChar();
            if (c < 0)
                return -1;
            m_bitCache = static_cast<uint32_t>(c);
            m_bitCount = 8;
        }
        const int32_t take = std::min(need, m_bitCount);
        const uint32_t bits = (m_bitCache >> (m_bitCount - take)) & ((1u << take) - 1);
        result = (result << take) | bits;
        m_bitCount -= take;
        need -= take;
    }
    return static_cast<int64_t>(result);
}

bool CPDFStream::AtEnd()
{
    return m_cursor >= m_end && !(Fill() && m_cursor < m_end);
}

bool CPDFStream::Read(void* buffer, int64_t count, int64_t* got)
{
    return ReadWith(buffer, count, got, false);
}

bool CPDFStream::ReadStep(void* buffer, int64_t count, int64_t* got)
{
    return ReadWith(buffer, count, got, true);
}

bool CPDFStream::ReadWith(void* buffer, int64_t count, int64_t* got, bool step)
{
    int64_t copied = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (buffer && copied < count) {
        if (m_cursor >= m_end && !((step ? FillStep() : Fill()) && m_cursor < m_end))
            break;
        const int64_t n = std::min<int64_t>(count - copied, m_end - m_cursor);
        std::memcpy(out + copied, m_cursor, n);
        m_cursor += n;
        copied += n;
    }
    if (got)
        *got = copied;
    // A short read still returns true, so a caller that needs all its bytes has to compare got
    // with count.
    return copied > 0;
}

void CPDFStream::SetPos(int64_t n)
{
    m_cursor = m_begin;
    // Moves only inside the current buffer; nothing is refilled.
    m_cursor += std::clamp<int64_t>(n, 0, m_end - m_begin);
}

CPDFBufferStream::CPDFBufferStream(const void* data, int64_t length)
    : m_data(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + std::max<int64_t>(length, 0))
{
    SetBuffer(m_data.data(), m_data.data() + m_data.size());
}

bool CPDFBufferStream::Rewind()
{
    SetBuffer(m_data.data(), m_data.data() + m_data.size());
    return true;
}

bool CPDFBufferStream::Seek(int64_t position)
{
    const auto size = static_cast<int64_t>(m_data.size());
    // A negative position counts from the end: in 10 bytes, -3 goes to 7 and -20 to 0, while 15 is
    // cut to the end.
    if (position < 0)
        position = std::max<int64_t>(0, size + position);
    SetBuffer(m_data.data(), m_data.data() + size);
    m_cursor = m_data.data() + std::min(position, size);
    return true;
}
