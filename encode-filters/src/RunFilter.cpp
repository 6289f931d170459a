// Run-length coding: literal blocks (n - 1, bytes) and repeat blocks (257 - n, byte).
#include "pixelcodec/RunFilter.h"

#include <algorithm>

namespace pixelcodec {

// A null or non-positive row length gives 0, and Write then codes each call's data as one unit.
int CRunFilter::Begin(int32_t tag, const void* params) {
    if (m_start == nullptr)
        return -1;
    m_tag = tag;
    const int32_t row = params != nullptr ? *static_cast<const int32_t*>(params) : 0;
    m_rowLength = row > 0 ? static_cast<size_t>(row) : 0;
    return static_cast<int>(m_rowLength);
}

void CRunFilter::PutLiteral(const uint8_t* data, size_t length) {
    while (length > 0) {
        // 300 bytes go out as blocks of 128, 128 and 44, with length bytes 127, 127 and 43.
        const size_t n = length < 128 ? length : 128;
        PutByte(static_cast<uint8_t>(n - 1));
        PutBytes(data, n);
        data += n;
        length -= n;
    }
}

// Two equal neighbours already make a run. A B B B C becomes 0 A, 254 B, 0 C.
void CRunFilter::EncodeUnit(const uint8_t* data, size_t length) {
    size_t literal = 0;  // start of the bytes not yet in any run
    size_t i = 0;
    while (i + 1 < length) {
        if (data[i] != data[i + 1]) {
            ++i;
            continue;
        }
        PutLiteral(data + literal, i - literal);
        size_t j = i + 2;
        while (j < length && data[j] == data[i])
            ++j;
        size_t run = j - i;
        while (run > 0) {
            const size_t n = run < 128 ? run : 128;
            // A run of 129 leaves one byte over; 257 - 1 does not fit a byte, so it goes as a
            // literal.
            if (n == 1) {
                PutByte(0);
            } else {
                PutByte(static_cast<uint8_t>(257 - n));
            }
            PutByte(data[i]);
            run -= n;
        }
        i = j;
        literal = j;
    }
    PutLiteral(data + literal, length - literal);
}

int CRunFilter::Write(const uint8_t* data, size_t length) {
    if (length == 0)
        return -1;
    if (m_rowLength == 0) {
        EncodeUnit(data, length);
    } else {
        // Runs stop at row ends; the last row may be short.
        for (size_t at = 0; at < length; at += m_rowLength)
            EncodeUnit(data + at, std::min(m_rowLength, length - at));
    }
    return static_cast<int>(length);
}

int CRunFilter::End() {
    // The end marker: literal blocks start with 0 to 127 and repeats with 129 to 255.
    PutByte(128);
    return Flush() == 0 ? 1 : -1;
}

}  // namespace pixelcodec
