#pragma once
// UTF-8 to UTF-16 for text that is known to be well-formed (what Expat and
// the binary XML tables deliver): appended to `out`, no validation.
#include <string>
#include <string_view>

namespace zem {

inline void AppendUtf8AsUtf16(std::string_view in, std::u16string& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const auto* end = p + in.size();
    out.reserve(out.size() + in.size());
    while (p < end) {
        unsigned c = *p;
        if (c < 0x80) {
            out.push_back(static_cast<char16_t>(c));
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
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
}

}  // namespace zem
