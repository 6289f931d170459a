#include "platform/FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ErrnoCode.h"

namespace platform {
namespace {

bool IsDot(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

EntryKind KindOf(mode_t mode) {
    if (S_ISLNK(mode))
        return EntryKind::Symlink;
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    if (S_ISREG(mode))
        return EntryKind::File;
    return EntryKind::Other;
}

// Reads all entries of an open folder; takes ownership of fd.
bool ReadEntries(int fd, std::vector<FolderEntry>& entries, std::error_code& ec) {
    DIR* dir = fdopendir(fd);
    if (!dir) {
        ec = LastError();
        close(fd);
        return false;
    }
    for (;;) {
        errno = 0;
        dirent* d = readdir(dir);
        if (!d) {
            if (errno != 0)
                ec = LastError();
            break;
        }
        if (IsDot(d->d_name))
            continue;
        EntryKind kind;
        switch (d->d_type) {
        case DT_LNK: kind = EntryKind::Symlink; break;
        case DT_DIR: kind = EntryKind::Folder; break;
        case DT_REG: kind = EntryKind::File; break;
        case DT_UNKNOWN: {
            struct stat st;
            if (fstatat(dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                ec = LastError();
                closedir(dir);
                return false;
            }
            kind = KindOf(st.st_mode);
            break;
        }
        default: kind = EntryKind::Other; break;
        }
        entries.push_back({d->d_name, kind});
    }
    closedir(dir);
    return !ec;
}

// Opens a folder below parent without following a link; a folder we own but
// may not read or search is given owner permissions first.
int OpenSubfolder(int parent, const char* name, std::error_code& ec) {
    int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) {
        struct stat st;
        if (fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
            fchmodat(parent, name, (st.st_mode & 07777) | S_IRWXU, 0) == 0)
            fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0)
        ec = LastError();
    return fd;
}

// Empties the open folder fd (owned here).
bool RemoveContents(int fd, std::error_code& ec) {
    // A folder we cannot write to keeps its entries: open it up.
    struct stat self;
    if (fstat(fd, &self) == 0 && (self.st_mode & S_IRWXU) != S_IRWXU)
        fchmod(fd, (self.st_mode & 07777) | S_IRWXU);
    int keep = dup(fd);
    if (keep < 0) {
        ec = LastError();
        close(fd);
        return false;
    }
    std::vector<FolderEntry> entries;
    bool ok = ReadEntries(fd, entries, ec);
    for (size_t i = 0; ok && i < entries.size(); ++i) {
        const char* name = entries[i].name.c_str();
        if (entries[i].kind == EntryKind::Folder) {
            int sub = OpenSubfolder(keep, name, ec);
            ok = sub >= 0 && RemoveContents(sub, ec);
            if (ok && unlinkat(keep, name, AT_REMOVEDIR) != 0) {
                ec = LastError();
                ok = false;
            }
        } else if (unlinkat(keep, name, 0) != 0) {
            ec = LastError();
            ok = false;
        }
    }
    close(keep);
    return ok;
}

}  // namespace

std::vector<FolderEntry> ListFolder(const std::string& folder, std::error_code& ec) {
    ec.clear();
    std::vector<FolderEntry> entries;
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        ec = LastError();
        return entries;
    }
    if (!ReadEntries(fd, entries, ec))
        entries.clear();
    return entries;
}

bool RemoveTree(const std::string& path, std::error_code& ec) {
    ec.clear();
    // A trailing '/' would make the system follow a link in the last place.
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty()) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A link in the folder's place is reported as what it is not: a folder.
        ec = errno == ELOOP ? std::make_error_code(std::errc::not_a_directory) : LastError();
        return false;
    }
    if (!RemoveContents(fd, ec))
        return false;
    if (rmdir(folder.c_str()) != 0) {
        ec = LastError();
        return false;
    }
    return true;
}

}  // namespace platform
