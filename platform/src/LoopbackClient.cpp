#include "platform/LoopbackClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace platform {
namespace {

// Changes O_NONBLOCK alone and writes the other status flags back as they were read.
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
        // A negative timeout becomes 0 here, since poll would take it as a wait without limit.
        ready = poll(&entry, 1, timeoutMs < 0 ? 0 : timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    // poll also reports a connect that failed, so the outcome is read from SO_ERROR: 0 for
    // success, ECONNREFUSED for instance when nobody listens.
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

// How a /proc/net/tcp(6) address serves 127.0.0.1: 2 the address itself (in
// its IPv4 or IPv4-mapped form), 1 every address, 0 not at all.
int ServesLoopbackV4(std::string_view address) {
    // The kernel prints each 32-bit word of the address as a number, so the bytes 7F 00 00 01 read
    // 0100007F on a little-endian machine; these constants rely on that byte order.
    if (address == "0100007F" || address == "0000000000000000FFFF00000100007F")
        return 2;
    if (address == "00000000" || address == "00000000000000000000000000000000" ||
        address == "0000000000000000FFFF000000000000")
        return 1;
    return 0;
}

// The owner of the listener the system would hand a connection to
// 127.0.0.1:port: one bound to that address before one bound to every address.
std::optional<uid_t> ListenerOwnerIn(const char* table, uint16_t port) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // heading
    std::optional<uid_t> wildcard;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits;
        unsigned long uid = 0;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
            continue;
        const size_t colon = local.find(':');
        // 0A is TCP_LISTEN (10) in hexadecimal; rows in other states are not listeners.
        if (state != "0A" || colon == std::string::npos)
            continue;
        // The port follows the colon in hexadecimal: 0100007F:1F90 is port 8080.
        if (std::strtoul(local.c_str() + colon + 1, nullptr, 16) != port)
            continue;
        const int serves = ServesLoopbackV4(std::string_view(local).substr(0, colon));
        // An exact match ends the search, while a wildcard has to wait until the rest of the table
        // has shown no exact one.
        if (serves == 2)
            return static_cast<uid_t>(uid);
        if (serves == 1 && !wildcard)
            wildcard = static_cast<uid_t>(uid);
    }
    return wildcard;
}

// The owner of the connected socket 127.0.0.1:local -> 127.0.0.1:remote.
std::optional<uid_t> ConnectionOwnerIn(const char* table, uint16_t local, uint16_t remote) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, from, to, state, queues, timer, retransmits;
        unsigned long uid = 0;
        if (!(fields >> slot >> from >> to >> state >> queues >> timer >> retransmits >> uid))
            continue;
        const size_t a = from.find(':'), b = to.find(':');
        if (state == "0A" || a == std::string::npos || b == std::string::npos)
            continue;
        if (std::strtoul(from.c_str() + a + 1, nullptr, 16) != local ||
            std::strtoul(to.c_str() + b + 1, nullptr, 16) != remote)
            continue;
        if (ServesLoopbackV4(std::string_view(from).substr(0, a)) == 2 &&
            ServesLoopbackV4(std::string_view(to).substr(0, b)) == 2)
            return static_cast<uid_t>(uid);
    }
    return std::nullopt;
}

// The owner of that one connection, asked of the kernel's socket diagnostics
// (an exact lookup, where the tables above list every socket of the system).
std::optional<uid_t> ConnectionOwnerByDiag(uint16_t local, uint16_t remote) {
    const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return std::nullopt;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST;
    query.request.sdiag_family = AF_INET;
    query.request.sdiag_protocol = IPPROTO_TCP;
    // The mask has one bit per TCP state; the listener's bit is cleared and the others stay set.
    query.request.idiag_states = ~0u & ~(1u << TCP_LISTEN);
    query.request.id.idiag_sport = htons(local);
    query.request.id.idiag_dport = htons(remote);
    query.request.id.idiag_src[0] = htonl(INADDR_LOOPBACK);
    query.request.id.idiag_dst[0] = htonl(INADDR_LOOPBACK);
    query.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    query.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    std::optional<uid_t> owner;
    timeval wait{1, 0};
    // Without this limit recv could block for good if no answer came; after one second it fails
    // and the owner stays empty.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (sendto(fd, &query, sizeof query, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) ==
        static_cast<ssize_t>(sizeof query)) {
        alignas(nlmsghdr) char answer[8192];
        const ssize_t got = recv(fd, answer, sizeof answer, 0);
        auto* reply = reinterpret_cast<nlmsghdr*>(answer);
        // The length is checked before any field is read. An error reply carries another message
        // type and so leaves the owner empty.
        if (got >= static_cast<ssize_t>(NLMSG_LENGTH(sizeof(inet_diag_msg))) &&
            NLMSG_OK(reply, static_cast<unsigned>(got)) && reply->nlmsg_type == SOCK_DIAG_BY_FAMILY) {
            const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(reply));
            // Ports and addresses are compared again, so an answer about another socket counts as
            // no owner.
            if (found->id.idiag_sport == htons(local) && found->id.idiag_dport == htons(remote) &&
                found->id.idiag_src[0] == htonl(INADDR_LOOPBACK) && found->id.idiag_dst[0] == htonl(INADDR_LOOPBACK))
                owner = static_cast<uid_t>(found->idiag_uid);
        }
    }
    close(fd);
    return owner;
}

}  // namespace

// The peer's port is passed as the local end, because each side of a loopback connection has a
// socket of its own. With server port 8080 and peer port 50000, the socket 50000 -> 8080 belongs
// to the peer and 8080 -> 50000 to the server.
std::optional<uid_t> LoopbackPeerOwner(uint16_t serverPort, uint16_t peerPort) {
    if (std::optional<uid_t> owner = ConnectionOwnerByDiag(peerPort, serverPort))
        return owner;
    if (std::optional<uid_t> owner = ConnectionOwnerIn("/proc/net/tcp", peerPort, serverPort))
        return owner;
    return ConnectionOwnerIn("/proc/net/tcp6", peerPort, serverPort);
}

std::optional<uid_t> LoopbackListenerOwner(uint16_t port) {
    if (std::optional<uid_t> owner = ListenerOwnerIn("/proc/net/tcp", port))
        return owner;
    // An IPv6 socket that also takes IPv4 connections is listed in this table and not in the
    // first.
    return ListenerOwnerIn("/proc/net/tcp6", port);
}

LoopbackClient::~LoopbackClient() { Close(); }

// Any earlier connection is closed first, so after a failure the client is unconnected rather than
// still on the old port.
bool LoopbackClient::Connect(uint16_t port, int timeoutMs) {
    Close();
    // Non-blocking from the start, so that the connect can be bounded by poll; the socket is made
    // blocking again before it is kept.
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
    // One deadline covers the whole buffer, however many partial sends it takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_sendTimeoutMs);
    while (size > 0) {
        if (m_fd < 0)
            return false;
        // MSG_DONTWAIT keeps a full buffer from blocking past the deadline on this blocking
        // socket, and MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
        ssize_t sent = send(m_fd, next, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) {
                // Part of the data may already be sent, so the stream is given up instead of being
                // left in the middle of a message.
                Close();
                return false;
            }
            pollfd entry{m_fd, POLLOUT, 0};
            const int ready = poll(&entry, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0) {
                Close();
                return false;
            }
            continue;
        }
        if (sent <= 0) {
            Close();
            return false;
        }
        next += sent;
        size -= static_cast<size_t>(sent);
    }
    // Reached with nothing left to send; an empty write thus tells whether the client is
    // connected.
    return m_fd >= 0;
}

// Applies to the current socket only: it fails before Connect and has to be repeated after the
// next one.
bool LoopbackClient::SetSendBuffer(int bytes) {
    return m_fd >= 0 && setsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) == 0;
}

void LoopbackClient::Close() {
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

// Binds to port 0, for which the system picks a free port, and reads back its choice; 0 means
// failure. The socket is closed before the return, so the port is not reserved for the caller.
uint16_t SpareLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

}  // namespace platform
