#pragma once
// Blank characters of story texts (spaces, line ends, tabs, the ideographic
// space), which layouts may add or drop, and texts compared without them.
#include <string>

inline bool IsBlankCharacter(char16_t c)
{
    return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t' || c == u'\u3000';
}

inline std::u16string WithoutBlanks(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text)
        if (!IsBlankCharacter(c))
            out += c;
    return out;
}
