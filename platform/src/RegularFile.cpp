/*
 * Opens and reads files only when they are regular ones of bounded size. OpenRegularFile makes the
 * checks on the open descriptor rather than on the path, so what was checked is what gets read,
 * and hands over a descriptor that the caller must close. ProbeRegularFile and ReadRegularFile
 * build on it and close the descriptor themselves.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace platform {
namespace {

// File systems whose files report a size that is not their content.
bool IsPseudoFileSystem(int fd)
{
    struct statfs info {};
    if (fstatfs(fd, &info) != 0)
        return false;
    const auto type = static_cast<unsigned long>(info.f_type);
    return type == PROC_SUPER_MAGIC || type == SYSFS_MAGIC || type == DEBUGFS_MAGIC ||
           type == static_cast<unsigned long>(CGROUP_SUPER_MAGIC) || type == CGROUP2_SUPER_MAGIC;
}

}  // namespace

int OpenRegularFile(const std::string& path, RegularFileStatus& status, size_t maxBytes)
{
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        status = errno == ENOENT || errno == ENOTDIR ? RegularFileStatus::Missing : RegularFileStatus::Unreadable;
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || IsPseudoFileSystem(fd)) {
        close(fd);
        status = RegularFileStatus::NotRegular;
        return -1;
    }
    if (static_cast<uintmax_t>(st.st_size) > maxBytes) {
        close(fd);
        status = RegularFileStatus::TooLarge;
        return -1;
    }
    // The flag has served its purpose once the file is known to be regular, so callers get an
    // ordinary blocking descriptor.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        status = RegularFileStatus::Unreadable;
        return -1;
    }
    status = RegularFileStatus::Ok;
    return fd;
}

RegularFileStatus ProbeRegularFile(const std::string& path)
{
    RegularFileStatus status = RegularFileStatus::Ok;
    const int fd = OpenRegularFile(path, status);
    if (fd >= 0)
        close(fd);
    return status;
}

RegularFileStatus ReadRegularFile(const std::string& path, std::string& out, size_t maxBytes)
{
    out.clear();
    RegularFileStatus status = RegularFileStatus::Ok;
    const int fd = OpenRegularFile(path, status, maxBytes);
    if (fd < 0)
        return status;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            status = RegularFileStatus::Unreadable;
            break;
        }
        if (n == 0)
            break;
        // The file may have grown since its size was checked, so the limit is applied again to the
        // bytes really read.
        if (out.size() + static_cast<size_t>(n) > maxBytes) {
            status = RegularFileStatus::TooLarge;
            break;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    // A partly read file is not handed out: out holds text only with Ok.
    if (status != RegularFileStatus::Ok)
        out.clear();
    return status;
}

}  // namespace platform
