#pragma once
// The suite's one CUPS client layer (libcups2): queues, jobs and the user's
// private print server.
//
// The private server is Debian's cupsd run in the foreground with its own
// configuration, Unix socket, spool and ServerBin in the private temporary
// folder ("<private>/PrintServer/"); nothing system-wide changes. Every call
// uses its socket when it exists, else the server of the client
// configuration (CUPS_SERVER, client.conf, the system's).
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

// <private temporary folder>/PrintServer (not created); empty with ec set.
std::string PrivatePrintServerFolder(std::error_code& ec);
// The private server's socket when it exists, else empty.
std::string PrivatePrintServerSocket();
// The server the layer talks to: the private socket, else the client's choice.
std::string PrintServerName();

struct PrintQueue {
    std::string name;
    std::string description;  // "printer-info"
    std::string deviceUri;
    int state = 0;            // 3 idle, 4 processing, 5 stopped
    std::string stateMessage;
};

// The queues of the server; nullopt when it cannot be reached.
std::optional<std::vector<PrintQueue>> ListPrintQueues(std::error_code& ec);
std::optional<PrintQueue> FindPrintQueue(const std::string& name, std::error_code& ec);

// The server's default queue (lpoptions or the server's choice); empty with
// ec set when there is none.
std::string DefaultPrintQueue(std::error_code& ec);

// Submits a file to a queue (empty: the default queue): the job id, or 0 with
// ec set (a missing queue names the command that starts the private server).
int SubmitPrintJob(const std::string& queue, const std::string& path, const std::string& title,
                   std::error_code& ec, std::string* message = nullptr);

struct PrintJobState {
    int state = 0;  // 3 pending .. 9 completed; 7 canceled, 8 aborted
    std::string message;
    std::string originHost;  // "job-originating-host-name"
};
std::optional<PrintJobState> GetPrintJobState(int job, std::error_code& ec);
// Waits until the job ended (completed, canceled or aborted) within timeoutMs.
std::optional<PrintJobState> WaitForPrintJob(int job, int timeoutMs, std::error_code& ec);

// Administration through lpadmin (by argument vector): a raw queue on the
// device URI with the description, enabled and accepting; jobs that fail
// are aborted, the queue goes on. 0, or lpadmin's status (-1: not started).
int AddPrintQueue(const std::string& name, const std::string& description, const std::string& deviceUri,
                  std::string* message = nullptr);
int RemovePrintQueue(const std::string& name);
// True when the server offers a device of the URI scheme (its backend is installed).
bool HasPrintBackend(const std::string& scheme);

// The private server. Start writes its configuration, links ServerBin to
// Debian's daemon programs, installs the backend "dravo" that runs
// backendProgram, starts cupsd and waits until it answers; a server already
// running is kept. Stop ends only the cupsd this layer started (its pid file
// and command line) and removes the folder, or with Keep leaves the folder so
// that a later start serves the same queues. Both return 0 or an errno value.
enum class PrintServerState { Remove, Keep };
int StartPrivatePrintServer(const std::string& backendProgram, std::string* message = nullptr);
int StopPrivatePrintServer(PrintServerState state = PrintServerState::Remove);
bool PrivatePrintServerRunning();

}  // namespace platform
