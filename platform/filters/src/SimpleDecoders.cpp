// ASCIIHex, ASCII85, RunLength and LZW decoding.
#include "SimpleDecoders.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsPdfWhite(int c)
{
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

int HexValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

// Turns digit pairs into bytes, skipping white space. The end of the input counts as '>', so
// "4A7>" gives 4A 70.
int32_t CAsciiHexDecoder::Produce(uint8_t* out, int32_t room, bool* ended, bool* failed)
{
    int32_t n = 0;
    // Can be local: the loop leaves on a full buffer only right after a byte was completed, so no
    // half byte is lost between calls.
    int high = -1;
    while (n < room) {
        const int c = m_input.Next();
        if (c < 0 || c == '>') {
            // An odd last digit stands for its high half.
            if (high >= 0)
                out[n++] = static_cast<uint8_t>(high << 4);
            *ended = true;
            return n;
        }
        if (IsPdfWhite(c))
            continue;
        const int v = HexValue(c);
        if (v < 0) {
            *failed = true;
            return n;
        }
        if (high < 0) {
            high = v;
        } else {
            out[n++] = static_cast<uint8_t>(high << 4 | v);
            high = -1;
        }
    }
    return n;
}

bool CAscii85Decoder::Start(const void*)
{
    m_pendingCount = m_pendingAt = 0;
    return true;
}

// Decodes one group at a time into m_pending and hands it out from there, so a group can be split
// over several calls when room is short. A new group is read only once the last one is used up.
int32_t CAscii85Decoder::Produce(uint8_t* out, int32_t room, bool* ended, bool* failed)
{
    int32_t n = 0;
    while (n < room) {
        if (m_pendingAt < m_pendingCount) {
            out[n++] = m_pending[m_pendingAt++];
            continue;
        }
        uint32_t digits[5];
        int32_t count = 0;
        bool end = false;
        while (count < 5) {
            const int c = m_input.Next();
            if (c < 0 || c == '~') {
                end = true;
                break;
            }
            if (IsPdfWhite(c))
                continue;
            // Shorthand for four zero bytes, allowed only at the start of a group; inside one it
            // fails the range check below. The count of -1 sends the outer loop back to hand the
            // zeros out.
            if (c == 'z' && count == 0) {
                std::memset(m_pending, 0, 4);
                m_pendingCount = 4;
                m_pendingAt = 0;
                count = -1;
                break;
            }
            if (c < '!' || c > 'u') {
                *failed = true;
                return n;
            }
            digits[count++] = static_cast<uint32_t>(c - '!');
        }
        if (count < 0)
            continue;
        if (count == 1)
            count = 0;  // one digit alone stands for no byte
        if (count > 0) {
            // A short group at the end is filled with the highest digit so that its leading bytes
            // come out right: "5l" has digits 20 and 75, the padded value is 1090685999, and its
            // top byte is 65.
            for (int32_t k = count; k < 5; ++k)
                digits[k] = 84;  // padding 'u'
            uint64_t value = 0;
            for (uint32_t d : digits)
                value = value * 85 + d;
            // Five digits can reach 85^5 - 1 = 4437053124, more than 32 bits hold, hence the
            // 64-bit value.
            if (value > 0xFFFFFFFFull) {
                *failed = true;
                return n;
            }
            for (int k = 0; k < 4; ++k)
                m_pending[k] = static_cast<uint8_t>(value >> (24 - 8 * k));
            // Digits given minus one is the number of real bytes: five give 4, two give 1.
            m_pendingCount = count - 1;
            m_pendingAt = 0;
        }
        if (end) {
            while (n < room && m_pendingAt < m_pendingCount)
                out[n++] = m_pending[m_pendingAt++];
            // The end is reported only once the last group's bytes are all out.
            if (m_pendingAt >= m_pendingCount)
                *ended = true;
            return n;
        }
    }
    return n;
}

bool CRunLengthDecoder::Start(const void*)
{
    m_copy = m_repeat = 0;
    return true;
}

// Alternates between reading a length byte and serving the run it starts. A run's remainder stays
// in m_repeat or m_copy, so it can go on in the next call. Length 2 copies the next 3 bytes, 254
// repeats the next byte 3 times, and 128 ends the data.
int32_t CRunLengthDecoder::Produce(uint8_t* out, int32_t room, bool* ended, bool*)
{
    int32_t n = 0;
    while (n < room) {
        if (m_repeat > 0) {
            const int32_t k = std::min(m_repeat, room - n);
            std::memset(out + n, m_byte, k);
            n += k;
            m_repeat -= k;
            continue;
        }
        if (m_copy > 0) {
            const int c = m_input.Next();
            if (c < 0) {
                *ended = true;
                return n;
            }
            out[n++] = static_cast<uint8_t>(c);
            --m_copy;
            continue;
        }
        const int length = m_input.Next();
        if (length < 0 || length == 128) {
            *ended = true;
            return n;
        }
        if (length < 128) {
            m_copy = length + 1;
        } else {
            const int c = m_input.Next();
            if (c < 0) {
                *ended = true;
                return n;
            }
            m_byte = static_cast<uint8_t>(c);
            m_repeat = 257 - length;
        }
    }
    return n;
}

// Without params the early change stays 1, and any nonzero value counts as 1. The single-byte
// entries are set only here, since ClearTable leaves the table's contents alone.
bool CLzwDecoder::Start(const void* params)
{
    m_early = 1;
    if (params) {
        FilterLzwParams p;
        std::memcpy(&p, params, sizeof(p));
        m_early = p.earlyChange == 0 ? 0 : 1;
    }
    m_table.assign(4096, Entry{});
    for (int32_t k = 0; k < 256; ++k)
        m_table[k] = Entry{-1, static_cast<uint8_t>(k), static_cast<uint8_t>(k), 1};
    ClearTable();
    m_bits = 0;
    m_bitCount = 0;
    m_string.clear();
    m_stringAt = 0;
    return true;
}

// New entries start at 258 because 256 clears the table and 257 ends the data. Old entries need no
// wiping: Produce checks codes against m_next before it looks them up.
void CLzwDecoder::ClearTable()
{
    m_next = 258;
    m_width = 9;
    m_previous = -1;
}

// Takes codes from the high bits down: at width 9, bytes 80 0B give 256 and leave 7 bits for the
// next code. Used bits stay in m_bits above m_bitCount and are masked off. Returns -1 when the
// input ends before a full code.
int32_t CLzwDecoder::NextCode()
{
    while (m_bitCount < m_width) {
        const int c = m_input.Next();
        if (c < 0)
            return -1;
        m_bits = (m_bits << 8) | static_cast<uint32_t>(c);
        m_bitCount += 8;
    }
    m_bitCount -= m_width;
    return static_cast<int32_t>((m_bits >> m_bitCount) & ((1u << m_width) - 1));
}

// Each code is spelled into m_string, and the next turn of the loop copies it out, over several
// calls if room is short.
int32_t CLzwDecoder::Produce(uint8_t* out, int32_t room, bool* ended, bool* failed)
{
    int32_t n = 0;
    while (n < room) {
        if (m_stringAt < m_string.size()) {
            const size_t k = std::min<size_t>(room - n, m_string.size() - m_stringAt);
            std::memcpy(out + n, m_string.data() + m_stringAt, k);
            n += static_cast<int32_t>(k);
            m_stringAt += k;
            continue;
        }
        const int32_t code = NextCode();
        if (code < 0 || code == 257) {
            *ended = true;
            return n;
        }
        if (code == 256) {
            ClearTable();
            continue;
        }
        int32_t emit = code;
        uint8_t first;
        if (code < m_next) {
            first = m_table[code].first;
        } else if (code == m_next && m_previous >= 0) {
            first = m_table[m_previous].first;  // the code being defined: previous + its first byte
        } else {
            *failed = true;
            return n;
        }
        // Adds the previous string plus this one's first byte, before the spelling below because
        // code may be this very entry: after 97, code 258 becomes "aa". The first code after a
        // clear adds nothing, and a full table stays as it is.
        if (m_previous >= 0 && m_next < 4096) {
            m_table[m_next] = Entry{m_previous, first, m_table[m_previous].first, m_table[m_previous].length + 1};
            ++m_next;
        }
        m_previous = code;
        // With early change 1, codes grow to 10 bits once m_next is 511; with 0, once it is 512.
        // The width stops at 12, which covers all 4096 entries.
        if (m_next + m_early >= (1 << m_width) && m_width < 12)
            ++m_width;
        // Spell the code out backwards through its prefixes.
        m_string.resize(m_table[emit].length);
        // Each entry holds only its last byte and a link to the rest, so the string is filled from
        // its end; length says where to start.
        for (int32_t k = m_table[emit].length - 1; k >= 0; --k) {
            m_string[k] = m_table[emit].suffix;
            emit = m_table[emit].prefix;
        }
        m_stringAt = 0;
    }
    return n;
}
