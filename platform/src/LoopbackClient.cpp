#include "platform/LoopbackClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

bool SetBlocking(int fd, bool blocking) {
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0)
        return false;
    flags = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
    return fcntl(fd, F_SETFL, flags) == 0;
}

// Waits for a non-blocking connect to finish; true when it succeeded.
bool FinishConnect(int fd, int timeoutMs) {
    pollfd entry{fd, POLLOUT, 0};
    int ready;
    do {
        ready = poll(&entry, 1, timeoutMs < 0 ? 0 : timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

}  // namespace

LoopbackClient::~LoopbackClient() { Close(); }

bool LoopbackClient::Connect(uint16_t port, int timeoutMs) {
    Close();
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!connected && errno == EINPROGRESS)
        connected = FinishConnect(fd, timeoutMs);
    if (!connected || !SetBlocking(fd, true)) {
        close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool LoopbackClient::WriteAll(const void* data, size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        if (m_fd < 0)
            return false;
        ssize_t sent = send(m_fd, next, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0) {
            Close();
            return false;
        }
        next += sent;
        size -= static_cast<size_t>(sent);
    }
    return m_fd >= 0;
}

void LoopbackClient::Close() {
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

}  // namespace platform
