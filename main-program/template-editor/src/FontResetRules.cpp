// The font reset dialog's folders.
#include "FontResetRules.h"

// The last four characters, whatever they are, make way for "Font"; a path shorter than that gives
// plain "Font".
std::u16string InitialFontResetPath(const std::u16string& programFolder)
{
    if (programFolder.size() < 4)
        return u"Font";
    return programFolder.substr(0, programFolder.size() - 4) + u"Font";
}

// Trims spaces and tabs at both ends; a blank field gives an empty path.
std::u16string FontResetPathOnOK(const std::u16string& fieldText)
{
    std::size_t begin = fieldText.find_first_not_of(u" \t");
    if (begin == std::u16string::npos)
        return {};
    std::size_t end = fieldText.find_last_not_of(u" \t");
    return fieldText.substr(begin, end - begin + 1);
}
