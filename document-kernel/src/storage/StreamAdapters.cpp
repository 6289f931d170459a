/*
 * Lets streams of one interface be used through another. The first adapter puts a caller's stream
 * behind the EOS calls, turning its counts and booleans into result codes. The second goes the
 * other way for reading, turning result codes back into positions and counts with -1 for failure.
 * The third narrows an EOS stream to the 32-bit sizes and offsets of a decoder. Calls made without
 * a stream answer a failure value instead of reaching through the null pointer.
 */
#include "storage/StreamAdapters.h"

#include <climits>

// --- caller stream adapter --------------------------------------------------

CCallerStreamAdapter::~CCallerStreamAdapter()
{
    // The stream is closed even when it is not owned; ownership decides only whether it is
    // deleted.
    if (m_stream)
        m_stream->Close();
    if (m_owns)
        delete m_stream;
}

int32_t CCallerStreamAdapter::Open(int32_t mode)
{
    if (!m_stream)
        return EOS_E_FAIL;
    // The wrapped stream takes a write flag, so every mode other than read asks for writing.
    return m_stream->Open(mode != EOS_MODE_READ) ? EOS_OK : EOS_E_FAIL;
}

int32_t CCallerStreamAdapter::Close()
{
    if (!m_stream)
        return EOS_E_FAIL;
    m_stream->Close();
    return EOS_OK;
}

int32_t CCallerStreamAdapter::Truncate()
{
    if (!m_stream || m_stream->IsReadOnly())
        return EOS_E_FAIL;
    Rewind();
    return Flush();
}

int32_t CCallerStreamAdapter::Rewind()
{
    if (!m_stream)
        return EOS_E_FAIL;
    m_stream->Seek(0, EOS_SEEK_BEGIN);
    return EOS_OK;
}

bool CCallerStreamAdapter::IsEOF()
{
    if (!m_stream)
        return true;
    int64_t size = m_stream->GetSize();
    // An empty stream, or one whose size comes back negative, counts as ended, so a loop that
    // reads until the end stops at once.
    return size <= 0 || m_stream->Tell() >= size;
}

int32_t CCallerStreamAdapter::ReadByte(int32_t& byte)
{
    // The end of data is not an error code: the result is EOS_OK and the byte stays -1, so callers
    // must test the byte.
    byte = -1;
    if (!m_stream)
        return EOS_E_FAIL;
    uint8_t one = 0;
    if (m_stream->Read(&one, 1) == 1)
        byte = one;
    return EOS_OK;
}

int32_t CCallerStreamAdapter::PeekByte(int32_t&)
{
    // The byte argument is left as it was in both cases.
    return m_stream ? EOS_E_UNSUPPORTED : EOS_E_FAIL;
}

int32_t CCallerStreamAdapter::Read(void* buffer, int64_t count, int64_t& bytesRead)
{
    if (!m_stream)
        return EOS_E_FAIL;
    bytesRead = m_stream->Read(buffer, count);
    // A short read is a success: 4 bytes for a request of 10 answer EOS_OK with bytesRead 4.
    return bytesRead >= 0 ? EOS_OK : EOS_E_FAIL;
}

int32_t CCallerStreamAdapter::WriteByte(int32_t byte)
{
    // Only the low eight bits are written: 0x141 writes 0x41.
    uint8_t one = static_cast<uint8_t>(byte);
    return Write(&one, 1);
}

int32_t CCallerStreamAdapter::Write(const void* data, int64_t count)
{
    if (!m_stream || m_stream->IsReadOnly())
        return EOS_E_FAIL;
    return m_stream->Write(data, count) >= 0 ? EOS_OK : EOS_E_FAIL;
}

int32_t CCallerStreamAdapter::Flush()
{
    if (!m_stream || m_stream->IsReadOnly() || !m_stream->Flush())
        return EOS_E_FAIL;
    return EOS_OK;
}

int32_t CCallerStreamAdapter::Seek(int64_t offset, int32_t origin)
{
    if (!m_stream)
        return EOS_E_FAIL;
    // Checked here so that an unknown origin gets its own code and does not reach the stream.
    if (origin < EOS_SEEK_BEGIN || origin > EOS_SEEK_END)
        return EOS_E_UNSUPPORTED;
    return m_stream->Seek(offset, origin) >= 0 ? EOS_OK : EOS_E_FAIL;
}

IEosStream* CCallerStreamAdapter::Clone()
{
    IZemStream* copy = m_stream ? m_stream->Clone() : nullptr;
    // The cloned stream belongs to the new adapter, whatever this one owns, and is deleted with
    // it.
    return copy ? new CCallerStreamAdapter(copy, true) : nullptr;
}

int32_t CCallerStreamAdapter::GetAccess()
{
    return !m_stream || m_stream->IsReadOnly() ? EOS_ACCESS_READ : EOS_ACCESS_READ_WRITE;
}

int32_t CCallerStreamAdapter::SetAccess(int32_t access)
{
    // Changes nothing in the stream; it only answers whether the access asked for is one the
    // stream already allows.
    if (!m_stream || (access != EOS_ACCESS_READ && m_stream->IsReadOnly()))
        return EOS_E_FAIL;
    return EOS_OK;
}

// --- item stream adapter ----------------------------------------------------

CItemStreamAdapter::~CItemStreamAdapter()
{
    if (m_owns && m_stream)
        delete m_stream;
}

bool CItemStreamAdapter::Open(bool)
{
    // Read-only whatever is asked: the item is never written through here.
    return m_stream && m_stream->Open(EOS_MODE_READ) == EOS_OK;
}

void CItemStreamAdapter::Close()
{
    if (m_stream)
        m_stream->Close();
}

int64_t CItemStreamAdapter::Seek(int64_t offset, int32_t origin)
{
    if (!m_stream || origin < EOS_SEEK_BEGIN || origin > EOS_SEEK_END)
        return -1;
    // The wrapped Seek gives only a code, so the new position takes a second call.
    if (m_stream->Seek(offset, origin) != EOS_OK)
        return -1;
    return m_stream->Tell();
}

int64_t CItemStreamAdapter::Read(void* buffer, int64_t count)
{
    if (!m_stream)
        return -1;
    int64_t got = 0;
    return m_stream->Read(buffer, count, got) == EOS_OK ? got : -1;
}

// --- decoder source adapter -------------------------------------------------

int32_t CDecoderSourceAdapter::Truncate()
{
    return m_stream ? m_stream->Truncate() : 1;
}

int32_t CDecoderSourceAdapter::ResetToStart()
{
    return m_stream ? m_stream->Rewind() : 1;
}

void CDecoderSourceAdapter::Discard()
{
    if (m_stream)
        m_stream->Discard();
    // Later calls then take their null branch and answer 1 or -1 instead of touching the discarded
    // stream.
    m_stream = nullptr;
}

int32_t CDecoderSourceAdapter::GetSize()
{
    if (!m_stream)
        return -1;
    int64_t size = m_stream->GetSize();
    // A size beyond 2147483647 answers -1, since a narrowed value would look like a valid smaller
    // size.
    return size < 0 || size > INT32_MAX ? -1 : static_cast<int32_t>(size);
}

int32_t CDecoderSourceAdapter::ReadByte(uint8_t& byte)
{
    if (!m_stream)
        return 1;
    int32_t value = -1;
    int32_t code = m_stream->ReadByte(value);
    // The decoder's byte has no room for -1, so a missing byte is handed over as 0xFF.
    byte = value < 0 ? 0xFF : static_cast<uint8_t>(value);
    return code;
}

int32_t CDecoderSourceAdapter::PeekByte(uint8_t& byte)
{
    if (!m_stream)
        return 1;
    // Starting at -1 covers a stream that fails without setting the value, as
    // CCallerStreamAdapter::PeekByte does; the byte is then 0xFF.
    int32_t value = -1;
    int32_t code = m_stream->PeekByte(value);
    byte = value < 0 ? 0xFF : static_cast<uint8_t>(value);
    return code;
}

// As the decoder's file source: 1 unless all `count` bytes came.
int32_t CDecoderSourceAdapter::Read(void* buffer, int32_t count, int32_t* received)
{
    // Cleared before the checks, so a rejected call reports 0 bytes.
    if (received)
        *received = 0;
    if (!m_stream || !buffer || count < 0)
        return 1;
    int64_t got = 0;
    int32_t code = m_stream->Read(buffer, count, got);
    if (received)
        *received = static_cast<int32_t>(got);
    // Stricter than the wrapped Read: 4 bytes for a request of 10 answer 1 here, with 4 still
    // reported through received.
    return code == EOS_OK && got == count ? 0 : 1;
}

int32_t CDecoderSourceAdapter::WriteByte(uint8_t byte)
{
    return m_stream ? m_stream->WriteByte(byte) : 1;
}

int32_t CDecoderSourceAdapter::Write(const void* data, int32_t count)
{
    return m_stream ? m_stream->Write(data, count) : 1;
}

int32_t CDecoderSourceAdapter::Tell()
{
    if (!m_stream)
        return -1;
    int64_t position = m_stream->Tell();
    // The same limit as in GetSize: a position that does not fit 32 bits is reported as a failure.
    return position < 0 || position > INT32_MAX ? -1 : static_cast<int32_t>(position);
}

int32_t CDecoderSourceAdapter::Seek(int32_t offset, int32_t origin)
{
    return m_stream ? m_stream->Seek(offset, origin) : 1;
}

int32_t CDecoderSourceAdapter::SkipByte()
{
    return m_stream ? m_stream->SkipByte() : 1;
}
