#pragma once
// A TCP client of a server on this machine. It connects to the loopback
// address 127.0.0.1 only, never to a host name that could resolve elsewhere.
//
// One thread uses an object at a time. A write sends the whole buffer,
// continuing after short writes; a write that fails closes the connection, so
// that every later write finds it closed. Writing to a peer that has gone
// away never raises SIGPIPE.
#include <cstddef>
#include <cstdint>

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

    // Sends all `size` bytes; false, and closed, when the connection fails.
    bool WriteAll(const void* data, size_t size);
    void Close();

private:
    int m_fd = -1;
};

}  // namespace platform
