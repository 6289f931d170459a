#pragma once
// Child processes: started by argument vector (posix_spawn, never through a
// shell), waited for within a time, and ended only by the id this object
// started. A process that outlives its object is killed and reaped.
#include <sys/types.h>

#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

struct ProcessOptions {
    // Extra variables (NAME=value) added to the current environment.
    std::vector<std::string> environment;
    // Files the child's standard output and error go to (empty: /dev/null;
    // "-": inherited); standard input is /dev/null.
    std::string standardOutput;
    std::string standardError;
    // The child's working folder; empty: the caller's.
    std::string workingFolder;
};

class ChildProcess {
public:
    // Starts argv[0] (an absolute path, or a name looked up in PATH).
    static std::optional<ChildProcess> Start(const std::vector<std::string>& argv, const ProcessOptions& options,
                                             std::error_code& ec);
    ChildProcess(ChildProcess&& other) noexcept : m_pid(other.m_pid) { other.m_pid = -1; }
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t Pid() const { return m_pid; }
    // The exit status (0-255; 128 + the signal for a killed one) once it
    // ended within timeoutMs (negative: waits for ever); nullopt while it runs.
    std::optional<int> Wait(int timeoutMs);
    // Sends the signal to the process this object started (not yet reaped).
    bool Signal(int signal);
    // SIGTERM, then SIGKILL after graceMs; reaps it. The exit status.
    int Stop(int graceMs);
    // Lets the process outlive this object (a server started for later
    // callers); its pid, which this object no longer waits for or ends.
    pid_t Detach();

private:
    explicit ChildProcess(pid_t pid) : m_pid(pid) {}
    pid_t m_pid;
    int m_status = -1;
};

// Runs a program to its end within timeoutMs (killed after it): its exit
// status, or nullopt when it could not start or was killed for the time.
std::optional<int> RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options, int timeoutMs,
                              std::error_code& ec);

}  // namespace platform
