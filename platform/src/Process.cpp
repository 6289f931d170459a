// Child processes by argument vector.
#include "platform/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace platform {

namespace {

// Follows the shell's convention: exit code 3 stays 3, and a child killed by SIGKILL (9) gives
// 137.
int StatusOf(int raw)
{
    if (WIFEXITED(raw))
        return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw))
        return 128 + WTERMSIG(raw);
    return 255;
}

// "-" adds no action, so the child shares the parent's stream; an empty target discards the
// output, and a file is appended to.
bool AddOutput(posix_spawn_file_actions_t* actions, int fd, const std::string& target)
{
    if (target == "-")
        return true;
    const char* path = target.empty() ? "/dev/null" : target.c_str();
    return posix_spawn_file_actions_addopen(actions, fd, path, O_WRONLY | O_CREAT | O_APPEND, 0600) == 0;
}

}  // namespace

std::optional<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv, const ProcessOptions& options,
                                                std::error_code& ec)
{
    ec.clear();
    if (argv.empty() || argv[0].empty()) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** e = environ; e && *e; ++e)
        variables.emplace_back(*e);
    for (const std::string& extra : options.environment) {
        // The name keeps its equals sign, so A=1 replaces A=0 but leaves AB=2 alone.
        const std::string name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(variables, [&](const std::string& v) { return v.compare(0, name.size(), name) == 0; });
        variables.push_back(extra);
    }
    // Pointers are taken only once the list is complete, since adding to it can move the strings.
    std::vector<char*> env;
    for (std::string& v : variables)
        env.push_back(v.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the child, so relative output paths are resolved before the
    // working folder changes.
    bool ok = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
              AddOutput(&actions, 1, options.standardOutput) && AddOutput(&actions, 2, options.standardError) &&
              (options.workingFolder.empty() ||
               posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str()) == 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Ignored and blocked signals would be inherited; resetting them lets the SIGTERM from Stop
    // take effect in the child.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    // posix_spawnp returns the error number itself instead of setting errno.
    int result = ok ? posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), env.data()) : EINVAL;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        ec.assign(result, std::generic_category());
        return std::nullopt;
    }
    return ChildProcess(pid);
}

// A child still running is ended here, with up to two seconds to finish by itself; Detach prevents
// that.
ChildProcess::~ChildProcess()
{
    if (m_pid > 0)
        Stop(2000);
}

// A negative timeout blocks until the child ends, 0 looks once, and a positive one polls with naps
// of 1, 2, 4, 4... ms. Once the child is reaped, later calls return the stored status.
std::optional<int> ChildProcess::Wait(int timeoutMs)
{
    if (m_pid <= 0)
        return m_status >= 0 ? std::optional<int>(m_status) : std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    int sleepMs = 1;
    for (;;) {
        int raw = 0;
        const pid_t done = ::waitpid(m_pid, &raw, timeoutMs < 0 ? 0 : WNOHANG);
        if (done == m_pid) {
            // After reaping, the system may give the number to another process, so it must not be
            // signalled again.
            m_pid = -1;
            m_status = StatusOf(raw);
            return m_status;
        }
        // The child cannot be waited for, for instance because it was reaped elsewhere; 255 stands
        // for the unknown status.
        if (done < 0 && errno != EINTR) {
            m_pid = -1;
            m_status = 255;
            return m_status;
        }
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        if (timeoutMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
            // Short naps: a child that ends is reaped within a few milliseconds.
            sleepMs = std::min(sleepMs * 2, 4);
        }
    }
}

bool ChildProcess::Signal(int signal)
{
    // The check matters because kill treats 0 and negative numbers as groups of processes.
    return m_pid > 0 && ::kill(m_pid, signal) == 0;
}

int ChildProcess::Stop(int graceMs)
{
    if (m_pid <= 0)
        return m_status;
    Signal(SIGTERM);
    if (auto status = Wait(graceMs))
        return *status;
    // SIGKILL cannot be caught or ignored, so the wait after it needs no limit.
    Signal(SIGKILL);
    return Wait(-1).value_or(255);
}

// The caller takes over reaping the child; this object no longer signals or waits for it.
pid_t ChildProcess::Detach()
{
    const pid_t pid = m_pid;
    m_pid = -1;
    return pid;
}

std::optional<int> RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options, int timeoutMs,
                              std::error_code& ec)
{
    auto child = ChildProcess::Start(argv, options, ec);
    if (!child)
        return std::nullopt;
    if (auto status = child->Wait(timeoutMs))
        return status;
    // The child is ended before the timeout is reported, which can add about a second to
    // timeoutMs.
    child->Stop(1000);
    ec = std::make_error_code(std::errc::timed_out);
    return std::nullopt;
}

}  // namespace platform
