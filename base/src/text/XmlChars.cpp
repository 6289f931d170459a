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
