// Input pulling and the two decoder bases.
#include "DecoderBase.h"

#include <algorithm>
#include <cstring>

namespace {

// Pulls input from the read callback in blocks and runs the two kinds of decoder over it.
// Streaming decoders call Produce until the caller's buffer is full; image decoders read and
// decode everything on the first Decode, then copy pieces out. InitDecoder must bind the callback
// first, and Decode_Header must succeed before Decode. Decode answers 1 for more to come, 0 at the
// end and -1 on an error.
constexpr int32_t kFilterInputBlock = 8192;

}  // namespace

void CFilterInput::Bind(void* context, FilterReadCallback read)
{
    m_context = context;
    m_read = read;
    Restart();
}

void CFilterInput::Restart()
{
    // Drops buffered bytes only; the callback's own position is not rewound.
    m_at = m_size = 0;
    m_done = false;
}

bool CFilterInput::Refill()
{
    if (m_done || m_read == nullptr)
        return false;
    m_block.resize(kFilterInputBlock);
    int32_t count = 0;
    const int more = m_read(m_context, m_block.data(), kFilterInputBlock, &count);
    if (count < 0 || count > kFilterInputBlock)
        count = 0;
    // A final read may still carry bytes: 100 bytes with more at 0 are served, and the next Refill
    // answers false.
    if (!more || count == 0)
        m_done = true;
    m_at = 0;
    m_size = count;
    return count > 0;
}

bool CFilterInput::ReadAll(std::vector<uint8_t>* out, int64_t limit)
{
    for (;;) {
        if (m_at < m_size) {
            // Checked before appending, so out never grows past the limit.
            if (static_cast<int64_t>(out->size()) + (m_size - m_at) > limit)
                return false;
            out->insert(out->end(), m_block.data() + m_at, m_block.data() + m_size);
            m_at = m_size;
        }
        if (!Refill())
            return true;
    }
}

int CBoundDecoder::InitDecoder(void* context, FilterReadCallback read)
{
    if (read == nullptr)
        return 0;
    m_input.Bind(context, read);
    return 1;
}

int CStreamingDecoder::Decode_Header(const void* params)
{
    m_input.Restart();
    m_ended = false;
    m_started = Start(params);
    return m_started ? 0 : -1;
}

int CStreamingDecoder::Decode(uint8_t* buffer, int32_t* length)
{
    if (!m_started || buffer == nullptr || length == nullptr || *length <= 0)
        return -1;
    const int32_t room = *length;
    *length = 0;
    if (m_ended)
        return 0;
    bool failed = false;
    int32_t filled = 0;
    while (filled < room && !m_ended && !failed)
        filled += Produce(buffer + filled, room - filled, &m_ended, &failed);
    *length = filled;
    // Bytes made before the error are still delivered with 0; -1 is answered only when this call
    // produced none.
    if (failed) {
        m_ended = true;
        return filled > 0 ? 0 : -1;
    }
    return m_ended ? 0 : 1;
}

int CImageDecoder::Decode_Header(const void* params)
{
    m_input.Restart();
    m_output.clear();
    m_decoded = m_failed = false;
    m_at = 0;
    m_started = TakeParams(params);
    return m_started ? 0 : -1;
}

int CImageDecoder::Decode(uint8_t* buffer, int32_t* length)
{
    if (!m_started || buffer == nullptr || length == nullptr || *length <= 0)
        return -1;
    const int32_t room = *length;
    *length = 0;
    if (!m_decoded) {
        // Set before the work, so a failed decode is not tried again on the next call.
        m_decoded = true;
        std::vector<uint8_t> input;
        if (!m_input.ReadAll(&input, kMaxInput) || input.empty())
            m_failed = true;
        else if (!DecodeAll(input))
            m_failed = true;
    }
    const size_t size = OutputSize();
    // With 10000 bytes decoded and a 4096-byte buffer, calls give 4096, 4096 and 1808 bytes,
    // answering 1, 1 and 0.
    const size_t n = std::min<size_t>(room, size - m_at);
    if (n > 0)
        CopyOutput(m_at, buffer, n);
    m_at += n;
    *length = static_cast<int32_t>(n);
    if (m_at < size)
        return 1;
    return m_failed && size == 0 ? -1 : 0;
}

void CImageDecoder::CopyOutput(size_t at, uint8_t* buffer, size_t count) const
{
    std::memcpy(buffer, m_output.data() + at, count);
}
