/*
 * Passes a key from the writing of a script to its reading through a file that is used once.
 * StoreKeyFile creates the file and returns its path; TakeKeyFile returns the contents and unlinks
 * it, so a second take finds nothing, while RemoveKeyFile drops it unread. Taking and removing
 * both ask IsInPrivateFolder first, because they get the path from their caller.
 */
#include "keys/KeyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "io/ScriptFile.h"
#include "keys/PrivateFolder.h"
#include "platform/TempNames.h"
#include "xml/XmlText.h"

namespace jobdeck {

namespace {

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A write may accept only part of the bytes, and the loop then goes on with the rest;
        // counting 0 as failure keeps it from spinning.
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string RealFolder(const std::string& folder)
{
    char resolved[PATH_MAX];
    return ::realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// True when the path names an entry directly inside the private folder.
bool IsInPrivateFolder(const std::string& name)
{
    const size_t slash = name.rfind('/');
    if (name.empty() || name[0] != '/' || slash == std::string::npos)
        return false;
    const std::string base = name.substr(slash + 1);
    if (base.empty() || base == "." || base == "..")
        return false;
    const std::string privateFolder = PrivateTempFolder();
    if (privateFolder.empty())
        return false;
    // Only the folder part is resolved, so links and ".." in it compare by real location. The last
    // name may still be a link, which O_NOFOLLOW in TakeKeyFile refuses.
    const std::string folder = RealFolder(name.substr(0, slash + 1));
    return !folder.empty() && folder == RealFolder(privateFolder);
}

}  // namespace

std::optional<CWideString> StoreKeyFile(const CWideString& keyText)
{
    const std::string folder = PrivateTempFolder();
    if (folder.empty())
        return std::nullopt;
    std::error_code ec;
    int fd = -1;
    const std::string name = platform::CreateTempFile(folder, "jobkey-", ec, &fd);  // mode 0600
    if (ec || name.empty())
        return std::nullopt;
    bool ok = WriteAll(fd, ToUtf8(keyText)) && ::fsync(fd) == 0;
    // close stays on the left of &&, so the descriptor is closed even after a failed write.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(name.c_str());
        return std::nullopt;
    }
    return FromUtf8(name.c_str());
}

void RemoveKeyFile(const CWideString& path)
{
    const std::string name = FileSystemPath(path);
    if (IsInPrivateFolder(name))
        ::unlink(name.c_str());
}

std::optional<std::string> TakeKeyFile(const CWideString& path)
{
    const std::string name = FileSystemPath(path);
    if (!IsInPrivateFolder(name))
        return std::nullopt;
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer. The checks below use the
    // open descriptor, so they concern the same file that is read.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<std::string> text;
    // Mode 0600 passes the 077 test; 0640 leaves 040 and is refused.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) == 0 && info.st_nlink == 1 && static_cast<size_t>(info.st_size) <= kMaxKeyFileBytes) {
        std::string bytes(static_cast<size_t>(info.st_size), '\0');
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        // A file that ended early is refused and kept; it is removed only after a full read.
        if (done == bytes.size()) {
            text = std::move(bytes);
            ::unlink(name.c_str());
        }
    }
    ::close(fd);
    return text;
}

}  // namespace jobdeck
