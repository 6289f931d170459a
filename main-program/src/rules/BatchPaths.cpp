/*
 * Converts batch paths between UTF-16 and the UTF-8 that the system calls take, and splits, joins
 * and tests them. The tests convert first and take an empty result as no such path, so a name that
 * does not convert is answered with false and not looked up.
 */
#include "BatchPaths.h"

#include <sys/stat.h>

#include "platform/CodePage.h"

// Paths are mostly ASCII: those convert without the converter.
std::string BatchUtf8(std::u16string_view path)
{
    std::string out(path.size(), '\0');
    for (std::size_t i = 0; i < path.size(); ++i) {
        // The first unit beyond ASCII drops what was copied so far and sends the whole path
        // through the converter.
        if (path[i] >= 0x80)
            return platform::Utf16ToUtf8(path, platform::OnInvalid::Fail).value_or(std::string());
        out[i] = static_cast<char>(path[i]);
    }
    return out;
}

std::u16string BatchUtf16(std::string_view path)
{
    std::u16string out(path.size(), u'\0');
    for (std::size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c >= 0x80)
            return platform::Utf8ToUtf16(path, platform::OnInvalid::Fail).value_or(std::u16string());
        out[i] = c;
    }
    return out;
}

bool BatchIsFolder(std::u16string_view path)
{
    const std::string system = BatchUtf8(path);
    struct stat st {};
    return !system.empty() && ::stat(system.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool BatchIsRegularFile(std::u16string_view path)
{
    const std::string system = BatchUtf8(path);
    struct stat st {};
    // lstat looks at the link itself, so a link to a file does not count here, while BatchIsFolder
    // follows links.
    return !system.empty() && ::lstat(system.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::u16string BatchParentFolder(std::u16string_view path)
{
    const std::size_t cut = path.find_last_of(u"/\\");
    return cut == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, cut));
}

std::u16string BatchFileName(std::u16string_view path)
{
    const std::size_t cut = path.find_last_of(u"/\\");
    return std::u16string(cut == std::u16string_view::npos ? path : path.substr(cut + 1));
}

std::u16string BatchJoin(std::u16string_view folder, std::u16string_view name)
{
    std::u16string out(folder);
    // An empty folder gets the slash too: "" and "a.pdf" give "/a.pdf".
    if (out.empty() || (out.back() != u'/' && out.back() != u'\\'))
        out.push_back(u'/');
    out.append(name);
    return out;
}

bool BatchFitsAnsi(std::u16string_view text)
{
    return platform::Utf16ToAnsi(text, platform::OnInvalid::Fail).has_value();
}
