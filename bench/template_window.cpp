// The template manager window opened over 500 user templates, as a whole
// process (vemdravo-template-manager: the template list read as the main
// frame reads it, the dialog with its tree of every template and its five
// pages shown and painted, then closed) next to a python3 configparser loop
// reading the two keys the list needs of each file. Target: at least as fast.
// The same window over no user templates gives the toolkit's own start and
// the dialog's build, so that what the 500 templates add can be read apart.
// The window runs on a private X server started once, outside the timing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "UserTemplates.h"

extern char** environ;

namespace {

// A per-user data folder with `count` user templates of the three kinds.
std::string MakeFolder(int count)
{
    return bench::MakeUserTemplateFolder("template-window-bench-" + std::to_string(count), count);
}

const std::string& Folder()
{
    static const std::string folder = MakeFolder(500);
    return folder;
}

const std::string& EmptyFolder()
{
    static const std::string folder = MakeFolder(0);
    return folder;
}

// A private X server for the whole run: its display, or empty when none started.
class PrivateDisplay
{
public:
    PrivateDisplay()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        // The write end becomes descriptor 3 of Xvfb, which writes its display number there.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* args[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
        const int rc = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char**>(args), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (rc == 0 && std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos) {
            if (::poll(&p, 1, 200) <= 0)
                continue;
            char buffer[32];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            number.append(buffer, static_cast<size_t>(n));
        }
        ::close(fds[0]);
        if (rc != 0)
            m_pid = -1;
        while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
            number.pop_back();
        if (!number.empty())
            m_display = ":" + number;
    }
    ~PrivateDisplay()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

const PrivateDisplay& Screen()
{
    static const PrivateDisplay display;
    return display;
}

void RunProcess(benchmark::State& state, const std::string& command)
{
    for (auto _ : state) {
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
            state.SkipWithError(("failed: " + command).c_str());
            break;
        }
    }
}

void RunWindow(benchmark::State& state, const std::string& folder, const std::string& name)
{
    if (Screen().Display().empty()) {
        state.SkipWithError("Xvfb could not start");
        return;
    }
    RunProcess(state, "DISPLAY=" + Screen().Display() + " GDK_BACKEND=x11 NO_AT_BRIDGE=1 XDG_CONFIG_HOME='" + folder +
                          "/config' DRAVO_REGISTRY='" + folder + "/registry.ini' " DRAVO_BIN_DIR
                          "/vemdravo-template-manager '" + name + "'");
}

void BM_TemplateManagerWindow(benchmark::State& state) { RunWindow(state, Folder(), "Template 7"); }

void BM_TemplateManagerWindowNoUserTemplates(benchmark::State& state) { RunWindow(state, EmptyFolder(), "QUIR"); }

void BM_ConfigparserTwoKeys(benchmark::State& state)
{
    RunProcess(state, "/usr/bin/python3 '" + Folder() + "/read.py' '" + Folder() +
                          "/config/Korrind/Vemra Dravo/5.0/ParamTPL'");
}

}  // namespace

BENCHMARK(BM_TemplateManagerWindow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TemplateManagerWindowNoUserTemplates)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConfigparserTwoKeys)->Unit(benchmark::kMillisecond)->UseRealTime();
