/*
 * Creates folders, looks for the OCR engine and converts text, in functions that share no state
 * and turn failure into false, nullopt or an empty string. Folder paths arrive as UTF-16 and are
 * converted before the system calls. EnsureFolderExists builds on CreateFolderPath but judges by
 * the folder it finds afterwards.
 */
#include "Helpers.h"

#include <cerrno>
#include <sys/stat.h>

#include "platform/CodePage.h"
#include "settings_env/DataFolders.h"
#include "settings_env/FileIO.h"

namespace dravoui {

namespace {

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool CreateFolderPath(std::u16string_view path)
{
    auto system = ToSystemPath(path);
    if (!system || system->empty() || (*system)[0] != '/')
        return false;
    std::string full = *system;
    if (full.back() != '/')
        full += '/';
    bool lastCreated = false;
    // Each component up to and including its '/'; the root is only added.
    for (std::size_t next = full.find('/', 1); next != std::string::npos; next = full.find('/', next + 1)) {
        std::string prefix = full.substr(0, next);
        if (prefix.empty() || prefix.back() == '/')
            continue;  // "//" runs
        // Errors on the way are passed over, since mkdir also fails for a parent that exists
        // already. For "/a/b" the calls are "/a" and "/a/b", and only the second decides the
        // answer.
        lastCreated = ::mkdir(prefix.c_str(), 0777) == 0;
    }
    return lastCreated;
}

bool EnsureFolderExists(std::u16string_view path)
{
    while (!path.empty() && (path.back() == u' ' || path.back() == u'\t' || path.back() == u'\r' ||
                             path.back() == u'\n'))
        path.remove_suffix(1);
    auto system = ToSystemPath(path);
    if (!system || system->empty())
        return false;
    struct stat st {};
    if (::stat(system->c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (errno != ENOENT)
        return false;
    CreateFolderPath(path);
    // CreateFolderPath also answers false when another process made the folder first, so its
    // result is ignored and the path is looked at again.
    return IsFolder(*system);
}

bool IsOcrEngineInstalled()
{
    std::u16string root;
    GetInstallRoot(root);
    if (root.empty())
        return false;
    if (root.back() != u'/')
        root += u'/';
    return PathExists(root + u"bin/libOcrEngine.so");
}

std::optional<std::u16string> AnsiToUnicode(const char* text)
{
    if (!text)
        return std::nullopt;
    return platform::AnsiToUtf16(text, platform::OnInvalid::Fail);
}

std::optional<std::string> UnicodeToAnsi(std::u16string_view text)
{
    return platform::Utf16ToAnsi(text, platform::OnInvalid::Fail);
}

std::string ToUtf8(std::u16string_view text) { return platform::Utf16ToUtf8(text).value_or(""); }

std::u16string FromUtf8(std::string_view text) { return platform::Utf8ToUtf16(text).value_or(u""); }

}  // namespace dravoui
