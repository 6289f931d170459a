/*
 * Exercises the loopback TCP client against real sockets, with no mock in between. A small
 * listening helper supplies a port and accepts the peer, and the tests then drive connecting,
 * writing, closing and the owner lookups from both ends. Connect may be called before Accept,
 * because the system completes the handshake for a listening socket. Where a write must finish,
 * another thread drains it; where it must fail, the peer is closed or left unread.
 */
#include "platform/LoopbackClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// A listening socket on 127.0.0.1 with a port chosen by the system.
class Listener {
public:
    // Port 0 in the zeroed address lets the system choose, and getsockname then reads the choice
    // back. If any step fails, port() stays 0, which is what the tests assert against first.
    Listener() {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(m_fd, 4) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~Listener() { close(m_fd); }
    uint16_t port() const { return m_port; }

    // Accepts one connection; its peer address goes to `peer`.
    int Accept(std::string* peer = nullptr) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        int fd = accept(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        if (peer) {
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
            *peer = text;
        }
        return fd;
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// Returns only at end of stream or on a read error, so the sending side has to close before this
// can finish.
std::string ReadAll(int fd) {
    std::string all;
    char buffer[65536];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        all.append(buffer, static_cast<size_t>(got));
    return all;
}

// A port that nobody listens on: one that was just free.
uint16_t FreePort() {
    // The probe closes on return, so the port is free again but not reserved; another process
    // could still take it.
    Listener probe;
    return probe.port();
}

TEST(LoopbackClient, ConnectsFromTheLoopbackAddressAndDeliversLargeWrites) {
    Listener listener;
    ASSERT_NE(listener.port(), 0);
    platform::LoopbackClient client;
    ASSERT_TRUE(client.Connect(listener.port(), 2000));
    EXPECT_TRUE(client.IsConnected());
    std::string peer;
    int connection = listener.Accept(&peer);
    ASSERT_GE(connection, 0);
    EXPECT_EQ(peer, "127.0.0.1");

    // Larger than any socket buffer: the write must continue after short sends.
    std::string payload(8 << 20, '\0');
    // The i / 4093 term breaks the 256-byte period of i * 7. Without it a lost 4096-byte block
    // would go unseen, since 4096 * 7 = 28672 is a multiple of 256.
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7 + i / 4093);
    std::string received;
    // Must run alongside the write: with nobody reading, WriteAll would stall once the buffers are
    // full.
    std::thread reader([&] { received = ReadAll(connection); });
    EXPECT_TRUE(client.WriteAll(payload.data(), payload.size()));
    // Ends the stream so that ReadAll returns; joining first would hang.
    client.Close();
    reader.join();
    close(connection);
    EXPECT_EQ(received.size(), payload.size());
    // A plain comparison keeps a mismatch from printing both 8 MiB strings.
    EXPECT_TRUE(received == payload);
}

TEST(LoopbackClient, NobodyListeningLeavesItUnconnected) {
    platform::LoopbackClient client;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Connect(FreePort(), 2000));
    // A refused connection has to be reported at once, not after the 2000 ms limit runs out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(client.IsConnected());
    char byte = 1;
    EXPECT_FALSE(client.WriteAll(&byte, 1));
}

TEST(LoopbackClient, AFailedWriteClosesTheClientWithoutSigpipe) {
    Listener listener;
    platform::LoopbackClient client;
    ASSERT_TRUE(client.Connect(listener.port(), 2000));
    close(listener.Accept());
    std::vector<char> block(64 * 1024, 'x');
    // The first writes may still land in the buffers; a later one must fail.
    bool failed = false;
    // At most 200 * 64 KiB = 12.5 MiB is tried, so a client that never notices the closed peer
    // ends the loop with failed still false.
    for (int i = 0; i < 200 && !failed; ++i)
        failed = !client.WriteAll(block.data(), block.size());
    EXPECT_TRUE(failed);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.WriteAll(block.data(), 1));
}

TEST(LoopbackClient, APeerThatNeverReadsHoldsAWriteNoLongerThanItsTimeLimit) {
    Listener listener;
    platform::LoopbackClient client;
    ASSERT_TRUE(client.Connect(listener.port(), 2000));
    const int connection = listener.Accept();
    ASSERT_GE(connection, 0);
    client.SetSendTimeout(300);
    // Far more than the socket buffers hold: the write has to wait for a reader.
    std::string payload(64 << 20, 'x');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.WriteAll(payload.data(), payload.size()));
    // The bound is loose against the 300 ms limit, to allow for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(client.IsConnected());
    close(connection);
}

TEST(LoopbackClient, TheOwnerOfAListenerIsTheUserWhoOpenedIt) {
    Listener listener;
    ASSERT_NE(listener.port(), 0);
    EXPECT_EQ(platform::LoopbackListenerOwner(listener.port()), getuid());
    EXPECT_EQ(platform::LoopbackListenerOwner(FreePort()), std::nullopt);
}

TEST(LoopbackClient, TheOwnerOfAConnectionIsTheUserWhoOpenedIt) {
    Listener listener;
    ASSERT_NE(listener.port(), 0);
    platform::LoopbackClient client;
    ASSERT_TRUE(client.Connect(listener.port(), 2000));
    int accepted = listener.Accept();
    ASSERT_GE(accepted, 0);
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    ASSERT_EQ(getpeername(accepted, reinterpret_cast<sockaddr*>(&peer), &length), 0);
    // The client's own port, seen from the accepted side; it is converted to host order, as the
    // listener's port is.
    const uint16_t peerPort = ntohs(peer.sin_port);
    EXPECT_EQ(platform::LoopbackPeerOwner(listener.port(), peerPort), getuid());
    EXPECT_EQ(platform::LoopbackPeerOwner(listener.port(), FreePort()), std::nullopt);  // no such peer
    close(accepted);
}

}  // namespace
