#include "platform/ReplaceFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/TempNames.h"

namespace platform {

bool ReplaceFileContents(const std::string& path, std::string_view data)
{
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::error_code ec;
    int fd = -1;
    std::string temp = CreateTempFile(folder, "." + name + "-", ec, &fd);
    if (temp.empty())
        return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < data.size();) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

bool PutFileInPlace(const std::string& written, const std::string& path)
{
    struct stat old {};
    if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
        ::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        // The written file's name now holds what was at path.
        if (::unlink(written.c_str()) == 0)
            return true;
        // Not the file seen a moment ago (a folder put there meanwhile):
        // back as they were, and the rename answers (when even that fails,
        // the new file stands at path).
        if (::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0)
            return true;
    }
    return std::rename(written.c_str(), path.c_str()) == 0;
}

}  // namespace platform
