#pragma once
// UTF-8 to UTF-16 for text that is known to be well-formed (what Expat and
// the binary XML tables deliver): no validation. The readers convert every
// name, value and text run, so this runs once per byte of a part: the output
// is sized once and written through a pointer, runs of ASCII go through a
// word-at-a-time path.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace zem {

// Converts `in` into `out` (at least in.size() characters); the number of
// UTF-16 characters written.
inline size_t ConvertUtf8ToUtf16(std::string_view in, char16_t* out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    char16_t* d = out;
    while (p < end) {
        // Eight ASCII bytes at a time.
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            for (int i = 0; i < 8; ++i)
                d[i] = static_cast<char16_t>(p[i]);
            d += 8;
            p += 8;
        }
        if (p >= end)
            break;
        unsigned c = *p;
        if (c < 0x80) {
            *d++ = static_cast<char16_t>(c);
            ++p;
            continue;
        }
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : 0x1F;
        ++p;
        for (int i = 0; i < extra && p < end; ++i, ++p)
            c = (c << 6) | (*p & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            *d++ = static_cast<char16_t>(0xD800 + (c >> 10));
            *d++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            *d++ = static_cast<char16_t>(c);
        }
    }
    return static_cast<size_t>(d - out);
}

// Appended to `out`. A UTF-8 sequence never gives more UTF-16 characters
// than it has bytes, so the output is sized by the input.
inline void AppendUtf8AsUtf16(std::string_view in, std::u16string& out)
{
    size_t old = out.size();
    out.resize(old + in.size());
    out.resize(old + ConvertUtf8ToUtf16(in, out.data() + old));
}

// A zero-terminated UTF-16 conversion in storage that grows and is never
// cleared: what the readers hand to their handler for the length of one call.
class CUtf16Scratch {
public:
    const char16_t* Assign(std::string_view in)
    {
        if (in.size() >= m_capacity) {
            m_capacity = in.size() + 1 > 2 * m_capacity ? in.size() + 1 : 2 * m_capacity;
            m_data = std::make_unique_for_overwrite<char16_t[]>(m_capacity);
        }
        m_data[ConvertUtf8ToUtf16(in, m_data.get())] = u'\0';
        return m_data.get();
    }

private:
    std::unique_ptr<char16_t[]> m_data;
    size_t m_capacity = 0;
};

}  // namespace zem
