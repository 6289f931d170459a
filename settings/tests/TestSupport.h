#pragma once
// Helpers of the settings tests: a private temporary folder, whole-file reads
// and writes, and running the independent python readers.
#include <string>

class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// Runs a command and returns its standard output; `status` gets the exit status.
std::string RunCommand(const std::string& command, int* status = nullptr);
bool HaveTool(const char* name);
// The INI file at `path`, converted from GBK by iconv and read by configparser
// (ini_dump.py): one "section|key|value" line per key. `status` gets the
// reader's exit status.
std::string DumpGbkIni(const std::string& path, int* status);
std::u16string U16(const char* utf8);
std::string Utf8(const std::u16string& text);
std::string Gbk(const char* utf8);
