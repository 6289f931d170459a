/*
 * Turns stored Windows-style paths into slash form, for narrow and UTF-16 text alike:
 * C:\Data\a.txt becomes /Data/a.txt.
 */
#include "platform/PathMap.h"

namespace platform {
namespace {

template <class Char>
std::basic_string<Char> Map(std::basic_string_view<Char> stored) {
    auto isLetter = [](Char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // Without a slash after the colon the result is relative: C:a.txt becomes a.txt.
    if (stored.size() >= 2 && isLetter(stored[0]) && stored[1] == ':')
        stored.remove_prefix(2);
    std::basic_string<Char> path(stored);
    for (Char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

}  // namespace

std::string MapStoredPath(std::string_view stored) { return Map(stored); }

std::u16string MapStoredPath(std::u16string_view stored) { return Map(stored); }

}  // namespace platform
