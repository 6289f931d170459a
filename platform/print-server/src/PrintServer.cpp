// The CUPS client layer and the user's private print server.
#include "platform/PrintServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/FolderWalk.h"
#include "platform/Folders.h"
#include "platform/Process.h"

#include "CupsCalls.h"

namespace platform {

namespace {

constexpr char kCupsd[] = "/usr/sbin/cupsd";
constexpr char kLpadmin[] = "/usr/sbin/lpadmin";
constexpr char kSystemServerBin[] = "/usr/lib/cups";
constexpr char kDaemonFolder[] = "/usr/lib/cups/daemon";
// The client library's default server, used when the library is missing.
constexpr char kSystemServerSocket[] = "/run/cups/cups.sock";
constexpr int kConnectTimeoutMs = 30000;
constexpr int kAdminTimeoutMs = 60000;
constexpr int kStartTimeoutMs = 20000;
constexpr char kStartCommand[] = "scripts/print-server.sh start";

// Uses lstat, so a symbolic link at the path does not count, and neither does a socket that
// belongs to another user. A missing path gives false.
bool IsSocket(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid();
}

// A connection to the layer's server, closed with the object.
class Connection {
public:
    // m_http stays null both when the library is missing and when the connection fails, so callers
    // test Get() once for either case. The server name may be a socket path: CUPS takes a name
    // starting with '/' as a domain socket, and the port then plays no part.
    Connection()
    {
        // Without the client library there is no server to reach.
        if (!cups::Available())
            return;
        const std::string server = PrintServerName();
        m_http = cups::httpConnect2(server.c_str(), cups::ippPort(), nullptr, AF_UNSPEC,
                                    HTTP_ENCRYPTION_IF_REQUESTED, 1, kConnectTimeoutMs, nullptr);
    }
    // A non-null m_http implies that the library was mapped, so httpClose can be called here
    // without asking Available() again.
    ~Connection()
    {
        if (m_http)
            cups::httpClose(m_http);
    }
    // Two copies would close the same http_t twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    http_t* Get() const { return m_http; }

private:
    http_t* m_http = nullptr;
};

// First value of the named attribute, or an empty string when the response has no such attribute
// with that tag. The text is copied into the result, so it outlives ippDelete on the response.
std::string Text(ipp_t* response, const char* name, ipp_tag_t tag)
{
    ipp_attribute_t* attribute = cups::ippFindAttribute(response, name, tag);
    const char* value = attribute ? cups::ippGetString(attribute, 0, nullptr) : nullptr;
    return value ? value : "";
}

// Makes one shell word of the text. Inside single quotes the shell reads everything literally
// except the quote itself, so each quote closes the word, adds an escaped quote and opens it
// again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Replaces the file's content. O_NOFOLLOW makes the open fail when the last part of the path is a
// symbolic link. The mode given to open() is cut by the umask and ignored for a file that already
// exists, so fchmod sets it exactly; the backend script depends on that for its 0700. A short
// write counts as failure.
bool WriteText(const std::string& path, const std::string& text, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::fchmod(fd, mode);
    ::close(fd);
    return ok;
}

// lpadmin is given the server that Connection picks, so a queue added through the tool shows up in
// ListPrintQueues.
std::string ServerArgument()
{
    return PrintServerName();
}

// Tells whether the pid still belongs to the cupsd started for this folder. A pid file can outlive
// its process and the number can be reused, so the command line must name both cupsd and this
// folder's cupsd.conf, which StartPrivatePrintServer passes with -c. A process that is gone gives
// an empty text and so false.
bool CupsdOfFolder(pid_t pid, const std::string& folder)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string command = text.str();
    return command.find("cupsd") != std::string::npos && command.find(folder + "/cupsd.conf") != std::string::npos;
}

// Returns 0 for a missing or unreadable file. Values of 1 and below are refused because kill()
// gives 0 and negative numbers a wider meaning, a whole process group or more, and 1 is the init
// process.
pid_t ReadPid(const std::string& folder)
{
    std::ifstream in(folder + "/cupsd.pid");
    long pid = 0;
    in >> pid;
    return pid > 1 ? pid_t(pid) : 0;
}

}  // namespace

// Only composes the path; StartPrivatePrintServer creates the folder. An empty result means there
// is no private temp folder to put it in.
std::string PrivatePrintServerFolder(std::error_code& ec)
{
    const std::string folder = PrivateTempFolder(ec);
    return folder.empty() ? std::string() : folder + "/PrintServer";
}

// Looks at the socket file alone and does not connect, so a path returned here does not prove that
// a server answers. PrivatePrintServerRunning also checks the process.
std::string PrivatePrintServerSocket()
{
    std::error_code ec;
    const std::string folder = PrivatePrintServerFolder(ec);
    const std::string socket = folder.empty() ? std::string() : folder + "/cups.sock";
    return !socket.empty() && IsSocket(socket) ? socket : std::string();
}

// The private server wins over the system's as soon as its socket exists. The choice is made
// afresh on each call, so starting or stopping the private server redirects the next Connection
// without any other switch.
std::string PrintServerName()
{
    const std::string socket = PrivatePrintServerSocket();
    if (!socket.empty())
        return socket;
    const char* server = cups::Available() ? cups::cupsServer() : nullptr;
    return server ? server : kSystemServerSocket;
}

// An empty vector means the server answered and has no queues; nullopt with ec set means that it
// could not be asked or refused the request.
std::optional<std::vector<PrintQueue>> ListPrintQueues(std::error_code& ec)
{
    ec.clear();
    Connection connection;
    if (!connection.Get()) {
        ec = std::make_error_code(std::errc::connection_refused);
        return std::nullopt;
    }
    static const char* const kAttributes[] = {"printer-name", "printer-info", "device-uri", "printer-state",
                                              "printer-state-message"};
    ipp_t* request = cups::ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    cups::ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                        int(sizeof kAttributes / sizeof *kAttributes), nullptr, kAttributes);
    // cupsDoRequest frees the request, whatever the outcome, so only the response is deleted
    // below.
    ipp_t* response = cups::cupsDoRequest(connection.Get(), request, "/");
    // The success codes up to OK_CONFLICTING are accepted; anything above is treated as a refusal.
    if (!response || cups::ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
        // No printers at all answers "not found".
        const bool none = response && cups::ippGetStatusCode(response) == IPP_STATUS_ERROR_NOT_FOUND;
        cups::ippDelete(response);
        if (none)
            return std::vector<PrintQueue>();
        ec = std::make_error_code(std::errc::io_error);
        return std::nullopt;
    }
    std::vector<PrintQueue> queues;
    PrintQueue current;
    bool open = false;
    // The response is one flat list in which a printer is a run of attributes of the printer
    // group, and an attribute of another group, such as the separator between two printers, ends
    // the run. For operation attributes, printer A, separator, printer B, the separator stores A
    // and the code after the loop stores B. A run without a printer-name is dropped.
    for (ipp_attribute_t* a = cups::ippFirstAttribute(response); a; a = cups::ippNextAttribute(response)) {
        if (cups::ippGetGroupTag(a) != IPP_TAG_PRINTER) {
            if (open && !current.name.empty())
                queues.push_back(current);
            current = {};
            open = false;
            continue;
        }
        open = true;
        // Separators have no name, and building a std::string from null is undefined, so a null
        // name is read as empty.
        const std::string name = cups::ippGetName(a) ? cups::ippGetName(a) : "";
        // printer-state is an enum and is read with ippGetInteger below; the other attributes
        // wanted here are text.
        const char* text = cups::ippGetValueTag(a) == IPP_TAG_ENUM ? nullptr : cups::ippGetString(a, 0, nullptr);
        if (name == "printer-name" && text)
            current.name = text;
        else if (name == "printer-info" && text)
            current.description = text;
        else if (name == "device-uri" && text)
            current.deviceUri = text;
        else if (name == "printer-state")
            current.state = cups::ippGetInteger(a, 0);
        else if (name == "printer-state-message" && text)
            current.stateMessage = text;
    }
    // The last printer has no separator behind it, so it is stored here.
    if (open && !current.name.empty())
        queues.push_back(current);
    cups::ippDelete(response);
    return queues;
}

// Compares names exactly, including case. nullopt with ec clear means that the server answered but
// has no such queue; with ec set, the list itself failed. SubmitPrintJob relies on this
// difference.
std::optional<PrintQueue> FindPrintQueue(const std::string& name, std::error_code& ec)
{
    auto queues = ListPrintQueues(ec);
    if (!queues)
        return std::nullopt;
    for (PrintQueue& queue : *queues)
        if (queue.name == name)
            return queue;
    return std::nullopt;
}

std::string DefaultPrintQueue(std::error_code& ec)
{
    ec.clear();
    Connection connection;
    if (!connection.Get()) {
        ec = std::make_error_code(std::errc::connection_refused);
        return {};
    }
    // With a null name CUPS picks the default destination. The name is copied out before
    // cupsFreeDests releases the destination it points into.
    cups_dest_t* dest = cups::cupsGetNamedDest(connection.Get(), nullptr, nullptr);
    std::string name = dest && dest->name ? dest->name : "";
    cups::cupsFreeDests(dest ? 1 : 0, dest);
    if (name.empty())
        ec = std::make_error_code(std::errc::no_such_device);
    return name;
}

// Returns the job number, or 0 on failure with ec set. An empty queue name selects the default
// queue. The queue is looked up before printing, so that a missing one gets a message telling how
// to start the private server.
int SubmitPrintJob(const std::string& named, const std::string& path, const std::string& title, std::error_code& ec,
                   std::string* message)
{
    ec.clear();
    std::string queue = named;
    if (queue.empty()) {
        queue = DefaultPrintQueue(ec);
        if (queue.empty()) {
            if (message)
                *message = "no default print queue is set; name a queue";
            return 0;
        }
    }
    // FindPrintQueue leaves ec clear when the server answered without this queue, so the error is
    // filled in here; an error from the listing is kept.
    if (!FindPrintQueue(queue, ec)) {
        if (!ec)
            ec = std::make_error_code(std::errc::no_such_device);
        if (message)
            *message = "the print queue " + queue + " is not installed; start the private print server with " +
                       kStartCommand;
        return 0;
    }
    Connection connection;
    const int job = connection.Get() ? cups::cupsPrintFile2(connection.Get(), queue.c_str(), path.c_str(),
                                                            title.c_str(), 0, nullptr)
                                     : 0;
    // 0 stands for a failed connection as well as a refused job. The lookup above has already gone
    // through the client library, so its last error text can be asked for.
    if (job == 0) {
        ec = std::make_error_code(std::errc::io_error);
        if (message)
            *message = cups::cupsLastErrorString() ? cups::cupsLastErrorString() : "the job was refused";
    }
    return job;
}

// Any refused or missing answer is reported as no_such_process, while connection_refused means
// that no server was reached. A response without job-state leaves the state at its default.
std::optional<PrintJobState> GetPrintJobState(int job, std::error_code& ec)
{
    ec.clear();
    Connection connection;
    if (!connection.Get()) {
        ec = std::make_error_code(std::errc::connection_refused);
        return std::nullopt;
    }
    ipp_t* request = cups::ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job);
    cups::ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ipp_t* response = cups::cupsDoRequest(connection.Get(), request, "/");
    if (!response || cups::ippGetStatusCode(response) > IPP_STATUS_OK_CONFLICTING) {
        cups::ippDelete(response);
        ec = std::make_error_code(std::errc::no_such_process);
        return std::nullopt;
    }
    PrintJobState state;
    if (ipp_attribute_t* a = cups::ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
        state.state = cups::ippGetInteger(a, 0);
    state.originHost = Text(response, "job-originating-host-name", IPP_TAG_NAME);
    // The printer's message is preferred, and the job's own message fills in when that is absent
    // or empty.
    state.message = Text(response, "job-printer-state-message", IPP_TAG_TEXT);
    if (state.message.empty())
        state.message = Text(response, "job-state-message", IPP_TAG_TEXT);
    cups::ippDelete(response);
    return state;
}

// Polls about every 100 ms. A failed query does not end the wait: it is tried again until the
// deadline, and its error is then replaced by timed_out. The deadline is looked at after a query,
// so a timeout of 0 still asks once, and a slow connection can stretch the wait beyond timeoutMs.
std::optional<PrintJobState> WaitForPrintJob(int job, int timeoutMs, std::error_code& ec)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto state = GetPrintJobState(job, ec);
        // IPP numbers the final states last: canceled 7, aborted 8, completed 9. Pending, held,
        // processing and stopped lie below and keep the wait going.
        if (state && state->state >= IPP_JSTATE_CANCELED)
            return state;
        if (std::chrono::steady_clock::now() >= deadline) {
            ec = std::make_error_code(std::errc::timed_out);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Returns lpadmin's exit status, or -1 when RunProcess yields none. The tool's error output
// reaches the message through a temporary file named after this process, removed once read.
// Without a private temp folder the message is left untouched.
int AddPrintQueue(const std::string& name, const std::string& description, const std::string& deviceUri,
                  std::string* message)
{
    std::error_code ec;
    ProcessOptions options;
    std::string errors;
    std::error_code folderError;
    const std::string folder = PrivateTempFolder(folderError);
    if (message && !folder.empty())
        options.standardError = errors = folder + "/lpadmin-" + std::to_string(::getpid()) + ".txt";
    // Position matters for -E: after -p it enables the queue and lets it accept jobs, before -p it
    // would ask for encryption. With abort-job a failing job is dropped and the queue goes on,
    // instead of stopping until someone enables it again.
    const auto status = RunProcess({kLpadmin, "-h", ServerArgument(), "-p", name, "-D", description, "-v", deviceUri,
                                    "-E", "-o", "printer-error-policy=abort-job"},
                                   options, kAdminTimeoutMs, ec);
    if (message && !errors.empty()) {
        std::ifstream in(errors);
        std::stringstream text;
        text << in.rdbuf();
        *message = text.str();
        ::unlink(errors.c_str());
    }
    return status ? *status : -1;
}

int RemovePrintQueue(const std::string& name)
{
    std::error_code ec;
    const auto status = RunProcess({kLpadmin, "-h", ServerArgument(), "-x", name}, {}, kAdminTimeoutMs, ec);
    return status ? *status : -1;
}

// The scheme becomes a file name below the backend folder, so a slash or ".." is refused to keep
// the lookup inside it. Pass the bare scheme: "dravo" finds the script written by
// StartPrivatePrintServer, a whole device URI gives false.
bool HasPrintBackend(const std::string& scheme)
{
    // The backends of the server: the private server's ServerBin, else the system's.
    if (scheme.empty() || scheme.find('/') != std::string::npos || scheme.find("..") != std::string::npos)
        return false;
    std::error_code ec;
    const std::string folder = PrivatePrintServerFolder(ec);
    const std::string serverBin =
        !folder.empty() && !PrivatePrintServerSocket().empty() ? folder + "/bin" : std::string(kSystemServerBin);
    return ::access((serverBin + "/backend/" + scheme).c_str(), X_OK) == 0;
}

// Needs all three signs: a recorded pid, a process with that pid running cupsd on this folder's
// configuration, and the socket. A leftover pid file or socket alone is not enough.
bool PrivatePrintServerRunning()
{
    std::error_code ec;
    const std::string folder = PrivatePrintServerFolder(ec);
    const pid_t pid = folder.empty() ? 0 : ReadPid(folder);
    return pid > 0 && CupsdOfFolder(pid, folder) && !PrivatePrintServerSocket().empty();
}

// Returns 0 or an errno value, and 0 at once when the server already runs. Folders, backend script
// and configuration must be in place before cupsd starts, and the pid is recorded only after the
// server has answered a request.
int StartPrivatePrintServer(const std::string& backendProgram, std::string* message)
{
    std::error_code ec;
    const std::string folder = PrivatePrintServerFolder(ec);
    if (folder.empty())
        return ec.value();
    if (PrivatePrintServerRunning())
        return 0;
    // mkdir creates one level at a time, so the empty name makes the folder itself first and
    // parents come before children. Existing folders are accepted, which lets a server stopped
    // with Keep start again on its old state.
    for (const char* sub : {"", "/spool", "/spool/tmp", "/cache", "/state", "/log", "/bin", "/bin/backend"})
        if (::mkdir((folder + sub).c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    // ServerBin points into the private folder so that it can hold its own backend, but cupsd also
    // looks there for its helper programs; the link leads it to the system's. An old link is
    // removed first because symlink() fails on an existing name.
    const std::string daemon = folder + "/bin/daemon";
    ::unlink(daemon.c_str());
    if (::symlink(kDaemonFolder, daemon.c_str()) != 0)
        return errno;
    // A socket file left by an earlier server would satisfy IsSocket in the wait below before the
    // new cupsd listens, so it goes first.
    const std::string socket = folder + "/cups.sock";
    ::unlink(socket.c_str());
    // A backend runs as root only when root owns it with mode 0700.
    // cupsd gives its backends a TMPDIR of its own and passes no sanitizer
    // settings: the script hands on the ones the server was started with, so
    // the backend finds the same private folder and a test build's backend
    // reads the same leak-check suppressions.
    std::string exports;
    for (const char* name : {"TMPDIR", "LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        // Unset and empty variables are left out. TMPDIR with the value /tmp/a b adds the lines
        // TMPDIR='/tmp/a b' and export TMPDIR.
        const char* value = std::getenv(name);
        if (value && *value)
            exports += std::string(name) + "=" + Quote(value) + "\nexport " + name + "\n";
    }
    // cupsd picks a backend by the scheme of the device URI, so this file name serves dravo:
    // queues. With exec the program replaces the shell, and its exit status and signals reach
    // cupsd directly.
    if (!WriteText(folder + "/bin/backend/dravo", "#!/bin/sh\n" + exports + "exec " + Quote(backendProgram) + " \"$@\"\n",
                   0700))
        return errno ? errno : EIO;
    // The socket is the only Listen entry, so no network port is opened. MaxLogSize 0 turns log
    // rotation off, which keeps error_log whole for the message below. PreserveJobHistory keeps
    // finished jobs known to the server, so WaitForPrintJob can still read their final state.
    const std::string conf =
        "Listen " + socket + "\n"
        "LogLevel warn\nMaxLogSize 0\nBrowsing No\nBrowseLocalProtocols none\nWebInterface No\n"
        "DefaultShared No\nJobRetryLimit 0\nPreserveJobHistory Yes\nPreserveJobFiles No\n"
        "<Location />\n  Order allow,deny\n  Allow localhost\n</Location>\n"
        "<Policy default>\n  JobPrivateAccess default\n  JobPrivateValues default\n"
        "  SubscriptionPrivateAccess default\n  SubscriptionPrivateValues default\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    // Whatever the server writes stays below the private folder; only DataDir is the system's.
    // PassEnv names the variables that cupsd hands on to the programs it runs, as it otherwise
    // gives them an environment of its own.
    const std::string files = "ServerRoot " + folder + "\nServerBin " + folder + "/bin\nDataDir /usr/share/cups\n"
                              "RequestRoot " + folder + "/spool\nTempDir " + folder + "/spool/tmp\n"
                              "CacheDir " + folder + "/cache\nStateDir " + folder + "/state\n"
                              "ErrorLog " + folder + "/log/error_log\nAccessLog " + folder + "/log/access_log\n"
                              "PageLog " + folder + "/log/page_log\nFileDevice No\nSandboxing Relaxed\n"
                              "PassEnv XDG_RUNTIME_DIR XDG_CONFIG_HOME DRAVO_REGISTRY DRAVO_TEST_RUN\n";
    if (!WriteText(folder + "/cupsd.conf", conf, 0600) || !WriteText(folder + "/cups-files.conf", files, 0600))
        return errno ? errno : EIO;
    ProcessOptions options;
    options.standardOutput = folder + "/log/cupsd.out";
    options.standardError = folder + "/log/cupsd.out";
    // -f keeps cupsd in the foreground, so the child is the server itself and its pid is the one
    // to record. The -c argument is also what CupsdOfFolder searches for.
    auto child = ChildProcess::Start({kCupsd, "-f", "-c", folder + "/cupsd.conf", "-s", folder + "/cups-files.conf"},
                                     options, ec);
    if (!child)
        return ec.value();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // An early end, for instance over a refused configuration, is reported at once with the
        // error log instead of waiting for the timeout.
        if (auto ended = child->Wait(0)) {
            if (message) {
                std::ifstream in(folder + "/log/error_log");
                std::stringstream text;
                text << in.rdbuf();
                *message = "cupsd ended with status " + std::to_string(*ended) + ": " + text.str();
            }
            return ECHILD;
        }
        if (IsSocket(socket)) {
            std::error_code listError;
            // The socket file can appear before cupsd serves requests, so a full listing has to
            // succeed. ListPrintQueues reaches this server because PrintServerName prefers the
            // private socket once it exists.
            if (ListPrintQueues(listError)) {
                // The server is meant to outlive this call. Its pid goes to cupsd.pid, where later
                // calls, also from other processes, find it.
                const pid_t pid = child->Detach();
                WriteText(folder + "/cupsd.pid", std::to_string(pid) + "\n", 0600);
                return 0;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A server that never answered is ended here, before any pid is recorded for it.
    child->Stop(5000);
    return ETIMEDOUT;
}

// Ends the server if one runs, then either keeps the folder for the next start or removes it. A
// server that is not running is no error; the files are cleaned up all the same.
int StopPrivatePrintServer(PrintServerState state)
{
    std::error_code ec;
    const std::string folder = PrivatePrintServerFolder(ec);
    if (folder.empty())
        return ec.value();
    const pid_t pid = ReadPid(folder);
    // The server this process started is also its child: reap it.
    auto reap = [pid] { ::waitpid(pid, nullptr, WNOHANG); };
    if (pid > 0 && CupsdOfFolder(pid, folder)) {
        ::kill(pid, SIGTERM);
        // Waits up to 200 times 50 ms, about 10 seconds, for a normal end. The command line is
        // checked in each round as well, so a pid that passes to another process ends the wait and
        // is not killed below.
        for (int k = 0; k < 200 && ::kill(pid, 0) == 0 && CupsdOfFolder(pid, folder); ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            reap();
        }
        if (::kill(pid, 0) == 0 && CupsdOfFolder(pid, folder))
            ::kill(pid, SIGKILL);
        // Waits up to about 5 seconds more, so that the process is gone before its files are
        // removed.
        for (int k = 0; k < 100 && ::kill(pid, 0) == 0 && CupsdOfFolder(pid, folder); ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            reap();
        }
        // A child that has ended but was not reaped has an empty command line, so a loop can stop
        // before collecting it; this call does.
        reap();
    }
    // Only the traces of the running process go; configuration, spool and logs stay for the next
    // start.
    if (state == PrintServerState::Keep) {
        ::unlink((folder + "/cupsd.pid").c_str());
        ::unlink((folder + "/cups.sock").c_str());
        return 0;
    }
    // A folder that does not exist needs no removal.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0)
        RemoveTree(folder, ec);
    return ec ? ec.value() : 0;
}

}  // namespace platform
