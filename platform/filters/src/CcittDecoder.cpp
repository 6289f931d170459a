// CCITT fax decoding: changing elements of the current and the reference row.
#include "CcittDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/CcittCodes.h"

namespace {

constexpr int32_t kMaxCodeBits = 13;
constexpr int32_t kEndOfInput = -2;

// Codes by length and value: the value + 1, 0 for no code.
struct CodeLookup {
    std::array<std::vector<int16_t>, kMaxCodeBits + 1> byLength;
    explicit CodeLookup(const CcittCode* codes, int32_t count)
    {
        for (int32_t length = 1; length <= kMaxCodeBits; ++length)
            byLength[length].assign(size_t{1} << length, 0);
        for (int32_t i = 0; i < count; ++i) {
            const auto length = static_cast<int32_t>(std::strlen(codes[i].bits));
            int32_t value = 0;
            for (int32_t k = 0; k < length; ++k)
                value = value << 1 | (codes[i].bits[k] == '1');
            byLength[length][value] = static_cast<int16_t>(codes[i].value + 1);
        }
    }
};

const CodeLookup& Lookup(int32_t table)
{
    static const CodeLookup white(kCcittWhiteCodes, kCcittWhiteCount);
    static const CodeLookup black(kCcittBlackCodes, kCcittBlackCount);
    static const CodeLookup modes(kCcittModeCodes, kCcittModeCount);
    return table == 0 ? white : table == 1 ? black : modes;
}

}  // namespace

bool CCcittDecoder::Start(const void* params)
{
    m_params = FilterCcittParams{0, 0, 0, 0, 1728, 0, 1, 0};
    if (params)
        std::memcpy(&m_params, params, sizeof(m_params));
    if (m_params.columns < 1 || m_params.columns > kMaxColumns || m_params.rows < 0)
        return false;
    m_bits = 0;
    m_bitCount = 0;
    m_inputEnded = m_eof = false;
    m_row = 0;
    m_reference.assign({m_params.columns, m_params.columns});
    m_rowBytes.clear();
    m_rowAt = 0;
    // Leading fill and an EOL before the first row.
    int32_t code;
    while ((code = LookBits(12)) == 0)
        EatBits(1);
    if (code == 1)
        EatBits(12);
    if (m_params.k > 0) {
        m_next2D = LookBits(1) == 0;
        EatBits(1);
    }
    return true;
}

int32_t CCcittDecoder::LookBits(int32_t n)
{
    while (m_bitCount < n) {
        const int c = m_inputEnded ? -1 : m_input.Next();
        if (c < 0) {
            m_inputEnded = true;
            if (m_bitCount == 0)
                return kEndOfInput;
            return static_cast<int32_t>((m_bits << (n - m_bitCount)) & ((1u << n) - 1));
        }
        m_bits = (m_bits << 8) | static_cast<uint32_t>(c);
        m_bitCount += 8;
    }
    return static_cast<int32_t>((m_bits >> (m_bitCount - n)) & ((1u << n) - 1));
}

int32_t CCcittDecoder::ReadCode(int32_t table)
{
    const CodeLookup& lookup = Lookup(table);
    const int32_t longest = table == 2 ? 7 : kMaxCodeBits;
    for (int32_t length = 1; length <= longest; ++length) {
        const int32_t bits = LookBits(length);
        if (bits == kEndOfInput)
            return -1;
        if (length > m_bitCount && m_inputEnded)
            return -1;
        const int16_t found = lookup.byLength[length][bits];
        if (found) {
            EatBits(length);
            return found - 1;
        }
    }
    return -1;
}

int32_t CCcittDecoder::ReadRun(bool black)
{
    int32_t run = 0;
    for (;;) {
        const int32_t code = ReadCode(black ? 1 : 0);
        if (code < 0)
            return -1;
        run += code;
        if (code < 64)
            return run;
        if (run > kMaxColumns)
            return -1;
    }
}

void CCcittDecoder::AddChange(int32_t position)
{
    position = std::clamp(position, 0, m_params.columns);
    if (!m_coding.empty() && position < m_coding.back())
        position = m_coding.back();
    m_coding.push_back(position);
}

bool CCcittDecoder::Decode1D()
{
    int32_t a0 = 0;
    bool black = false;
    while (a0 < m_params.columns) {
        const int32_t run = ReadRun(black);
        if (run < 0)
            return false;
        a0 += run;
        AddChange(a0);
        black = !black;
    }
    return true;
}

bool CCcittDecoder::Decode2D()
{
    const int32_t columns = m_params.columns;
    int32_t a0 = -1;
    bool black = false;
    size_t b = 0;  // index into the reference changes
    while (a0 < columns) {
        // b1: the first change of the reference row right of a0 to the other colour.
        while (b < m_reference.size() && (m_reference[b] <= a0 || (b % 2 == 1) != black))
            ++b;
        const int32_t b1 = b < m_reference.size() ? m_reference[b] : columns;
        const int32_t b2 = b + 1 < m_reference.size() ? m_reference[b + 1] : columns;
        const int32_t mode = ReadCode(2);
        if (mode < 0)
            return false;
        const int32_t start = std::max(a0, 0);
        if (mode == CCITT_PASS) {
            a0 = b2;
            b = b + 1 < m_reference.size() ? b + 1 : b;
            // The colour stays; a0 moves to b2 without a change.
            if (a0 >= columns)
                break;
            continue;
        }
        if (mode == CCITT_HORIZONTAL) {
            const int32_t run1 = ReadRun(black);
            const int32_t run2 = run1 < 0 ? -1 : ReadRun(!black);
            if (run2 < 0)
                return false;
            AddChange(start + run1);
            AddChange(start + run1 + run2);
            a0 = m_coding.back();
            continue;
        }
        AddChange(b1 + (mode - CCITT_V0));
        a0 = m_coding.back();
        black = !black;
        while (b > 0 && m_reference[b - 1] > a0)
            --b;
    }
    return true;
}

bool CCcittDecoder::DecodeRow()
{
    m_coding.clear();
    const bool twoD = m_params.k < 0 || (m_params.k > 0 && m_next2D);
    bool ok = twoD ? Decode2D() : Decode1D();
    if (m_coding.empty() || m_coding.back() < m_params.columns)
        AddChange(m_params.columns);
    WriteRow();
    m_reference = m_coding;
    m_reference.push_back(m_params.columns);
    m_reference.push_back(m_params.columns);
    ++m_row;
    if (!ok)
        return false;

    // Between rows: alignment, fill, an EOL and the 2-D tag bit. Group 4 rows
    // begin on a byte; before Group 3 rows the fill ends an EOL on a byte, so
    // only a row without an EOL is aligned.
    if (m_params.encodedByteAlign && m_params.k < 0)
        m_bitCount &= ~7;
    if (m_params.rows > 0 && m_row >= m_params.rows)
        return true;
    bool gotEol = false;
    int32_t code = LookBits(12);
    if (m_params.endOfLine) {
        while (code != kEndOfInput && code != 1) {
            EatBits(1);
            code = LookBits(12);
        }
    } else {
        while (code == 0) {
            EatBits(1);
            code = LookBits(12);
        }
    }
    if (code == 1) {
        EatBits(12);
        gotEol = true;
    } else if (code == kEndOfInput) {
        m_eof = true;
    } else if (m_params.encodedByteAlign && m_params.k >= 0) {
        m_bitCount &= ~7;
    }
    if (gotEol && LookBits(12) == 1 && m_params.endOfBlock)
        m_eof = true;  // two EOLs: the end of the block
    if (gotEol && m_params.k > 0 && LookBits(13) == 3 && m_params.endOfBlock)
        m_eof = true;
    if (!m_eof && m_params.k > 0) {
        m_next2D = LookBits(1) == 0;
        EatBits(1);
    }
    return true;
}

void CCcittDecoder::WriteRow()
{
    const int32_t columns = m_params.columns;
    m_rowBytes.assign((static_cast<size_t>(columns) + 7) / 8, 0);
    int32_t position = 0;
    bool black = false;
    for (int32_t change : m_coding) {
        if (black) {
            // Bits [position, end) set: the partial bytes at the ends, whole bytes between.
            const int32_t end = std::min(change, columns);
            if (position < end) {
                uint8_t* row = m_rowBytes.data();
                const int32_t first = position >> 3, last = (end - 1) >> 3;
                const auto head = static_cast<uint8_t>(0xFF >> (position & 7));
                const auto tail = static_cast<uint8_t>(0xFF << (7 - ((end - 1) & 7)));
                if (first == last) {
                    row[first] |= static_cast<uint8_t>(head & tail);
                } else {
                    row[first] |= head;
                    if (last > first + 1)
                        std::memset(row + first + 1, 0xFF, static_cast<size_t>(last - first - 1));
                    row[last] |= tail;
                }
            }
        }
        position = std::max(position, change);
        black = !black;
    }
    if (!m_params.blackIs1)
        for (auto& byte : m_rowBytes)
            byte = static_cast<uint8_t>(~byte);
    if (columns % 8 && !m_params.blackIs1)
        m_rowBytes.back() &= static_cast<uint8_t>(0xFF << (8 - columns % 8));
    m_rowAt = 0;
}

int32_t CCcittDecoder::Produce(uint8_t* out, int32_t room, bool* ended, bool*)
{
    int32_t n = 0;
    while (n < room) {
        if (m_rowAt < m_rowBytes.size()) {
            const size_t k = std::min<size_t>(room - n, m_rowBytes.size() - m_rowAt);
            std::memcpy(out + n, m_rowBytes.data() + m_rowAt, k);
            n += static_cast<int32_t>(k);
            m_rowAt += k;
            continue;
        }
        const bool onlyFill = m_inputEnded && (m_bitCount <= 0 || (m_bits & ((1u << m_bitCount) - 1)) == 0);
        if (m_eof || (m_params.rows > 0 && m_row >= m_params.rows) || onlyFill) {
            *ended = true;
            return n;
        }
        if (!DecodeRow())
            m_eof = true;  // the damaged row is kept, the data end
    }
    return n;
}
