/*
 * Tests UTF-16 units against the character ranges that XML allows, and byte strings for
 * well-formed UTF-8.
 */
#include "base/XmlChars.h"

bool IsXmlChar(char16_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
}

bool HasInvalidXmlChars(const char16_t* text)
{
    for (; text != nullptr && *text != 0; ++text) {
        if (!IsXmlChar(*text))
            return true;
    }
    return false;
}

bool IsValidUtf8(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        // This is the smallest value that needs the sequence length. Longer spellings of small
        // values are refused below: C0 80 decodes to 0, which is under 0x80.
        unsigned min;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            min = 0x80;
            c &= 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            min = 0x800;
            c &= 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            min = 0x10000;
            c &= 0x07;
        } else {
            return false;
        }
        // The distance to the end includes the lead byte, so extra + 1 bytes must remain. E2 82 at
        // the end leaves 2 with extra 2 and fails.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}
