#pragma once
// A TCP listener on 127.0.0.1 with a port the system picks, standing in for
// the main program's progress server inside a test.
#include <cstdint>
#include <string>

class LoopbackListener
{
public:
    // receiveBuffer above 0: the receive buffer of its connections, in bytes
    // (the system's smallest when below it), so that a peer that is never
    // read soon finds the connection full.
    explicit LoopbackListener(int receiveBuffer = 0);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    uint16_t Port() const { return m_port; }
    // Accepts one connection (waiting at most timeoutMs); -1 when none came.
    int Accept(int timeoutMs);
    // Reads a connection until its peer closes it, or until timeoutMs passes.
    static std::string ReadToEnd(int fd, int timeoutMs);

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};
