/*
 * Derives a target path from a source path and splits a command text into its paths. Each path in
 * the command is preceded by its length, so paths may contain blanks.
 */
#include "ConvertRules.h"

namespace {

constexpr std::size_t kMaxCommandPath = 259;

}  // namespace

std::u16string DerivedTarget(const std::u16string& source)
{
    const std::size_t slash = source.find_last_of(u'/');
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    // "/d/x.pdf" gives "/d/x.quir", while "/a.b/c" keeps its folder's dot and gives "/a.b/c.quir".
    const std::size_t dot = source.find_last_of(u'.');
    // A dot that begins the name (".profile") starts no extension either.
    if (dot == std::u16string::npos || dot <= nameStart)
        return source + u".quir";
    return source.substr(0, dot + 1) + u"quir";
}

std::vector<std::u16string> ReadConvertCommand(const std::u16string& text)
{
    std::vector<std::u16string> paths;
    const std::u16string word = u"Convert";
    if (text.compare(0, word.size(), word) != 0 || (text.size() > word.size() && text[word.size()] != u' '))
        return paths;
    std::size_t at = word.size() + 1;
    while (at < text.size()) {
        std::size_t n = 0;
        std::size_t digits = 0;
        // Ten digits at most keep the number small; an eleventh then fails the test for a blank.
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9' && digits < 10) {
            n = n * 10 + static_cast<std::size_t>(text[at] - u'0');
            ++at;
            ++digits;
        }
        if (at >= text.size() || text[at] != u' ' || n < 1 || n > kMaxCommandPath)
            break;
        ++at;  // the separator
        if (n > text.size() - at)
            break;
        paths.push_back(text.substr(at, n));
        // Skips the path and the blank after it. In "Convert 6 /a.pdf 4 /b.c" the first path
        // starts at 10, so reading resumes at 17, on the "4". After the last path this may pass
        // the end, which stops the loop.
        at += n + 1;
    }
    return paths;
}
