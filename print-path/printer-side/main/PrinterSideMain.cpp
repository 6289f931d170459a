// dravo-printer-side: the printer side of the virtual printers.
//
//   dravo-printer-side                           CUPS device discovery
//   dravo-printer-side JOB USER TITLE COPIES OPTIONS [FILE]
//                                                as the CUPS backend "dravo"
//   dravo-printer-side --print FILE              a job without the spooler
//   dravo-printer-side --replay TRACE.json       records of a trace
//
// Jobs read the job user's [PrintConfig] from QUIRPRINTER.ini in the user's
// PrintJobFolder. A failure reaches the server as an "ERROR:" line and a
// non-zero exit, and the tray or main window as a type-5 record.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "PrinterSide.h"
#include "platform/PrintServer.h"
#include "platform/RegularFile.h"
#include "platform/TempNames.h"
#include "printjob/PrintJobSettings.h"

namespace {

// Exit codes a CUPS backend answers with.
constexpr int kBackendOk = 0;
constexpr int kBackendFailed = 1;

int Fail(const std::string& message)
{
    std::fprintf(stderr, "ERROR: %s\n", message.c_str());
    return kBackendFailed;
}

// Under a server that runs backends as root, the job is done as its user.
bool ActAsJobUser(const char* user, std::string& error)
{
    if (::geteuid() != 0 || !user || std::strcmp(user, "root") == 0)
        return true;
    const passwd* entry = ::getpwnam(user);
    if (!entry) {
        error = std::string("the job's user ") + user + " is unknown";
        return false;
    }
    const uid_t uid = entry->pw_uid;
    const gid_t gid = entry->pw_gid;
    const std::string home = entry->pw_dir ? entry->pw_dir : "/";
    if (::initgroups(user, gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::getuid() != uid) {
        error = std::string("cannot act as the job's user ") + user;
        return false;
    }
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("TMPDIR");
    const std::string runtime = "/run/user/" + std::to_string(uid);
    struct stat info {};
    if (::lstat(runtime.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid)
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    return true;
}

std::optional<printjob::PrintConfig> UserConfig(std::string& error)
{
    std::error_code ec;
    const std::string path = printjob::PrintJobSettingsPath(ec);
    if (path.empty()) {
        error = "no print job folder: " + ec.message();
        return std::nullopt;
    }
    auto config = printjob::ReadPrintConfig(path);
    if (!config)
        error = path + " cannot be read";
    return config;
}

int Finish(const printjob::PrintConfig& config, const printerside::JobOutcome& outcome)
{
    printerside::ReportEnd(config, outcome);
    if (outcome.code != 0)
        return Fail(outcome.message.empty() ? "the job failed (code " + std::to_string(outcome.code) + ")"
                                            : outcome.message);
    std::fprintf(stderr, "INFO: %d pages printed into the book\n", outcome.pages);
    return kBackendOk;
}

int PrintFile(const std::string& file)
{
    std::string error;
    const auto config = UserConfig(error);
    if (!config)
        return Fail(error);
    return Finish(*config, printerside::PrintSpooledJob(file, *config));
}

int Replay(const std::string& file)
{
    std::string text;
    if (platform::ReadRegularFile(file, text, size_t(64) << 20) != platform::RegularFileStatus::Ok)
        return Fail(file + " cannot be read");
    printjob::PrintConfig config;
    const printerside::JobOutcome outcome = printerside::ReplayTrace(text, &config);
    return Finish(config, outcome);
}

// A job on standard input is copied into the private temporary folder first.
std::string SpoolStandardInput(std::string& error)
{
    std::error_code ec;
    int fd = -1;
    const std::string path = platform::CreateTempFile("", "spool-", ec, &fd);
    if (path.empty()) {
        error = "no temporary file for the job: " + ec.message();
        return {};
    }
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(0, buffer, sizeof buffer)) > 0)
        if (::write(fd, buffer, size_t(n)) != n) {
            n = -1;
            break;
        }
    ::close(fd);
    if (n < 0) {
        ::unlink(path.c_str());
        error = "the job could not be read";
        return {};
    }
    return path;
}

// Jobs come from this machine only: the server's record of the job's host.
bool FromThisMachine(const char* jobId, std::string& error)
{
    const int job = std::atoi(jobId);
    std::error_code ec;
    const auto state = job > 0 ? platform::GetPrintJobState(job, ec) : std::nullopt;
    if (!state) {
        // The private server listens on its own socket only: no other host reaches it.
        if (!platform::PrivatePrintServerSocket().empty())
            return true;
        error = "the job's host cannot be told";
        return false;
    }
    const std::string& host = state->originHost;
    if (host.empty() || host == "localhost" || host == "127.0.0.1" || host == "::1" || host[0] == '/')
        return true;
    error = "jobs from other hosts (" + host + ") are refused";
    return false;
}

int Backend(int argc, char** argv)
{
    const char* uri = std::getenv("DEVICE_URI");
    const std::string route = uri ? uri : "dravo:/quir";
    if (route != "dravo:/quir")
        return Fail("the printer " + route + " hands its jobs to the printer panel, which is not installed");
    std::string error;
    if (!FromThisMachine(argv[1], error))
        return Fail(error);
    if (!ActAsJobUser(argv[2], error))
        return Fail(error);
    if (argc == 7)
        return PrintFile(argv[6]);
    const std::string spooled = SpoolStandardInput(error);
    if (spooled.empty())
        return Fail(error);
    const int result = PrintFile(spooled);
    ::unlink(spooled.c_str());
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 1) {
        std::printf("direct dravo \"Unknown\" \"Dravo virtual printer\"\n");
        return kBackendOk;
    }
    if (argc == 3 && std::strcmp(argv[1], "--print") == 0)
        return PrintFile(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--replay") == 0)
        return Replay(argv[2]);
    if (argc == 6 || argc == 7)
        return Backend(argc, argv);
    std::fprintf(stderr,
                 "usage: dravo-printer-side JOB USER TITLE COPIES OPTIONS [FILE]\n"
                 "       dravo-printer-side --print FILE | --replay TRACE.json\n");
    return 2;
}
