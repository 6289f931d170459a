// Flate decoding with zlib, small streams at once with libdeflate.
#include "FlateDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/DeflateLibrary.h"

namespace {

constexpr int32_t kInputBlock = 4096;
// Streams read whole: their input up to this size, their output in a room
// of eight times the input, within the bounds below, in one try. A page's
// content and a font program fit; a larger stream (a picture, mostly)
// streams through zlib from its start, and one whose output is larger than
// the room costs that try before it does; a picture's data (its output is
// mostly many times its input) streams from its start whatever its size.
constexpr size_t kWholeInputMax = 64 * 1024;
constexpr size_t kWholeOutputMax = 512 * 1024;
constexpr size_t kWholeOutputMin = 64 * 1024;
constexpr size_t kWholeRatio = 8;

// A header both decoders take: deflate, a window of 32 KiB at most (zlib
// keeps its whole window whatever smaller one is told), no preset
// dictionary, its check good. Any other goes to zlib, which answers it as before.
bool IsPlainHeader(const uint8_t* bytes, size_t size)
{
    return size >= 2 && (bytes[0] & 0x0F) == 8 && (bytes[0] >> 4) <= 7 && (bytes[1] & 0x20) == 0 &&
           (bytes[0] * 256 + bytes[1]) % 31 == 0;
}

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

int CFlateDecoder::Decode_Header(const void* params)
{
    m_streamedOnly = params != nullptr && static_cast<const FilterFlateParams*>(params)->streamed != 0;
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
    m_tried = false;
    m_inWhole = false;
    m_wholeSize = 0;
    m_wholeRead = 0;
    m_pieces.clear();
    m_replayed = 0;
    m_replayOffset = 0;
    return m_started ? 0 : -1;
}

bool CFlateDecoder::DecodeWhole()
{
    const platform::DeflateCalls* calls = platform::DeflateLibrary();
    if (calls == nullptr)
        return false;
    // The input until its end, while it stays small, each read kept as it
    // came: zlib reads the same pieces again if the whole road is not taken.
    size_t have = 0;
    bool complete = false;
    while (have < kWholeInputMax) {
        if (m_input.size() < have + kInputBlock)
            m_input.resize(std::min(std::max(m_input.size() * 2, have + kInputBlock), kWholeInputMax + kInputBlock));
        int32_t count = 0;
        const int more = m_read(m_context, m_input.data() + have, kInputBlock, &count);
        if (count < 0)
            count = 0;
        m_pieces.push_back({count, more});
        have += static_cast<size_t>(count);
        if (!more || count == 0) {
            complete = true;
            break;
        }
    }
    if (!complete || !IsPlainHeader(m_input.data(), have))
        return false;
    libdeflate_decompressor* decompressor = calls->allocDecompressor();
    if (decompressor == nullptr)
        return false;
    bool done = false;
    const size_t room = std::clamp(have * kWholeRatio, kWholeOutputMin, kWholeOutputMax);
    if (m_wholeRoom < room) {
        m_whole.reset(new (std::nothrow) uint8_t[room]);
        m_wholeRoom = m_whole ? room : 0;
    }
    size_t used = 0;
    size_t made = 0;
    // Damaged data (a wrong check value among them) and larger outputs go
    // to zlib, which delivers what it decodes before it stops.
    if (m_whole && calls->zlibDecompressEx(decompressor, m_input.data(), have, m_whole.get(), room, &used, &made) ==
                       LIBDEFLATE_SUCCESS) {
        m_wholeSize = made;
        done = true;
    }
    calls->freeDecompressor(decompressor);
    if (!done) {
        m_whole.reset();
        m_wholeRoom = 0;
    }
    return done;
}

int CFlateDecoder::Decode(uint8_t* buffer, int32_t* length)
{
    if (!m_started || buffer == nullptr || length == nullptr || *length <= 0)
        return -1;
    const int32_t size = *length;
    *length = 0;
    if (m_ended)
        return 0;
    if (!m_tried) {
        m_tried = true;
        m_inWhole = !m_streamedOnly && DecodeWhole();
    }
    if (m_inWhole) {
        const size_t count = std::min(static_cast<size_t>(size), m_wholeSize - m_wholeRead);
        std::memcpy(buffer, m_whole.get() + m_wholeRead, count);
        m_wholeRead += count;
        *length = static_cast<int32_t>(count);
        m_ended = m_wholeRead == m_wholeSize;
        return m_ended ? 0 : 1;
    }
    return DecodeStreaming(buffer, size, length);
}

int CFlateDecoder::ReadInput(int32_t* count, const uint8_t** at)
{
    if (m_replayed < m_pieces.size()) {
        const Piece piece = m_pieces[m_replayed++];
        *at = m_input.data() + m_replayOffset;
        m_replayOffset += static_cast<size_t>(piece.count);
        *count = piece.count;
        return piece.more;
    }
    *at = m_input.data();
    const int more = m_read(m_context, m_input.data(), kInputBlock, count);
    if (*count < 0)
        *count = 0;
    return more;
}

int CFlateDecoder::DecodeStreaming(uint8_t* buffer, int32_t size, int32_t* length)
{
    m_zs.next_out = buffer;
    m_zs.avail_out = static_cast<uInt>(size);
    while (m_zs.avail_out > 0) {
        if (m_zs.avail_in == 0 && !m_inputDone) {
            int32_t count = 0;
            const uint8_t* at = m_input.data();
            const int more = ReadInput(&count, &at);
            m_zs.next_in = const_cast<Bytef*>(at);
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
