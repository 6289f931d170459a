/*
 * Runs one Xvfb server for the whole test process, started on first use, with openbox added when a
 * caller asks for it. Start learns the display number through a pipe and exports it before any
 * client starts, because openbox and xprop find the server through the inherited environment.
 * Startup failures are recorded as gtest failures, and the caller still gets the shared object.
 */
#include "dravo_gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

extern char** environ;

namespace dravo::guitest {
namespace {

// Finds the program through PATH and returns its pid, or -1 when the spawn fails. The argument
// pointers refer to the strings in argv, which only need to live through this call.
int SpawnQuiet(const std::vector<std::string>& argv, int keepFd = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    (void)keepFd;
    return rc == 0 ? pid : -1;
}

// Asks with SIGTERM, then forces with SIGKILL, and reaps the child so that no zombie stays. The
// pid becomes -1, which makes a second call do nothing.
void StopProcess(int& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    // 100 tries of 20 ms give the process about 2 s to end by itself.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

std::unique_ptr<XServer>& Instance()
{
    static std::unique_ptr<XServer> server;
    return server;
}

}  // namespace

// Xvfb is started by the first call only; a later call can still add the window manager if the
// first did without it or its spawn failed.
XServer& XServer::Get(bool windowManager)
{
    std::unique_ptr<XServer>& server = Instance();
    if (!server) {
        server.reset(new XServer);
        server->Start(windowManager);
        // Exit handlers run in reverse order of registration. The static pointer already exists
        // here, so this reset comes before its own destruction.
        std::atexit([] { Instance().reset(); });
    } else if (windowManager && server->m_wmPid <= 0) {
        server->StartWindowManager();
    }
    return *server;
}

void XServer::Start(bool windowManager)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe for Xvfb";
        return;
    }
    // The write end becomes descriptor 3 of Xvfb, which writes its display number there.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* args[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
                          nullptr};
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        ADD_FAILURE() << "Xvfb could not start";
        return;
    }
    m_xPid = pid;
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The number can arrive in pieces, and the newline marks it complete. Each poll waits at most
    // 200 ms, so the 20 s limit is checked even when Xvfb stays silent.
    while (std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos) {
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char buffer[32];
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        // Zero is end of file: Xvfb ended without finishing the line. This can be seen only
        // because the parent has closed its own write end.
        if (n <= 0)
            break;
        number.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    // Xvfb's answer "99\n" becomes "99" here and ":99" as the display name.
    while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
        number.pop_back();
    if (number.empty()) {
        StopProcess(m_xPid);
        ADD_FAILURE() << "Xvfb gave no display";
        return;
    }
    m_display = ":" + number;
    ::setenv("DISPLAY", m_display.c_str(), 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    // tesseract and ImageMagick spread one small picture over every core with
    // OpenMP and spin while they wait: four times the CPU for the same text
    // (and the same pixels), and slower on a loaded machine. One thread each.
    ::setenv("OMP_THREAD_LIMIT", "1", 0);
    ::setenv("MAGICK_THREAD_LIMIT", "1", 0);
    // This must follow the setenv calls, as the window manager takes its display from the
    // environment at spawn.
    if (windowManager)
        StartWindowManager();
}

void XServer::StartWindowManager()
{
    // A failed spawn leaves -1 here, so the next Get that wants a window manager tries again.
    m_wmPid = SpawnQuiet({"openbox", "--sm-disable"});
    // openbox owns the screen once it sets _NET_SUPPORTING_WM_CHECK on the root.
    WaitUntil(
        [] {
            return RunCommand("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").output.find("window id") !=
                   std::string::npos;
        },
        std::chrono::seconds(10));
}

// The window manager is a client of the X server and goes first, while its display still exists.
void XServer::Stop()
{
    StopProcess(m_wmPid);
    StopProcess(m_xPid);
}

XServer::~XServer() { Stop(); }

}  // namespace dravo::guitest
