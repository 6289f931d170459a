#pragma once
// The stream encoders of the encode filters share CFilter: output goes
// through a 16 KiB buffer and, each time it fills or the stream ends, moves to
// the end of one growing output block, which at the end holds the filter's
// whole output. A filter is started with Begin, fed pieces with Write and
// finished with End.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixelcodec {

class CFilter {
public:
    CFilter();
    virtual ~CFilter();
    CFilter(const CFilter&) = delete;
    CFilter& operator=(const CFilter&) = delete;

    // Starts a stream; the preferred size of input pieces, 0 for none, or -1
    // on failure. The tag is stored, not used.
    virtual int Begin(int32_t tag, const void* params) = 0;
    // Encodes one piece. The piece is never changed (filters that transform
    // their input work on a copy of their own).
    virtual int Write(const uint8_t* data, size_t length) = 0;
    // Finishes the stream and flushes: 1 (or 0 for DCT) on success, -1 on failure.
    virtual int End() = 0;
    // Moves the buffered bytes to the output block.
    virtual int Flush();
    // Back to the buffer start (or the end of the header while nothing was flushed).
    virtual void Rewind();

    // The bytes moved into the output block so far, and the block itself.
    size_t Total() const { return m_output.size(); }
    const std::vector<uint8_t>& Output() const { return m_output; }
    std::vector<uint8_t> TakeOutput() { return std::move(m_output); }

    static constexpr size_t kBufferSize = 16384;

    // The byte operations the image filters apply to their input.
    static void InvertBytes(uint8_t* data, size_t length);
    // Rewrites data as n planes (plane k: bytes k, k + n, ...); for n = 1
    // complements every byte. False when the copy cannot be made.
    static bool Deinterleave(uint8_t* data, size_t length, size_t n);

protected:
    // Room for `count` more bytes in the buffer, moving the buffer to the
    // output block first when short (the base flush: accumulators stay).
    bool Reserve(size_t count);
    void PutByte(uint8_t b) {
        if (m_cursor == m_end)
            CFilter::Flush();
        *m_cursor++ = b;
    }
    void PutBytes(const uint8_t* data, size_t length);
    // Records the bytes Begin left in the buffer as the header.
    void MarkHeader() { m_headerLength = static_cast<size_t>(m_cursor - m_start); }

    int32_t m_tag = 0;
    uint8_t* m_start = nullptr;
    uint8_t* m_cursor = nullptr;
    uint8_t* m_end = nullptr;
    size_t m_headerLength = 0;
    bool m_flushed = false;

private:
    std::vector<uint8_t> m_buffer;
    std::vector<uint8_t> m_output;
};

}  // namespace pixelcodec
