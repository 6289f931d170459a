// The line transport to a helper process.
#include "platform/automation/HelperTransport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace platform::automation {
namespace {

using Clock = std::chrono::steady_clock;

// How long a helper gets to end after its socket closed and after SIGTERM.
constexpr int kHelperGraceMs = 2000;

[[noreturn]] void HelperFailed(const std::string& what)
{
    throw AutomationError(kHostFailed, "helper", what);
}

int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits up to the time for the process to end, leaving it unreaped (its
// group stays ours until it is); true once it ended.
bool Ended(pid_t pid, int ms)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // Woken by the end itself where the kernel gives the process a
    // descriptor (it becomes readable then, the process still unreaped).
    if (const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        int ready = 0;
        do
            ready = ::poll(&p, 1, MsLeft(deadline));
        while (ready < 0 && errno == EINTR);
        ::close(fd);
        return ready != 0;
    }
    for (;;) {
        siginfo_t info {};
        const int got = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if ((got == 0 && info.si_pid == pid) || (got < 0 && errno != EINTR))
            return true;
        if (Clock::now() >= deadline)
            return false;
        ::usleep(10000);
    }
}

}  // namespace

HelperTransport::HelperTransport(const std::vector<std::string>& argv, int timeoutMs) : m_timeoutMs(timeoutMs)
{
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/')
        HelperFailed("no helper program");
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        HelperFailed(std::string("no socket: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // The helper's standard input and output are its end of the socket; its
    // errors go nowhere; it leads a process group of its own.
    posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int started = ::posix_spawn(&m_pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pair[1]);
    if (started != 0) {
        ::close(pair[0]);
        m_pid = -1;
        HelperFailed("cannot start " + argv[0] + ": " + std::strerror(started));
    }
    m_socket = pair[0];
}

HelperTransport::~HelperTransport()
{
    Stop();
}

void HelperTransport::Stop()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    if (m_pid <= 0)
        return;
    // A helper ends when its input closes; one that does not is ended with
    // its whole group. What the group holds besides goes with it before the
    // helper is reaped, while the group is still the one this transport made.
    if (!Ended(m_pid, kHelperGraceMs)) {
        ::kill(-m_pid, SIGTERM);
        if (!Ended(m_pid, kHelperGraceMs))
            ::kill(-m_pid, SIGKILL);
    }
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

std::string HelperTransport::Exchange(const std::string& request)
{
    if (m_socket < 0)
        HelperFailed("the helper is gone");
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_timeoutMs);
    const std::string line = request + "\n";
    size_t sent = 0;
    while (sent < line.size()) {
        pollfd p{m_socket, POLLOUT, 0};
        const int ready = ::poll(&p, 1, MsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            HelperFailed("the helper takes no request");
        const ssize_t n = ::send(m_socket, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            HelperFailed("the helper is gone");
        sent += size_t(n);
    }
    for (;;) {
        const size_t end = m_buffered.find('\n');
        if (end != std::string::npos) {
            std::string reply = m_buffered.substr(0, end);
            m_buffered.erase(0, end + 1);
            return reply;
        }
        if (m_buffered.size() > kMaxReplyBytes)
            HelperFailed("the helper's reply is too long");
        pollfd p{m_socket, POLLIN, 0};
        const int ready = ::poll(&p, 1, MsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            HelperFailed("the helper does not answer");
        char chunk[65536];
        const ssize_t n = ::recv(m_socket, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            HelperFailed("the helper ended");
        m_buffered.append(chunk, size_t(n));
    }
}

}  // namespace platform::automation
