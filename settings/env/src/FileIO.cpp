/*
 * Reads whole files under a size limit, replaces files by rename, and serialises writers with an
 * advisory lock on the settings file itself. A writer is meant to take the lock first and keep the
 * lock object alive while it reads, changes and replaces the file. The replacement gives the path
 * a new inode, so the lock compares inodes both when it is taken and when it is released.
 */
#include "settings_env/FileIO.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/CodePage.h"
#include "platform/RegularFile.h"

namespace {

// One write may take only part of the data, so the rest is offered again from `done`. A return of
// 0 counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, std::string_view data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

}  // namespace

FileReadResult ReadWholeFileBytes(const std::string& utf8Path, std::string& out, std::size_t maxBytes)
{
    out.clear();
    platform::RegularFileStatus status = platform::RegularFileStatus::Ok;
    const int fd = platform::OpenRegularFile(utf8Path, status, maxBytes);
    switch (status) {
    case platform::RegularFileStatus::Ok: break;
    case platform::RegularFileStatus::Missing: return FileReadResult::Missing;
    case platform::RegularFileStatus::NotRegular: return FileReadResult::NotAFile;
    case platform::RegularFileStatus::TooLarge: return FileReadResult::TooLarge;
    case platform::RegularFileStatus::Unreadable: return FileReadResult::IoError;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return FileReadResult::IoError;
    }
    // The size is fixed here: bytes appended later are not read, and `out` is cut back to `done`
    // if the file shrank.
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            out.clear();
            return FileReadResult::IoError;
        }
        if (n == 0)
            break;  // the file shrank while being read
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    ::close(fd);
    return FileReadResult::Ok;
}

bool ReplaceFileAtomically(const std::string& utf8Path, std::string_view data, FileSync sync)
{
    if (utf8Path.empty())
        return false;
    // The temporary file shares the target's folder because rename cannot cross file systems.
    std::string temp = utf8Path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(utf8Path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, hence the pair of calls. A mask of 022 gives a
        // new file 0666 & ~022 = 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    // mkstemp creates the file as 0600, so the mode is set explicitly. The flush comes before the
    // rename, so that the target's name is not given to data still unwritten after a crash.
    bool ok = WriteAll(fd, data) && ::fchmod(fd, mode) == 0 && (sync == FileSync::Skip || ::fsync(fd) == 0);
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), utf8Path.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

FileWriteLock::FileWriteLock(const std::string& utf8Path, int timeoutMs)
{
    if (utf8Path.empty())
        return;
    for (int waited = 0;;) {
        bool created = false;
        int fd = ::open(utf8Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            // O_EXCL makes `created` true only for the process that really made the file; one that
            // loses this race loops and opens the other's file.
            fd = ::open(utf8Path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
            created = fd >= 0;
            if (fd < 0 && errno == EEXIST)
                continue;
        }
        if (fd < 0)
            return;
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat now {};
            // A writer that held the lock may have renamed a new file over the
            // one locked here: then the lock guards nothing and is taken again.
            if (::stat(utf8Path.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
                m_fd = fd;
                if (created)
                    m_createdPath = utf8Path;
                return;
            }
            ::close(fd);
            continue;
        }
        ::close(fd);
        // Only refused locks count towards the timeout, 2 ms a round; a timeout of 0 still makes
        // one attempt.
        if (waited >= timeoutMs)
            return;
        ::usleep(2000);
        waited += 2;
    }
}

FileWriteLock::~FileWriteLock()
{
    if (m_fd < 0)
        return;
    struct stat held {}, now {};
    // The file is removed only if the path still names the locked inode and it is empty, so a
    // replacement stays. This happens before the close, while other writers are still kept out.
    if (!m_createdPath.empty() && ::fstat(m_fd, &held) == 0 && ::stat(m_createdPath.c_str(), &now) == 0 &&
        now.st_dev == held.st_dev && now.st_ino == held.st_ino && now.st_size == 0)
        ::unlink(m_createdPath.c_str());
    ::close(m_fd);
}

bool IsReadOnlyFile(const std::string& utf8Path)
{
    struct stat st {};
    if (::stat(utf8Path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool CanWriteFile(const std::string& utf8Path)
{
    if (utf8Path.empty())
        return false;
    struct stat st {};
    if (::stat(utf8Path.c_str(), &st) == 0) {
        // The mode bits are tested apart from the open below, because root can open a file for
        // writing even when it is 0444.
        if (!S_ISREG(st.st_mode) || IsReadOnlyFile(utf8Path))
            return false;
        int fd = ::open(utf8Path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    // The replacement is created beside the target: the folder must take a new file.
    std::string probe = FolderOf(utf8Path) + "/.probe.XXXXXX";
    int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

std::optional<std::string> ToSystemPath(std::u16string_view path)
{
    // System calls take the name up to its first NUL, so such a path would reach a different file.
    if (path.find(u'\0') != std::u16string_view::npos)
        return std::nullopt;
    return platform::Utf16ToUtf8(path, platform::OnInvalid::Fail);
}

std::optional<std::string> AnsiToSystemPath(std::string_view ansiPath)
{
    auto wide = platform::AnsiToUtf16(ansiPath, platform::OnInvalid::Fail);
    if (!wide)
        return std::nullopt;
    return ToSystemPath(*wide);
}
