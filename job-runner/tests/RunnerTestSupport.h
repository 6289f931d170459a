#pragma once
// Shared helpers of the job runner tests: a scratch folder, environment
// variables for one scope, an isolated environment (configuration, private
// runtime folder and machine settings inside a scratch folder), small files,
// and running programs with their output captured.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

class ScopedEnv
{
public:
    ScopedEnv(const char* name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// XDG_CONFIG_HOME, XDG_RUNTIME_DIR and DRAVO_REGISTRY inside one scratch
// folder, so that templates, SysParam.ini, Message.ini, message channels and
// the progress port are the test's own.
class IsolatedEnv : public ::testing::Test
{
protected:
    IsolatedEnv();
    // Writes the machine settings file with the progress port.
    void SetProgressPort(int port);
    std::string ConfigFolder() const { return scratch / "config/Korrind/Vemra Dravo/5.0"; }
    std::string RuntimeFolder() const { return scratch / "run/Dravo"; }

    ScratchFolder scratch;
    ScopedEnv config;
    ScopedEnv runtime;
    ScopedEnv registry;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

struct ProcessResult
{
    int status = -1;  // exit status, or -1 when killed by a signal
    int signal = 0;   // the signal that ended it
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs a program (argv[0] a path) with the environment of the test, feeding
// `input` on standard input, and waits for it; after timeoutMs (when not
// negative) it is killed (the result then names SIGKILL).
ProcessResult RunProgram(const std::vector<std::string>& argv, const std::string& input = {}, int timeoutMs = -1);

// python3 <script in the test folder> args...; skips the test without python3.
std::string TestScript(const std::string& name);
bool HaveTool(const std::string& name);

// A small image made by python3 (zlib): a 3x2 RGB PNG; TIFF uncompressed.
void MakePng(const std::string& path);
void MakeTiff(const std::string& path);

// The facts of a QUIR book as the independent reader reads them (quir_book.py:
// MAIN, PAGES and IMAGE lines, or ERROR).
ProcessResult ReadBook(const std::string& book);

std::u16string U16(const std::string& utf8);
std::string U8(const std::u16string& text);

// A program running in the background while the test goes on.
class BackgroundProgram
{
public:
    // Standard output and error go to the file `log`.
    BackgroundProgram(const std::vector<std::string>& argv, const std::string& log);
    ~BackgroundProgram();  // kills it when still running
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    int Pid() const { return m_pid; }
    // Waits for the end; the result's output fields stay empty.
    ProcessResult Wait();

private:
    int m_pid = -1;
    bool m_waited = false;
};

// Waits up to timeoutMs for a file to appear; its content, or nullopt.
std::optional<std::string> WaitForFile(const std::string& path, int timeoutMs);
