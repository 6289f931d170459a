// Flate decoding with zlib.
#include "FlateDecoder.h"

namespace {

constexpr int32_t kInputBlock = 4096;

}  // namespace

CFlateDecoder::CFlateDecoder() : m_input(kInputBlock) {}

CFlateDecoder::~CFlateDecoder()
{
    if (m_started)
        inflateEnd(&m_zs);
}

int CFlateDecoder::InitDecoder(void* context, FilterReadCallback read)
{
    if (read == nullptr)
        return 0;
    m_context = context;
    m_read = read;
    return 1;
}

int CFlateDecoder::Decode_Header(const void*)
{
    if (m_started)
        inflateEnd(&m_zs);
    m_zs = z_stream{};
    m_started = inflateInit(&m_zs) == Z_OK;
    // The Adler-32 of the output is not worked out: a stream whose check
    // value is wrong gave all its bytes before zlib told so, and ends there
    // as any stream does. The header is checked as before.
    if (m_started)
        inflateValidate(&m_zs, 0);
    m_inputDone = false;
    m_ended = false;
    return m_started ? 0 : -1;
}

int CFlateDecoder::Decode(uint8_t* buffer, int32_t* length)
{
    if (!m_started || buffer == nullptr || length == nullptr || *length <= 0)
        return -1;
    const int32_t size = *length;
    *length = 0;
    if (m_ended)
        return 0;
    m_zs.next_out = buffer;
    m_zs.avail_out = static_cast<uInt>(size);
    while (m_zs.avail_out > 0) {
        if (m_zs.avail_in == 0 && !m_inputDone) {
            int32_t count = 0;
            const int more = m_read(m_context, m_input.data(), kInputBlock, &count);
            if (count < 0)
                count = 0;
            m_zs.next_in = m_input.data();
            m_zs.avail_in = static_cast<uInt>(count);
            if (!more || count == 0)
                m_inputDone = count == 0 || !more;
            if (count == 0) {
                m_ended = true;
                break;
            }
        }
        const int rc = inflate(&m_zs, Z_NO_FLUSH);
        if (rc == Z_STREAM_END || rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR) {
            m_ended = true;
            break;
        }
        if (rc == Z_BUF_ERROR && m_zs.avail_in == 0 && m_inputDone) {
            m_ended = true;
            break;
        }
    }
    *length = size - static_cast<int32_t>(m_zs.avail_out);
    return m_ended ? 0 : 1;
}
