// CCITT fax decoding: changing elements of the current and the reference row.
#include "CcittDecoder.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cstring>

#include "platform/CcittCodes.h"

namespace {

constexpr int32_t kMaxCodeBits = 13;
constexpr int32_t kEndOfInput = -2;

// The table of a code set looked up by its longest code's bits, made while
// compiling: longest codes first, so that a shorter code wins any bits two
// could share.
template <int32_t Longest, size_t Count>
constexpr std::array<CcittTableEntry, size_t{1} << Longest> MakeCcittTable(const CcittCode (&codes)[Count])
{
    std::array<CcittTableEntry, size_t{1} << Longest> entries{};
    for (int32_t length = Longest; length >= 1; --length) {
        for (const CcittCode& code : codes) {
            int32_t bits = 0;
            while (code.bits[bits] != '\0')
                ++bits;
            if (bits != length)
                continue;
            uint32_t value = 0;
            for (int32_t k = 0; k < length; ++k)
                value = value << 1 | (code.bits[k] == '1' ? 1u : 0u);
            const uint32_t first = value << (Longest - length), span = 1u << (Longest - length);
            for (uint32_t at = first; at < first + span; ++at)
                entries[at] = CcittTableEntry{static_cast<int16_t>(code.value + 1), static_cast<uint8_t>(length)};
        }
    }
    return entries;
}

constexpr auto kCcittWhiteTable = MakeCcittTable<kMaxCodeBits>(kCcittWhiteCodes);
constexpr auto kCcittBlackTable = MakeCcittTable<kMaxCodeBits>(kCcittBlackCodes);
constexpr auto kCcittModeTable = MakeCcittTable<7>(kCcittModeCodes);

}  // namespace

const CCcittDecoder::CodeTable* CCcittDecoder::Tables()
{
    static constexpr CodeTable tables[3] = {{kMaxCodeBits, kCcittWhiteTable.data()},
                                            {kMaxCodeBits, kCcittBlackTable.data()},
                                            {7, kCcittModeTable.data()}};
    return tables;
}

bool CCcittDecoder::Start(const void* params)
{
    m_params = FilterCcittParams{0, 0, 0, 0, 1728, 0, 1, 0};
    if (params)
        std::memcpy(&m_params, params, sizeof(m_params));
    if (m_params.columns < 1 || m_params.columns > kMaxColumns || m_params.rows < 0)
        return false;
    m_tables = Tables();
    m_bits = 0;
    m_bitCount = 0;
    m_inputEnded = m_eof = false;
    m_row = 0;
    m_reference.assign({m_params.columns, m_params.columns});
    m_rowBytes.clear();
    m_rowWritten = false;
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

inline int32_t CCcittDecoder::LookBits(int32_t n)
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

inline int32_t CCcittDecoder::ReadCode(int32_t table)
{
    const CodeTable& lookup = m_tables[table];
    const int32_t bits = LookBits(lookup.width);
    if (bits == kEndOfInput)
        return -1;
    const CodeTable::Entry found = lookup.entries[static_cast<size_t>(bits)];
    // No code, or one that runs past the end of the data.
    if (found.length == 0 || (found.length > m_bitCount && m_inputEnded))
        return -1;
    EatBits(found.length);
    return found.value - 1;
}

inline int32_t CCcittDecoder::ReadRun(bool black)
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

inline void CCcittDecoder::AddChange(int32_t position)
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
    // The reference row stays as it is while the row is decoded.
    const int32_t* reference = m_reference.data();
    const size_t references = m_reference.size();
    while (a0 < columns) {
        // b1: the first change of the reference row right of a0 to the other colour.
        while (b < references && (reference[b] <= a0 || (b % 2 == 1) != black))
            ++b;
        const int32_t b1 = b < references ? reference[b] : columns;
        const int32_t b2 = b + 1 < references ? reference[b + 1] : columns;
        const int32_t mode = ReadCode(2);
        if (mode < 0)
            return false;
        const int32_t start = std::max(a0, 0);
        if (mode == CCITT_PASS) {
            a0 = b2;
            b = b + 1 < references ? b + 1 : b;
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
        while (b > 0 && reference[b - 1] > a0)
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
    // A row that changes where the one before did has its bytes already (the
    // reference row is the one before with two ends added).
    const bool repeated = m_rowWritten && m_reference.size() == m_coding.size() + 2 &&
                          std::equal(m_coding.begin(), m_coding.end(), m_reference.begin());
    if (m_countOnly)
        m_rowAt = 0;
    else if (repeated)
        m_rowAt = 0;
    else
        WriteRow();
    std::swap(m_reference, m_coding);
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
    // White rows, black runs drawn on them: set bits with BlackIs1, else cleared.
    const bool setBlack = m_params.blackIs1 != 0;
    m_rowBytes.assign((static_cast<size_t>(columns) + 7) / 8, setBlack ? 0x00 : 0xFF);
    uint8_t* row = m_rowBytes.data();
    int32_t position = 0;
    bool black = false;
    for (int32_t change : m_coding) {
        if (black) {
            // Bits [position, end): the partial bytes at the ends, whole bytes between.
            const int32_t end = std::min(change, columns);
            if (position < end) {
                const int32_t first = position >> 3, last = (end - 1) >> 3;
                auto head = static_cast<uint8_t>(0xFF >> (position & 7));
                const auto tail = static_cast<uint8_t>(0xFF << (7 - ((end - 1) & 7)));
                if (first == last)
                    head &= tail;
                if (setBlack) {
                    row[first] |= head;
                    if (last > first)
                        row[last] |= tail;
                } else {
                    row[first] &= static_cast<uint8_t>(~head);
                    if (last > first)
                        row[last] &= static_cast<uint8_t>(~tail);
                }
                if (last > first + 1)
                    std::memset(row + first + 1, setBlack ? 0xFF : 0x00, static_cast<size_t>(last - first - 1));
            }
        }
        position = std::max(position, change);
        black = !black;
    }
    // The bits past the last column are clear.
    if (columns % 8)
        m_rowBytes.back() &= static_cast<uint8_t>(0xFF << (8 - columns % 8));
    m_rowAt = 0;
    m_rowWritten = true;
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
        if (AtEnd()) {
            *ended = true;
            return n;
        }
        if (!DecodeRow())
            m_eof = true;  // the damaged row is kept, the data end
    }
    return n;
}

bool CCcittDecoder::AtEnd() const
{
    const bool onlyFill = m_inputEnded && (m_bitCount <= 0 || (m_bits & ((1u << m_bitCount) - 1)) == 0);
    return m_eof || (m_params.rows > 0 && m_row >= m_params.rows) || onlyFill;
}

int32_t CCcittDecoder::CountRows(int32_t limit, bool* damaged)
{
    m_countOnly = true;
    int32_t rows = 0;
    bool lastDamaged = false;
    // As Produce goes from row to row.
    while (rows < limit && !AtEnd()) {
        ++rows;
        lastDamaged = !DecodeRow();
        if (lastDamaged)
            m_eof = true;
    }
    if (damaged != nullptr)
        *damaged = lastDamaged;
    return rows;
}

namespace {

struct CcittCountSource {
    const uint8_t* data;
    size_t length, at;
};

int ReadCcittCountSource(void* context, uint8_t* buffer, int32_t size, int32_t* count)
{
    auto* source = static_cast<CcittCountSource*>(context);
    const size_t n = std::min(static_cast<size_t>(std::max(size, 0)), source->length - source->at);
    if (n > 0)
        std::memcpy(buffer, source->data + source->at, n);
    source->at += n;
    *count = static_cast<int32_t>(n);
    return source->at < source->length ? 1 : 0;
}

}  // namespace

int32_t MeasureCcittRows(const uint8_t* data, size_t length, const void* params, int32_t limit, CcittRowSpan* span)
{
    if (data == nullptr)
        length = 0;
    FilterCcittParams record{0, 0, 0, 0, 1728, 0, 1, 0};
    if (params != nullptr)
        std::memcpy(&record, params, sizeof(record));
    if (record.k < 0 && record.columns >= 1 && record.columns <= CCcittDecoder::kMaxColumns && record.rows >= 0)
        return CCcittDecoder::CountGroup4Rows(data, length, record, limit, span);
    CcittCountSource source{data, length, 0};
    CCcittDecoder decoder;
    if (decoder.InitDecoder(&source, ReadCcittCountSource) == 0 || decoder.Decode_Header(params) != 0)
        return -1;
    bool damaged = false;
    const int32_t rows = decoder.CountRows(std::max(limit, 0), &damaged);
    if (span != nullptr) {
        span->damaged = damaged;
        span->bytes = length;
    }
    return rows;
}

int32_t CountCcittRows(const uint8_t* data, size_t length, const void* params, int32_t limit)
{
    return MeasureCcittRows(data, length, params, limit, nullptr);
}
