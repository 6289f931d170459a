#pragma once
// Child processes started by argv (posix_spawn, no shell, no search of PATH):
// the suite's one helper for running an outside program. A wait is bounded;
// a child still running at its limit is killed (that child alone, never its
// process group or anything found by name) and reaped.
#include <chrono>
#include <string>
#include <system_error>
#include <vector>

#include <sys/types.h>

namespace platform {

struct ProcessOptions {
    // Files for the child's standard streams; empty: /dev/null.
    std::string stdinPath;
    std::string stdoutPath;
    std::string stderrPath;
    // The child's working folder; empty: the caller's.
    std::string workingFolder;
};

// How a child ended.
struct ProcessOutcome {
    bool exited = false;     // ended by exit(): exitCode holds its status
    int exitCode = -1;
    int signal = 0;          // ended by a signal
    bool timedOut = false;   // killed at the time limit
    bool Succeeded() const { return exited && exitCode == 0; }
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();  // kills and reaps a child still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (an absolute or relative path) with argv and the
    // caller's environment. False (with ec) when it could not be started.
    bool Start(const std::vector<std::string>& argv, const ProcessOptions& options, std::error_code& ec);
    // Waits up to `limit` for the child; when it is still running then, kills
    // it and reports timedOut.
    ProcessOutcome Wait(std::chrono::milliseconds limit);
    // Kills the child this object started, if it is still running, and reaps it.
    void Kill();

    pid_t Pid() const { return m_pid; }
    bool Running() const { return m_pid > 0; }

private:
    bool Reap(bool block, ProcessOutcome& outcome);

    pid_t m_pid = -1;
};

// Start, then Wait: the outcome, with exited false when the program could not start.
ProcessOutcome RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                          const ProcessOptions& options = {});

}  // namespace platform
