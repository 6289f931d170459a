// Texts of the input plug-ins: language, ANSI text, PostScript paths.
#include "PlugInText.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/CodePage.h"

namespace ipn {

// Picks the language of the plug-ins' texts from the environment and brings texts into the form
// their reader needs. ToAnsi converts for the host and CopyToHostBuffer then cuts the result to
// the host's fixed buffer, while PsStringBody and PsCommentText make text fit for PostScript
// strings and comment lines. The functions keep no state between calls.
unsigned UserLanguageId()
{
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable set to an empty text counts as unset, and the next one is tried.
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    if (locale == nullptr)
        return 1033;
    std::string_view text(locale);
    if (text.starts_with("zh")) {
        // "zh_TW.UTF-8" gives 1028, while "zh_CN.UTF-8" and a bare "zh" fall through to 2052.
        if (text.starts_with("zh_TW") || text.starts_with("zh_HK") || text.starts_with("zh_MO"))
            return 1028;
        return 2052;
    }
    if (text.starts_with("ja"))
        return 1041;
    return 1033;
}

std::string ToAnsi(std::string_view utf8)
{
    std::optional<std::u16string> wide = platform::Utf8ToUtf16(utf8);
    if (!wide)
        return std::string(utf8);
    std::optional<std::string> ansi = platform::Utf16ToAnsi(*wide);
    // When either conversion step fails, the caller gets its UTF-8 bytes back unchanged rather
    // than an empty text.
    return ansi ? *ansi : std::string(utf8);
}

void CopyToHostBuffer(char* out, size_t capacity, std::string_view text)
{
    if (out == nullptr || capacity == 0)
        return;
    // One byte is kept for the zero: 300 bytes into a buffer of 260 copy 259 and put the zero at
    // out[259].
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

std::string PsStringBody(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '(' || c == ')') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte > 0x7E) {
            // Three octal digits from the top bits down: 0xE9 is 233, which gives 3, 5 and 1,
            // written as \351.
            char escape[5] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                              static_cast<char>('0' + (byte & 7)), '\0'};
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

std::string PsCommentText(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '?';
    }
    return out;
}

}  // namespace ipn
