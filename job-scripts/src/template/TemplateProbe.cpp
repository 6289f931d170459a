/*
 * Pulls a single value out of a template file's bytes in one forward scan. The loader cuts the
 * bytes at the first 0xFF or zero byte, the scanner reports the value as a position and length
 * within the text, and the last step copies it or falls back to the caller's default. The scan
 * state is local, so calls do not affect each other.
 */
#include "template/TemplateProbe.h"

#include <algorithm>

#include "settings_env/FileIO.h"

namespace jobdeck {

namespace {

constexpr std::string_view kSection = "GeneralInformation";
constexpr std::string_view kKey = "ParameterTemplateName";

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& text)
{
    if (ReadWholeFileBytes(path, text) != FileReadResult::Ok) {
        text.clear();
        return false;
    }
    // find gives npos when the byte is absent, and min turns that into the present size, so
    // nothing is cut. With both bytes present the earlier one wins: "ab", zero, "c", 0xFF ends as
    // "ab".
    text.resize(std::min(text.find('\xFF'), text.size()));
    text.resize(std::min(text.find('\0'), text.size()));
    return true;
}

bool FindTemplateNameInText(std::string_view text, size_t& start, size_t& length)
{
    bool inSection = false;
    bool afterHeader = false;  // blank space right after the header is skipped
    size_t line = 0;
    while (line < text.size()) {
        // Only the first non-empty line after the header may be indented; a key indented on a
        // later line is not recognised.
        if (afterHeader) {
            while (line < text.size() && (text[line] == ' ' || text[line] == '\t'))
                ++line;
            afterHeader = false;
        }
        size_t end = line;
        while (end < text.size() && !IsLineEnd(text[end]))
            ++end;
        const std::string_view content = text.substr(line, end - line);
        if (!content.empty() && content[0] == '[') {
            const size_t close = content.find(']');
            // A header without a closing bracket ends the section. Text after the bracket is
            // ignored.
            inSection = close != std::string_view::npos && EqualsNoCase(content.substr(1, close - 1), kSection);
            afterHeader = inSection;
        } else if (inSection && content.size() > kKey.size() && EqualsNoCase(content.substr(0, kKey.size()), kKey) &&
                   content[kKey.size()] == '=') {
            // An empty value counts as found, with length 0, so the default is not used for it.
            start = line + kKey.size() + 1;
            length = end - start;
            return true;
        }
        line = end;
        // Takes CR LF pairs and blank lines in one go.
        while (line < text.size() && IsLineEnd(text[line]))
            ++line;
    }
    return false;
}

bool GetTemplateNameFromText(const char* defaultValue, std::string_view text, std::string& out)
{
    size_t start = 0;
    size_t length = 0;
    // A value of 259 bytes is accepted; one of 260 is dropped whole in favour of the default,
    // which itself is cut to 259.
    if (FindTemplateNameInText(text, start, length) && length < kProbeValueBytes) {
        out.assign(text.substr(start, length));
        return true;
    }
    out = defaultValue != nullptr ? std::string(defaultValue).substr(0, kProbeValueBytes - 1) : std::string();
    return false;
}

}  // namespace jobdeck
