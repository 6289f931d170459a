// ASCII85 text with 80-column lines.
#include "pixelcodec/Ascii85Encoder.h"

#include <cstring>

namespace pixelcodec {

void ASCII85Encoder::Put(char c, std::string& out) {
    out.push_back(c);
    if (++m_column == 80) {
        out.push_back('\n');
        m_column = 0;
    }
}

size_t ASCII85Encoder::EncodeChunk(const uint8_t* data, size_t length, std::string& out) {
    const size_t total = m_carryLength + length;
    if (total < 4) {
        for (size_t i = 0; i < length; ++i)
            m_carry[m_carryLength++] = data[i];
        return 0;
    }
    const size_t keep = total % 4;
    // Written in place: at most five characters a group and a line break
    // after every 80 of them (one more for the line begun before).
    const size_t groups = (total - keep) / 4;
    const size_t start = out.size();
    out.resize(start + groups * 5 + groups * 5 / 80 + 2);
    char* p = out.data() + start;
    size_t column = m_column;
    auto put = [&](char c) {
        *p++ = c;
        if (++column == 80) {
            *p++ = '\n';
            column = 0;
        }
    };
    auto take = [&](size_t i) { return i < m_carryLength ? m_carry[i] : data[i - m_carryLength]; };
    // The five digits of a group, the most significant first, from four
    // quotients that do not wait for each other.
    auto digitsOf = [](uint32_t v, char digits[5]) {
        const uint32_t q1 = v / 85, q2 = v / 7225, q3 = v / 614125, q4 = v / 52200625;
        digits[0] = static_cast<char>(q4 + 33);
        digits[1] = static_cast<char>(q3 - q4 * 85 + 33);
        digits[2] = static_cast<char>(q2 - q3 * 85 + 33);
        digits[3] = static_cast<char>(q1 - q2 * 85 + 33);
        digits[4] = static_cast<char>(v - q1 * 85 + 33);
    };
    auto group = [&](uint32_t v) {
        if (v == 0) {
            put('z');
            return;
        }
        char digits[5];
        digitsOf(v, digits);
        if (column + 5 < 80) {
            std::memcpy(p, digits, 5);
            p += 5;
            column += 5;
        } else {
            for (char d : digits)
                put(d);
        }
    };
    size_t g = 0;
    // The group begun by the carry, then whole groups straight from the data.
    if (m_carryLength > 0) {
        group((uint32_t(take(0)) << 24) | (uint32_t(take(1)) << 16) | (uint32_t(take(2)) << 8) | uint32_t(take(3)));
        g = 4;
    }
    for (const uint8_t* in = data + (g - m_carryLength); g < total - keep; g += 4, in += 4) {
        uint32_t v;
        std::memcpy(&v, in, 4);
        group(__builtin_bswap32(v));
    }
    out.resize(size_t(p - out.data()));
    m_column = column;
    const size_t used = total - keep;
    uint8_t carry[4];
    for (size_t i = 0; i < keep; ++i)
        carry[i] = take(used + i);
    for (size_t i = 0; i < keep; ++i)
        m_carry[i] = carry[i];
    m_carryLength = keep;
    return used;
}

void ASCII85Encoder::Finish(std::string& out) {
    if (m_carryLength > 0) {
        uint8_t group[4] = {};
        for (size_t i = 0; i < m_carryLength; ++i)
            group[i] = m_carry[i];
        uint32_t rest = (uint32_t(group[0]) << 24) | (uint32_t(group[1]) << 16) | (uint32_t(group[2]) << 8) |
                        uint32_t(group[3]);
        char digits[5];
        for (int k = 4; k >= 0; --k) {
            digits[k] = static_cast<char>(rest % 85 + 33);
            rest /= 85;
        }
        // The finishing text ignores the 80-column limit.
        out.append(digits, m_carryLength + 1);
        out.push_back('\n');
        m_column = 0;
        m_carryLength = 0;
    }
    out += "~>";
}

}  // namespace pixelcodec
