// A spooled job: PDF as it is, PostScript through Ghostscript first.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "PrinterSide.h"
#include "platform/Process.h"
#include "platform/TempNames.h"

namespace printerside {

namespace {

// Ghostscript's conversion of a job ends within this time.
constexpr int kPostScriptTimeoutMs = 10 * 60 * 1000;

// Returns at most the first 1024 bytes. A file that cannot be opened or read gives an empty
// string, which matches neither PostScript mark, so PrintPdf gets the path and reports the
// outcome.
std::string Head(const std::string& path)
{
    std::string head(1024, '\0');
    // O_NONBLOCK keeps open from waiting for a writer when the path names a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    const ssize_t n = ::read(fd, head.data(), head.size());
    ::close(fd);
    head.resize(n > 0 ? size_t(n) : 0);
    return head;
}

}  // namespace

JobOutcome PrintSpooledJob(const std::string& path, const printjob::PrintConfig& config)
{
    const std::string head = Head(path);
    // PostScript starts with %!, or with a Ctrl-D byte before %!P. A shorter head simply compares
    // unequal.
    if (head.compare(0, 2, "%!") != 0 && head.compare(0, 4, "\x04%!P") != 0)
        return PrintPdf(path, config);
    JobOutcome outcome;
    std::error_code ec;
    // The file exists from here on, so the failure branch below and the normal end both unlink it.
    const std::string pdf = platform::CreateTempFile("", "job-", ec);
    if (pdf.empty()) {
        outcome.code = -2;
        outcome.message = "no temporary file for the converted job: " + ec.message();
        return outcome;
    }
    // After "--" Ghostscript takes the next argument as the file to run, even if it starts with a
    // dash.
    const auto status = platform::RunProcess(
        {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-sOutputFile=" + pdf, "--", path}, {},
        kPostScriptTimeoutMs, ec);
    if (!status || *status != 0) {
        ::unlink(pdf.c_str());
        outcome.code = -2;
        outcome.message = "the PostScript job could not be converted";
        return outcome;
    }
    outcome = PrintPdf(pdf, config);
    ::unlink(pdf.c_str());
    return outcome;
}

}  // namespace printerside
