#pragma once
// The job log beside a print job's output: "<output>.log", one line per
// message, "%Y-%m-%d %H:%M:%S " + message (at most 1023 bytes) + CR LF,
// narrow text in the ANSI code page, written line by line; a log that is
// kept reaches the disk when it is closed.
#include <cstdarg>
#include <string>

class CLog {
public:
    CLog() = default;
    virtual ~CLog();
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // Creates (replacing) the log file; false leaves the log closed and every write skipped.
    bool Open(const std::string& path);
    // keep: the log stays (it is synced to the disk first).
    void Close(bool keep);
    bool IsOpen() const { return m_fd >= 0; }
    // A printf-style message given in UTF-8; written in the ANSI code page.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A text written as given (never a format), already narrow.
    void WriteText(const char* text);

    int32_t keepLog = 0;

private:
    void WriteLine(const std::string& message);
    int m_fd = -1;
};
