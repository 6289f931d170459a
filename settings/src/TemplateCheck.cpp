/*
 * Decides whether a file can serve as a template and gives the first reason it cannot. The path is
 * converted if it is in ANSI, the file is read whole under a size limit, and the bytes then pass
 * through tests for emptiness, UTF-16, control bytes and the two required sections. The order
 * matters because each test assumes the earlier ones passed. The resulting code can be turned into
 * a message for the user.
 */
#include "settings/TemplateCheck.h"

#include <algorithm>
#include <cctype>

#include "settings_env/FileIO.h"

namespace {

bool SameNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

bool LooksUtf16(std::string_view bytes)
{
    // Without a byte order mark, a zero in each of the first two byte pairs decides: "[G" in
    // little-endian UTF-16 is 5B 00 47 00.
    if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
        return true;
    // ASCII text in UTF-16: every other byte zero.
    return bytes.size() >= 4 && (bytes[1] == '\0' || bytes[0] == '\0') && (bytes[3] == '\0' || bytes[2] == '\0');
}

bool IsBinary(std::string_view bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        // 0x1A is let through because old DOS text files may end with it. Bytes from 0x80 up also
        // pass, as ANSI code pages use them for letters.
        return b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != 0x1A;
    });
}

// Both sections must be present, in any order and any letter case. A header counts only if the
// trimmed line ends with its bracket.
bool HasSections(std::string_view text)
{
    bool general = false;
    bool page = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.size() < 2 || line.front() != '[' || line.back() != ']')
            continue;
        const std::string_view name = Trim(line.substr(1, line.size() - 2));
        general = general || SameNoCase(name, "GeneralInformation");
        page = page || SameNoCase(name, "JobOptionGeneral");
    }
    return general && page;
}

}  // namespace

TemplateProblem CheckTemplateFile(const std::string& utf8Path)
{
    if (utf8Path.empty())
        return TemplateProblem::NotFound;
    std::string bytes;
    switch (ReadWholeFileBytes(utf8Path, bytes, kSettingsMaxFileBytes)) {
    case FileReadResult::Ok: break;
    case FileReadResult::Missing: return TemplateProblem::NotFound;
    case FileReadResult::NotAFile: return TemplateProblem::NotAFile;
    case FileReadResult::TooLarge: return TemplateProblem::TooLarge;
    case FileReadResult::IoError: return TemplateProblem::Unreadable;
    }
    if (bytes.empty())
        return TemplateProblem::Empty;
    // Must come before IsBinary, which would report the zero bytes of UTF-16 text as Binary and
    // hide the more useful reason.
    if (LooksUtf16(bytes))
        return TemplateProblem::Utf16;
    if (IsBinary(bytes))
        return TemplateProblem::Binary;
    return HasSections(bytes) ? TemplateProblem::None : TemplateProblem::NoSections;
}

TemplateProblem CheckTemplateFileAnsi(std::string_view ansiPath)
{
    const std::optional<std::string> path = AnsiToSystemPath(ansiPath);
    // A path that cannot be converted is reported as Unreadable, not NotFound, since no file was
    // looked for.
    return path ? CheckTemplateFile(*path) : TemplateProblem::Unreadable;
}

const char* TemplateProblemText(TemplateProblem problem)
{
    switch (problem) {
    case TemplateProblem::None: return "";
    case TemplateProblem::NotFound: return "找不到模板";
    case TemplateProblem::NotAFile: return "模板不是普通文件";
    case TemplateProblem::Unreadable: return "无法读取模板文件";
    case TemplateProblem::Empty: return "模板文件为空";
    case TemplateProblem::TooLarge: return "模板文件过大";
    case TemplateProblem::Utf16: return "模板文件是UTF-16文本，只接受ANSI文本";
    case TemplateProblem::Binary: return "模板文件不是文本文件";
    case TemplateProblem::NoSections: return "模板文件缺少[GeneralInformation]或[JobOptionGeneral]节";
    }
    // Reached only for a value outside the listed enumerators.
    return "";
}
