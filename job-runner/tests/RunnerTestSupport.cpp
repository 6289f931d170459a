/*
 * Sets up the surroundings of a test and runs other programs for it. A fixture built on
 * IsolatedEnv gets a scratch folder first, then environment variables that point into it, and
 * destruction undoes this in reverse. Programs are started through posix_spawn with the current
 * environ, so they see those variables. RunProgram captures output through pipes and threads,
 * while BackgroundProgram sends it to a log file and leaves the test to call Wait or WaitForFile.
 */
#include "RunnerTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/CodePage.h"

extern char** environ;

ScratchFolder::ScratchFolder()
{
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable copy. On
    // failure m_path stays empty and the destructor removes nothing.
    std::string tmpl = (std::filesystem::temp_directory_path() / "runner-test-XXXXXX").string();
    if (mkdtemp(tmpl.data()) != nullptr)
        m_path = tmpl;
}

ScratchFolder::~ScratchFolder()
{
    // The error_code overload keeps remove_all from throwing out of a destructor.
    std::error_code ec;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ec);
}

// The old value is copied before setenv, which may invalidate the pointer getenv gave. The name is
// kept as a pointer, so it must outlive the object, as a string literal does.
ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
{
    if (const char* old = std::getenv(name))
        m_old = old;
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    // An empty m_old means the variable was unset, which differs from set to an empty string, so
    // it is unset again.
    if (m_old)
        setenv(m_name, m_old->c_str(), 1);
    else
        unsetenv(m_name);
}

// The members depend on their declaration order: scratch comes first, so its path exists when the
// variables are set and is removed after they are restored.
IsolatedEnv::IsolatedEnv()
    : config("XDG_CONFIG_HOME", scratch / "config"),
      runtime("XDG_RUNTIME_DIR", scratch / "run"),
      registry("DRAVO_REGISTRY", scratch / "registry.ini")
{
    std::filesystem::create_directories(scratch / "config");
    std::filesystem::create_directories(scratch / "run");
    // replace sets exactly the owner's bits, whatever the umask left; a runtime folder is expected
    // to be private to its user.
    std::filesystem::permissions(scratch / "run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

void IsolatedEnv::SetProgressPort(int port)
{
    // This replaces the whole settings file, including keys a fixture wrote there earlier.
    WriteFile(scratch / "registry.ini",
              "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = " + std::to_string(port) + "\n");
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so use FileExists to tell the two
    // apart.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

namespace {

std::string Drain(int fd)
{
    std::string all;
    char buffer[4096];
    ssize_t got;
    // Reading ends at end of file, which comes once every copy of the pipe's write end is closed,
    // or at an error.
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        all.append(buffer, static_cast<size_t>(got));
    return all;
}

}  // namespace

ProcessResult RunProgram(const std::vector<std::string>& argv, const std::string& input, int timeoutMs)
{
    ProcessResult result;
    int in[2], out[2], err[2];
    // Close-on-exec leaves the child just the dup2 copies. If it inherited in[1], it would hold
    // its own standard input open and not see its end.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends; while it held out[1] or err[1], Drain would not reach end
    // of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Input, output and errors move at the same time, so neither side stalls on a full pipe. write
    // may take part of the data, hence the running offset.
    std::thread feeder([&] {
        size_t done = 0;
        while (done < input.size()) {
            const ssize_t sent = write(in[1], input.data() + done, input.size() - done);
            if (sent <= 0)
                break;
            done += static_cast<size_t>(sent);
        }
        close(in[1]);
    });
    std::mutex guard;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog([&] {
        if (timeoutMs < 0 || spawned != 0)
            return;
        std::unique_lock<std::mutex> lock(guard);
        // The predicate ends the wait early once done is set, and returns false only when the time
        // ran out first.
        if (!ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done; }))
            kill(pid, SIGKILL);
    });
    std::thread errors([&] { result.err = Drain(err[0]); });
    result.out = Drain(out[0]);
    feeder.join();
    errors.join();
    {
        std::lock_guard<std::mutex> lock(guard);
        done = true;
    }
    ended.notify_all();
    // The watchdog is joined before waitpid reaps the child, so pid cannot yet belong to another
    // process when kill uses it.
    watchdog.join();
    close(out[0]);
    close(err[0]);
    if (spawned != 0)
        return result;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

std::string TestScript(const std::string& name)
{
    return std::string(DRAVO_TEST_DATA) + "/" + name;
}

bool HaveTool(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

void MakePng(const std::string& path)
{
    RunProgram({"/usr/bin/python3", TestScript("make_image.py"), "png", path});
}

void MakeTiff(const std::string& path)
{
    RunProgram({"/usr/bin/python3", TestScript("make_image.py"), "tiff", path});
}

ProcessResult ReadBook(const std::string& book)
{
    return RunProgram({"/usr/bin/python3", TestScript("quir_book.py"),
                       std::string(DRAVO_SOURCE_DIR) + "/builder-kernel/package/tests/xda_reader.py",
                       std::string(DRAVO_BIN_DIR) + "/qob_sxc_decode", book});
}

std::u16string U16(const std::string& utf8)
{
    return platform::Utf8ToUtf16(utf8).value_or(std::u16string());
}

std::string U8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text).value_or(std::string());
}

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& argv, const std::string& log)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in order: 1 is opened first, then copied to 2, so both streams share one
    // file offset and do not overwrite each other. The log's folder must exist already.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0)
        m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
}

BackgroundProgram::~BackgroundProgram()
{
    // After Wait the pid may be reused, so it is signalled only while unreaped. Waiting after the
    // kill leaves no zombie.
    if (m_pid > 0 && !m_waited) {
        kill(m_pid, SIGKILL);
        Wait();
    }
}

ProcessResult BackgroundProgram::Wait()
{
    ProcessResult result;
    if (m_pid <= 0 || m_waited)
        return result;
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_waited = true;
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

std::optional<std::string> WaitForFile(const std::string& path, int timeoutMs)
{
    // The file is looked for before each sleep, so a timeout of 0 still checks once; 50 checks at
    // 0, 20 and 40 ms. The content is what the file holds at that moment.
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        if (FileExists(path))
            return ReadFile(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

// fontconfig keeps parts of its parsed configuration unreferenced until exit.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
