// The output discipline shared by the stream encoders.
#include "pixelcodec/Filter.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pixelcodec {

// m_start, m_cursor and m_end point into m_buffer, so it must not be resized later; bytes from
// m_start to m_cursor wait for Flush.
CFilter::CFilter() : m_buffer(kBufferSize) {
    m_start = m_buffer.data();
    m_cursor = m_start;
    m_end = m_start + m_buffer.size();
}

CFilter::~CFilter() = default;

int CFilter::Flush() {
    const size_t n = static_cast<size_t>(m_cursor - m_start);
    if (n > 0)
        m_output.insert(m_output.end(), m_start, m_cursor);
    m_cursor = m_start;
    m_flushed = true;
    return 0;
}

void CFilter::Rewind() {
    // Until the first Flush the header still sits at the front of the buffer and is kept;
    // afterwards it has gone to m_output.
    m_cursor = m_flushed ? m_start : m_start + m_headerLength;
}

bool CFilter::Reserve(size_t count) {
    // The qualified call bypasses overrides: CLZWFilter::Flush itself calls Reserve. The result is
    // false only when count exceeds the whole buffer.
    if (static_cast<size_t>(m_end - m_cursor) < count)
        CFilter::Flush();
    return static_cast<size_t>(m_end - m_cursor) >= count;
}

void CFilter::PutBytes(const uint8_t* data, size_t length) {
    while (length > 0) {
        if (m_cursor == m_end)
            CFilter::Flush();
        const size_t n = std::min(length, static_cast<size_t>(m_end - m_cursor));
        std::memcpy(m_cursor, data, n);
        m_cursor += n;
        data += n;
        length -= n;
    }
}

void CFilter::InvertBytes(uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i)
        data[i] = static_cast<uint8_t>(~data[i]);
}

bool CFilter::Deinterleave(uint8_t* data, size_t length, size_t n) {
    if (n <= 1) {
        InvertBytes(data, length);
        return true;
    }
    std::vector<uint8_t> copy;
    try {
        copy.assign(data, data + length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Byte i * n + k moves to place i of plane k: with n = 3, a0 b0 c0 a1 b1 c1 becomes a0 a1 b0
    // b1 c0 c1.
    const size_t plane = length / n;
    for (size_t k = 0; k < n; ++k) {
        uint8_t* out = data + k * plane;
        for (size_t i = 0; i < plane; ++i)
            out[i] = copy[k + i * n];
    }
    return true;
}

}  // namespace pixelcodec
