/*
 * Writes one log per day for the application and one log beside the target of each job. All text
 * goes through WriteLogLineAnsi, which picks the file by job id, with 0 for the application log,
 * and drops the line when that file is not open; the open calls must therefore come first. The
 * methods that log start, end and shutdown write to the application log only. CloseJobLog ends a
 * job's file, and the destructor closes what is still open.
 */
#include "JobLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string_view>

#include "MainFolders.h"
#include "JobStartRecord.h"
#include "platform/CLocale.h"
#include "platform/CodePage.h"

namespace {

std::tm LocalTime(JobLog::Clock::time_point when)
{
    std::time_t t = JobLog::Clock::to_time_t(when);
    std::tm tm {};
    ::localtime_r(&t, &tm);
    return tm;
}

// A failed conversion gives an empty text, for which WriteLogLineAnsi writes no line.
std::string Ansi(std::u16string_view text) { return platform::Utf16ToAnsi(text).value_or(""); }

// Fills a message's single printf field; the field itself comes from the table.
std::string FillMessage(int id, const char* value)
{
    // A longer message is cut at 1099 characters.
    char line[1100];
    platform::ScopedCLocale c;
    std::snprintf(line, sizeof line, LoadUITextAnsi(id), value);
    return line;
}

std::string FillMessageInt(int id, long long value)
{
    char line[1100];
    // The cast matches an int field in the message. File sizes are passed in units of 1024 bytes,
    // which fit an int up to about 2 TB.
    std::snprintf(line, sizeof line, LoadUITextAnsi(id), static_cast<int>(value));
    return line;
}

std::FILE* CreateExclusive(const std::string& path)
{
    // O_EXCL makes the open fail with EEXIST when the name is taken, so no existing file is
    // overwritten; OpenJobLog relies on that errno to try another name.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "wb+");
    if (file == nullptr)
        ::close(fd);
    return file;
}

long long FileSizeOf(const std::u16string& path)
{
    auto system = platform::Utf16ToUtf8(path, platform::OnInvalid::Fail);
    struct stat st {};
    // -1 stands for a path that cannot be converted, is missing or is no regular file; callers
    // then leave out the size line.
    if (!system || ::stat(system->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

}  // namespace

JobLog::JobLog() = default;

JobLog::~JobLog()
{
    // Job logs still open at this point are closed but stay on disk.
    for (auto& [id, job] : m_jobs)
        std::fclose(job.file);
    if (m_appLog != nullptr)
        std::fclose(m_appLog);
}

std::string JobLog::TimeStamp(Clock::time_point when)
{
    std::tm tm = LocalTime(when);
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::string JobLog::DateName(Clock::time_point when)
{
    std::tm tm = LocalTime(when);
    char text[48];
    // tm_year counts from 1900 and tm_mon from 0. The zero padding makes the names sort by day.
    std::snprintf(text, sizeof text, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

std::string JobLog::ElapsedText(Clock::duration elapsed)
{
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    if (ms < 0)
        ms = 0;
    // 3725400 ms gives 1 hour, 2 minutes and 5400 ms within the minute, which is printed as 5.4.
    long long hours = ms / 3600000, minutes = ms / 60000 % 60, withinMinute = ms % 60000;
    std::string text;
    if (hours > 0)
        text += std::to_string(hours) + LoadUITextAnsi(122);
    if (minutes > 0)
        text += std::to_string(minutes) + LoadUITextAnsi(123);
    // A rest below 100 ms is left out, so a very short time gives an empty text. The C locale
    // keeps '.' as the decimal mark.
    if (withinMinute > 99) {
        char seconds[32];
        platform::ScopedCLocale c;
        std::snprintf(seconds, sizeof seconds, "%.1f", withinMinute / 1000.0);
        text += seconds;
        text += LoadUITextAnsi(124);
    }
    return text;
}

std::string JobLog::TypeWord(int jobType)
{
    switch (jobType) {
    case 1: return LoadUITextAnsi(281);
    case 2: return LoadUITextAnsi(282);
    case 3: return LoadUITextAnsi(283);
    default: return {};
    }
}

bool JobLog::OpenAppLog(const std::u16string& dataFolder, Clock::time_point now)
{
    auto folder = platform::Utf16ToUtf8(dataFolder + u"log", platform::OnInvalid::Fail);
    if (!folder || dataFolder.empty())
        return false;
    ::mkdir(folder->c_str(), 0755);
    // The result of mkdir is not needed: the folder may exist already, and if it could not be made
    // the open below fails.
    std::string path = *folder + "/" + DateName(now) + ".log";
    // O_APPEND lets several runs on one day add to the same file. O_NONBLOCK keeps the open from
    // waiting on a FIFO, and the check for a regular file refuses one that did open.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    m_appLog = ::fdopen(fd, "ab");
    if (m_appLog == nullptr) {
        ::close(fd);
        return false;
    }
    m_appLogPath = path;
    return true;
}

bool JobLog::OpenJobLog(const std::u16string& targetPath, int jobId)
{
    // Id 0 belongs to the application log. A second open for the same id would replace the entry
    // and lose the first file handle.
    if (jobId <= 0 || m_jobs.count(jobId) != 0)
        return false;
    auto target = platform::Utf16ToUtf8(targetPath, platform::OnInvalid::Fail);
    if (!target || target->empty())
        return false;
    std::size_t dot = target->rfind('.');
    std::size_t slash = target->rfind('/');
    // A dot before the last slash belongs to a folder: "/a.b/out" becomes "/a.b/out.", while
    // "/a/out.pdf" becomes "/a/out.".
    std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                           ? *target + "."
                           : target->substr(0, dot + 1);
    std::string path = stem + "log";
    std::FILE* file = CreateExclusive(path);
    std::string stemNoDot = stem.substr(0, stem.size() - 1);
    // When "out.log" is taken, "out(1).log" up to "out(99).log" are tried. Any error other than
    // EEXIST ends the search, since another number would not help.
    for (int n = 1; file == nullptr && errno == EEXIST && n < 100; ++n) {
        path = stemNoDot + "(" + std::to_string(n) + ").log";
        file = CreateExclusive(path);
    }
    if (file == nullptr)
        return false;
    m_jobs[jobId] = OpenJob{file, path};
    return true;
}

std::string JobLog::JobLogPath(int jobId) const
{
    auto it = m_jobs.find(jobId);
    return it == m_jobs.end() ? std::string() : it->second.path;
}

void JobLog::WriteLogLineAnsi(const std::string& text, int jobId)
{
    std::string line;
    line.reserve(text.size());
    // Percent signs are dropped from every line, so "50%.pdf" is logged as "50.pdf".
    for (char c : text)
        if (c != '%')
            line.push_back(c);
    if (line.empty())
        return;
    std::FILE* file = nullptr;
    if (jobId == 0) {
        file = m_appLog;
    } else if (auto it = m_jobs.find(jobId); it != m_jobs.end()) {
        file = it->second.file;
    }
    if (file == nullptr)
        return;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fwrite("\r\n", 1, 2, file);
    // Flushing after each line hands it to the system, so it is not lost if the program ends
    // abruptly.
    std::fflush(file);
}

void JobLog::WriteLogLine(const std::u16string& text, int jobId) { WriteLogLineAnsi(Ansi(text), jobId); }

void JobLog::LogStartUp(Clock::time_point now)
{
    // The text brings its own line end and WriteLogLineAnsi adds another, which leaves a blank
    // line after it.
    WriteLogLineAnsi(TimeStamp(now) + " " + LoadUITextAnsi(277) + " Vemra Dravo 5.1\r\n", 0);
}

void JobLog::LogJobStart(const JobItemList<QueuedSource>& sources, int jobType, Clock::time_point now)
{
    WriteLogLineAnsi(TimeStamp(now) + " " + FillMessage(305, TypeWord(jobType).c_str()), 0);
    for (const QueuedSource& item : sources) {
        const std::u16string path = item.Path;
        WriteLogLineAnsi(FillMessage(284, Ansi(path).c_str()), 0);
        long long size = FileSizeOf(path);
        if (size >= 0)
            WriteLogLineAnsi(FillMessageInt(306, size / 1024), 0);
        WriteLogLineAnsi(FillMessage(286, Ansi(item.TemplateName).c_str()), 0);
        // The test comes after the body, so type 3 logs its first source and no further ones.
        if (jobType == 3)
            break;
    }
}

void JobLog::LogJobEnd(const std::vector<std::u16string>& targets, int jobType, Clock::time_point start,
                       int errorCode, Clock::time_point now)
{
    for (const std::u16string& path : targets) {
        WriteLogLineAnsi(FillMessage(285, Ansi(path).c_str()), 0);
        // Targets of a failed job are still named, but without size and page count.
        if (errorCode == 0 && !path.empty()) {
            long long size = FileSizeOf(path);
            if (size >= 0)
                WriteLogLineAnsi(FillMessageInt(306, size / 1024), 0);
            // Without a page counter the log shows 0 pages.
            int pages = m_pageCounter ? m_pageCounter(path.c_str()) : 0;
            WriteLogLineAnsi(FillMessageInt(307, pages), 0);
        }
    }
    if (errorCode != 0)
        WriteLogLineAnsi(FillMessageInt(278, errorCode), 0);
    WriteLogLineAnsi(TimeStamp(now) + " " + TypeWord(jobType) + LoadUITextAnsi(errorCode == 0 ? 287 : 288) +
                         ElapsedText(now - start) + " \r\n",
                     0);
}

void JobLog::CloseJobLog(int jobId, bool keep)
{
    auto it = m_jobs.find(jobId);
    // An id without an open log is ignored, so a second close does nothing.
    if (jobId <= 0 || it == m_jobs.end())
        return;
    std::fclose(it->second.file);
    if (!keep)
        ::unlink(it->second.path.c_str());  // the file this log created
    // The entry goes last because the path is still read from it above. After this the id can be
    // given a new log.
    m_jobs.erase(it);
}

void JobLog::LogShutdown(Clock::time_point start, int successes, int failures, Clock::time_point now)
{
    WriteLogLineAnsi(TimeStamp(now) + " " + LoadUITextAnsi(276) + " Vemra Dravo 5.1", 0);
    char counts[1100];
    // Text 125 has to contain two int fields, successes first and failures second.
    std::snprintf(counts, sizeof counts, LoadUITextAnsi(125), successes, failures);
    WriteLogLineAnsi(std::string(counts) + ElapsedText(now - start) + "\r\n", 0);
}
