/*
 * Deletes what the program left in its temporary folder, in two passes over one shared routine:
 * first the folder itself, then JobXML, which the first pass spares so that its files can be
 * emptied before it is removed. Failures are passed over, and only entries really removed are
 * counted.
 */
#include "TempFolderCleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "InstanceLock.h"
#include "platform/OwnedTempFolders.h"

namespace {

// True when a live process holds the owner marker of the folder.
bool OwnedByLiveProcess(int dirFd, const char* name)
{
    int folder = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    // O_NONBLOCK keeps the open from hanging should the marker be a pipe.
    int marker = ::openat(folder, platform::kOwnerMarker, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(folder);
    if (marker < 0)
        return false;
    // A refused lock means that another holder has it. Any other failure also counts as live, so
    // the folder is kept in doubt. Closing the marker gives up a lock won by this test.
    bool live = ::flock(marker, LOCK_EX | LOCK_NB) != 0;
    ::close(marker);
    return live;
}

int ClearOneLevel(const std::string& folder, bool top)
{
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    // On success the stream owns dirFd, and closedir closes it; only the failure path closes it by
    // hand.
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return 0;
    }
    // Names are gathered first so that the folder is not changed while it is being read.
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    int removed = 0;
    const std::string lockName = InstanceLock::FileName();
    for (const std::string& name : names) {
        if (name == "." || name == "..")
            continue;
        if (top && (name == lockName || name == "Channels" || name == "JobXML"))
            continue;
        struct stat st {};
        // A link is examined itself, matches neither kind below and so stays.
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode)) {
            if (::unlinkat(dirFd, name.c_str(), 0) == 0)
                ++removed;
        } else if (S_ISDIR(st.st_mode) && !OwnedByLiveProcess(dirFd, name.c_str())) {
            // Succeeds only for an empty folder.
            if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0)
                ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

}  // namespace

int ClearTempFolder(const std::string& folder)
{
    if (folder.empty())
        return 0;
    int removed = ClearOneLevel(folder, true);
    std::string jobXml = folder + "/JobXML";
    struct stat st {};
    if (::lstat(jobXml.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        removed += ClearOneLevel(jobXml, false);
        // Fails, and is not counted, while anything is left inside.
        if (::rmdir(jobXml.c_str()) == 0)
            ++removed;
    }
    return removed;
}
