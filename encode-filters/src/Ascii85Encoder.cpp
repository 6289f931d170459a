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
    for (size_t g = 0; g < total - keep; g += 4) {
        const uint32_t v = (uint32_t(take(g)) << 24) | (uint32_t(take(g + 1)) << 16) |
                           (uint32_t(take(g + 2)) << 8) | uint32_t(take(g + 3));
        if (v == 0) {
            put('z');
            continue;
        }
        char digits[5];
        uint32_t rest = v;
        for (int k = 4; k >= 0; --k) {
            digits[k] = static_cast<char>(rest % 85 + 33);
            rest /= 85;
        }
        if (column + 5 < 80) {
            std::memcpy(p, digits, 5);
            p += 5;
            column += 5;
        } else {
            for (char d : digits)
                put(d);
        }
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
