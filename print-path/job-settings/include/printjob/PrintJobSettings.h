#pragma once
// The print job settings file QUIRPRINTER.ini: what a program that prints a
// document into the QUIR printer hands to the printer side. It lies in the
// job user's own PrintJobFolder, "PRINTERS/Dravo/" below the private
// temporary folder (0700), so every user has one and no user reads or
// changes another's. The per-user print lock serialises the jobs of one
// user from writing the settings until their print ended.
#include <optional>
#include <string>
#include <system_error>

namespace printjob {

inline constexpr char kPrintJobSettingsName[] = "QUIRPRINTER.ini";
inline constexpr char kPrintConfigSection[] = "PrintConfig";
inline constexpr char kDocInfoSection[] = "DocInfo";

// <private temporary folder>/PRINTERS/Dravo/, created (0700) when missing;
// empty with ec set when it cannot be had.
std::string PrintJobFolder(std::error_code& ec);
// PrintJobFolder() + QUIRPRINTER.ini; empty with ec set.
std::string PrintJobSettingsPath(std::error_code& ec);

// The keys of [PrintConfig] and [DocInfo]; a key that is missing is empty
// (JobID: nullopt).
struct PrintConfig {
    std::u16string srcFile, destFile, tplName, coverFile, hongtouFile;
    std::u16string watermarkFile, securityFile, wordInfoFile;
    std::optional<int> jobId;
    std::optional<double> pptWidth, pptHeight;
    std::u16string title, author, subject, keywords;
};

// Reads the file (a missing file gives an empty record); nullopt when it
// exists but cannot be read (not a regular file, too large).
std::optional<PrintConfig> ReadPrintConfig(const std::string& path);
// Rewrites every [PrintConfig] key (an empty value removes its key, so no
// value of an earlier job survives); [DocInfo] is left as it is. 0 or a
// ProfileResult code.
int WritePrintConfig(const std::string& path, const PrintConfig& config);
// Replaces [DocInfo] with the four document-information keys.
int WriteDocInfo(const std::string& path, const PrintConfig& config);

// The per-user print lock (flock on PRINTERS/Dravo/print.lock). One holder
// at a time; released when the object ends.
class PrintLock {
public:
    // Waits at most timeoutMs (negative: for ever); nullopt with ec set when
    // the lock cannot be had in that time.
    static std::optional<PrintLock> Acquire(int timeoutMs, std::error_code& ec);
    PrintLock(PrintLock&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    PrintLock& operator=(PrintLock&&) = delete;
    PrintLock(const PrintLock&) = delete;
    ~PrintLock();

private:
    explicit PrintLock(int fd) : m_fd(fd) {}
    int m_fd;
};

}  // namespace printjob
