// Fax coding of bilevel rows; inside the filter a 1 bit is black.
#include "pixelcodec/FaxFilter.h"

#include "platform/CcittCodes.h"

#include <bit>
#include <cstring>

namespace pixelcodec {

namespace {

// The bits are right-aligned, so leading zeros survive only through the length: 0000010 is code 2
// with length 7.
struct FaxCode {
    uint16_t code;
    uint8_t length;
};

// Entries 0 to 63 are the terminating codes for those run lengths; make-up codes follow, with the
// one for 2560 last. PutRun's index arithmetic depends on this order.
struct FaxCodeTables {
    FaxCode white[kCcittRunCodeCount];
    FaxCode black[kCcittRunCodeCount];
    FaxCodeTables() {
        for (int i = 0; i < kCcittRunCodeCount; ++i) {
            white[i] = Parse(kCcittWhiteCodes[i].bits);
            black[i] = Parse(kCcittBlackCodes[i].bits);
        }
    }
    static FaxCode Parse(const char* bits) {
        FaxCode c{0, 0};
        for (; *bits; ++bits, ++c.length)
            c.code = static_cast<uint16_t>(c.code << 1 | (*bits == '1'));
        return c;
    }
};

const FaxCodeTables& FaxCodes() {
    static const FaxCodeTables tables;
    return tables;
}

// The vertical-mode codes for a1 - b1 = -3 .. 3.
constexpr FaxCode kFaxVertical[7] = {{0b0000010, 7}, {0b000010, 6}, {0b010, 3}, {0b1, 1},
                                     {0b011, 3},     {0b000011, 6}, {0b0000011, 7}};

// The first position from `start` on whose pixel is not `color`, or columns.
int NextChange(const uint8_t* row, int start, int columns, int color) {
    int p = start;
    // XOR with the fill turns pixels of the given colour into 0 bits, so the first 1 bit is the
    // change.
    const uint8_t fill = color ? 0xFF : 0x00;
    // The rest of the byte p starts in, as one test.
    if (p < columns && (p & 7) != 0) {
        // The shift drops the pixels before p, and 24 is subtracted because clz counts in a 32-bit
        // value. From p = 3 in byte 00000100, the shifted byte 00100000 has clz 26, so p becomes 3
        // + 2 = 5.
        if (const auto diff = static_cast<uint8_t>((row[p >> 3] ^ fill) << (p & 7)); diff != 0) {
            p += __builtin_clz(static_cast<unsigned>(diff)) - 24;
            return p < columns ? p : columns;
        }
        p = (p | 7) + 1;
    }
    // Eight bytes at a time while they lie inside the row.
    if constexpr (std::endian::native == std::endian::little) {
        const int rowBytes = (columns + 7) / 8;
        const uint64_t fills = color ? ~uint64_t(0) : 0;
        // The bound keeps the 8-byte load inside the row. In a little-endian word the row's first
        // byte is lowest, so countr_zero / 8 is the index of the first differing byte; the loop
        // below then finds the bit.
        while (p < columns && (p >> 3) + 8 <= rowBytes) {
            uint64_t word = 0;
            std::memcpy(&word, row + (p >> 3), 8);
            if (const uint64_t differ = word ^ fills; differ != 0) {
                p += 8 * (std::countr_zero(differ) / 8);
                break;
            }
            p += 64;
        }
    }
    // Here p is on a byte boundary or past the row. A change found in the padding bits is cut back
    // to columns.
    while (p < columns) {
        const uint8_t diff = static_cast<uint8_t>(row[p >> 3] ^ fill);
        if (diff == 0) {
            p += 8;
            continue;
        }
        p += __builtin_clz(static_cast<unsigned>(diff)) - 24;
        return p < columns ? p : columns;
    }
    return columns;
}

}  // namespace

// Returns the bytes of one row, which DriveFilter uses to cut its pieces, or -1 when the filter
// cannot start.
int CFAXFilter::Begin(int32_t tag, const void* params) {
    if (m_start == nullptr)
        return -1;
    m_tag = tag;
    m_params = params != nullptr ? *static_cast<const FaxParams*>(params) : FaxParams{};
    if (m_params.Columns <= 0 || m_params.Columns > kMaxColumns)
        return -1;
    if (m_params.K > 0)
        m_params.K = 1;
    const int columns = m_params.Columns;
    m_rowBytes = (static_cast<size_t>(columns) + 7) / 8;
    m_reference.clear();
    m_current.clear();
    if (m_params.K != 0) {
        // A list holding only the value columns has no changes, so the first row is coded against
        // an all-white one.
        m_reference.assign(static_cast<size_t>(columns) + 10, columns);
        m_current.assign(static_cast<size_t>(columns) + 10, columns);
    }
    m_acc = 0;
    m_free = 32;
    m_bitsWritten = 0;
    m_headerLength = 0;
    FaxCodes();
    return static_cast<int>(m_rowBytes);
}

// Packs codes from the top bit of a 32-bit accumulator; code must have no bits above length. With
// 3 bits free and a 7-bit code, the top 3 bits complete the word, four bytes go out and the other
// 4 bits start the next word, leaving 28 free.
void CFAXFilter::PutBits(uint32_t code, int length) {
    m_bitsWritten += static_cast<uint64_t>(length);
    if (length < m_free) {
        m_free -= length;
        m_acc |= code << m_free;
        return;
    }
    const int rest = length - m_free;  // the bits beyond this accumulator
    m_acc |= code >> rest;
    Reserve(4);
    *m_cursor++ = static_cast<uint8_t>(m_acc >> 24);
    *m_cursor++ = static_cast<uint8_t>(m_acc >> 16);
    *m_cursor++ = static_cast<uint8_t>(m_acc >> 8);
    *m_cursor++ = static_cast<uint8_t>(m_acc);
    m_free = 32 - rest;
    // With rest 0, m_free is 32, and a shift by 32 would be undefined.
    m_acc = rest > 0 ? (code & ((1u << rest) - 1)) << m_free : 0;
}

void CFAXFilter::PadToByte() {
    const int used = static_cast<int>(m_bitsWritten % 8);
    if (used != 0)
        PutBits(0, 8 - used);
}

// A terminating code ends each run, even when the remainder is 0. A run of 2700 becomes 2560, then
// entry 63 + 2 = 65 for 128, then 12.
void CFAXFilter::PutRun(int run, bool black) {
    const FaxCode* table = black ? FaxCodes().black : FaxCodes().white;
    while (run >= 2560) {
        PutBits(table[kCcittRunCodeCount - 1].code, table[kCcittRunCodeCount - 1].length);
        run -= 2560;
    }
    if (run >= 64) {
        const FaxCode& makeup = table[63 + run / 64];
        PutBits(makeup.code, makeup.length);
    }
    PutBits(table[run % 64].code, table[run % 64].length);
}

// Even indices hold changes to black, odd ones changes to white, and CodeRow2D relies on that
// parity. The row 11100111 gives 0, 3, 5 and then eight times 8; this tail lets the coder look
// ahead without bounds checks.
void CFAXFilter::FindChanges(const uint8_t* row, std::vector<int>& changes) const {
    const int columns = m_params.Columns;
    changes.clear();
    int color = 0;
    int p = 0;
    while ((p = NextChange(row, p, columns, color)) < columns) {
        changes.push_back(p);
        color ^= 1;
    }
    // The list ends with eight entries equal to the columns.
    changes.insert(changes.end(), 8, columns);
}

// A row starts with a white run, so one beginning in black first gets a white run of 0: 11100111
// is coded as white 0, black 3, white 2, black 3.
void CFAXFilter::CodeRow1D(const std::vector<int>& changes) {
    const int columns = m_params.Columns;
    int at = 0;
    bool black = false;
    for (int c : changes) {
        if (c >= columns)
            break;
        PutRun(c - at, black);
        at = c;
        black = !black;
    }
    PutRun(columns - at, black);
}

void CFAXFilter::CodeRow2D(const std::vector<int>& changes, const std::vector<int>& reference) {
    const int columns = m_params.Columns;
    // Starting left of the first pixel lets a change at position 0 count as right of a0.
    int a0 = -1;
    int color = 0;  // colour of a0: white
    size_t ia = 0;  // first coding-line change right of a0
    size_t ib = 0;  // first reference change right of a0
    while (a0 < columns) {
        while (ia > 0 && changes[ia - 1] > a0)
            --ia;
        while (changes[ia] <= a0 && changes[ia] < columns)
            ++ia;
        const int a1 = changes[ia];
        while (ib > 0 && reference[ib - 1] > a0)
            --ib;
        while (reference[ib] <= a0 && reference[ib] < columns)
            ++ib;
        // b1 has the colour opposite to a0's: black changes stand at even indices.
        size_t jb = ib;
        if (static_cast<int>(jb & 1) != color && reference[jb] < columns)
            ++jb;
        const int b1 = reference[jb];
        const int b2 = b1 < columns ? reference[jb + 1] : columns;
        // Pass mode skips a reference run that ends before a1. The colour stays the same, as no
        // change of the coding row has been coded yet.
        if (b2 < a1) {
            PutBits(0b0001, 4);  // pass mode
            a0 = b2;
            continue;
        }
        // With a1 = 10 and b1 = 12, d is -2 and entry 1 is sent, 000010 in 6 bits.
        const int d = a1 - b1;
        if (d >= -3 && d <= 3) {
            PutBits(kFaxVertical[d + 3].code, kFaxVertical[d + 3].length);
            a0 = a1;
            color ^= 1;
            continue;
        }
        const int a2 = a1 < columns ? changes[ia + 1] : columns;
        PutBits(0b001, 3);  // horizontal mode
        // An a0 of -1 counts as 0, or the first run would be one pixel too long. Two runs are
        // coded, so the colour at a2 is again that of a0.
        PutRun(a1 - (a0 < 0 ? 0 : a0), color != 0);
        PutRun(a2 - a1, color == 0);
        a0 = a2;
    }
}

// Takes whole rows only: a partial row gives -2 before anything is coded, and -1 means the row
// size is not set.
int CFAXFilter::Write(const uint8_t* data, size_t length) {
    if (m_rowBytes == 0)
        return -1;
    if (length % m_rowBytes != 0)
        return -2;
    m_row.resize(m_rowBytes);
    for (size_t at = 0; at < length; at += m_rowBytes) {
        // Rows whose 1 bits are black are coded where they lie.
        const uint8_t* row = data + at;
        if (m_params.BlackIs1 != 1) {
            // Padding bits are inverted too, which does no harm because NextChange stops at
            // columns.
            for (size_t i = 0; i < m_rowBytes; ++i)
                m_row[i] = static_cast<uint8_t>(~row[i]);
            row = m_row.data();
        }
        if (m_params.EndOfLine == 1) {
            if (m_params.EncodedByteAlign == 1) {
                // The padding makes the 12-bit end-of-line code finish on a byte boundary: after
                // 21 bits, 7 zeros bring the count to 28, and 28 + 12 = 40.
                const int used = static_cast<int>((m_bitsWritten + 12) % 8);
                if (used != 0)
                    PutBits(0, 8 - used);
            }
            PutEol();
        } else if (m_params.EncodedByteAlign == 1) {
            PadToByte();
        }
        if (m_params.K == 0) {
            FindChanges(row, m_current);
            CodeRow1D(m_current);
        } else if (m_params.K > 0) {
            // This tag bit announces a row coded in one dimension.
            PutBits(1, 1);
            FindChanges(row, m_current);
            CodeRow1D(m_current);
            m_reference.swap(m_current);
        } else {
            FindChanges(row, m_current);
            CodeRow2D(m_current, m_reference);
            // The row just coded becomes the reference of the next one.
            m_reference.swap(m_current);
        }
    }
    return static_cast<int>(length);
}

int CFAXFilter::End() {
    if (m_params.EndOfBlock == 1) {
        const bool align = m_params.EncodedByteAlign == 1;
        if (align) {
            const int used = static_cast<int>((m_bitsWritten + 12) % 8);
            if (used != 0)
                PutBits(0, 8 - used);
        }
        if (m_params.K < 0) {
            PutEol();
            PutEol();
        } else if (m_params.K == 0) {
            for (int i = 0; i < 6; ++i)
                PutEol();
        } else {
            PutEol();
            // For K above 0 each end-of-line code carries a tag bit; the 13-bit constant is the
            // two joined, making six in total.
            PutBits(1, 1);
            for (int i = 0; i < 5; ++i)
                PutBits(0b0000000000011, 13);
        }
    }
    m_reference.clear();
    m_current.clear();
    // Flush writes whole bytes only, so the last bits must be padded first.
    PadToByte();
    return Flush() == 0 ? 1 : -1;
}

int CFAXFilter::Flush() {
    while (m_free <= 24) {
        if (!Reserve(1))
            return -1;
        *m_cursor++ = static_cast<uint8_t>(m_acc >> 24);
        m_acc <<= 8;
        m_free += 8;
    }
    return CFilter::Flush();
}

void CFAXFilter::Rewind() {
    CFilter::Rewind();
    m_acc = 0;
    m_free = 32;
}

}  // namespace pixelcodec
