#include "platform/OwnedTempFolders.h"

#include "platform/FolderWalk.h"
#include "platform/Folders.h"
#include "platform/TempNames.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <set>

namespace platform {
namespace {

struct Marks {
    std::mutex lock;
    std::map<std::string, int> held;  // folder -> locked marker descriptor
    std::set<std::string> swept;      // parents cleaned by this process
};

Marks& TheMarks() {
    static Marks marks;
    return marks;
}

std::string Trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The marker locked by a new descriptor, or -1. The lock is taken under a
// provisional name and only then given the marker's name, so that no sweeper
// ever finds an unlocked marker of a living folder.
int Mark(const std::string& folder) {
    const std::string provisional = folder + "/~owner.new";
    int fd = ::open(provisional.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || std::rename(provisional.c_str(), (folder + "/" + kOwnerMarker).c_str()) != 0) {
        ::close(fd);
        ::unlink(provisional.c_str());
        return -1;
    }
    return fd;
}

// True when the folder holds a marker whose lock could be taken: its owner is gone.
// The lock is kept (in `fd`) while the folder is removed.
bool Abandoned(const std::string& folder, int& fd) {
    fd = ::open((folder + "/" + kOwnerMarker).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    ::close(fd);
    fd = -1;
    return false;
}

}  // namespace

size_t RemoveAbandonedTempFolders(const std::string& parent) {
    std::error_code ec;
    std::vector<FolderEntry> entries = ListFolder(parent, ec);
    size_t removed = 0;
    for (const FolderEntry& entry : entries) {
        if (entry.kind != EntryKind::Folder)
            continue;
        const std::string folder = Trimmed(parent) + "/" + entry.name;
        int fd = -1;
        if (!Abandoned(folder, fd))
            continue;
        std::error_code removing;
        if (RemoveTree(folder, removing))
            ++removed;
        ::close(fd);
    }
    return removed;
}

std::string CreateOwnedTempFolder(const std::string& folder, std::string_view prefix, std::error_code& ec) {
    ec.clear();
    std::string parent = folder.empty() ? PrivateTempFolder(ec) : folder;
    if (ec)
        return {};
    parent = Trimmed(parent);
    Marks& marks = TheMarks();
    bool sweep;
    {
        std::lock_guard<std::mutex> hold(marks.lock);
        sweep = marks.swept.insert(parent).second;
    }
    if (sweep)
        RemoveAbandonedTempFolders(parent);
    std::string made = CreateTempFolder(parent, prefix, ec);
    if (ec || made.empty())
        return made;
    int fd = Mark(made);
    if (fd >= 0) {
        std::lock_guard<std::mutex> hold(marks.lock);
        marks.held[made] = fd;
    }
    return made;
}

void ReleaseOwnedTempFolder(const std::string& path) {
    Marks& marks = TheMarks();
    std::lock_guard<std::mutex> hold(marks.lock);
    auto it = marks.held.find(Trimmed(path));
    if (it == marks.held.end())
        return;
    // A folder that stays is no longer marked, so that no later run takes it for abandoned.
    ::unlink((it->first + "/" + kOwnerMarker).c_str());
    ::close(it->second);
    marks.held.erase(it);
}

}  // namespace platform
