/*
 * Shared helpers that let the tests run against real files without touching the user's settings.
 * Guard objects create temporary folders and redirect environment variables, then undo both in
 * their destructors. Job lists are built from plain rows, passed to the C functions as linked
 * items and turned back into rows for comparison. File and command helpers report trouble through
 * empty or negative results instead of exceptions, so a test has to check what it gets.
 */
#include "TestSupport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "platform/CodePage.h"

namespace jobdeck::test {

// Invalid UTF-8 gives an empty string, so a bad literal shows up as a failed comparison.
std::u16string U16(const std::string& utf8)
{
    return platform::Utf8ToUtf16(utf8).value_or(std::u16string());
}

std::string U8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text).value_or(std::string());
}

TempFolder::TempFolder()
{
    // mkdtemp replaces the six X characters in place, which is why it gets the string's own
    // buffer. If it fails, m_path stays empty and the destructor removes nothing.
    std::string pattern = std::filesystem::temp_directory_path().string() + "/jobdeck-test-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr)
        m_path = pattern;
}

TempFolder::~TempFolder()
{
    // The overload with an error code doesn't throw for file system errors, which would end the
    // program inside a destructor.
    std::error_code ec;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ec);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_name(name)
{
    // The old value is copied before setenv, which may invalidate the pointer from getenv. m_had
    // keeps an unset variable apart from an empty one, so the destructor can restore either state.
    const char* old = std::getenv(name);
    m_had = old != nullptr;
    if (m_had)
        m_old = old;
    ::setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        ::setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

// The variables are set before UserFolder() is filled, and the registry file is written before its
// variable points to it. The runtime folder gets mode 0700, as the XDG base directory rules
// require for XDG_RUNTIME_DIR.
IsolatedFolders::IsolatedFolders()
{
    const std::string config = m_root.File("config");
    const std::string runtime = m_root.File("runtime");
    std::filesystem::create_directories(config);
    ::mkdir(runtime.c_str(), 0700);
    const std::string registry = m_root.File("registry.ini");
    WriteFile(registry, "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder = User\n");
    m_config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", config);
    m_registry = std::make_unique<ScopedEnv>("DRAVO_REGISTRY", registry);
    m_runtime = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", runtime);
    std::filesystem::create_directories(UserFolder() + "ParamTPL");
    std::filesystem::create_directories(UserFolder() + "Sysdata");
}

std::string IsolatedFolders::UserFolder() const
{
    // Ends with a slash, so callers append names directly.
    return m_root.File("config") + "/Korrind/Vemra Dravo/5.0/";
}

std::string IsolatedFolders::PrivateFolder() const
{
    return m_root.File("runtime") + "/Dravo/";
}

std::string ReadFile(const std::string& path)
{
    // A missing file reads as an empty string; use FileExists to tell the two apart.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Replaces earlier content. The folder must exist already, and a failed write is not reported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    // lstat doesn't follow links, so a link whose target is gone still counts as existing.
    return ::lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // A missing folder gives an empty list. The order of the names is not defined, so sort them
    // before comparing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        names.push_back(entry.path().filename().string());
    return names;
}

bool HasTool(const std::string& name)
{
    return RunCommand("command -v " + name + " >/dev/null 2>&1") == 0;
}

int RunCommand(const std::string& command, std::string* output)
{
    // Only standard output is captured; add 2>&1 to the command for error text as well.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    size_t n;
    // The pipe is drained even when no output is wanted, so that the command can't block on a full
    // pipe.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        if (output != nullptr)
            output->append(buffer, n);
    }
    const int status = ::pclose(pipe);
    // A command ended by a signal has no exit code and gives -1, like a failed start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string DumpScript(const std::string& path)
{
    std::string output;
    const int status = RunCommand("PYTHONIOENCODING=utf-8 python3 '" DRAVO_TEST_DATA "/jobscript_dump.py' '" + path + "' 2>&1", &output);
    // A failure is returned as text, so the comparison in the test prints the reason.
    return status == 0 ? output : "dump failed (" + std::to_string(status) + "): " + output;
}

JobLists::JobLists(const std::vector<SourceRow>& sources, const std::vector<TargetRow>& targets)
{
    for (const SourceRow& row : sources) {
        auto item = std::make_unique<JobSourceItem>();
        const std::u16string path = U16(row.path), name = U16(row.templateName);
        // copy() writes no terminating null and stops one short of the buffer, so the end mark
        // comes from the initialised item.
        path.copy(item->Path, kJobTextChars - 1);
        name.copy(item->TemplateName, kJobTextChars - 1);
        item->PageNumberStart = row.pageStart;
        item->PageNumberEnd = row.pageEnd;
        // Next is a plain pointer. It stays valid when the vector grows, because only the
        // unique_ptrs move and not the items; the chain lives as long as this object.
        if (!m_sources.empty())
            m_sources.back()->Next = item.get();
        m_sources.push_back(std::move(item));
    }
    for (const TargetRow& row : targets) {
        auto item = std::make_unique<JobTargetItem>();
        U16(row.path).copy(item->Path, kJobTextChars - 1);
        item->PageNumberStart = row.pageStart;
        item->PageNumberEnd = row.pageEnd;
        if (!m_targets.empty())
            m_targets.back()->Next = item.get();
        m_targets.push_back(std::move(item));
    }
}

std::vector<SourceRow> SourcesOf(const JobParamEx& job)
{
    std::vector<SourceRow> rows;
    for (const JobSourceItem* item = job.Sources; item != nullptr; item = item->Next)
        rows.push_back({U8(item->Path), U8(item->TemplateName), item->PageNumberStart, item->PageNumberEnd});
    return rows;
}

std::vector<TargetRow> TargetsOf(const JobParamEx& job)
{
    std::vector<TargetRow> rows;
    for (const JobTargetItem* item = job.Targets; item != nullptr; item = item->Next)
        rows.push_back({U8(item->Path), item->PageNumberStart, item->PageNumberEnd});
    return rows;
}

bool operator==(const SourceRow& a, const SourceRow& b)
{
    return a.path == b.path && a.templateName == b.templateName && a.pageStart == b.pageStart &&
           a.pageEnd == b.pageEnd;
}

bool operator==(const TargetRow& a, const TargetRow& b)
{
    return a.path == b.path && a.pageStart == b.pageStart && a.pageEnd == b.pageEnd;
}

// Google Test finds PrintTo through the namespace of the row type and uses it to show rows in
// failed comparisons.
void PrintTo(const SourceRow& row, std::ostream* os)
{
    *os << "{" << row.path << ", '" << row.templateName << "', " << row.pageStart << ".." << row.pageEnd << "}";
}

void PrintTo(const TargetRow& row, std::ostream* os)
{
    *os << "{" << row.path << ", " << row.pageStart << ".." << row.pageEnd << "}";
}

ReadJob::ReadJob() : job(std::make_unique<JobParamEx>())
{
}

ReadJob::~ReadJob()
{
    // Frees what parsing attached to the record; the record itself goes afterwards with the
    // unique_ptr.
    PARAMS_DeleteJobParam_Ex(job.get());
}

}  // namespace jobdeck::test

// fontconfig keeps parts of its parsed configuration unreferenced until exit.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
