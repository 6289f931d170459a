/*
 * Takes an exclusive lock on a file without waiting for it, and keeps the descriptor open as the
 * sign of ownership until the destructor closes it, which releases the lock.
 */
#include "InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/Folders.h"

InstanceLock::InstanceLock(const std::string& folder)
{
    std::string base = folder;
    if (base.empty()) {
        std::error_code ec;
        base = platform::PrivateTempFolder(ec);
        if (base.empty())
            return;
    }
    std::string path = base + "/" + FileName();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Only EWOULDBLOCK means that someone else holds the lock. errno is read before close,
        // which may change it.
        m_held = errno == EWOULDBLOCK;
        ::close(fd);
        return;
    }
    m_fd = fd;
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
