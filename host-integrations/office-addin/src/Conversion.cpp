// ConvertThroughPrinter: the document active in the host printed into one of
// the three virtual printers, with the tray, the printer panel, the Word
// structure, the job settings and the opening of the result.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "docinfo/WordInfoRecords.h"
#include "AddinText.h"
#include "office-addin/AssPrint.h"
#include "office-addin/Connect.h"
#include "office-addin/OfficeMembers.h"
#include "platform/CodePage.h"
#include "platform/Process.h"
#include "platform/automation/HostSteps.h"
#include "printjob/PrintJobSettings.h"
#include "quircore/EstimateSink.h"
#include "settings_env/DataFolders.h"
#include "settings_env/ProfileFile.h"

namespace officeaddin {

namespace {

using platform::automation::AutomationError;
using platform::automation::DispatchLite;


// Guards the set of ids below. ConversionRun enters its id at the start and removes it at the end,
// so two conversions running in this process cannot share an id or, with it, the names of their
// job files.
std::mutex g_jobIdMutex;
std::set<int32_t> g_jobIdsInUse;

std::string Narrow(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text).value_or(std::string());
}

std::u16string Wide(const std::string& text)
{
    return platform::Utf8ToUtf16(text).value_or(std::u16string());
}

// The name up to its last '.'; `whole` or empty when it has none.
std::u16string TitleOf(const std::u16string& name, bool wholeWithoutDot)
{
    // Only the last dot counts: "report.v2.docx" gives "report.v2". For "Book1" the flag decides
    // between "Book1", as Word asks for, and an empty title, as Excel and PowerPoint do.
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos)
        return wholeWithoutDot ? name : std::u16string();
    return name.substr(0, dot);
}

// The source's file name: slashes and backslashes as separators.
std::u16string SourceFileName(std::u16string name)
{
    // Bringing both separators to one form lets a single search find the last of them, even in a
    // mixed path.
    for (char16_t& c : name)
        if (c == u'/')
            c = u'\\';
    const size_t slash = name.rfind(u'\\');
    return slash == std::u16string::npos ? name : name.substr(slash + 1);
}

std::u16string WithSlash(std::u16string folder)
{
    // An empty folder stays empty; a document not saved yet has no path, and adding a slash would
    // turn that into the root folder.
    if (!folder.empty() && folder.back() != u'/')
        folder += u'/';
    return folder;
}

// The file's identity and change time; empty when it does not exist.
std::string FileStamp(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    // Combines inode, change time in nanoseconds and size, so replacing the file and rewriting it
    // in place both normally change the stamp.
    return std::to_string(info.st_ino) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_size);
}

bool NonEmptyRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

// After a direct print: the output, new since `before`, or the wait ended.
bool WaitForOutput(const std::string& path, const std::string& before, int timeoutMs)
{
    // The steady clock keeps the deadline right even when the system time is changed during the
    // wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        const std::string now = FileStamp(path);
        // True as soon as new content shows, which may be before the writer has finished; callers
        // therefore go on to WaitForFileReleased().
        if (!now.empty() && now != before && NonEmptyRegularFile(path))
            return true;
        // Tested after the file, so even a timeout of 0 looks once. At the deadline any regular
        // file that is not empty is accepted, including one whose stamp did not change.
        if (std::chrono::steady_clock::now() >= end)
            return NonEmptyRegularFile(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// "Opened": xdg-open by argument vector; the path cannot be taken for an option.
void OpenOutput(const std::u16string& output)
{
    std::string path = Narrow(output);
    // A name such as "-a.pdf" becomes "./-a.pdf", which names the same file but no longer looks
    // like an option.
    if (!path.empty() && path.front() == '-')
        path = "./" + path;
    std::error_code ec;
    // The outcome is not used, so a conversion counts as done even if no viewer opens.
    platform::RunProcess({"xdg-open", path}, {}, 30000, ec);
}

// The host's active printer, set back at every way out.
class PrinterRestore {
public:
    PrinterRestore(std::function<void(const std::u16string&)> put, std::u16string saved)
        : m_put(std::move(put)), m_saved(std::move(saved))
    {
    }
    ~PrinterRestore()
    {
        // The destructor also runs while another exception is passing through, and one leaving it
        // would end the process.
        try {
            m_put(m_saved);
        } catch (const std::exception&) {
        }
    }
    // A copy would set the printer back a second time, possibly after someone has chosen another.
    PrinterRestore(const PrinterRestore&) = delete;
    PrinterRestore& operator=(const PrinterRestore&) = delete;

private:
    // The callers' lambdas capture by reference, so this object must not outlive the variables
    // they use; as a local declared after them, it is destroyed first.
    std::function<void(const std::u16string&)> m_put;
    std::u16string m_saved;
};

}  // namespace

// Draws at random from 10000 to 19999 until the id is neither held by a running conversion nor
// equal to the last job's.
int32_t DrawJobId(const std::set<int32_t>& inUse, int32_t lastJobId)
{
    // The generator is shared by all calls and has no lock of its own; ConversionRun calls in
    // while holding g_jobIdMutex.
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int32_t> ids(10000, 19999);
    for (int attempt = 0; attempt < 100000; ++attempt) {
        const int32_t id = ids(generator);
        if (id != lastJobId && inUse.count(id) == 0)
            return id;
    }
    // Reached only when 100000 draws in a row hit an excluded id.
    return 10000;
}

// One conversion's state: the job id held, the tray, the panel, the files
// of the job and the estimator, all let go at its end.
class ConversionRun {
public:
    ConversionRun()
    {
        std::error_code ec;
        const std::string settings = printjob::PrintJobSettingsPath(ec);
        // The settings file is read before the mutex is taken, so other conversions do not wait
        // for the disk.
        std::optional<printjob::PrintConfig> last = settings.empty() ? std::nullopt : printjob::ReadPrintConfig(settings);
        std::lock_guard<std::mutex> lock(g_jobIdMutex);
        // With no earlier id 0 is passed, which lies outside the drawn range and so excludes
        // nothing.
        jobId = DrawJobId(g_jobIdsInUse, last && last->jobId ? *last->jobId : 0);
        g_jobIdsInUse.insert(jobId);
    }
    ~ConversionRun()
    {
        // The id is given back last. Were it free earlier, a new run could draw it and create
        // files that this one is about to delete.
        DeleteJobFiles();
        ReleaseEstimator();
        std::lock_guard<std::mutex> lock(g_jobIdMutex);
        g_jobIdsInUse.erase(jobId);
    }
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    // The stem of the job files: the job folder, the output's file name and the id.
    bool NameJobFiles(const std::u16string& output)
    {
        std::error_code ec;
        folder = printjob::PrintJobFolder(ec);
        if (folder.empty())
            return false;
        const size_t slash = output.rfind(u'/');
        // The output's extension stays in the stem: "/home/a/Report.pdf" with id 12345 gives
        // "Report.pdf12345.ps" in the job folder. The id keeps jobs with equal output names apart.
        const std::string stem = folder + Narrow(slash == std::u16string::npos ? output : output.substr(slash + 1)) +
                                 std::to_string(jobId);
        ps = stem + ".ps";
        job = stem + ".job";
        xml = stem + ".xml";
        return true;
    }
    void DeleteJobFiles()
    {
        // Names are empty when NameJobFiles() was not called or failed, as in the Excel and
        // PowerPoint conversions. A named file that was never created only makes unlink() fail.
        for (const std::string* path : {&job, &xml, &ps})
            if (!path->empty())
                ::unlink(path->c_str());
    }
    void ReleaseEstimator()
    {
        // The engine goes back to the library that made it, so that library must stay loaded until
        // then. Clearing the pointer makes a second call harmless.
        if (estimator && release)
            release(estimator);
        estimator = nullptr;
    }
    bool TakePrintLock(int waitMs)
    {
        std::error_code ec;
        // A lock from an earlier call is let go before a new one is requested, and is gone even if
        // the wait fails.
        printLock.reset();
        if (std::optional<printjob::PrintLock> taken = printjob::PrintLock::Acquire(waitMs, ec))
            printLock.emplace(std::move(*taken));
        return printLock.has_value();
    }
    void ReleasePrintLock() { printLock.reset(); }

    CAssPrint print;
    TrayWindow tray;
    int32_t jobId = 0;
    std::u16string watermark, security;
    std::string folder, ps, job, xml;
    CZulEstimateEngine* estimator = nullptr;
    void (*release)(CZulEstimateEngine*) = nullptr;
    std::optional<printjob::PrintLock> printLock;
};

namespace {

// QUIRPRINTER.ini [PrintConfig]: the eleven keys rewritten in their order,
// those without value removed.
void WriteJobSettings(const printjob::PrintConfig& config)
{
    std::error_code ec;
    const std::string path = printjob::PrintJobSettingsPath(ec);
    if (path.empty())
        return;
    // The old section goes first, so that a value this job does not set cannot survive from an
    // earlier one, such as a slide size when an Excel sheet follows a presentation.
    WriteProfileText(Wide(path), u"PrintConfig", nullptr, nullptr);
    printjob::WritePrintConfig(path, config);
}

printjob::PrintConfig JobConfig(const ConversionRun& run, const std::u16string& source, const std::u16string& output,
                                const std::u16string& templateName)
{
    // Fills what all hosts have in common; ConvertPowerPoint() adds the slide size and
    // ConvertWord() the structure file.
    printjob::PrintConfig config;
    config.srcFile = SourceFileName(source);
    // Cut to 259 units, which leaves room for a terminator in a path buffer of 260.
    config.destFile = output.substr(0, 259);
    config.tplName = templateName;
    config.watermarkFile = run.watermark;
    config.securityFile = run.security;
    config.jobId = run.jobId;
    return config;
}

// Whether the active sheet has anything to print.
bool ActiveSheetHasContent(const DispatchLite& sheet)
{
    DispatchLite used;
    try {
        used = members::ExcelUsedRange(sheet);
    } catch (const AutomationError&) {
        return false;
    }
    if (used.IsNull())
        return false;
    // Excel reports A1 as the used range of an empty sheet, so a range starting anywhere else
    // already proves content.
    if (members::ExcelRangeRow(used) != 1 || members::ExcelRangeColumn(used) != 1)
        return true;
    const DispatchLite first = used.Wrap(members::ExcelRangeItem(used, 1, 1), "Item");
    // The range starts at A1, which an empty sheet does as well, so the text of the first cell
    // decides.
    const platform::automation::AutoVariant text = members::ExcelRangeText(first);
    const bool emptyText = text.IsEmpty() || (text.Type() == platform::automation::VariantType::String &&
                                              text.AsString("Text").empty());
    if (!emptyText)
        return true;
    try {
        // A sheet can hold just pictures or charts, which do not show in the cell text but do
        // print.
        return members::ExcelShapesCount(members::ExcelShapes(sheet)) > 0;
    } catch (const AutomationError&) {
        return false;
    }
}

std::u16string ErrorDescription(const AutomationError& error)
{
    const std::string what = error.what();
    const std::string prefix = error.Member() + ": ";
    // The message starts with the member's name, which means little to a user: for member
    // PrintOut, "PrintOut: Access denied" becomes "Access denied". A text without that start is
    // kept whole.
    const std::string text = what.rfind(prefix, 0) == 0 ? what.substr(prefix.size()) : what;
    return Wide(text);
}

}  // namespace

// Common entry for all the conversion buttons: it prepares the run, picks the method for the host
// and turns exceptions into results. 1 means the conversion ran through, negative values name the
// step that stopped it, and 0 covers caught errors and a missing job folder in Word.
int CConnect::ConvertThroughPrinter(const std::u16string& printer)
{
    const int isQuir = SameNoCaseAscii(printer, kQuirPrinter) || SameNoCaseAscii(printer, kPsQuirPrinter) ? 1 : 0;
    // Read anew each time, because the host methods later take the template name from memory.
    m_settings.ReadTemplateName();
    // Declared outside the try block, so the tray and the job id are still there in the handlers,
    // and its files and id are released at every return.
    ConversionRun run;
    run.tray = StartTray();
    if (!run.tray)
        return -2;
    const std::u16string templates = GetAppDataDir() + u"ParamTPL/";
    run.watermark = templates + u"WatermarkConfig.dat";
    run.security = templates + u"Security.dat";
    try {
        switch (m_kind) {
        case kHostPowerPoint:
            return ConvertPowerPoint(printer, isQuir, run);
        case kHostExcel:
            return ConvertExcel(printer, isQuir, run);
        default:
            return ConvertWord(printer, isQuir, run);
        }
    } catch (const AutomationError& error) {
        // Only Word shows the error to the user; Excel and PowerPoint end quietly with 0.
        if (m_kind != kHostWord)
            return 0;
        SendTrayMessage(run.tray, 2, run.jobId, 100, {}, {}, {}, {}, isQuir);
        std::u16string text = ErrorDescription(error);
        if (text.empty())
            text = m_english ? u"The print driver can't work! Please reinstall it" : u"打印驱动无法使用! 请重新安装";
        ShowMessageBox(u"Vemra Dravo 5.0", text);
        return 0;
    } catch (const std::exception&) {
        if (m_kind == kHostWord)
            SendTrayMessage(run.tray, 2, run.jobId, 100, {}, {}, {}, {}, isQuir);
        return 0;
    }
}

int CConnect::ConvertPowerPoint(const std::u16string& printer, int isQuir, ConversionRun& run)
{
    const DispatchLite show = members::PowerPointActivePresentation(m_application);
    const DispatchLite options = members::PowerPointPrintOptions(show);
    const DispatchLite setup = members::PowerPointPageSetup(show);
    // Slide sizes come in points, and 25.4 / 72 = 0.35277... turns them into millimetres: 720
    // points become 254.
    const float width = float(members::SlideWidth(setup) * 0.352777777778);
    const float height = float(members::SlideHeight(setup) * 0.352777777778);
    // Printing in the foreground keeps PrintOut from returning while the job is still being handed
    // over, which the printer reset and the waits below depend on.
    members::SetPrintInBackground(options, 0);
    // The current printer is read here, before the next step changes it, and every later return or
    // exception puts it back.
    PrinterRestore restore([&](const std::u16string& saved) { members::SetPrintOptionsActivePrinter(options, saved); },
                           members::PrintOptionsActivePrinter(options));
    members::SetPrintOptionsActivePrinter(options, printer);
    // For the other two printers the add-in's part ends with the print call: no panel, no job
    // settings and no wait for the output.
    if (!SameNoCaseAscii(printer, kQuirPrinter)) {
        members::PowerPointPrintOut(show);
        return 1;
    }
    const std::u16string name = members::PowerPointName(show);
    WriteSaveDir(WithSlash(members::PowerPointPath(show)));
    PanelAnswer answer;
    if (run.print.ShowPrinterPanel(TitleOf(name, false), -1, answer, isQuir) != 1)
        return -1;
    SendTrayMessage(run.tray, 3, run.jobId, 2, name, answer.outputPath, Text(357), Text(356), isQuir);
    const std::string output = Narrow(answer.outputPath);
    // Taken before printing; otherwise an existing file of the same name could not be told from
    // the new output.
    const std::string before = FileStamp(output);
    // The settings file is shared by all jobs, so the lock has to cover both writing it and the
    // print that uses it. The exception ends up in ConvertThroughPrinter(), which returns 0.
    if (!run.TakePrintLock(printLockWaitMs))
        throw std::runtime_error("another print job holds the print lock");
    printjob::PrintConfig config = JobConfig(run, name, answer.outputPath, m_settings.TemplateName());
    config.pptWidth = double(width);
    config.pptHeight = double(height);
    WriteJobSettings(config);
    SendTrayMessage(run.tray, 4, run.jobId, 33, {}, {}, Text(357), Text(356), isQuir);
    members::PowerPointPrintOut(show);
    const bool made = WaitForOutput(output, before, outputWaitMs);
    // The output has appeared or the wait is over, so the next job may replace the settings now,
    // before the result is opened.
    run.ReleasePrintLock();
    if (!made || WaitForFileReleased(output, 1, 50, 100) == 0)
        return -3;
    OpenOutput(answer.outputPath);
    return 1;
}

int CConnect::ConvertExcel(const std::u16string& printer, int isQuir, ConversionRun& run)
{
    const DispatchLite book = members::ExcelActiveWorkbook(m_application);
    DispatchLite sheet;
    try {
        // On failure sheet stays null, which both routes below check for.
        sheet = members::ExcelActiveSheet(book);
    } catch (const AutomationError&) {
    }
    if (!SameNoCaseAscii(printer, kQuirPrinter)) {
        // Checked beforehand because an empty sheet has nothing to print; the user gets a message
        // instead.
        if (!sheet.IsNull() && ActiveSheetHasContent(sheet)) {
            members::ExcelSheetPrintOut(sheet, printer);
            return 1;
        }
        ShowMessageBox(u"Vemra Dravo", Text(349));
        return -3;
    }
    const std::u16string name = members::ExcelWorkbookName(book);
    WriteSaveDir(WithSlash(members::ExcelWorkbookPath(book)));
    PanelAnswer answer;
    if (run.print.ShowPrinterPanel(TitleOf(name, false), -1, answer, isQuir) != 1)
        return -1;
    SendTrayMessage(run.tray, 3, run.jobId, 2, name, answer.outputPath, Text(357), Text(356), isQuir);
    const std::string output = Narrow(answer.outputPath);
    const std::string before = FileStamp(output);
    if (!run.TakePrintLock(printLockWaitMs))
        throw std::runtime_error("another print job holds the print lock");
    WriteJobSettings(JobConfig(run, name, answer.outputPath, m_settings.TemplateName()));
    SendTrayMessage(run.tray, 4, run.jobId, 33, {}, {}, Text(357), Text(356), isQuir);
    bool made = false;
    // Without a sheet nothing is printed and made stays false, so the run ends in the failure
    // branch, which also tells the tray.
    if (!sheet.IsNull()) {
        members::ExcelSheetPrintOut(sheet, printer);
        made = WaitForOutput(output, before, outputWaitMs);
    }
    run.ReleasePrintLock();
    if (!made || WaitForFileReleased(output, 1, 50, 100) == 0) {
        SendTrayMessage(run.tray, 4, run.jobId, 100, {}, {}, Text(349), u" ", isQuir);
        return -3;
    }
    OpenOutput(answer.outputPath);
    return 1;
}

// Handles two routes. The direct one prints to the QUIR printer with job settings, like the other
// hosts; the others print to a PostScript file that the panel library then converts. Both share
// the panel, the estimator and the extraction of the document's structure.
int CConnect::ConvertWord(const std::u16string& printer, int isQuir, ConversionRun& run)
{
    const bool direct = SameNoCaseAscii(printer, kQuirPrinter);
    const bool zid = SameNoCaseAscii(printer, kZidPrinter);
    // Saves the printer before it is switched further down, so each exit from here on restores it.
    PrinterRestore restore([&](const std::u16string& saved) { members::SetWordActivePrinter(m_application, saved); },
                           members::WordActivePrinter(m_application));
    const DispatchLite document = members::WordActiveDocument(m_application);
    const std::u16string name = members::WordDocumentName(document);
    WriteSaveDir(WithSlash(members::WordDocumentPath(document)));
    members::SetWordActivePrinter(m_application, printer);
    m_settings.ReadWordInfoOptions();
    PanelAnswer answer;
    if (run.print.ShowPrinterPanel(TitleOf(name, true), -1, answer, isQuir) != 1)
        return -1;

    // The library is loaded at the first Word conversion and then kept until OnDisconnection(), so
    // later conversions skip this step.
    if (!m_estimatorLibrary.Loaded()) {
        m_estimatorLibrary = LoadedLibrary(m_ownFolder, "libZulEstimateTimeAndProgress.so");
        if (!m_estimatorLibrary.Loaded())
            return -4;
    }
    auto create = m_estimatorLibrary.Function<CZulEstimateEngine* (*)(int, int)>("CreateEstimateEngine");
    run.release = m_estimatorLibrary.Function<void (*)(CZulEstimateEngine*)>("ReleaseEstimateEngine");
    // Both functions are required before an engine is made, since one without a release function
    // could never be given back.
    if (create == nullptr || run.release == nullptr)
        return -5;

    // Only the direct route uses the template, and the question may reset the stored template
    // name, so it is not asked for the other printers.
    const bool wantsStructure = direct ? m_settings.TemplateWantsWordStructure() : false;
    run.estimator = create(run.jobId, 0);
    bool extract = false;
    int percent = 33;
    std::u16string startTitle;
    // The engine may be null; the conversion then continues with the fixed percentages and without
    // extraction.
    if (CZulEstimateEngine* e = run.estimator) {
        // The display record carries the job id the engine is given.
        e->SetJobId(run.jobId);
        e->SetDisplayCallback(reinterpret_cast<void*>(&OnEstimateDisplay));
        e->Start();
        extract = m_settings.AnyKeepOption() || wantsStructure;
        // The phase values match the tray percentages: 1 and 2 put the end of the first phase at
        // 1/3, the 33 set above, and 2 and 8 put it at 2/10, the 20 set below.
        if (extract) {
            const float phases[] = {1.0f, 2.0f}, steps[] = {20.0f};
            e->SetPhases(2, phases);
            e->AddSubPhases(1, steps);
            // The title names the work ahead: 366 for the keep options alone, 353 for options and
            // template together, 365 for the template alone.
            startTitle = Text(!wantsStructure ? 366 : m_settings.AnyKeepOption() ? 353 : 365);
        } else {
            const float phases[] = {2.0f, 8.0f}, steps[] = {5.0f};
            e->SetPhases(2, phases);
            e->AddSubPhases(1, steps);
            percent = 20;
        }
        e->BeginStep(1);
    }
    // Must come before the extraction and the print, which write to the files named here.
    if (!run.NameJobFiles(answer.outputPath))
        return 0;
    SendTrayMessage(run.tray, 3, run.jobId, 2, name, answer.outputPath, startTitle, Text(354), isQuir);
    if (extract) {
        LoadedLibrary probe(m_ownFolder, "libDocInfoProbe.so");
        using ExtractFunction = uint8_t (*)(void*, void*, const char16_t*, const WordInfoOptions*, uint8_t);
        // A missing library or function just skips the extraction; the document is still
        // converted.
        if (auto extractInfo = probe.Function<ExtractFunction>("ExtractWordInfoForAddin")) {
            const std::u16string xml = Wide(run.xml);
            // The library gets a pointer to a local copy, so it cannot replace the member that
            // later calls use.
            DispatchLite application = m_application;
            extractInfo(run.estimator, &application, xml.c_str(), &m_settings.options, wantsStructure ? 1 : 0);
        }
    }

    if (!direct) {
        const std::u16string psPath = Wide(run.ps);
        members::WordPrintOut(document, false, &psPath, true);
        // The PostScript file must be complete before the job file refers to it and processing
        // starts.
        if (WaitForFileReleased(run.ps) == 0)
            return -3;
        if (run.estimator)
            run.estimator->EndStep(1);
        SendTrayMessage(run.tray, 4, run.jobId, 33, {}, {}, Text(357), Text(356), isQuir);
        WriteJobAndConverterSettings(run.job, psPath, answer.outputPath, answer.jobParameter, {}, answer.mergePs,
                                     answer.viewFlag, answer.subsetType);
        const int pages = platform::automation::WordPageCount(document);
        const std::u16string folder = Wide(run.folder), jobFile = Wide(run.job), xml = Wide(run.xml);
        // QUIR output receives the structure file during processing. For ZID none is passed;
        // SetWordInfoToZID adds the structure to the finished file instead.
        if (!zid) {
            const int result = run.print.ProcessPostScript(jobFile, folder, 1, pages, &xml, run.jobId, run.tray, run.estimator);
            SendTrayMessage(run.tray, 2, run.jobId, 100, {}, {}, Text(result == 0 ? 348 : 349), u" ", 1);
            // A finished QUIR file is opened whatever the panel's view flag says; for ZID the flag
            // decides.
            if (result == 0)
                OpenOutput(answer.outputPath);
        } else {
            const int result = run.print.ProcessPostScript(jobFile, folder, 2, pages, nullptr, run.jobId, run.tray, run.estimator);
            if (result != 0) {
                SendTrayMessage(run.tray, 2, run.jobId, 100, {}, {}, Text(349), u" ", 0);
            } else {
                SendTrayMessage(run.tray, 4, run.jobId, 99, {}, {}, Text(355), Text(356), 0);
                LoadedLibrary probe(m_ownFolder, "libDocInfoProbe.so");
                // Runs only after successful processing, as it works on the finished output file.
                if (auto write = probe.Function<uint8_t (*)(const char16_t*, const char16_t*)>("SetWordInfoToZID"))
                    write(xml.c_str(), answer.outputPath.c_str());
                SendTrayMessage(run.tray, 2, run.jobId, 100, {}, {}, Text(348), u" ", 0);
                if (answer.viewFlag != 0)
                    OpenOutput(answer.outputPath);
            }
        }
        // Returned even when processing failed, since the tray has already been told the outcome.
        return 1;
    }

    // The direct route: the job settings, then the print to the active printer.
    const std::string output = Narrow(answer.outputPath);
    const std::string before = FileStamp(output);
    if (!run.TakePrintLock(printLockWaitMs))
        throw std::runtime_error("another print job holds the print lock");
    printjob::PrintConfig config = JobConfig(run, name, answer.outputPath, m_settings.TemplateName());
    // The name is passed on even when nothing was extracted, so the file need not exist.
    config.wordInfoFile = Wide(run.xml);
    WriteJobSettings(config);
    SendTrayMessage(run.tray, 4, run.jobId, percent, {}, {}, Text(357), Text(356), isQuir);
    try {
        if (CZulEstimateEngine* e = run.estimator) {
            // Closes the first phase and gives the second one step value, the page count, so a
            // document of 12 pages passes 12.
            e->EndStep(1);
            const float steps[] = {float(platform::automation::WordPageCount(document))};
            e->AddSubPhases(1, steps);
            e->BeginStep(1);
        }
        members::WordPrintOut(document, false, nullptr, false);
        if (run.estimator)
            run.estimator->EndStep(1);
        const bool made = WaitForOutput(output, before, outputWaitMs);
        run.ReleasePrintLock();
        if (!made || WaitForFileReleased(output, 1, 50, 100) == 0)
            return -3;
        OpenOutput(answer.outputPath);
    } catch (const std::exception&) {
        // Errors of the print itself are settled here with a tray record and -3, so they do not
        // reach the message box in ConvertThroughPrinter(). The lock is released first, to let
        // waiting jobs go on.
        run.ReleasePrintLock();
        SendTrayMessage(run.tray, 5, run.jobId, 100, {}, {}, Text(349), u" ", isQuir);
        return -3;
    }
    return 1;
}

}  // namespace officeaddin
