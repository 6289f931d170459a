#pragma once
// A TCP client of a server on this machine. It connects to the loopback
// address 127.0.0.1 only, never to a host name that could resolve elsewhere.
//
// One thread uses an object at a time. A write sends the whole buffer,
// continuing after short writes, within the send time limit; a write that
// fails or runs out of time closes the connection, so that every later write
// finds it closed (a peer that stops reading never holds the writer up for
// longer than the limit). Writing to a peer that has gone away never raises
// SIGPIPE.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

class LoopbackClient {
public:
    LoopbackClient() = default;
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    // Connects to 127.0.0.1:port, waiting at most timeoutMs for the server to
    // accept. False (and closed) when nobody listens there or time runs out.
    // A connected client is closed first.
    bool Connect(uint16_t port, int timeoutMs);
    bool IsConnected() const { return m_fd >= 0; }

    // Sends all `size` bytes; false, and closed, when the connection fails
    // or the bytes are not taken within the send time limit.
    bool WriteAll(const void* data, size_t size);
    // The longest one WriteAll waits for the peer to take its bytes.
    void SetSendTimeout(int timeoutMs) { m_sendTimeoutMs = timeoutMs; }
    // Caps the bytes the system holds for a peer that does not read (the
    // system otherwise grows its buffer to megabytes). False when unconnected.
    bool SetSendBuffer(int bytes);
    void Close();

private:
    int m_fd = -1;
    int m_sendTimeoutMs = kDefaultSendTimeoutMs;

public:
    static constexpr int kDefaultSendTimeoutMs = 5000;
};

// The user owning the TCP socket that listens on 127.0.0.1:port (or on every
// address), as the system lists it in /proc/net/tcp and /proc/net/tcp6;
// nullopt when no such listener is listed.
std::optional<uid_t> LoopbackListenerOwner(uint16_t port);

// The user owning the client end of a loopback connection accepted on
// serverPort, whose peer is 127.0.0.1:peerPort (its listed local end);
// nullopt when the system lists no such connection.
std::optional<uid_t> LoopbackPeerOwner(uint16_t serverPort, uint16_t peerPort);

// A port of 127.0.0.1 that nobody listened on a moment ago (the system's
// choice for a socket bound to port 0); 0 when none could be had.
uint16_t SpareLoopbackPort();

}  // namespace platform
