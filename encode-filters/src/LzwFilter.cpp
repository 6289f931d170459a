// LZW coding over a hashed (prefix, symbol) table of one word a slot.
#include "pixelcodec/LzwFilter.h"

#include <algorithm>
#include <new>
#include <vector>

namespace pixelcodec {

namespace {
// Swaps nibbles, then bit pairs, then single bits: 0x12 becomes 0x21, 0x84 and finally 0x48.
uint8_t ReverseBits(uint8_t b) {
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}
}  // namespace

CLZWFilter::CLZWFilter() = default;

CLZWFilter::~CLZWFilter() = default;

// Relies on m_eod and m_params being set. With 8-bit symbols new codes start at 258 and are 9 bits
// wide; the width rises when m_next reaches 512 with EarlyChange, or 513 without.
void CLZWFilter::ResetTables() {
    std::fill_n(m_slots.get(), size_t(1) << kHashBits, 0u);
    m_next = m_eod + 1;
    m_width = m_params.SymbolWidth + 1;
    m_growAt = (1u << m_width) + (m_params.EarlyChange ? 0 : 1);
}

// Starts a stream, using default parameters when params is null. Returns the row size in bytes
// with predictor 2, 0 without a predictor, and -1 on failure. The table is allocated once and
// reused by later calls.
int CLZWFilter::Begin(int32_t tag, const void* params) {
    if (!m_slots)
        m_slots.reset(new (std::nothrow) uint32_t[size_t(1) << kHashBits]());
    if (!m_slots || m_start == nullptr)
        return -1;
    m_tag = tag;
    m_params = params != nullptr ? *static_cast<const LzwParams*>(params) : LzwParams{};
    const LzwParams& p = m_params;
    if (p.SymbolWidth < 1 || p.SymbolWidth > 8 || (p.Predictor != 1 && p.Predictor != 2))
        return -1;
    if (p.Predictor == 2 && (p.Columns <= 0 || p.Colors <= 0 || p.BitsPerComponent <= 0 ||
                             p.Columns > (1 << 20) || p.Colors > 64 || p.BitsPerComponent > 16))
        return -1;
    m_clear = 1u << p.SymbolWidth;
    m_eod = m_clear + 1;
    ResetTables();
    m_empty = true;
    m_acc = 0;
    m_free = 32;
    m_inByte = 0;
    m_inBits = 0;
    // The stream opens with a clear code, written at the starting width.
    PutCode(m_clear, m_width);
    if (p.Predictor != 2) {
        m_rowBytes = 0;
        return 0;
    }
    // Each colour's share of a row is rounded up to whole bytes: 3 colours, 10 columns and 1 bit
    // give 3 * 2 = 6.
    m_rowBytes = static_cast<size_t>(p.Colors) * ((static_cast<size_t>(p.Columns) * p.BitsPerComponent + 7) / 8);
    return static_cast<int>(m_rowBytes);
}

void CLZWFilter::StoreAccumulator() {
    if (!Reserve(4))
        return;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t b = static_cast<uint8_t>(m_acc >> shift);
        *m_cursor++ = m_params.BitReversal ? ReverseBits(b) : b;
    }
    m_acc = 0;
    m_free = 32;
}

// Packs codes from the top bit down; m_free counts the unused low bits. A 9-bit code with 4 bits
// free puts its high 4 bits in this word and its low 5 at the top of the next, leaving 27 free.
[[gnu::always_inline]] inline void CLZWFilter::PutCode(uint32_t code, int width) {
    if (width <= m_free) {
        m_free -= width;
        m_acc |= code << m_free;
        if (m_free == 0)
            StoreAccumulator();
        return;
    }
    const int rest = width - m_free;
    m_acc |= code >> rest;
    m_free = 0;
    StoreAccumulator();
    m_free = 32 - rest;
    m_acc = (code & ((1u << rest) - 1)) << m_free;
}

// Counts the code just assigned and widens later codes when due. At the greatest width it restarts
// the table instead; the clear code goes out first, since ResetTables narrows m_width.
void CLZWFilter::Grow() {
    ++m_next;
    if (m_next == m_growAt) {
        if (m_width == kMaxWidth) {
            PutCode(m_clear, kMaxWidth);
            ResetTables();
            return;
        }
        ++m_width;
    }
    m_growAt = (1u << m_width) + (m_params.EarlyChange ? 0 : 1);
}

[[gnu::always_inline]] inline void CLZWFilter::AddSymbol(uint32_t b) {
    if (m_empty) {
        m_prefix = b;
        m_empty = false;
        return;
    }
    // A slot holds the 20-bit key (12-bit prefix, 8-bit symbol) above a 12-bit code. Codes start
    // above m_eod, so zero can mark an empty slot.
    const uint32_t key = (m_prefix << 8) | b;
    const uint32_t mask = (1u << kHashBits) - 1;
    uint32_t slot = (key * 2654435761u) >> (32 - kHashBits);
    uint32_t* slots = m_slots.get();
    for (uint32_t entry; (entry = slots[slot]) != 0; slot = (slot + 1) & mask) {
        if ((entry >> 12) == key) {
            m_prefix = entry & 0xFFF;
            return;
        }
    }
    // The entry must be stored and the prefix written before Grow, which may change the width or
    // clear the table. The unmatched symbol then starts the next string.
    slots[slot] = key << 12 | m_next;
    PutCode(m_prefix, m_width);
    Grow();
    m_prefix = b;
}

int CLZWFilter::Write(const uint8_t* data, size_t length) {
    if (!m_slots)
        return -1;
    std::vector<uint8_t> diff;
    if (m_params.Predictor == 2) {
        if (m_rowBytes == 0 || length % m_rowBytes != 0)
            return -2;
        // Each byte less the previous byte of the same colour in the same row.
        const size_t colors = static_cast<size_t>(m_params.Colors);
        diff.resize(length);
        for (size_t row = 0; row < length; row += m_rowBytes)
            for (size_t i = 0; i < m_rowBytes; ++i) {
                // The first pixel of a row has no left neighbour and is kept as it is; with 3
                // colours, byte 3 is reduced by byte 0.
                const uint8_t prev = i >= colors ? data[row + i - colors] : 0;
                diff[row + i] = static_cast<uint8_t>(data[row + i] - prev);
            }
        data = diff.data();
    }
    const int w = m_params.SymbolWidth;
    if (w == 8) {
        // AddSymbol with the table and the prefix held in locals: a found
        // string costs a hash and a probe, and nothing is read back from
        // the filter until a code goes out.
        size_t i = 0;
        if (m_empty && length > 0) {
            m_prefix = data[0];
            m_empty = false;
            i = 1;
        }
        uint32_t* const slots = m_slots.get();
        const uint32_t mask = (1u << kHashBits) - 1;
        uint32_t prefix = m_prefix;
        for (; i < length; ++i) {
            const uint32_t b = data[i];
            const uint32_t key = (prefix << 8) | b;
            uint32_t slot = (key * 2654435761u) >> (32 - kHashBits);
            uint32_t entry;
            while ((entry = slots[slot]) != 0 && (entry >> 12) != key)
                slot = (slot + 1) & mask;
            if (entry != 0) {
                prefix = entry & 0xFFF;
                continue;
            }
            slots[slot] = key << 12 | m_next;
            PutCode(prefix, m_width);
            // May clear the table, but in place, so the local slots pointer stays valid.
            Grow();
            prefix = b;
        }
        m_prefix = prefix;
        return static_cast<int>(length);
    }
    for (size_t i = 0; i < length; ++i) {
        m_inByte = (m_inByte << 8) | data[i];
        m_inBits += 8;
        // Takes symbols from the high end. With 3-bit symbols a byte yields two, and its last 2
        // bits wait in m_inByte for the next byte, even across calls.
        while (m_inBits >= w) {
            m_inBits -= w;
            AddSymbol((m_inByte >> m_inBits) & ((1u << w) - 1));
        }
        m_inByte &= (1u << m_inBits) - 1;
    }
    return static_cast<int>(length);
}

int CLZWFilter::End() {
    if (!m_empty) {
        PutCode(m_prefix, m_width);
        // The final prefix counts as one more table step, so the end code may need the next width,
        // just as after Grow.
        ++m_next;
        if (m_next == m_growAt && m_width < kMaxWidth)
            ++m_width;
    }
    PutCode(m_eod, m_width);
    // Rounding 13 free bits down to 8 makes the partial byte count as complete, so Flush writes
    // it.
    m_free -= m_free % 8;  // the last partial byte padded with zero bits
    return Flush() == 0 ? 1 : -1;
}

// Up to 7 bits that do not fill a byte stay in the accumulator, so flushing mid-stream does not
// break a code.
int CLZWFilter::Flush() {
    // The accumulator's complete bytes go first.
    while (m_free <= 24) {
        if (!Reserve(1))
            return -1;
        const uint8_t b = static_cast<uint8_t>(m_acc >> 24);
        *m_cursor++ = m_params.BitReversal ? ReverseBits(b) : b;
        m_acc <<= 8;
        m_free += 8;
    }
    return CFilter::Flush();
}

void CLZWFilter::Rewind() {
    CFilter::Rewind();
    m_acc = 0;
    m_free = 32;
}

}  // namespace pixelcodec
