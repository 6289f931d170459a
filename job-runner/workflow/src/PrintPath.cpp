// Office sources through the document printer.
#include "PrintPath.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/HostSteps.h"
#include "printjob/PrintJobSettings.h"
#include "printquir/DocumentPrinter.h"
#include "printquir/PrintCoordination.h"
#include "printquir/PrintResults.h"

namespace workflow {

namespace {

// A print of another job of this user may take long (a large document).
constexpr int kPrintLockWaitMs = 30 * 60 * 1000;

std::u16string Field(const char16_t (&field)[kJobTextChars])
{
    return std::u16string(field, std::find(field, field + kJobTextChars, u'\0'));
}

std::u16string FileName(const std::u16string& path)
{
    const size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

}  // namespace

PrintOutcome PrintSource(const JobParamEx& job, const JobSourceItem& source, const std::u16string& target,
                         const char16_t* cover)
{
    PrintOutcome outcome;
    const std::u16string path = Field(source.Path);
    // The office starts while the job is prepared (the queue looked up, the
    // job id and the print lock taken, the settings written); it ends with
    // this call when the filter did not take it.
    std::optional<platform::automation::PrestartedOfficeHost> office;
    if (printquir::PrintsThroughOfficeHost(path))
        office.emplace();
    std::error_code ec;
    if (platform::automation::QueueForPrinter(kQuirPrinter, ec).empty()) {
        outcome.noPrinter = true;
        outcome.result = kPrintFailed;
        return outcome;
    }
    std::optional<printquir::PrintJobIdHold> jobId = job.JobID >= 20000 && job.JobID <= 29999
                                                         ? printquir::PrintJobIdHold::Take(job.JobID)
                                                         : std::nullopt;
    if (!jobId) {
        if (std::optional<printquir::PrintJobIdHold> drawn = printquir::PrintJobIdHold::Draw())
            jobId.emplace(std::move(*drawn));
    }
    const std::string settings = printjob::PrintJobSettingsPath(ec);
    if (!jobId || settings.empty()) {
        outcome.result = jobId ? kPrintFailed : kPrintNoJobId;
        return outcome;
    }
    // Another print of this user waits until this one ended: the settings
    // stay this job's while the printer side reads them.
    std::optional<printjob::PrintLock> lock = [&] {
        std::optional<printjob::PrintLock> free = printjob::PrintLock::Acquire(0, ec);
        if (free)
            return free;
        // Not while another print runs: no office waits idle for it.
        office.reset();
        ec.clear();
        return printjob::PrintLock::Acquire(kPrintLockWaitMs, ec);
    }();
    if (!lock) {
        outcome.result = kPrintFailed;
        return outcome;
    }
    printjob::PrintConfig config;
    config.srcFile = FileName(path);
    config.destFile = target;
    config.tplName = source.TemplateName[0] != u'\0' ? Field(source.TemplateName) : std::u16string(u"QUIR");
    if (cover != nullptr)
        config.coverFile = cover;
    config.jobId = jobId->Id();
    if (printjob::WritePrintConfig(settings, config) != 0) {
        outcome.result = kPrintFailed;
        return outcome;
    }
    // The printer side reports to the main window; without one, this job
    // takes its place and keeps Message.ini as it would.
    std::unique_ptr<printquir::PrintMessageWindow> window = printquir::PrintMessageWindow::Open();
    printquir::SetPrinterNameText(kQuirPrinter);
    const int32_t first = std::max(source.PageNumberStart, 1);
    outcome.result = printquir::RunPrintQUIR(path, target, first, source.PageNumberEnd,
                                             static_cast<CZulEstimateEngine*>(job.EstimateEngine));
    return outcome;
}

}  // namespace workflow
