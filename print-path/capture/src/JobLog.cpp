// The job log of a print job.
#include "JobLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/CLocale.h"
#include "platform/CodePage.h"

namespace {

// Limits the message alone: with a 20-byte stamp and the line end a line has at most 1045 bytes.
constexpr size_t kLogMessageBytes = 1023;

void WriteAll(int fd, const std::string& bytes)
{
    // A short write goes on from where it stopped; an error or a zero return gives up the rest of
    // the line without a report.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

CLog::~CLog()
{
    Close(true);
}

bool CLog::Open(const std::string& path)
{
    Close(true);
    // An old log is emptied, a symbolic link at this path makes the open fail, and a new file is
    // readable by its owner only.
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    return m_fd >= 0;
}

void CLog::Close(bool keep)
{
    if (m_fd >= 0) {
        if (keep)
            ::fdatasync(m_fd);
        ::close(m_fd);
    }
    // Marks the log closed, so a second Close does nothing and later writes are dropped.
    m_fd = -1;
}

void CLog::Write(const char* format, ...)
{
    if (m_fd < 0)
        return;
    char buffer[4096];
    va_list args;
    va_start(args, format);
    {
        platform::ScopedCLocale locale;
        std::vsnprintf(buffer, sizeof buffer, format, args);
    }
    va_end(args);
    const auto wide = platform::Utf8ToUtf16(buffer);
    const auto ansi = wide ? platform::Utf16ToAnsi(*wide) : std::nullopt;
    // If either conversion fails, the formatted bytes are written as they are.
    WriteLine(ansi.value_or(buffer));
}

// Takes the text literally: percent signs are not expanded and the bytes are not converted.
void CLog::WriteText(const char* text)
{
    if (m_fd >= 0 && text)
        WriteLine(text);
}

void CLog::WriteLine(const std::string& message)
{
    char stamp[256];
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    const size_t stampLength = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
    std::string line(stamp, stampLength);
    line.append(message, 0, std::min(message.size(), kLogMessageBytes));
    line += "\r\n";
    ::lseek(m_fd, 0, SEEK_END);
    // Each line is written at once (a process that dies keeps it); the file
    // reaches the disk when a kept log is closed.
    WriteAll(m_fd, line);
}
