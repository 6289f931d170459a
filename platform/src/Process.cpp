// posix_spawn and a bounded waitpid.
#include "platform/Process.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

void ReadOutcome(int status, ProcessOutcome& outcome) {
    if (WIFEXITED(status)) {
        outcome.exited = true;
        outcome.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
}

}  // namespace

ChildProcess::~ChildProcess() {
    Kill();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const ProcessOptions& options, std::error_code& ec) {
    ec.clear();
    if (m_pid > 0 || argv.empty() || argv[0].empty()) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const auto stream = [&](int fd, const std::string& path, int flags) {
        posix_spawn_file_actions_addopen(&actions, fd, path.empty() ? "/dev/null" : path.c_str(), flags, 0600);
    };
    stream(0, options.stdinPath, O_RDONLY);
    stream(1, options.stdoutPath, O_WRONLY | O_CREAT | O_TRUNC);
    stream(2, options.stderrPath, O_WRONLY | O_CREAT | O_TRUNC);
    if (!options.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling and an empty mask.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        ec = std::error_code(rc, std::generic_category());
        return false;
    }
    m_pid = pid;
    return true;
}

bool ChildProcess::Reap(bool block, ProcessOutcome& outcome) {
    int status = 0;
    for (;;) {
        const pid_t r = waitpid(m_pid, &status, block ? 0 : WNOHANG);
        if (r == m_pid) {
            ReadOutcome(status, outcome);
            m_pid = -1;
            return true;
        }
        if (r == 0)
            return false;
        if (errno == EINTR)
            continue;
        m_pid = -1;  // not our child any more (reaped elsewhere)
        return true;
    }
}

ProcessOutcome ChildProcess::Wait(std::chrono::milliseconds limit) {
    ProcessOutcome outcome;
    if (m_pid <= 0)
        return outcome;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A process descriptor wakes the wait the moment the child ends; without
    // one (an old kernel) the wait polls with growing pauses.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    auto pause = std::chrono::microseconds(200);
    while (!Reap(false, outcome)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            kill(m_pid, SIGKILL);
            Reap(true, outcome);
            outcome.timedOut = true;
            break;
        }
        if (pidfd >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
            pollfd p{pidfd, POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
            continue;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    if (pidfd >= 0)
        close(pidfd);
    return outcome;
}

void ChildProcess::Kill() {
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    ProcessOutcome ignored;
    Reap(true, ignored);
}

ProcessOutcome RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                          const ProcessOptions& options) {
    ChildProcess child;
    std::error_code ec;
    if (!child.Start(argv, options, ec))
        return {};
    return child.Wait(limit);
}

}  // namespace platform
