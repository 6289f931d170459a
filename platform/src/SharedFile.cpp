#include "platform/SharedFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

struct ModeFlags {
    const char* mode;
    int flags;
    bool write;
    bool empty;
};

constexpr ModeFlags kModes[] = {
    {"rb", O_RDONLY, false, false},
    {"wb", O_WRONLY | O_CREAT, true, true},
    {"ab", O_WRONLY | O_CREAT | O_APPEND, true, false},
    {"r+b", O_RDWR, true, false},
    {"w+b", O_RDWR | O_CREAT, true, true},
};

}  // namespace

std::FILE* OpenSharedFile(const char* path, const char* mode, bool share) {
    if (!path || !*path || !mode)
        return nullptr;
    const ModeFlags* found = nullptr;
    for (const ModeFlags& m : kModes)
        if (std::strcmp(m.mode, mode) == 0)
            found = &m;
    if (!found)
        return nullptr;
    int fd = ::open(path, found->flags | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    struct stat info;
    int lock = (found->write && !share) ? LOCK_EX : LOCK_SH;
    // A file that is empty already is not truncated: on ext4 a truncation to
    // zero marks the file to have its data written out when it is closed
    // (the replace-by-truncate heuristic), which made every close of a
    // temporary file just made wait for the disk, and its removal after.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || ::flock(fd, lock | LOCK_NB) != 0 ||
        (found->empty && (::fstat(fd, &info) != 0 || info.st_size != 0) && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, mode);
    if (!file)
        ::close(fd);
    return file;
}

}  // namespace platform
