#pragma once
// The daily application log (<data folder>/log/<YYYYMMDD>.log) and the log
// beside each job's target. Lines are GBK text (the ANSI code page) ending in
// CR LF; '%' characters are removed and a line left empty is not written.
//
// A job log is created exclusively beside the target (never through a link,
// never over a user's file: a taken name gives "<name>(1).log", "(2)" ...),
// and only a file the log made is deleted.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct QueuedSource;
template <typename Item>
class JobItemList;

class JobLog
{
public:
    using Clock = std::chrono::system_clock;
    // The page count of a finished target (GetPageCount of the conversion core).
    using PageCounter = std::function<int(const char16_t* path)>;

    JobLog();
    ~JobLog();
    JobLog(const JobLog&) = delete;
    JobLog& operator=(const JobLog&) = delete;

    void SetPageCounter(PageCounter counter) { m_pageCounter = std::move(counter); }
    // Opens <dataFolder>log/<date>.log for appending (the folder created).
    bool OpenAppLog(const std::u16string& dataFolder, Clock::time_point now = Clock::now());
    const std::string& AppLogPath() const { return m_appLogPath; }
    // Nothing for job id 0 or less.
    bool OpenJobLog(const std::u16string& targetPath, int jobId);
    std::string JobLogPath(int jobId) const;
    void WriteLogLine(const std::u16string& text, int jobId);
    void WriteLogLineAnsi(const std::string& text, int jobId);
    void LogStartUp(Clock::time_point now = Clock::now());
    void LogJobStart(const JobItemList<QueuedSource>& sources, int jobType, Clock::time_point now = Clock::now());
    void LogJobEnd(const std::vector<std::u16string>& targets, int jobType, Clock::time_point start, int errorCode,
                   Clock::time_point now = Clock::now());
    void CloseJobLog(int jobId, bool keep);
    void LogShutdown(Clock::time_point start, int successes, int failures, Clock::time_point now = Clock::now());

    static std::string TimeStamp(Clock::time_point when);
    static std::string DateName(Clock::time_point when);
    // Hours, minutes, seconds with message 122, 123, 124 (see the log's rules).
    static std::string ElapsedText(Clock::duration elapsed);
    static std::string TypeWord(int jobType);

private:
    struct OpenJob {
        std::FILE* file;
        std::string path;
    };
    std::FILE* m_appLog = nullptr;
    std::string m_appLogPath;
    std::map<int, OpenJob> m_jobs;
    PageCounter m_pageCounter;
};
