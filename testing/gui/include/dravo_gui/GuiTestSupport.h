#pragma once
// Support for tests of the suite's windows.
//
//  - XServer: one private X server per test program (Xvfb -displayfd, with
//    openbox when a window manager is asked for), started on first use and
//    stopped at the program's end; it sets DISPLAY, GDK_BACKEND=x11 and
//    NO_AT_BRIDGE=1 in the environment.
//  - Sandbox: per test, a private XDG_RUNTIME_DIR, XDG_CONFIG_HOME and
//    DRAVO_REGISTRY (set in this process's environment and handed to child
//    programs), removed with the test.
//  - ChildProgram: a program started with that environment; the destructor
//    kills it (and waits) when it is still running, so no process outlives a test.
//  - Tools: commands with their output, xdotool searches, xprop values,
//    screenshots with `import -window` (kept in <build>/gui-artefacts/) and
//    tesseract's text of a picture.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dravo::guitest {

class XServer
{
public:
    // The shared server of this program; aborts the test (FAIL) when Xvfb cannot start.
    static XServer& Get(bool windowManager = false);
    const std::string& Display() const { return m_display; }
    bool HasWindowManager() const { return m_wmPid > 0; }
    void Stop();
    ~XServer();

private:
    XServer() = default;
    void Start(bool windowManager);
    void StartWindowManager();
    std::string m_display;
    int m_xPid = -1;
    int m_wmPid = -1;
};

class Sandbox
{
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& Root() const { return m_root; }
    const std::string& RuntimeDir() const { return m_runtime; }
    const std::string& ConfigHome() const { return m_config; }
    const std::string& RegistryFile() const { return m_registry; }
    // <config>/Korrind/Vemra Dravo/5.0/ (created, with Sysdata/ and ParamTPL/).
    const std::string& DataFolder() const { return m_data; }
    // The private temporary folder of the suite below the runtime folder.
    std::string PrivateFolder() const { return m_runtime + "/Dravo"; }
    void WriteFile(const std::string& path, const std::string& text) const;
    std::string ReadFile(const std::string& path) const;
    // The environment for child programs: this process's with the sandbox's folders.
    std::vector<std::string> Environment() const;

private:
    std::string m_root, m_runtime, m_config, m_registry, m_data;
    std::map<std::string, std::optional<std::string>> m_saved;
};

// The processes `pid` started (by any of its threads) that still run, from /proc.
std::vector<pid_t> ChildProcesses(pid_t pid);

class ChildProgram
{
public:
    ChildProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& outputFile = "/dev/null");
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
    int Pid() const { return m_pid; }
    bool Running();
    // The exit status within the time (-1 when it was killed by a signal);
    // nullopt when it still runs.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    void Kill();

private:
    int m_pid = -1;
    std::optional<int> m_status;
};

struct CommandResult {
    int status = -1;
    std::string output;  // stdout
};
// Runs a shell command (the test's own, never outside input) with the sandbox's environment.
CommandResult RunCommand(const std::string& command);
// Window ids that xdotool finds by a name pattern; with `mappedOnly`, only the
// windows on the screen (a dialog gets its title before it is mapped, and keys
// sent before then go to the window below it).
std::vector<std::string> SearchWindows(const std::string& namePattern, bool mappedOnly = false);
// Waits until SearchWindows finds exactly `count` windows, at most `timeout`.
std::vector<std::string> WaitForWindows(const std::string& namePattern, size_t count, std::chrono::milliseconds timeout,
                                        bool mappedOnly = false);
// xprop's text of one property of a window.
std::string WindowProperty(const std::string& window, const std::string& property);
// A screenshot of the window, kept as <build>/gui-artefacts/<name>.png; its path.
std::string Screenshot(const std::string& window, const std::string& name);
// Screenshots the window until `drawn` holds for the picture (a window just
// mapped may not be painted yet), at most `timeout`; the last picture's path.
std::string ScreenshotOnceDrawn(const std::string& window, const std::string& name,
                                const std::function<bool(const std::string& picture)>& drawn,
                                std::chrono::milliseconds timeout);
// tesseract's text of a picture (scaled up first for small text); empty when tesseract is missing.
std::string RecognisedText(const std::string& picture);
// tesseract's text of one rectangle of a picture (a button, a label), read in
// both polarities, so light text on a dark button is read as well as dark on light.
std::string RecognisedTextIn(const std::string& picture, int x, int y, int width, int height);
// Polls `condition` every 20 ms until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

}  // namespace dravo::guitest
