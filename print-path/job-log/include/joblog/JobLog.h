#pragma once
// The job log: one line per message, written line by line.
// - Stamped (print capture's log beside a job's output, "<output>.log"):
//   "%Y-%m-%d %H:%M:%S " + message (at most 1023 bytes) + CR LF, narrow text
//   in the ANSI code page; a log that is kept reaches the disk when it is closed.
// - Plain (the Word structure library's extraction log): the message bytes
//   (at most 1023) + CR LF, no stamp, always in GBK (code page 936) whatever
//   the process's ANSI code page; the file is its owner's: the log is
//   attached to it and never closes it.
#include <cstdarg>
#include <string>

enum class CLogForm { Stamped, Plain };

class CLog {
public:
    explicit CLog(CLogForm form = CLogForm::Stamped) : m_form(form) {}
    virtual ~CLog();
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // Creates (replacing) the log file; false leaves the log closed and every write skipped.
    bool Open(const std::string& path);
    // keep: the log stays (it is synced to the disk first).
    void Close(bool keep);
    bool IsOpen() const { return m_fd >= 0; }
    // Writes to a file its owner opened and closes; a negative handle (or
    // Detach) leaves the log without a file. Close and the destructor leave
    // an attached file open.
    void Attach(int fd);
    void Detach();
    // A printf-style message given in UTF-8; written in the ANSI code page.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A text written as given (never a format), already narrow.
    void WriteText(const char* text);

    int32_t keepLog = 0;

private:
    void WriteLine(const std::string& message);
    CLogForm m_form;
    int m_fd = -1;
    bool m_attached = false;
};
