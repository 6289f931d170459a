// The filter family's base, the factory, the process-wide settings and the
// exports' work.
#include "FileFilter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/CodePage.h"
#include "printquir/PrintCoordination.h"
#include "printquir/PrintQUIR.h"
#include "quircore/EstimateSink.h"

namespace printquir {

namespace {

// Chooses a filter by the source's extension, runs it and judges the outcome by the files it
// leaves. RunPrintQUIR and RunMeldDocFile both take their filter from CreateFileFilter, call Print
// or Meld, then Release, and turn exceptions into error codes. The filters reach their hosts
// through CreateHostObject, which a test can redirect with SetHostFactory. Printer name,
// background flag and host factory are shared by the whole process, so they must be set before the
// print that needs them.
std::u16string g_printerName;
int32_t g_background = 0;
HostFactory g_hostFactory;

// Changes only a to z, whatever the locale; other characters pass unchanged and so match no row of
// the table.
char16_t UpperLetter(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

using FilterMaker = std::unique_ptr<IFileFilter> (*)();

struct FamilyRow {
    const char16_t* extension;
    FilterMaker make;
    // Its host is Word, Excel or PowerPoint (an office host the automation
    // layer's LibreOffice provider serves).
    bool officeHost;
};

// In the order the extensions are compared.
constexpr FamilyRow kFamily[] = {
    {u"DOC", MakeWordFilter, true},       {u"DOCX", MakeWordFilter, true},
    {u"RTF", MakeWordFilter, true},       {u"MHT", MakeWordFilter, true},
    {u"XLS", MakeExcelFilter, true},      {u"XLSX", MakeExcelFilter, true},
    {u"PPT", MakePowerPointFilter, true}, {u"PPTX", MakePowerPointFilter, true},
    {u"WPS", MakeWpsFilter, false},       {u"ET", MakeWpsSheetFilter, false},
    {u"DPS", MakeWpsShowFilter, false},   {u"EIO", MakeEioFilter, false},
};

// The row of the file name's extension (a dot in a folder's name is none).
const FamilyRow* RowOf(const std::u16string& source)
{
    // The last dot counts, and only after the last slash: "/a.b/file" has its dot at 2 and its
    // slash at 4, so it has no extension, while "a.doc.bak" has "bak".
    const size_t slash = source.rfind(u'/');
    const size_t dot = source.rfind(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return nullptr;
    std::u16string extension = source.substr(dot + 1);
    for (char16_t& c : extension)
        c = UpperLetter(c);
    // Whole extensions are compared, so "DOCX" does not stop at the "DOC" row. The pointer
    // returned leads into the constant table and stays valid.
    for (const FamilyRow& row : kFamily)
        if (extension == row.extension)
            return &row;
    return nullptr;
}

}  // namespace

void SetHostFactory(HostFactory factory)
{
    g_hostFactory = std::move(factory);
}

DispatchLite CreateHostObject(const std::u16string& progId)
{
    // An exception from either source passes to the caller; StartHostObject is the one that
    // absorbs AutomationError.
    return g_hostFactory ? g_hostFactory(progId) : platform::automation::CreateAutomationObject(progId);
}

// An empty object and an AutomationError both count as a failed try; any other exception ends the
// tries and passes on.
DispatchLite StartHostObject(const std::u16string& progId, int attempts, int pauseMs)
{
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        try {
            DispatchLite host = CreateHostObject(progId);
            if (!host.IsNull())
                return host;
        } catch (const AutomationError&) {
        }
        // Pauses lie only between tries: 3 attempts with 500 ms make at most two pauses, 1000 ms
        // in all. With 0 attempts nothing is tried.
        if (attempt < attempts)
            CurrentPrintClock().SleepMs(pauseMs);
    }
    return {};
}

// Returns a reference to the shared text, so a later SetPrinterNameText changes what a holder of
// it sees; copy it to keep a name.
const std::u16string& PrinterName()
{
    return g_printerName;
}

int32_t BackgroundFlag()
{
    return g_background;
}

void SetPrinterNameText(const char16_t* name)
{
    // Null clears the name. The text is copied, so the caller's buffer may go afterwards.
    g_printerName = name ? std::u16string(name) : std::u16string();
}

void SetBackgroundFlag(int32_t flag)
{
    g_background = flag;
}

// CloseHost runs before DropHost because closing needs the objects that dropping gives up. After a
// time-out the closing is skipped and the result stays 1. An AutomationError while closing gives
// 0, but the objects are still dropped.
int32_t IFileFilter::Release()
{
    int32_t result = 1;
    if (!PrintTimedOut()) {
        try {
            CloseHost();
        } catch (const AutomationError&) {
            result = 0;
        }
    }
    // The provider of the dropped objects ends the host process (group) it
    // started; a host a user runs elsewhere is not touched.
    DropHost();
    return result;
}

// The default for filters that cannot merge: mergedPath stays untouched and RunMeldDocFile passes
// the 0 on.
int32_t IFileFilter::Meld(const std::vector<std::u16string>&, std::u16string&, float, float)
{
    return 0;
}

// With declare false, or without weights, only the step is begun. The phases have to be added
// before BeginStep, and StepDone ends the step begun here.
void IFileFilter::DeclareSteps(const std::vector<float>& weights, bool declare) const
{
    if (!estimator)
        return;
    if (declare && !weights.empty()) {
        estimator->Reserved7();
        estimator->AddSubPhases(static_cast<int32_t>(weights.size()), weights.data());
    }
    estimator->BeginStep(1);
}

void IFileFilter::StepDone() const
{
    if (estimator)
        estimator->EndStep(1);
}

std::unique_ptr<IFileFilter> CreateFileFilter(const std::u16string& source, CZulEstimateEngine* estimator)
{
    // Cleared before anything can fail, so a time-out of an earlier print cannot make this
    // filter's Release skip the closing.
    ClearPrintTimeOut();
    const size_t slash = source.rfind(u'/');
    const size_t dot = source.rfind(u'.');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return nullptr;
    // A name without an extension has returned by now, but an unknown one such as "a.txt" still
    // gets the old message file removed.
    const std::u16string messages = MessageIniPath();
    if (!messages.empty())
        RemoveFile(messages);
    const FamilyRow* row = RowOf(source);
    if (!row)
        return nullptr;
    std::unique_ptr<IFileFilter> filter = row->make();
    filter->errorCode = 0;
    filter->source = source;
    // The filter only borrows the estimator, which must outlive it.
    filter->estimator = estimator;
    return filter;
}

// Looks at the name alone, with none of CreateFileFilter's side effects: "a.docx" gives true,
// "a.wps" and a name without an extension give false.
bool PrintsThroughOfficeHost(const std::u16string& source)
{
    const FamilyRow* row = RowOf(source);
    return row && row->officeHost;
}

// A path that cannot be converted comes back empty. The helpers below test for that before they
// make a system call.
std::string SystemPath(const std::u16string& path)
{
    return platform::Utf16ToUtf8(path).value_or(std::string());
}

// True for a folder too, since any successful stat will do; FileHasContent is the stricter test.
bool FileExists(const std::u16string& path)
{
    struct stat info {};
    const std::string system = SystemPath(path);
    return !system.empty() && ::stat(system.c_str(), &info) == 0;
}

bool FileHasContent(const std::u16string& path)
{
    struct stat info {};
    const std::string system = SystemPath(path);
    return !system.empty() && ::stat(system.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

// The result is ignored: a file that is already gone is no error here.
void RemoveFile(const std::u16string& path)
{
    const std::string system = SystemPath(path);
    if (!system.empty())
        ::unlink(system.c_str());
}

bool CopyFileOver(const std::u16string& from, const std::u16string& to)
{
    const std::string source = SystemPath(from), target = SystemPath(to);
    if (source.empty() || target.empty())
        return false;
    // Nothing to copy when both name the same path. Only the texts are compared, so two spellings
    // of one file go through the copy.
    if (source == target)
        return true;
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // Written beside the target and renamed over it: a failed copy leaves it as it was.
    const std::string temporary = target + ".copy";
    // Same folder means same file system, which rename needs to replace the target in one step. A
    // leftover ".copy" file is truncated and reused.
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        // A read error gives -1 and fails before the cast to size_t. A write that takes fewer
        // bytes than were read counts as a failure as well.
        ok = got > 0 && ::write(out, buffer, static_cast<size_t>(got)) == got;
    }
    ::close(in);
    // close stands first so that it runs even when ok is already false. Its own failure counts,
    // since a write error may show only then.
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

AutoVariant Missing()
{
    return AutoVariant::MissingArgument();
}

std::vector<AutoArg> Args(std::initializer_list<AutoVariant> values)
{
    std::vector<AutoArg> args;
    args.reserve(values.size());
    for (const AutoVariant& value : values)
        args.push_back(AutoArg{value, false});
    return args;
}

int32_t RunPrintQUIR(const std::u16string& source, const std::u16string& output, int32_t first, int32_t last,
                     CZulEstimateEngine* estimator)
{
    if (output.empty())
        return kPrintFailed;
    // Removed before the filter runs, so that a file found at the end comes from this print and
    // not from an earlier one.
    RemoveFile(output);
    int32_t result = 0;
    try {
        std::unique_ptr<IFileFilter> filter = CreateFileFilter(source, estimator);
        if (!filter)
            return kPrintNoFilter;
        // A filter that fails without setting a code is reported as kPrintFailed, so its failure
        // never reads as 0.
        if (filter->Print(output, first, last) == 0)
            result = filter->errorCode != 0 ? filter->errorCode : kPrintFailed;
        filter->Release();
    } catch (...) {
        result = kPrintFailed;
    }
    // Only a book that exists and holds something is a success; an empty
    // file is none and does not stay.
    if (FileHasContent(output))
        return 0;
    if (FileExists(output))
        RemoveFile(output);
    // Without a book even a filter that reported success ends here as kPrintFailed, as when the
    // EIO filter finds no install folder and returns 1.
    return result != 0 ? result : kPrintFailed;
}

int32_t RunMeldDocFile(const std::vector<std::u16string>& paths, std::u16string& mergedPath, float pageWidth,
                       float pageHeight, CZulEstimateEngine* estimator)
{
    if (paths.empty())
        return 0;
    int32_t result = 0;
    try {
        // The first path alone chooses the filter for the whole list. An empty list or an unknown
        // extension gives 0 with mergedPath unchanged, so 0 by itself does not prove a merge.
        std::unique_ptr<IFileFilter> filter = CreateFileFilter(paths[0], estimator);
        if (!filter)
            return 0;
        result = filter->Meld(paths, mergedPath, pageWidth, pageHeight);
        filter->Release();
    } catch (...) {
        result = kPrintFailed;
    }
    // A failed merge leaves no file behind. kMeldPageSizeRefused is the exception: its merged file
    // is kept and the code still reaches the caller.
    if (result != 0 && result != kMeldPageSizeRefused && !mergedPath.empty()) {
        RemoveFile(mergedPath);
        return result;
    }
    if (mergedPath.empty() || !FileExists(mergedPath))
        return result;
    return result == kMeldPageSizeRefused ? result : 0;
}

}  // namespace printquir
