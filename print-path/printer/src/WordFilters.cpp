// The word processor filters: Word documents through Word, WPS writer
// documents through the WPS writer.
#include <fcntl.h>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>


#include "FileFilter.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "settings_env/ProfileFile.h"
#include "JobSettingsLibrary.h"
#include "platform/automation/HostSteps.h"
#include "printquir/PrintCoordination.h"
#include "printquir/PrintQUIR.h"

namespace printquir {

namespace {

// Numbers passed with the member's name, most of them shared by Word and the WPS writer. Open and
// PrintOut differ between the two. kCloseOrQuit is Close when called on a document and Quit when
// called on the application.
constexpr int32_t kDocuments = 6;
constexpr int32_t kWordOpen = 12;
constexpr int32_t kWpsOpen = 18;
constexpr int32_t kActivePrinter = 66;
constexpr int32_t kWordPrintOut = 109;
constexpr int32_t kWpsPrintOut = 446;
constexpr int32_t kCloseOrQuit = 1105;
constexpr int32_t kCount = 2;

// The source's name for PageMap.ini: between the last '/' and the last '.'.
std::u16string PageMapKey(const std::u16string& path)
{
    // The folder is cut off first, so a dot in a folder name can't be taken for the extension's:
    // "/a.b/report" gives "report", and "/a/report.v2.doc" gives "report.v2".
    const size_t slash = path.rfind(u'/');
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}

constexpr int32_t kVisible = 23;
constexpr int32_t kActiveWindow = 42;
constexpr int32_t kWindowState = 11;
constexpr int32_t kVersion = 24;
constexpr int32_t kOptions = 93;
constexpr int32_t kInsertOption = 428;
constexpr int32_t kParagraphs = 16;
constexpr int32_t kPageBreakBefore = 104;
constexpr int32_t kSaveAs = 102;
constexpr int32_t kSave = 108;
constexpr int32_t kView = 14;
constexpr int32_t kZoom = 10;
// 0 is automation's number for an object's default member. It serves here for Percentage of the
// zoom and Type of the view.
constexpr int32_t kDefaultMember = 0;
constexpr int32_t kSelection = 4;
constexpr int32_t kPageSetup = 1101;
constexpr int32_t kPageWidth = 105;
constexpr int32_t kPageHeight = 106;
constexpr int32_t kMoveEnd = 111;
constexpr int32_t kCollapse = 101;
constexpr int32_t kInsertBreak = 122;
constexpr int32_t kSelectionInformation = 401;
constexpr int32_t kInsertFile = 123;
constexpr int32_t kSelectAll = 0xFFFF;
// The application's Selection has another number than a window's, which is 4 above; the object
// asked decides which one to use.
constexpr int32_t kApplicationSelection = 5;
constexpr int32_t kFind = 262;
constexpr int32_t kExecute = 30;
// A4 in points, 72 to the inch: 210 mm / 25.4 * 72 = 595.2756 and 297 mm / 25.4 * 72 = 841.8898.
// Meld falls back on this size.
constexpr float kA4Width = 595.2756f;
constexpr float kA4Height = 841.8898f;

// Notes the page of the merged document on which the source at path begins, under the source's
// bare name. Without a temporary folder nothing is written and the merge goes on.
void WritePageMap(const std::u16string& path, int32_t page)
{
    const std::u16string folder = GetDravoTempFolder();
    if (folder.empty())
        return;
    const std::u16string value = platform::Utf8ToUtf16(std::to_string(page)).value_or(u"1");
    // The file name is appended directly, so the folder has to end in a slash.
    WriteProfileText(folder + u"PageMap.ini", u"PageMap", PageMapKey(path).c_str(), value.c_str());
}

// Sets the active window to 100 percent zoom, print layout view (3) and minimized (2). Meld calls
// it again before each further document is added.
void ShowPrintLayout(const DispatchLite& document)
{
    const DispatchLite window = document.GetObject(kActiveWindow, "ActiveWindow");
    const DispatchLite view = window.GetObject(kView, "View");
    view.GetObject(kZoom, "Zoom").Put(kDefaultMember, "Percentage", int32_t(100));
    view.Put(kDefaultMember, "Type", int32_t(3));
    window.Put(kWindowState, "WindowState", int32_t(2));
}

// rfind from position 0 can match only at the very start, so the rest of the text is not searched.
// An empty prefix always matches.
bool BeginsWith(const std::u16string& text, const std::u16string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Folds the letters A to Z alone; other characters, accented capitals among them, come back
// unchanged.
char16_t Folded(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool SameNoCase(const std::u16string& a, const std::u16string& b)
{
    // Equal lengths make index k valid in both strings in the loop below.
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (Folded(a[k]) != Folded(b[k]))
            return false;
    return true;
}

// Common to both: the application and the opened document.
class WriterFilter : public IFileFilter {
protected:
    // Closes the document, then quits the host if no other document is open in it. The subclasses
    // pass the value their host takes for closing without saving: the number 0 for Word, false for
    // WPS.
    void CloseWith(const AutoVariant& saveChanges)
    {
        // Does nothing when the host never started or has already been told to quit, so it can
        // follow Meld or QuitAfterError, which may have done so.
        if (!hostStarted || m_application.IsNull() || m_quit)
            return;
        if (!m_document.IsNull()) {
            m_document.Call(kCloseOrQuit, "Close", {saveChanges, Missing(), Missing()});
            // Emptied at once, so that a later call doesn't close the same document again.
            m_document = DispatchLite();
        }
        // Documents the user has open in the same host keep it running.
        const DispatchLite documents = m_application.GetObject(kDocuments, "Documents");
        if (documents.Get(kCount, "Count").AsInt32("Count") == 0)
            m_application.Call(kCloseOrQuit, "Quit", {false, Missing(), Missing()});
    }
    void QuitAfterError()
    {
        // A host that let the print-state wait time out is not asked again:
        // Release ends it.
        if (PrintTimedOut())
            return;
        // The error that led here is already in errorCode; a second one from Quit has nothing to
        // add and is dropped.
        try {
            if (!m_application.IsNull() && !m_quit) {
                // Set before the call, so that a Quit that throws still counts as asked and
                // CloseWith leaves the host alone.
                m_quit = true;
                m_application.Call(kCloseOrQuit, "Quit", {false, Missing(), Missing()});
            }
        } catch (const AutomationError&) {
        }
    }
    void DropHost() override
    {
        // Let go from the inside out: the document, then the collection it came from, then the
        // application.
        m_document = DispatchLite();
        m_documents = DispatchLite();
        m_application = DispatchLite();
    }

    DispatchLite m_application;
    DispatchLite m_document;
    DispatchLite m_documents;
    // Quit was called: the host is not asked again.
    bool m_quit = false;
};

class CWordFilter final : public WriterFilter {
public:
    int32_t Print(const std::u16string& output, int32_t, int32_t) override;
    int32_t Meld(const std::vector<std::u16string>& paths, std::u16string& mergedPath, float pageWidth,
                 float pageHeight) override;

protected:
    void CloseHost() override { CloseWith(int16_t(0)); }

private:
    // Only the background flag is given; thirteen missing arguments fill the call up to fourteen.
    // Print uses it twice when the first attempt leaves an empty file.
    void PrintOut(bool background)
    {
        std::vector<AutoArg> args = Args({background});
        for (int k = 0; k < 13; ++k)
            args.push_back(AutoArg{Missing(), false});
        m_document.Call(kWordPrintOut, "PrintOut", args);
    }
};

// Opens the source read-only, announces its pages, prints it on the filter's printer, waits, and
// then looks at the output file itself to see whether a book was written. The page range is not
// used. Failures give 0 with errorCode set, except an empty output, which sets no code.
int32_t CWordFilter::Print(const std::u16string& output, int32_t, int32_t)
{
    if (output.empty())
        return 0;
    // Stays false until the application is there, so that CloseWith doesn't touch a host that
    // failed to start.
    hostStarted = false;
    m_application = StartHostObject(u"Word.Application", 5, 500);
    if (m_application.IsNull()) {
        errorCode = kPrintWordNotStarted;
        return 0;
    }
    hostStarted = true;
    try {
        m_documents = m_application.GetObject(kDocuments, "Documents");
        std::vector<AutoArg> open = Args({source, Missing(), true});
        for (int k = 0; k < 7; ++k)
            open.push_back(AutoArg{Missing(), false});
        const AutoVariant opened = m_documents.Call(kWordOpen, "Open", open);
        if (opened.Type() != platform::automation::VariantType::Object || opened.AsObject("Open").id == 0)
            return 1;
        m_document = m_documents.Wrap(opened, "Open");
        const int32_t pages = platform::automation::WordPageCount(m_document);
        // One step of equal weight for each page. A count of 0 or less would make no usable
        // vector, so no steps are declared.
        if (pages > 0)
            DeclareSteps(std::vector<float>(static_cast<size_t>(pages), 1.0f), true);
        else
            DeclareSteps({}, false);
        JobSettingsLibrary jobSettings;
        JobSettingStrings settings;
        // Only the title for the page announcements is taken from these settings, so the result of
        // Read is not tested here.
        jobSettings.Read(settings);
        NotifyPrintJobPages(pages, ReadPrintJobId(), settings.NotifyTitle());
        const std::u16string saved = m_application.Get(kActivePrinter, "ActivePrinter").AsString("ActivePrinter");
        // Word may add the port after the printer's name, so the start is compared and not the
        // whole text. The old name is kept to be put back after printing.
        const bool change = !BeginsWith(saved, PrinterName());
        if (change)
            m_application.Put(kActivePrinter, "ActivePrinter", AutoVariant(PrinterName()));
        PrintOut(BackgroundFlag() != 0);
        WaitForPrintDone();
        NotifyPrintJobPages(0, ReadPrintJobId(), settings.NotifyTitle());
        const std::string path = SystemPath(output);
        // One descriptor serves both questions: whether the file exists and, through fstat,
        // whether it has bytes in it. A path that can't be converted counts as a missing file.
        const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // No book where the printer side should have written one.
            if (errorCode == 0)
                errorCode = kPrintFailed;
            QuitAfterError();
            return 0;
        }
        struct stat info {};
        // If fstat fails the file is not taken for empty, and nothing is printed again.
        const bool empty = ::fstat(fd, &info) == 0 && info.st_size == 0;
        ::close(fd);
        // A file of zero length means no page has reached it. The document is printed once more,
        // this time in the foreground whatever BackgroundFlag says, so that PrintOut itself waits
        // for Word.
        if (empty) {
            PrintOut(false);
            WaitForPrintDone();
        }
        if (change)
            m_application.Put(kActivePrinter, "ActivePrinter", AutoVariant(saved));
        return 1;
    } catch (const AutomationError& error) {
        // The host's own error code is passed on if there is one; kPrintFailed stands in only for
        // 0.
        if (errorCode == 0)
            errorCode = error.Code() != 0 ? error.Code() : kPrintFailed;
        QuitAfterError();
        return 0;
    }
}

class CWPSFilter final : public WriterFilter {
public:
    int32_t Print(const std::u16string& output, int32_t first, int32_t last) override;

protected:
    void CloseHost() override { CloseWith(false); }
};

// Prints pages first to last, where last = -1 means up to the end of the document. Steps and page
// announcements go by the pages in that range, not by the document's length.
int32_t CWPSFilter::Print(const std::u16string& output, int32_t first, int32_t last)
{
    if (output.empty())
        return 0;
    hostStarted = false;
    m_application = StartHostObject(u"WPS.Application", 1, 0);
    if (m_application.IsNull()) {
        errorCode = kPrintWpsWriterNotStarted;
        return 0;
    }
    hostStarted = true;
    try {
        m_documents = m_application.GetObject(kDocuments, "Documents");
        // An empty string given as an argument, which is not the same as one left out with
        // Missing().
        const AutoVariant none{std::u16string()};
        std::vector<AutoArg> open = Args({source, false, true, false, none, none, false, none, none, int32_t(0),
                                          int32_t(0), false, true, int32_t(0), true});
        const AutoVariant opened = m_documents.Call(kWpsOpen, "Open", open);
        if (opened.Type() != platform::automation::VariantType::Object || opened.AsObject("Open").id == 0)
            return 1;
        m_document = m_documents.Wrap(opened, "Open");
        const int32_t pages = platform::automation::WordPageCount(m_document);
        const std::u16string saved = m_application.Get(kActivePrinter, "ActivePrinter").AsString("ActivePrinter");
        m_application.Put(kActivePrinter, "ActivePrinter", AutoVariant(PrinterName()));
        // With first = 2, last = -1 and 7 pages, last becomes 7 and count below 6.
        if (last == -1)
            last = pages;
        const int32_t count = last - first + 1;
        // Guards weights[0], which needs at least one page. A count of 3 gives weights 3, 2, 2;
        // first = 5 with last = 4 gives count 0 and no steps.
        if (count >= 1) {
            std::vector<float> weights(static_cast<size_t>(count), 2.0f);
            weights[0] = 3.0f;
            DeclareSteps(weights, true);
        } else {
            DeclareSteps({}, false);
        }
        JobSettingsLibrary jobSettings;
        JobSettingStrings settings;
        jobSettings.Read(settings);
        if (count >= 1)
            NotifyPrintJobPages(count, ReadPrintJobId(), settings.NotifyTitle());
        if (last >= first) {
            // The 3 in third place selects a from-to range, and first and last follow as its
            // bounds.
            std::vector<AutoArg> print =
                Args({BackgroundFlag() != 0, true, int32_t(3), none, first, last, int32_t(0), int32_t(1), none,
                      int32_t(0), false, true, Missing(), false, int32_t(1), int32_t(1), int32_t(0), int32_t(0),
                      false, int32_t(0), false, int32_t(0)});
            m_document.Call(kWpsPrintOut, "PrintOut", print);
        }
        WaitForPrintDone();
        if (count >= 1)
            NotifyPrintJobPages(0, ReadPrintJobId(), settings.NotifyTitle());
        // The printer was set above without a test. It is put back only if the old one was
        // another, upper and lower case counting as equal.
        if (!SameNoCase(saved, PrinterName()))
            m_application.Put(kActivePrinter, "ActivePrinter", AutoVariant(saved));
        return 1;
    } catch (const AutomationError&) {
        if (errorCode == 0)
            errorCode = kPrintFailed;
        QuitAfterError();
        return 0;
    }
}

// Joins the documents into one temporary .doc: opens the first, saves it under the new name, then
// adds the others behind section breaks and records each one's first page. paths must not be
// empty, as paths[0] is opened without a test. The result is 0, or kMeldPageSizeRefused when the
// merge is complete but in A4, or -1 on failure with errorCode set or the merged file removed.
int32_t CWordFilter::Meld(const std::vector<std::u16string>& paths, std::u16string& mergedPath, float pageWidth,
                         float pageHeight)
{
    const size_t n = paths.size();
    // One step per document; the first is done once it is saved and sized, the others after each
    // insert.
    DeclareSteps(std::vector<float>(n, 1.0f), n > 1);
    // A name of its own in the private temporary folder: no user's file is overwritten.
    std::error_code ec;
    const std::string merged = platform::CreateTempFile("", "meld-", ".doc", ec);
    if (merged.empty()) {
        errorCode = kPrintFailed;
        return -1;
    }
    mergedPath = platform::Utf8ToUtf16(merged).value_or(u"");
    hostStarted = false;
    m_application = StartHostObject(u"Word.Application", 1, 0);
    if (m_application.IsNull()) {
        errorCode = kPrintWordNotStarted;
        return -1;
    }
    hostStarted = true;
    int32_t result = 0;
    // These three live outside the try so that the handler can put the option back.
    DispatchLite options;
    bool optionChanged = false;
    bool optionSaved = false;
    try {
        m_documents = m_application.GetObject(kDocuments, "Documents");
        // The third argument opens the first source read-only; changes go to the copy made by
        // SaveAs below.
        std::vector<AutoArg> open = Args({paths[0], Missing(), true});
        for (int k = 0; k < 7; ++k)
            open.push_back(AutoArg{Missing(), false});
        m_document = m_documents.Wrap(m_documents.Call(kWordOpen, "Open", open), "Open");
        if (m_document.IsNull())
            throw AutomationError(kPrintFailed, "Open", "no document");
        m_application.Put(kVisible, "Visible", true);
        m_document.GetObject(kActiveWindow, "ActiveWindow").Put(kWindowState, "WindowState", int32_t(2));
        // The version may arrive as text or as a number; either way it is compared as a double,
        // "11.0" becoming 11.
        const AutoVariant versionValue = m_application.Get(kVersion, "Version");
        const double version = versionValue.Type() == platform::automation::VariantType::String
                                   ? std::atof(platform::Utf16ToUtf8(versionValue.AsString("Version")).value_or("").c_str())
                                   : versionValue.AsDouble("Version");
        // A narrow band in place of an equality test on doubles: 11.0 is inside, 10 and 12 are
        // not. For that version the option is switched on during the merge and its old value kept.
        if (version > 10.999 && version < 11.001) {
            options = m_application.GetObject(kOptions, "Options");
            optionSaved = options.Get(kInsertOption, "Options").AsBool("Options");
            options.Put(kInsertOption, "Options", true);
            // Set after Put has succeeded, so the option is restored only if it was really
            // changed.
            optionChanged = true;
        }
        // Clears the setting that makes a paragraph start a new page, so that it adds no page
        // start to the breaks inserted between the documents.
        m_document.GetObject(kParagraphs, "Paragraphs").Put(kPageBreakBefore, "PageBreakBefore", int32_t(0));
        const AutoVariant none{std::u16string()};
        std::vector<AutoArg> saveAs = Args({mergedPath, int32_t(0), false, none, true, none, false, false, false,
                                            false, false});
        // From here on the open document is the file at mergedPath, in Word's .doc format (0). The
        // later Save calls therefore write to it and not to the first source.
        m_document.Call(kSaveAs, "SaveAs", saveAs);
        ShowPrintLayout(m_document);
        const DispatchLite window = m_document.GetObject(kActiveWindow, "ActiveWindow");
        DispatchLite selection = window.GetObject(kSelection, "Selection");
        // Changes the width and height on the selection's page setup and hands the setup back to
        // the selection. An error from Word leaves through the lambda and is dealt with by its
        // caller.
        auto applyPageSize = [&](float width, float height) {
            const DispatchLite setup = selection.GetObject(kPageSetup, "PageSetup");
            setup.Put(kPageWidth, "PageWidth", width);
            setup.Put(kPageHeight, "PageHeight", height);
            selection.Put(kPageSetup, "PageSetup", AutoVariant(setup.Handle()));
        };
        // A size Word refuses doesn't end the merge: A4 is used and the result says so. If A4 is
        // refused as well, the error goes to the outer handler and the merge fails.
        try {
            applyPageSize(pageWidth, pageHeight);
        } catch (const AutomationError&) {
            result = kMeldPageSizeRefused;
            applyPageSize(kA4Width, kA4Height);
        }
        WritePageMap(paths[0], 1);
        StepDone();
        for (size_t i = 1; i < n; ++i) {
            ShowPrintLayout(m_document);
            // Saves at every hundredth document, so a long merge doesn't keep its work unsaved:
            // 250 documents are saved at i = 100 and i = 200, and again at the end.
            if (i % 100 == 0)
                m_document.Call(kSave, "Save");
            // Extends the selection to the end of the document (6 is the whole story), where the
            // next source belongs.
            selection.Call(kMoveEnd, "MoveEnd", {int32_t(6), int32_t(1)});
            // Collapses to the end point (0). Without it the break would replace the text just
            // selected.
            selection.Call(kCollapse, "Collapse", {int32_t(0)});
            // Break type 2 starts a new section on the next page, so each source begins on a page
            // of its own.
            selection.Call(kInsertBreak, "InsertBreak", {int32_t(2)});
            // Asked after the break and before the insert, when the selection stands where the
            // source will begin: behind a first document of 3 pages this gives 4.
            const int32_t page = selection.Get(kSelectionInformation, "Information", {{int32_t(3), false}})
                                     .AsInt32("Information");
            WritePageMap(paths[i], page);
            std::vector<AutoArg> insert = Args({paths[i], Missing(), false, Missing(), Missing()});
            selection.Call(kInsertFile, "InsertFile", insert);
            // Repeated because the inserted file brings paragraphs with settings of their own.
            m_document.GetObject(kParagraphs, "Paragraphs").Put(kPageBreakBefore, "PageBreakBefore", int32_t(0));
            StepDone();
        }
        m_document.Call(kSelectAll, "Select");
        const DispatchLite whole = m_application.GetObject(kApplicationSelection, "Selection");
        const DispatchLite find = whole.GetObject(kFind, "Find");
        // Replaces manual line breaks (^l) with paragraph marks (^p); the final 2 asks for all
        // occurrences.
        std::vector<AutoArg> replace = Args({u"^l", false, false, false, false, false, true, int32_t(1), false,
                                             u"^p", int32_t(2)});
        find.Call(kExecute, "Execute", replace);
        m_document.Call(kSave, "Save");
        // Put back while the application is still running, as it may be told to quit just below.
        if (optionChanged)
            options.Put(kInsertOption, "Options", optionSaved);
        m_document.Call(kCloseOrQuit, "Close", {int16_t(0), Missing(), Missing()});
        m_document = DispatchLite();
        if (m_documents.Get(kCount, "Count").AsInt32("Count") == 0) {
            // Tells CloseWith and QuitAfterError that this host has been dealt with.
            m_quit = true;
            m_application.Call(kCloseOrQuit, "Quit", {false, Missing(), Missing()});
        }
        return result;
    } catch (const AutomationError&) {
        // The cleanup steps have separate try blocks, so a host that refuses one of them doesn't
        // prevent the next: hide the window, restore the option, close without saving, quit.
        try {
            m_application.Put(kVisible, "Visible", false);
        } catch (const AutomationError&) {
        }
        try {
            if (optionChanged)
                options.Put(kInsertOption, "Options", optionSaved);
        } catch (const AutomationError&) {
        }
        try {
            if (!m_document.IsNull())
                m_document.Call(kCloseOrQuit, "Close", {int16_t(0), Missing(), Missing()});
        } catch (const AutomationError&) {
        }
        m_document = DispatchLite();
        QuitAfterError();
        // A partly merged document is no result: it goes.
        RemoveFile(mergedPath);
        return -1;
    }
}

}  // namespace

std::unique_ptr<IFileFilter> MakeWordFilter()
{
    return std::make_unique<CWordFilter>();
}

std::unique_ptr<IFileFilter> MakeWpsFilter()
{
    return std::make_unique<CWPSFilter>();
}

}  // namespace printquir
