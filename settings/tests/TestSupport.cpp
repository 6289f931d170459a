/*
 * Supplies the file, process and text helpers the settings tests share. Commands run through a
 * shell pipe, and the INI dump builds on that to have a file read by separate tools. Text
 * conversions return an empty string when they fail, so a bad literal shows up as a mismatch.
 */
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/CodePage.h"

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "settings-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name only after
    // this call.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // A test may have removed permissions on the folder, which would block deletion. The
    // error_code overloads keep the destructor from throwing.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(m_path, ec);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::string RunCommand(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    int rc = pclose(pipe);
    // A command ended by a signal has no exit status and reports -1.
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return output;
}

bool HaveTool(const char* name)
{
    int status = 0;
    RunCommand(std::string("command -v ") + name + " >/dev/null 2>&1", &status);
    return status == 0;
}

std::string DumpGbkIni(const std::string& path, int* status)
{
    // The shell returns the status of the last command in the pipe, so status is python's, not
    // iconv's.
    return RunCommand("iconv -f GBK -t UTF-8 '" + path + "' | python3 " DRAVO_TEST_DATA "/ini_dump.py - utf-8", status);
}

std::u16string U16(const char* utf8) { return platform::Utf8ToUtf16(utf8).value_or(u""); }
std::string Utf8(const std::u16string& text) { return platform::Utf16ToUtf8(text).value_or(""); }
std::string Gbk(const char* utf8) { return platform::Utf16ToAnsi(U16(utf8)).value_or(""); }

// fontconfig keeps parts of its parsed configuration unreferenced until exit.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
