#pragma once
// Helpers of the job-script tests: temporary folders, environment, UTF-16
// literals from UTF-8, outside tools, and job records built from tables.
#include <memory>
#include <string>
#include <vector>

#include "jobdeck/JobDeck.h"

namespace jobdeck::test {

std::u16string U16(const std::string& utf8);
std::string U8(const std::u16string& text);

// A new empty folder, removed with everything in it at the end.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::u16string File16(const std::string& name) const { return U16(File(name)); }

private:
    std::string m_path;
};

// Sets an environment variable for the object's life.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();

private:
    std::string m_name;
    std::string m_old;
    bool m_had;
};

// The data folders of the system redirected into a temporary folder: the
// per-user folder, the installation data folder (through the machine
// settings), the private temporary folder.
class IsolatedFolders
{
public:
    IsolatedFolders();
    std::string UserFolder() const;  // .../Korrind/Vemra Dravo/5.0/
    std::string PrivateFolder() const;  // the private temporary folder
    const TempFolder& Root() const { return m_root; }

private:
    TempFolder m_root;
    std::unique_ptr<ScopedEnv> m_config, m_registry, m_runtime;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
std::vector<std::string> ListFolder(const std::string& folder);

bool HasTool(const std::string& name);
// Runs a shell command; the exit status, stdout in `output`.
int RunCommand(const std::string& command, std::string* output = nullptr);

// The independent reading of a job script (python3 jobscript_dump.py): one line
// per element, "path[attributes]=text", in document order.
std::string DumpScript(const std::string& path);

struct SourceRow
{
    std::string path {};
    std::string templateName {};
    int pageStart = 1;
    int pageEnd = -1;
};

struct TargetRow
{
    std::string path {};
    int pageStart = 1;
    int pageEnd = -1;
};

// Linked job record lists owned by the object.
class JobLists
{
public:
    JobLists(const std::vector<SourceRow>& sources, const std::vector<TargetRow>& targets);
    const JobSourceItem* Sources() const { return m_sources.empty() ? nullptr : m_sources.front().get(); }
    const JobTargetItem* Targets() const { return m_targets.empty() ? nullptr : m_targets.front().get(); }

private:
    std::vector<std::unique_ptr<JobSourceItem>> m_sources;
    std::vector<std::unique_ptr<JobTargetItem>> m_targets;
};

std::vector<SourceRow> SourcesOf(const JobParamEx& job);
std::vector<TargetRow> TargetsOf(const JobParamEx& job);

bool operator==(const SourceRow& a, const SourceRow& b);
bool operator==(const TargetRow& a, const TargetRow& b);
void PrintTo(const SourceRow& row, std::ostream* os);
void PrintTo(const TargetRow& row, std::ostream* os);

// A zero-filled job record freed with PARAMS_DeleteJobParam_Ex.
struct ReadJob
{
    ReadJob();
    ~ReadJob();
    JobParamEx* operator->() { return job.get(); }
    std::unique_ptr<JobParamEx> job;
};

}  // namespace jobdeck::test
