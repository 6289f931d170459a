/*
 * Turns a resource file into UTF-16 lines: the path-based reader loads the bytes and the splitter
 * decodes and cuts them, with every failure coming back as nullopt.
 */
#include "frame/ResourceFile.h"

#include <fstream>
#include <iterator>

#include "platform/CodePage.h"

namespace ostral {

std::optional<std::vector<std::u16string>> SplitResourceText(std::string_view bytes, bool hashComments) {
    if (bytes.size() < 4)
        return std::nullopt;
    // The three bytes are dropped without being looked at, so text placed there would be lost.
    auto text = platform::Utf8ToUtf16(bytes.substr(3));
    if (!text)
        return std::nullopt;
    std::vector<std::u16string> lines;
    size_t pos = 0;
    while (pos < text->size()) {
        size_t end = text->find_first_of(u"\r\n", pos);
        if (end == std::u16string::npos)
            end = text->size();
        // A line can be empty here only at the very start of the text, since the step below skips
        // a whole run of breaks.
        if (end > pos) {
            char16_t first = (*text)[pos];
            if (first != u';' && !(hashComments && first == u'#'))
                lines.emplace_back(*text, pos, end - pos);
        }
        pos = text->find_first_not_of(u"\r\n", end);
        if (pos == std::u16string::npos)
            break;
    }
    return lines;
}

std::optional<std::vector<std::u16string>> ReadResourceLines(const std::u16string& path, bool hashComments) {
    // ResourcePath gives an empty path when there is no folder or the path is too long.
    if (path.empty())
        return std::nullopt;
    auto name = platform::Utf16ToUtf8(path);
    if (!name)
        return std::nullopt;
    std::ifstream in(*name, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return SplitResourceText(bytes, hashComments);
}

} // namespace ostral
