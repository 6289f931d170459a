// Image rows: packed bytes from the data stream, unpacked per sample.
#include "content/ImageLineReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "hul/PdfStream.h"

namespace {

// Rows longer than this are not image rows.
constexpr int64_t kMaxRowSamples = int64_t(1) << 28;

}  // namespace

CPDFImageLineReader::CPDFImageLineReader(CPDFStream* source, int32_t width, int32_t components, int32_t bits)
    : m_source(source), m_bits(bits)
{
    // The reference is taken before the arguments are checked, so the destructor's Release
    // balances it even when a bad argument leaves the reader invalid.
    if (m_source != nullptr)
        m_source->AddRef();
    if (source == nullptr || width <= 0 || components <= 0 || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
        return;
    m_rowSamples = int64_t(width) * components;
    if (m_rowSamples > kMaxRowSamples)
        return;
    // Rounded up to whole bytes: 10 pixels of 3 components at 4 bits are 30 samples or 120 bits,
    // so 15 bytes.
    m_rawBytes = (m_rowSamples * bits + 7) / 8;
    try {
        m_packed.resize(static_cast<size_t>(m_rawBytes));
        // One-bit rows get room for the padding bits of their last byte: a width of 10 unpacks to
        // 16 samples, and ReadLine can hand out all 16 if maxLength allows.
        m_samples.resize(static_cast<size_t>(bits == 1 ? (m_rowSamples + 7) / 8 * 8 : m_rowSamples));
    } catch (const std::bad_alloc&) {
        return;
    }
    m_valid = true;
}

CPDFImageLineReader::~CPDFImageLineReader()
{
    if (m_source != nullptr)
        m_source->Release();
}

bool CPDFImageLineReader::Reset()
{
    // m_valid implies a non-null source, so it has to be tested first.
    return m_valid && m_source->Rewind();
}

bool CPDFImageLineReader::ReadPacked()
{
    if (!m_valid)
        return false;
    int64_t got = 0;
    if (!m_source->Read(m_packed.data(), m_rawBytes, &got) || got <= 0)
        return false;
    // A short read is taken as the end of the data. Without the zero fill the tail would still
    // hold bytes of the row before.
    if (got < m_rawBytes)
        std::memset(m_packed.data() + got, 0, static_cast<size_t>(m_rawBytes - got));
    return true;
}

bool CPDFImageLineReader::ReadRawLine(uint8_t* dest)
{
    if (dest == nullptr || !ReadPacked())
        return false;
    std::memcpy(dest, m_packed.data(), static_cast<size_t>(m_rawBytes));
    return true;
}

bool CPDFImageLineReader::ReadLine(uint8_t* dest, int64_t maxLength)
{
    if (dest == nullptr || !ReadPacked())
        return false;
    const uint8_t* in = m_packed.data();
    uint8_t* out = m_samples.data();
    const int64_t n = m_rowSamples;
    switch (m_bits) {
    case 8:
        std::memcpy(out, in, static_cast<size_t>(n));
        break;
    case 16:
        for (int64_t i = 0; i < n; ++i)
            out[i] = in[2 * i];
        break;
    default: {
        const int32_t perByte = 8 / m_bits;
        const int32_t mask = (1 << m_bits) - 1;
        for (int64_t i = 0; i < static_cast<int64_t>(m_samples.size()); ++i) {
            const int64_t byte = i / perByte;
            // Samples lie from the high bits down: at 2 bits, sample 5 is in byte 1 with shift 8 -
            // 2 * 2 = 4, which is bits 5 and 4.
            const int32_t shift = 8 - m_bits * static_cast<int32_t>(i % perByte + 1);
            out[i] = byte < m_rawBytes ? static_cast<uint8_t>((in[byte] >> shift) & mask) : 0;
        }
        break;
    }
    }
    const int64_t count = std::min<int64_t>(static_cast<int64_t>(m_samples.size()), maxLength);
    std::memcpy(dest, out, static_cast<size_t>(count));
    return true;
}
