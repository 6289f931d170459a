/*
 * Decides from a path's text which file types a page takes and what a target is called, and tests
 * on disk whether files and folders can be written. The text rules work on UTF-16 and accept both
 * slashes as separators through LastSeparator. The disk checks first convert with ToSystemPath and
 * treat a path that does not convert, or converts to nothing, as unusable. They answer by trying
 * the operation and undoing it, so a result holds only for that moment.
 */
#include "PathRules.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/TempNames.h"
#include "settings_env/DataFolders.h"
#include "settings_env/FileIO.h"

namespace {

bool AnyExtension(std::u16string_view path, std::initializer_list<std::u16string_view> extensions)
{
    for (std::u16string_view ext : extensions)
        if (HasExtension(path, ext))
            return true;
    return false;
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

std::size_t LastSeparator(std::u16string_view path)
{
    // Counts down with the decrement inside the test, so the unsigned index never wraps and an
    // empty path falls through to npos.
    for (std::size_t i = path.size(); i-- > 0;)
        if (IsSeparator(path[i]))
            return i;
    return std::u16string_view::npos;
}

bool SameNoCaseAscii(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only a to z are folded, by 32 to their capitals; other letters must match exactly.
        char16_t x = a[i] >= u'a' && a[i] <= u'z' ? a[i] - 32 : a[i];
        char16_t y = b[i] >= u'a' && b[i] <= u'z' ? b[i] - 32 : b[i];
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

bool IsSupportedSourceFile(std::u16string_view path)
{
    return AnyExtension(path, {u"pdf", u"zid", u"txt", u"epub", u"jpg", u"jpeg", u"png", u"tif", u"tiff", u"bmp",
                               u"zip", u"rar", u"doc", u"docx", u"xls", u"xlsx", u"ppt", u"pptx", u"wps", u"dps",
                               u"et", u"eio", u"rtf", u"djvu"});
}

bool IsRedHeadFile(std::u16string_view path)
{
    return AnyExtension(path, {u"pdf", u"zid", u"jpg", u"jpeg", u"png", u"tif", u"tiff", u"bmp", u"doc", u"docx",
                               u"xls", u"xlsx", u"ppt", u"pptx"});
}

bool IsOfficeDocumentFile(std::u16string_view path)
{
    return AnyExtension(path, {u"doc", u"docx", u"xls", u"xlsx", u"ppt", u"pptx", u"ps", u"wps", u"dps", u"et",
                               u"s10", u"s92", u"s72", u"mps", u"s2", u"eio", u"rtf", u"eps"});
}

bool IsInErrorFolder(std::u16string_view path)
{
    // The exact-case search covers the whole path, file name included. So /a/Error/x.pdf fails
    // here, while /a/Error/error1.pdf passes and then matches its folder without case.
    if (path.find(u"error") == std::u16string_view::npos)
        return false;
    std::size_t last = LastSeparator(path);
    if (last == std::u16string_view::npos)
        return false;
    std::u16string_view folder = path.substr(0, last);
    std::size_t before = LastSeparator(folder);
    std::u16string_view name = before == std::u16string_view::npos ? folder : folder.substr(before + 1);
    return SameNoCaseAscii(name, u"error");
}

bool HasForbiddenNameChar(std::u16string_view text)
{
    return text.find_first_of(u"*|:\"<>?\\") != std::u16string_view::npos;
}

std::u16string MakeNumberedTargetName(std::u16string_view path, int n)
{
    // Number 1 replaces the extension: /a/b.pdf becomes /a/b(1).quir. Higher numbers expect a name
    // that already carries a bracket and cut at the last one, so /a/b(1).quir with 2 becomes
    // /a/b(2).quir. Without a bracket the path comes back unchanged.
    if (n == 1) {
        std::size_t dot = path.rfind(u'.');
        std::u16string out(dot == std::u16string_view::npos ? path : path.substr(0, dot));
        return out + u"(1).quir";
    }
    std::size_t open = path.rfind(u'(');
    if (open == std::u16string_view::npos || open == 0)
        return std::u16string(path);
    std::u16string out(path.substr(0, open));
    std::string digits = std::to_string(n);
    out.push_back(u'(');
    out.append(digits.begin(), digits.end());
    return out + u").quir";
}

void SplitPathName(std::u16string_view path, std::u16string& fileName, std::u16string& folder)
{
    // Only the first 259 characters are split, so a longer path yields a shortened name; without a
    // separator in that stretch both results get the full, uncut path.
    std::u16string_view copy = path.substr(0, 259);
    std::size_t last = LastSeparator(copy);
    if (last == std::u16string_view::npos) {
        fileName.assign(path);
        folder.assign(path);
        return;
    }
    fileName.assign(copy.substr(last + 1));
    folder.assign(copy.substr(0, last + 1));
}

bool CanOpenForWriting(std::u16string_view path)
{
    auto system = ToSystemPath(path);
    if (!system || system->empty())
        return false;
    // O_NONBLOCK keeps the open from hanging on a pipe without a reader, and O_NOFOLLOW refuses a
    // link as the last component. Nothing is truncated.
    int fd = ::open(system->c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // The type is checked on the open descriptor, so it concerns the very file that was opened.
    // Closing the descriptor gives the lock back, so the caller holds nothing afterwards.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return ok;
}

bool ProbeCreateFile(std::u16string_view path)
{
    auto system = ToSystemPath(path);
    if (!system || system->empty())
        return false;
    // O_EXCL makes success mean that this call created the file, which is what allows the unlink
    // below.
    int fd = ::open(system->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(system->c_str());  // only what this probe made
    return true;
}

bool IsWritableFolder(std::u16string_view path)
{
    auto system = ToSystemPath(path);
    struct stat st {};
    if (!system || system->empty() || ::stat(system->c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    std::error_code ec;
    // Creating a real file also catches what permission bits do not show, such as a read-only
    // mount.
    std::string probe = platform::CreateTempFile(*system, "tmp", ec);
    if (probe.empty())
        return false;
    ::unlink(probe.c_str());
    return true;
}

void CreateFolderPath(std::u16string_view path)
{
    std::u16string_view trimmed = path;
    // Trailing separators go first, otherwise the parent of /a/b/ would be /a/b itself. A lone
    // slash is kept.
    while (trimmed.size() > 1 && IsSeparator(trimmed.back()))
        trimmed.remove_suffix(1);
    std::size_t last = LastSeparator(trimmed);
    // Recurses upward until a parent exists, then creates folders on the way back: for /a/b/c with
    // only /a present, b is made before c. A separator at index 0 ends the climb at the root.
    if (last != std::u16string_view::npos && last > 0) {
        std::u16string_view parent = trimmed.substr(0, last);
        auto parentSystem = ToSystemPath(parent);
        struct stat st {};
        if (parentSystem && ::stat(parentSystem->c_str(), &st) != 0)
            CreateFolderPath(parent);
    }
    // The result of mkdir is ignored, so an existing folder is no error, but callers must check
    // for themselves that the folder is there.
    if (auto system = ToSystemPath(trimmed); system && !system->empty())
        ::mkdir(system->c_str(), 0755);
}
