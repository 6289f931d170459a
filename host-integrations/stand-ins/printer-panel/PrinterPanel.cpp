// libPrinterPanel.so, the stand-in of the outside printer panel library.
//
// PopPrinterPanel answers from the answer file that DRAVO_PRINTER_PANEL_ANSWERS
// names ([PrinterPanel] Result, OutputPath, ViewFlag, MergePs, JobParameter,
// SubsetType); without one a person chooses in a small dialog (none without a
// display: 0, cancelled).
//
// ProcessPSFileToX mode 1 reads the job file (the output and the PostScript
// file), turns the PostScript into PDF with Ghostscript (-dSAFER) and prints
// it to the QUIR printer's queue with the job's settings in QUIRPRINTER.ini
// (under the per-user print lock, until the book exists); 0 when the book
// was made. Mode 2 (a ZID file) answers kZidUnsupported: the ZID page format
// is specified nowhere. Other results: kBadJob, kNoPostScript, kPdfFailed,
// kNoQueue, kSubmitFailed, kNoOutput.
//
// Every call is appended as one line to the file DRAVO_PRINTER_PANEL_LOG names.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "JobFile.h"
#include "PanelDialog.h"
#include "platform/CodePage.h"
#include "platform/Export.h"
#include "platform/PrintServer.h"
#include "platform/Process.h"
#include "platform/TempNames.h"
#include "platform/automation/HostSteps.h"
#include "printjob/PrintJobSettings.h"
#include "quircore/EstimateSink.h"
#include "settings_env/DataFolders.h"
#include "settings_env/ProfileFile.h"

namespace {

constexpr int kBadJob = 1001;
constexpr int kNoPostScript = 1002;
constexpr int kPdfFailed = 1003;
constexpr int kNoQueue = 1004;
constexpr int kSubmitFailed = 1005;
constexpr int kNoOutput = 1006;
constexpr int kZidUnsupported = 2001;
constexpr int kOutputWaitMs = 300000;

std::string Utf8(const char16_t* text)
{
    return text ? platform::Utf16ToUtf8(std::u16string(text)).value_or("?") : std::string("(null)");
}

void Log(const std::string& line)
{
    const char* path = std::getenv("DRAVO_PRINTER_PANEL_LOG");
    if (path == nullptr || *path == '\0')
        return;
    std::ofstream out(path, std::ios::app);
    out << line << '\n';
}

void CopyOut(char16_t* buffer, const std::u16string& text)
{
    if (buffer == nullptr)
        return;
    const size_t units = std::min<size_t>(text.size(), 259);
    std::copy_n(text.begin(), units, buffer);
    buffer[units] = u'\0';
}

int ToInt(const std::u16string& text, int fallback)
{
    const std::string narrow = platform::Utf16ToUtf8(text).value_or("");
    char* end = nullptr;
    const long value = std::strtol(narrow.c_str(), &end, 10);
    return end != narrow.c_str() ? int(value) : fallback;
}

std::optional<std::u16string> ReadJobFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, size_t(in.gcount()));
        if (bytes.size() > printerpanel::kMaxJobFileBytes)
            return std::nullopt;
    }
    return printerpanel::DecodeJobFile(bytes);
}

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

// The file's identity and change time; empty when it does not exist.
std::string Stamp(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return std::to_string(info.st_ino) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_size);
}

}  // namespace

DRAVO_EXPORT int PopPrinterPanel(const char16_t* title, const char16_t* secondTitle, char16_t* caption,
                                            int fourth, char16_t* outputPath, int* viewFlag, int isQuir,
                                            char16_t* mergePs, char16_t* jobParameter, int* subsetType)
{
    Log("PopPrinterPanel title=" + Utf8(title) + " second=" + Utf8(secondTitle) + " caption=" + Utf8(caption) +
        " fourth=" + std::to_string(fourth) + " isQuir=" + std::to_string(isQuir));
    const char* answers = std::getenv("DRAVO_PRINTER_PANEL_ANSWERS");
    if (answers == nullptr || *answers == '\0') {
#ifdef DRAVO_PANEL_DIALOG
        // A person chooses.
        printerpanel::PanelChoice choice;
        if (!printerpanel::AskPerson(caption ? std::u16string(caption) : u"", title ? std::u16string(title) : u"",
                                     isQuir != 0, choice))
            return 0;
        CopyOut(outputPath, choice.output);
        CopyOut(mergePs, u"");
        CopyOut(jobParameter, u"");
        if (viewFlag)
            *viewFlag = choice.view ? 1 : 0;
        if (subsetType)
            *subsetType = choice.subsetA ? 2 : 0;
        return 1;
#else
        return 0;
#endif
    }
    const std::u16string file = platform::Utf8ToUtf16(answers).value_or(u"");
    auto value = [&](const char16_t* key, const char16_t* fallback) {
        return GetProfileText(file, u"PrinterPanel", key, fallback, 260);
    };
    CopyOut(outputPath, value(u"OutputPath", u""));
    CopyOut(mergePs, value(u"MergePs", u""));
    CopyOut(jobParameter, value(u"JobParameter", u""));
    if (viewFlag)
        *viewFlag = ToInt(value(u"ViewFlag", u"0"), 0);
    if (subsetType)
        *subsetType = ToInt(value(u"SubsetType", u"0"), 0);
    return ToInt(value(u"Result", u"0"), 0);
}

DRAVO_EXPORT int ProcessPSFileToX(const char16_t* folder, const char16_t* jobFile, const char16_t* secondFolder,
                                             int jobId, int mode, int pageCount, const char16_t* wordXml,
                                             CZulEstimateEngine* estimator)
{
    (void)estimator;
    Log("ProcessPSFileToX folder=" + Utf8(folder) + " job=" + Utf8(jobFile) + " second=" + Utf8(secondFolder) +
        " id=" + std::to_string(jobId) + " mode=" + std::to_string(mode) + " pages=" + std::to_string(pageCount) +
        " xml=" + Utf8(wordXml));
    if (mode == 2)
        return kZidUnsupported;
    if (mode != 1 || jobFile == nullptr)
        return kBadJob;
    const std::optional<std::u16string> job = ReadJobFile(Utf8(jobFile));
    if (!job)
        return kBadJob;
    const printerpanel::JobFile parsed = printerpanel::ParseJobFile(*job);
    // The job file's form, for the tests: its line count and its output line.
    Log("JOBFILE lines=" + std::to_string(parsed.lines) + " fifth=" +
        platform::Utf16ToUtf8(parsed.fifthLine).value_or("?"));
    const std::u16string& output = parsed.output;
    const std::string ps = platform::Utf16ToUtf8(parsed.postScript).value_or("");
    if (output.empty())
        return kBadJob;
    if (ps.empty() || !IsRegularFile(ps))
        return kNoPostScript;
    std::error_code ec;
    const std::string work = platform::CreateTempFolder("", "panel", ec);
    if (work.empty())
        return kPdfFailed;
    const std::string pdf = work + "/job.pdf";
    auto cleanUp = [&] {
        ::unlink(pdf.c_str());
        ::rmdir(work.c_str());
    };
    const auto status = platform::RunProcess({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                                              "-sOutputFile=" + pdf, "--", ps},
                                             {}, 120000, ec);
    if (!status || *status != 0 || !IsRegularFile(pdf)) {
        cleanUp();
        return kPdfFailed;
    }
    const std::string queue = platform::automation::QueueForPrinter(u"Korrind QUIR Converter", ec);
    if (queue.empty()) {
        cleanUp();
        return kNoQueue;
    }
    std::optional<printjob::PrintLock> lock = printjob::PrintLock::Acquire(kOutputWaitMs, ec);
    const std::string settings = printjob::PrintJobSettingsPath(ec);
    if (!lock || settings.empty()) {
        cleanUp();
        return kSubmitFailed;
    }
    printjob::PrintConfig config;
    const size_t slash = ps.rfind('/');
    config.srcFile = platform::Utf8ToUtf16(slash == std::string::npos ? ps : ps.substr(slash + 1)).value_or(u"");
    config.destFile = output;
    config.tplName = u"QUIR";
    config.watermarkFile = GetAppDataDir() + u"ParamTPL/WatermarkConfig.dat";
    config.securityFile = GetAppDataDir() + u"ParamTPL/Security.dat";
    if (wordXml && IsRegularFile(Utf8(wordXml)))
        config.wordInfoFile = wordXml;
    config.jobId = jobId;
    printjob::WritePrintConfig(settings, config);
    const std::string book = platform::Utf16ToUtf8(output).value_or("");
    // An earlier book of that name stays until the new one replaces it.
    const std::string before = Stamp(book);
    const int printJob = platform::SubmitPrintJob(queue, pdf, "PrinterPanel", ec);
    if (printJob == 0) {
        cleanUp();
        return kSubmitFailed;
    }
    platform::WaitForPrintJob(printJob, kOutputWaitMs, ec);
    auto made = [&] { return IsRegularFile(book) && Stamp(book) != before; };
    for (int waited = 0; waited < 20 && !made(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    cleanUp();
    return made() ? 0 : kNoOutput;
}
