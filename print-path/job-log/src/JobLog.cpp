// The job log of a print job.
#include "joblog/JobLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/CLocale.h"
#include "platform/CodePage.h"

namespace {

constexpr size_t kLogMessageBytes = 1023;
// The plain form's messages are Chinese text of this page, as its readers expect.
constexpr unsigned kPlainLogCodePage = 936;

void WriteAll(int fd, const std::string& bytes)
{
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

void CLog::Attach(int fd)
{
    Close(true);
    m_fd = fd >= 0 ? fd : -1;
    m_attached = m_fd >= 0;
}

void CLog::Detach()
{
    m_fd = -1;
    m_attached = false;
}

bool CLog::Open(const std::string& path)
{
    Close(true);
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    return m_fd >= 0;
}

void CLog::Close(bool keep)
{
    if (m_attached) {
        Detach();
        return;
    }
    if (m_fd >= 0) {
        if (keep)
            ::fdatasync(m_fd);
        ::close(m_fd);
    }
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
    const auto narrow = !wide                           ? std::nullopt
                        : m_form == CLogForm::Plain ? platform::Utf16ToCodePage(kPlainLogCodePage, *wide)
                                                    : platform::Utf16ToAnsi(*wide);
    WriteLine(narrow.value_or(buffer));
}

void CLog::WriteText(const char* text)
{
    if (m_fd >= 0 && text)
        WriteLine(text);
}

void CLog::WriteLine(const std::string& message)
{
    if (m_form == CLogForm::Plain) {
        // Cut at a character of the double-byte page, never inside one.
        size_t cut = 0;
        while (cut < message.size()) {
            const size_t width = static_cast<unsigned char>(message[cut]) >= 0x81 ? 2 : 1;
            if (cut + width > kLogMessageBytes)
                break;
            cut += width;
        }
        std::string line(message, 0, std::min(cut, message.size()));
        line += "\r\n";
        WriteAll(m_fd, line);
        return;
    }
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
