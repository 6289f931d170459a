/*
 * The constructor opens a loopback socket that is already listening, Accept hands out connections
 * that the caller must close, and ReadToEnd drains one of them into a string.
 */
#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackListener::LoopbackListener(int receiveBuffer)
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set before listen, because accepted connections take their buffer size from the listening
    // socket.
    if (receiveBuffer > 0)
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // The port is left 0, so bind picks one and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(m_fd, 8) == 0 &&
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener()
{
    close(m_fd);
}

int LoopbackListener::Accept(int timeoutMs)
{
    pollfd entry{m_fd, POLLIN, 0};
    if (poll(&entry, 1, timeoutMs) <= 0)
        return -1;
    return accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
}

std::string LoopbackListener::ReadToEnd(int fd, int timeoutMs)
{
    std::string all;
    char buffer[8192];
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        // The timeout starts again for each wait; timeout, error and close alike return the bytes
        // gathered so far.
        if (poll(&entry, 1, timeoutMs) <= 0)
            return all;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return all;
        all.append(buffer, static_cast<size_t>(got));
    }
}
