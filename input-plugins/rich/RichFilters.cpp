// The four host filters of RichInput.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "RichFilters.h"
#include "platform/CodePage.h"
#include "platform/automation/HostSteps.h"

namespace ipn {

namespace {

using platform::automation::ActivePrinterScope;
using platform::automation::AutoArg;
using platform::automation::AutomationError;
using platform::automation::AutoVariant;
using platform::automation::DispatchLite;
using platform::automation::PrinterMatch;
using platform::automation::VariantType;

AutoVariant NotGiven()
{
    return AutoVariant::MissingArgument();
}

std::u16string Wide(const std::string& ansi)
{
    return platform::AnsiToUtf16(ansi).value_or(u"");
}

// The major version of a host's version text ("16.0" gives 16).
int MajorVersion(const AutoVariant& version)
{
    const std::string text = platform::Utf16ToUtf8(version.AsString("Version")).value_or("");
    return std::atoi(text.c_str());
}

// The length of a file, or -1 when it cannot be opened.
long long OutputLength(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    const long long length = ::fstat(fd, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
    ::close(fd);
    return length;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= size_t(written);
    }
    return true;
}

// Appends the piece to the joined output; its length, or -1 when it cannot
// be read or the output written.
long long AppendPiece(int output, const std::string& piece)
{
    const int fd = ::open(piece.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char block[4096];
    long long length = 0;
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ::close(fd);
            return got == 0 ? length : -1;
        }
        if (!WriteAll(output, block, size_t(got))) {
            ::close(fd);
            return -1;
        }
        length += got;
    }
}

// Word, and the documents of its kinds.
class CWordFilter final : public IFileFilter {
public:
    int Print(const std::string& output, void*) override
    {
        m_application = StartApplication(u"Word.Application", kWordStartFailed);
        if (m_application.IsNull())
            return 0;
        try {
            const DispatchLite documents = m_application.GetObject(6, "Documents");
            std::vector<AutoArg> open(10, AutoArg{NotGiven(), true});
            open[0].value = Wide(source);
            open[2].value = true;
            AutoVariant opened;
            try {
                opened = documents.Call(12, "Open", open);
            } catch (const AutomationError&) {
            }
            if (opened.Type() != VariantType::Object) {
                errorCode = kWordOpenFailed;
                throw AutomationError(errorCode, "Open", "the document did not open");
            }
            m_document = documents.Wrap(opened, "Open");
            const int32_t pages = platform::automation::WordPageCount(m_document);
            {
                ActivePrinterScope printer(m_application, 66, kZidPrinter, PrinterMatch::SameNoCase);
                PrintOnce(output, true);
                if (OutputLength(output) < 0)
                    throw AutomationError(kRichAutomationFailed, "PrintOut", "the output cannot be opened");
                if (OutputLength(output) == 0)
                    PrintOnce(output, false);
            }
            if (OutputLength(output) <= 0) {
                errorCode = kRichNoOutput;
                throw AutomationError(errorCode, "PrintOut", "the printer wrote nothing");
            }
            Estimate(pages, 2.0f, 2.0f);
            return 1;
        } catch (const AutomationError&) {
            AutomationFailed();
            Quit();
            return 0;
        }
    }

    int CloseDocument() override
    {
        if (m_document.IsNull() || m_quit)
            return 1;
        m_document.Call(1105, "Close", {int16_t(0), NotGiven(), NotGiven()});
        m_document = DispatchLite();
        return 1;
    }

    int Release() override
    {
        int result = 1;
        try {
            CloseDocument();
            if (!m_application.IsNull() && !m_quit) {
                m_quit = true;
                m_application.Call(1105, "Quit", {int16_t(0), NotGiven(), NotGiven()});
            }
        } catch (const AutomationError&) {
            result = 0;
        }
        m_document = DispatchLite();
        m_application = DispatchLite();
        return result;
    }

private:
    void PrintOnce(const std::string& output, bool background)
    {
        std::vector<AutoArg> print(14, AutoArg{NotGiven(), true});
        print[0].value = background;
        print[3].value = Wide(output);
        print[10].value = true;
        m_document.Call(109, "PrintOut", print);
        WaitForOutputFile(output, timing.pollMs);
    }
    void Quit()
    {
        if (m_application.IsNull() || m_quit)
            return;
        m_quit = true;
        try {
            m_application.Call(1105, "Quit", {false, NotGiven(), NotGiven()});
        } catch (const AutomationError&) {
        }
    }

    DispatchLite m_document;
    bool m_quit = false;
};

// Excel workbooks: all sheets at once, or the shown sheets one by one joined.
class CExcelFilter final : public IFileFilter {
public:
    int Print(const std::string& output, void*) override
    {
        m_application = StartApplication(u"Excel.Application", kExcelStartFailed);
        if (m_application.IsNull())
            return 0;
        try {
            if (MajorVersion(m_application.Get(392, "Version")) < 9) {
                errorCode = kExcelTooOld;
                m_application = DispatchLite();
                return 0;
            }
            const DispatchLite workbooks = m_application.GetObject(572, "Workbooks");
            AutoVariant opened;
            try {
                opened = workbooks.Call(682, "Open",
                                        {Wide(source), false, true, NotGiven(), NotGiven(), NotGiven(), NotGiven(),
                                         NotGiven(), NotGiven(), NotGiven(), NotGiven(), NotGiven(), NotGiven()});
            } catch (const AutomationError&) {
            }
            if (opened.Type() != VariantType::Object) {
                errorCode = kExcelOpenFailed;
                throw AutomationError(errorCode, "Open", "the workbook did not open");
            }
            m_workbook = workbooks.Wrap(opened, "Open");
            const DispatchLite sheets = m_workbook.GetObject(485, "Sheets");
            const int32_t n = sheets.Get(118, "Count").AsInt32("Count");
            std::vector<int32_t> shown;
            for (int32_t j = 1; j <= n; ++j)
                if (Shown(sheets.CallObject(170, "Item", {int16_t(j)})))
                    shown.push_back(j);
            const bool joined = int32_t(shown.size()) != n;
            if (!joined) {
                std::vector<AutoArg> print = PrintArguments(output);
                sheets.Call(1772, "PrintOut", print);
                if (!WaitForOutputFile(output, timing.pollMs))
                    errorCode = kRichNoOutput;
            } else {
                errorCode = PrintJoined(sheets, shown, output);
            }
            if (errorCode == 0)
                Estimate(n, 3.0f, 2.0f);
            CloseAndQuit();
            return errorCode == 0 ? 1 : 0;
        } catch (const AutomationError&) {
            AutomationFailed();
            try {
                m_workbook = DispatchLite();
                m_application.Call(302, "Quit", {});
            } catch (const AutomationError&) {
            }
            return 0;
        }
    }

private:
    static bool Shown(const DispatchLite& sheet)
    {
        const AutoVariant visible = sheet.Get(558, "Visible");
        if (visible.Type() == VariantType::Bool)
            return visible.AsBool("Visible");
        return visible.AsInt32("Visible") == -1;
    }
    std::vector<AutoArg> PrintArguments(const std::string& file) const
    {
        std::vector<AutoArg> args;
        for (const AutoVariant& value : {NotGiven(), NotGiven(), NotGiven(), AutoVariant(false),
                                         AutoVariant(kZidPrinter), AutoVariant(true), NotGiven(), AutoVariant(Wide(file))})
            args.push_back(AutoArg{value, false});
        return args;
    }
    // The shown sheets printed one by one into "<output>.tmp" and joined into
    // output, each piece's last 8 bytes zeroed, "\n%%EOF\n" at the end.
    int PrintJoined(const DispatchLite& sheets, const std::vector<int32_t>& shown, const std::string& output)
    {
        const std::string piece = output + ".tmp";
        const int joined = ::open(output.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (joined < 0)
            return kRichFileUnreadable;
        struct Cleanup {
            int fd;
            const std::string& piece;
            ~Cleanup()
            {
                ::close(fd);
                ::unlink(piece.c_str());
            }
        } cleanup{joined, piece};
        long long total = 0;
        for (const int32_t j : shown) {
            // A piece left from the sheet before would pass for this one.
            ::unlink(piece.c_str());
            std::vector<AutoArg> print = PrintArguments(piece);
            sheets.CallObject(170, "Item", {int16_t(j)}).Call(1772, "PrintOut", print);
            if (!WaitForOutputFile(piece, timing.pollMs))
                return kRichNoOutput;
            const long long length = AppendPiece(joined, piece);
            if (length < 0)
                continue;
            total += length;
            static const char zeros[8] = {};
            const long long at = std::max(total - 8, total - length);
            if (::pwrite(joined, zeros, size_t(total - at), at) != total - at)
                return kRichFileUnreadable;
        }
        if (total == 0)
            return kRichNoOutput;
        static const char end[] = "\n%%EOF\n";
        if (::lseek(joined, 0, SEEK_END) < 0 || !WriteAll(joined, end, sizeof end - 1))
            return kRichFileUnreadable;
        return 0;
    }
    void CloseAndQuit()
    {
        m_workbook.Call(277, "Close", {false, NotGiven(), false});
        m_workbook = DispatchLite();
        m_application.Call(302, "Quit", {});
    }

    DispatchLite m_workbook;
};

// PowerPoint presentations.
class CPPTFilter final : public IFileFilter {
public:
    int Print(const std::string& output, void*) override
    {
        m_application = StartApplication(u"PowerPoint.Application", kPowerPointStartFailed);
        if (m_application.IsNull())
            return 0;
        try {
            const DispatchLite presentations = m_application.GetObject(2001, "Presentations");
            AutoVariant opened;
            try {
                opened = presentations.Call(2004, "Open", {Wide(source), int32_t(1), int32_t(0), int32_t(0)});
            } catch (const AutomationError&) {
            }
            if (opened.Type() != VariantType::Object) {
                errorCode = kPowerPointOpenFailed;
                throw AutomationError(errorCode, "Open", "the presentation did not open");
            }
            DispatchLite presentation = presentations.Wrap(opened, "Open");
            presentation.GetObject(2033, "PrintOptions").Put(2015, "ActivePrinter", AutoVariant(kZidPrinter));
            const int32_t n = presentation.GetObject(2011, "Slides").Get(11, "Count").AsInt32("Count");
            presentation.Call(2034, "PrintOut", {int32_t(1), n, AutoVariant(Wide(output)), int32_t(1), int32_t(0)});
            if (WaitForOutputFile(output, timing.pollMs))
                Estimate(n, 3.0f, 3.0f);
            else
                errorCode = kRichNoOutput;
            presentation.Call(2039, "Close", {});
            presentation = DispatchLite();
            QuitWhenIdle();
            return errorCode == 0 ? 1 : 0;
        } catch (const AutomationError&) {
            AutomationFailed();
            try {
                QuitWhenIdle();
            } catch (const AutomationError&) {
            }
            return 0;
        }
    }

private:
    void QuitWhenIdle()
    {
        if (m_application.GetObject(2001, "Presentations").Get(11, "Count").AsInt32("Count") == 0)
            m_application.Call(2021, "Quit", {});
    }
};

// Visio drawings.
class CVisioFilter final : public IFileFilter {
public:
    int Print(const std::string& output, void*) override
    {
        m_application = StartApplication(u"Visio.Application", kVisioStartFailed);
        if (m_application.IsNull())
            return 0;
        try {
            m_application.Put(67, "AlertResponse", false);
            if (MajorVersion(m_application.Get(14, "Version")) <= 10) {
                errorCode = kVisioTooOld;
                m_application = DispatchLite();
                return 0;
            }
            const DispatchLite documents = m_application.GetObject(4, "Documents");
            AutoVariant opened;
            try {
                opened = documents.Call(5, "Open", {Wide(source)});
            } catch (const AutomationError&) {
            }
            if (opened.Type() != VariantType::Object) {
                errorCode = kVisioOpenFailed;
                throw AutomationError(errorCode, "Open", "the drawing did not open");
            }
            m_document = documents.Wrap(opened, "Open");
            {
                ActivePrinterScope printer(m_application, 0x60020070, kZidPrinter, PrinterMatch::SameNoCase);
                m_document.Call(0x600200D0, "PrintOut",
                                {int32_t(0), int32_t(0), int32_t(0), false, AutoVariant(kZidPrinter), true,
                                 AutoVariant(Wide(output)), int32_t(1), false, false});
                if (!WaitForOutputFile(output, timing.pollMs))
                    errorCode = kRichNoOutput;
            }
            m_document.Call(23, "Close", {});
            m_document = DispatchLite();
            m_application.Call(9, "Quit", {});
            return errorCode == 0 ? 1 : 0;
        } catch (const AutomationError&) {
            AutomationFailed();
            try {
                m_document = DispatchLite();
                m_application.Call(9, "Quit", {});
            } catch (const AutomationError&) {
            }
            return 0;
        }
    }

private:
    DispatchLite m_document;
};

char FoldAscii(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

}  // namespace

int IFileFilter::Open(const char*, void*)
{
    return 1;
}

int IFileFilter::CloseDocument()
{
    temporaryName.clear();
    return 1;
}

int IFileFilter::Release()
{
    m_application = DispatchLite();
    return 1;
}

DispatchLite IFileFilter::StartApplication(const char16_t* progId, int startError)
{
    try {
        return platform::automation::StartHost(progId, 5, timing.startPauseMs);
    } catch (const AutomationError&) {
        errorCode = startError;
        return DispatchLite();
    }
}

void IFileFilter::Estimate(int32_t pages, float firstWeight, float otherWeight) const
{
    if (estimator == nullptr)
        return;
    estimator->BeginEstimate();
    if (pages > 0) {
        std::vector<float> weights(size_t(pages), otherWeight);
        weights[0] = firstWeight;
        estimator->ClearPages();
        estimator->SetPageCount(pages);
        estimator->SetPageWeights(pages, weights.data());
    }
    estimator->EndEstimate();
}

void IFileFilter::AutomationFailed()
{
    if (errorCode == 0)
        errorCode = kRichAutomationFailed;
}

std::unique_ptr<IFileFilter> CreateFileFilter(const std::string& source, IProgressEstimator* estimator)
{
    const size_t dot = source.rfind('.');
    if (dot == std::string::npos || source.find('/', dot) != std::string::npos)
        return nullptr;
    std::string extension = source.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), FoldAscii);
    std::unique_ptr<IFileFilter> filter;
    if (extension == "DOC" || extension == "DOCX" || extension == "RTF" || extension == "MHT")
        filter = std::make_unique<CWordFilter>();
    else if (extension == "XLS" || extension == "XLSX")
        filter = std::make_unique<CExcelFilter>();
    else if (extension == "PPT" || extension == "PPTX")
        filter = std::make_unique<CPPTFilter>();
    else if (extension == "VSD")
        filter = std::make_unique<CVisioFilter>();
    else
        return nullptr;
    filter->errorCode = 0;
    filter->source = source;
    filter->estimator = estimator;
    return filter;
}

}  // namespace ipn
