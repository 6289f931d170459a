/*
 * Gives a GUI test its own folders and runs programs that cannot outlive it. Sandbox points
 * environment variables of this process at a fresh temporary folder, and Environment() copies the
 * result for ChildProgram, so it must be called while the sandbox exists. The variables belong to
 * the whole process, so nested sandboxes must end in reverse order. ChildProgram collects its
 * child's exit status once and keeps it, and its end kills the child together with the processes
 * found below it in /proc.
 */
#include "dravo_gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace dravo::guitest {

std::vector<pid_t> ChildProcesses(pid_t pid)
{
    std::vector<pid_t> found;
    std::error_code ec;
    // The kernel lists children per thread, so each thread's list is read. For a process that is
    // gone the error code leaves the loop without entries.
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        std::ifstream children(task.path() / "children");
        for (pid_t child = 0; children >> child;)
            found.push_back(child);
    }
    return found;
}

Sandbox::Sandbox()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/gui-XXXXXX";
    // mkdtemp writes the real name over the X's in place, so pattern is the folder's path
    // afterwards. On failure m_root and m_saved stay empty, and the destructor then changes and
    // deletes nothing.
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no sandbox folder";
        return;
    }
    m_root = pattern;
    m_runtime = m_root + "/runtime";
    m_config = m_root + "/config";
    m_registry = m_root + "/registry.ini";
    m_data = m_config + "/Korrind/Vemra Dravo/5.0/";
    ::mkdir(m_runtime.c_str(), 0700);
    std::filesystem::create_directories(m_data + "Sysdata");
    std::filesystem::create_directories(m_data + "ParamTPL");
    for (auto& [name, value] : std::map<std::string, std::string>{
             {"XDG_RUNTIME_DIR", m_runtime}, {"XDG_CONFIG_HOME", m_config}, {"DRAVO_REGISTRY", m_registry}}) {
        // Copied before the variable is overwritten. nullopt marks a variable that was not set,
        // which is different from an empty one, so the destructor can unset it again.
        const char* old = std::getenv(name.c_str());
        m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv(name.c_str(), value.c_str(), 1);
    }
}

Sandbox::~Sandbox()
{
    for (auto& [name, value] : m_saved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    if (!m_root.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
}

void Sandbox::WriteFile(const std::string& path, const std::string& text) const
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Sandbox::ReadFile(const std::string& path) const
{
    // A file that cannot be opened reads as empty text.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Sandbox::Environment() const
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    return env;
}

ChildProgram::ChildProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                           const std::string& outputFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Opened for appending and not cut, so several programs can write to one file one after
    // another; stderr joins it through the dup2 below.
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // These arrays point into the strings of argv and env, which outlive the call, and both must
    // end with a null pointer. argv[0] must be a path, because posix_spawn does not search PATH.
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0)
        m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    if (m_pid <= 0)
        ADD_FAILURE() << "could not start " << argv[0];
}

ChildProgram::~ChildProgram() { Kill(); }

// The zero timeout makes one check that also collects a finished child and stores its status.
bool ChildProgram::Running() { return m_pid > 0 && !Wait(std::chrono::milliseconds(0)); }

std::optional<int> ChildProgram::Wait(std::chrono::milliseconds timeout)
{
    // waitpid can collect a child just once, so later calls answer from the stored status.
    if (m_status)
        return m_status;
    if (m_pid <= 0)
        return -1;
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return m_status;
        }
        // Tested after waitpid, so even a zero timeout looks at the child once.
        if (std::chrono::steady_clock::now() >= end)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ChildProgram::Kill()
{
    // Once the child is collected, its number may belong to another process and must not be
    // signalled.
    if (m_pid <= 0 || m_status)
        return;
    // What the program started goes with it (a traced program, its runners):
    // left running, it would confuse the next test.
    std::vector<pid_t> started = ChildProcesses(m_pid);
    // The list grows while it is walked, which reaches grandchildren and deeper; an index is used
    // because push_back may invalidate iterators. It is gathered before the first kill, since
    // orphans move to another parent and could no longer be found from here.
    for (size_t at = 0; at < started.size(); ++at)
        for (pid_t child : ChildProcesses(started[at]))
            started.push_back(child);
    ::kill(m_pid, SIGKILL);
    for (pid_t pid : started)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // Marks the child as collected, so a second Kill, such as the destructor's, does nothing.
    m_status = -1;
}

}  // namespace dravo::guitest
