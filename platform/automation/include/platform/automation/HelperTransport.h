#pragma once
// The line transport to a helper process (the LibreOffice host's python
// helper, or the fake host's program): the helper is started in a process
// group of its own with a socket as its standard input and output; each
// exchange writes one line and reads one line within a time limit. A helper
// that dies, stays silent or talks past the reply limit is an automation
// error, never a hang; the group is ended when the transport goes.
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/automation/ProtocolHost.h"

namespace platform::automation {

class HelperTransport final : public ILineTransport {
public:
    // Starts argv[0] (an absolute path) with the arguments; throws
    // AutomationError when it cannot be started. timeoutMs bounds each exchange.
    HelperTransport(const std::vector<std::string>& argv, int timeoutMs);
    ~HelperTransport() override;
    HelperTransport(const HelperTransport&) = delete;
    HelperTransport& operator=(const HelperTransport&) = delete;

    std::string Exchange(const std::string& request) override;
    pid_t Pid() const { return m_pid; }

private:
    void Stop();
    int m_socket = -1;
    pid_t m_pid = -1;
    int m_timeoutMs;
    std::string m_buffered;
};

}  // namespace platform::automation
