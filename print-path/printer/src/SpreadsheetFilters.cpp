// The spreadsheet filters: Excel workbooks through Excel, WPS spreadsheets
// through the WPS spreadsheet program, sheet by sheet, each sheet a print job
// of its own folded into the destination afterwards.
#include <optional>
#include <system_error>

#include "FileFilter.h"
#include "JobSettingsLibrary.h"
#include "SheetMerge.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "printquir/PrintCoordination.h"
#include "printquir/PrintQUIR.h"

namespace printquir {

namespace {

// Each number goes to the dispatch wrapper together with the member's name, so number and name
// have to stay paired at the calls below. These are for Excel's objects; Count has one number for
// worksheets and workbooks alike.
constexpr int32_t kExcelVersion = 392;
constexpr int32_t kExcelWorkbooks = 572;
constexpr int32_t kExcelOpen = 682;
constexpr int32_t kExcelWorksheets = 485;
constexpr int32_t kExcelCount = 118;
constexpr int32_t kExcelItem = 170;
constexpr int32_t kExcelVisible = 558;
constexpr int32_t kExcelPrintOut = 1772;
constexpr int32_t kExcelClose = 277;
constexpr int32_t kExcelQuit = 302;

// The same kind of numbers for the WPS spreadsheet program. Here the sheet, workbook and shape
// collections have separate numbers for Count, so they can't stand in for one another.
constexpr int32_t kEtWorkbooks = 0x111000;
constexpr int32_t kEtOpen = 0x222002;
constexpr int32_t kEtWorksheets = 0x311003;
constexpr int32_t kEtCount = 0x421001;
constexpr int32_t kEtItem = 0x421002;
constexpr int32_t kEtVisible = 0x51100F;
constexpr int32_t kEtPrintOut = 0x512002;
constexpr int32_t kEtWorkbookCount = 0x221000;
constexpr int32_t kEtQuit = 0x112000;
constexpr int32_t kEtUsedRange = 0x511005;
constexpr int32_t kEtRowCount = 0xC11025;
constexpr int32_t kEtColumnCount = 0xC11026;
constexpr int32_t kEtCell = 0xC11024;
constexpr int32_t kEtText = 0xC11005;
constexpr int32_t kEtShapes = 0x511016;
constexpr int32_t kEtShapeCount = 0x1002;

// A fresh name for a sheet's output in the private temporary folder: made on
// the spot (so no other print takes it) and replaced by the printed book.
std::u16string SheetOutputName()
{
    // A failure shows as an empty path, which is why ec is not looked at. The empty name goes on
    // to PrintOneSheet, which refuses it before anything is printed.
    std::error_code ec;
    const std::string path = platform::CreateTempFile("", "u47", ".quir", ec);
    return path.empty() ? std::u16string() : platform::Utf8ToUtf16(path).value_or(u"");
}

// Step weights for n sheets, the first counting half as much again as the others: n = 3 gives 3,
// 2, 2. Zero or a negative n gives an empty list.
std::vector<float> SheetWeights(int32_t n)
{
    // A negative count cast to size_t would ask for an enormous vector, so it is cut to 0 first.
    std::vector<float> weights(static_cast<size_t>(n > 0 ? n : 0), 2.0f);
    if (!weights.empty())
        weights[0] = 3.0f;
    return weights;
}

// Holds what both spreadsheet filters need while they walk a workbook: the host, the outputs
// printed so far and the job ids. Print of the derived class starts the host, calls PrintOneSheet
// for the sheets it wants and then folds m_outputs into the destination. m_outputs is not cleared
// between prints, so an object serves one Print.
class SheetFilter : public IFileFilter {
protected:
    void DropHost() override { m_application = DispatchLite(); }

    // One sheet: its own job id and output in the job settings, the print,
    // the wait. False when no job id or output name can be had.
    template <typename PrintSheet>
    bool PrintOneSheet(const JobSettingsLibrary& library, const JobSettingStrings& settings,
                       const std::u16string& output, PrintSheet&& print)
    {
        // The id is drawn before the name is checked, so a missing id is reported as kPrintNoJobId
        // even if the name is empty too. An empty name alone gives kPrintFailed.
        std::optional<PrintJobIdHold> jobId = PrintJobIdHold::Draw();
        if (!jobId || output.empty()) {
            errorCode = jobId ? kPrintFailed : kPrintNoJobId;
            return false;
        }
        // The output and id must be in the job settings before print() runs, since that is how
        // this sheet's job is told apart from the one before.
        library.Write(settings, output, jobId->Id());
        // Added before printing, so the list is in sheet order, as MergeSheetOutputs requires.
        m_outputs.push_back(output);
        // The end of the sheet before is no end of this one: the wait starts
        // from nothing, as for the first sheet.
        if (const std::u16string messages = MessageIniPath(); !messages.empty())
            RemoveFile(messages);
        // Held until the workbook is done: no two of its sheets share an id.
        m_jobIds.push_back(std::move(*jobId));
        // An AutomationError from the host passes straight through to the catch in Print; the
        // false result is kept for the missing id or name.
        print();
        // The next sheet rewrites the same job settings and removes the same message file, so this
        // job has to be over before the loop goes on.
        WaitForPrintDone();
        return true;
    }

    DispatchLite m_application;
    // Paths in the order printed. While it is empty no sheet has been given a job, which the Excel
    // filter uses to choose where the first one goes.
    std::vector<std::u16string> m_outputs;
    std::vector<PrintJobIdHold> m_jobIds;
};

class CExcelFilter final : public SheetFilter {
public:
    int32_t Print(const std::u16string& output, int32_t first, int32_t last) override;
};

// Prints the visible worksheets one after another, the first into the destination and the others
// into temporary outputs merged at the end. The page range is ignored. The result is 1 when
// errorCode is still 0 at the end, else 0; an empty output gives 0 with no code set.
int32_t CExcelFilter::Print(const std::u16string& output, int32_t, int32_t)
{
    if (output.empty())
        return 0;
    m_application = StartHostObject(u"Excel.Application", 5, 500);
    if (m_application.IsNull()) {
        errorCode = kPrintExcelNotStarted;
        return 0;
    }
    try {
        const std::string version =
            platform::Utf16ToUtf8(m_application.Get(kExcelVersion, "Version").AsString("Version")).value_or("");
        // atoi stops at the dot: "16.0" gives 16 and passes, "8.0" gives 8 and is refused. A
        // version text that can't be converted becomes "", counts as 0 and is refused too.
        if (std::atoi(version.c_str()) < 9) {
            errorCode = kPrintExcelTooOld;
            return 0;
        }
        const DispatchLite workbooks = m_application.GetObject(kExcelWorkbooks, "Workbooks");
        // The second argument leaves links as they are and the third opens the workbook read-only.
        // With the ten missing ones the call has thirteen arguments.
        std::vector<AutoArg> open = Args({source, false, true});
        for (int k = 0; k < 10; ++k)
            open.push_back(AutoArg{Missing(), false});
        const DispatchLite workbook = workbooks.Wrap(workbooks.Call(kExcelOpen, "Open", open), "Open");
        if (workbook.IsNull())
            throw AutomationError(kPrintFailed, "Open", "no workbook");
        const DispatchLite sheets = workbook.GetObject(kExcelWorksheets, "Worksheets");
        const int32_t n = sheets.Get(kExcelCount, "Count").AsInt32("Count");
        // One step for each worksheet, hidden ones included, because the loop below calls StepDone
        // for those as well.
        DeclareSteps(SheetWeights(n), n > 0);
        JobSettingsLibrary library;
        JobSettingStrings settings;
        if (!library.Read(settings) || !library.CanWrite()) {
            // Without it every sheet would overwrite the destination.
            errorCode = kPrintNoJobSettingsLibrary;
            workbook.Call(kExcelClose, "Close", {false, Missing(), false});
            return 0;
        }
        // The destination in the job settings goes before the output argument, which is used only
        // if the settings have none.
        const std::u16string destination = settings.Destination().empty() ? output : settings.Destination();
        for (int32_t i = 1; i <= n; ++i) {
            // Worksheets are numbered from 1, hence the loop from 1 to n inclusive.
            const DispatchLite sheet = sheets.GetObject(kExcelItem, "Item", Args({int16_t(i)}));
            // Excel's Visible is a number and not a plain yes or no: -1 is visible, 0 hidden and 2
            // hidden so that the user can't show it from the menu. A test for nonzero would print
            // the last kind.
            if (sheet.Get(kExcelVisible, "Visible").AsInt32("Visible") == -1) {
                // Goes by the outputs so far, not by i, since sheet 1 may be hidden. With sheet 1
                // hidden and 2 and 3 visible, sheet 2 prints to the destination and sheet 3 to a
                // temporary name.
                const std::u16string sheetOutput = m_outputs.empty() ? destination : SheetOutputName();
                const bool printed = PrintOneSheet(library, settings, sheetOutput, [&] {
                    // From, To and Copies are left to Excel, the preview is off, and the printer
                    // is named in the call itself.
                    std::vector<AutoArg> print = Args({Missing(), Missing(), Missing(), false,
                                                       AutoVariant(PrinterName()), false, Missing(), Missing()});
                    sheet.Call(kExcelPrintOut, "PrintOut", print);
                });
                // PrintOneSheet has set errorCode by now, and the catch below leaves a code that
                // is already set.
                if (!printed)
                    throw AutomationError(errorCode, "PrintOut", "the sheet could not be given a job");
            }
            StepDone();
        }
        // The settings name the caller's destination again.
        library.Write(settings, settings.Destination(), settings.jobId);
        // A single output is the destination itself and needs no merging; MergeSheetOutputs
        // expects two or more.
        if (m_outputs.size() > 1) {
            if (const int32_t merged = MergeSheetOutputs(m_outputs, destination); merged != 0)
                errorCode = merged;
        }
        workbook.Call(kExcelClose, "Close", {false, Missing(), false});
        // Another workbook still open in this Excel keeps it running.
        if (workbooks.Get(kExcelCount, "Count").AsInt32("Count") == 0)
            m_application.Call(kExcelQuit, "Quit");
        return errorCode == 0 ? 1 : 0;
    } catch (const AutomationError&) {
        // A more exact code set before the throw is kept.
        if (errorCode == 0)
            errorCode = kPrintFailed;
        // The host that raised the error may fail on Quit as well. That second error must not
        // leave the handler, or the caller would get an exception in place of 0.
        try {
            m_application.Call(kExcelQuit, "Quit");
        } catch (const AutomationError&) {
        }
        return 0;
    }
}

// Unlike the Excel filter it skips blank sheets and gives the destination to the last visible
// sheet, which takes a first pass over the workbook to find.
class CETFilter final : public SheetFilter {
public:
    int32_t Print(const std::u16string& output, int32_t first, int32_t last) override;

private:
    static bool SheetHasContent(const DispatchLite& sheet);
};

// Tells a blank sheet from one worth printing, cheapest test first. A used range larger than one
// cell is content; a single cell counts if it shows text; failing that, a shape on the sheet
// counts. A sheet with nothing but a picture thus gets past the cell tests and is found by its
// shape count.
bool CETFilter::SheetHasContent(const DispatchLite& sheet)
{
    const DispatchLite used = sheet.GetObject(kEtUsedRange, "UsedRange");
    if (used.IsNull())
        return false;
    // Only a range of one row and one column is in doubt, as a blank sheet can report it too. A
    // range of 3 rows by 1 column returns true here without reading a cell.
    if (used.Get(kEtRowCount, "RowCount").AsInt32("RowCount") != 1)
        return true;
    if (used.Get(kEtColumnCount, "ColumnCount").AsInt32("ColumnCount") != 1)
        return true;
    const AutoVariant cell = used.Call(kEtCell, "Item", {int32_t(1), int32_t(1)});
    // If the item doesn't come back as an object there is no text to read, and the shapes decide.
    if (cell.Type() == platform::automation::VariantType::Object) {
        const DispatchLite first = used.Wrap(cell, "Item");
        if (!first.Get(kEtText, "Text").AsString("Text").empty())
            return true;
    }
    return sheet.GetObject(kEtShapes, "Shapes").Get(kEtShapeCount, "Count").AsInt32("Count") != 0;
}

// Works in two passes: the first notes which sheets are visible, the second prints those with
// content. The page range is ignored, and the result and errorCode are as in the Excel filter.
int32_t CETFilter::Print(const std::u16string& output, int32_t, int32_t)
{
    if (output.empty())
        return 0;
    m_application = StartHostObject(u"ET.Application", 1, 0);
    if (m_application.IsNull()) {
        errorCode = kPrintWpsSheetNotStarted;
        return 0;
    }
    try {
        const DispatchLite workbooks = m_application.GetObject(kEtWorkbooks, "Workbooks");
        std::vector<AutoArg> open = Args({source, AutoVariant(), true});
        for (int k = 0; k < 10; ++k)
            open.push_back(AutoArg{Missing(), false});
        const DispatchLite workbook = workbooks.Wrap(workbooks.Call(kEtOpen, "Open", open), "Open");
        if (workbook.IsNull())
            throw AutomationError(kPrintFailed, "Open", "no workbook");
        const DispatchLite sheets = workbook.GetObject(kEtWorksheets, "Worksheets");
        const int32_t n = sheets.Get(kEtCount, "Count").AsInt32("Count");
        JobSettingsLibrary library;
        JobSettingStrings settings;
        const bool haveSettings = library.Read(settings) && library.CanWrite();
        DeclareSteps(SheetWeights(n), n > 0);
        // Thrown rather than returned, so that the catch below quits the host; the code set here
        // survives it.
        if (!haveSettings) {
            errorCode = kPrintNoJobSettingsLibrary;
            throw AutomationError(errorCode, "WriteIniFile", "PrintJobIni is missing");
        }
        const std::u16string destination = settings.Destination().empty() ? output : settings.Destination();
        // Indexed by the sheet number itself, so 3 sheets take 4 entries and entry 0 stays unused.
        std::vector<bool> visible(static_cast<size_t>(n > 0 ? n : 0) + 1, false);
        // 0 means no visible sheet, and no sheet number equals it.
        int32_t lastVisible = 0;
        for (int32_t i = 1; i <= n; ++i) {
            const DispatchLite sheet = sheets.GetObject(kEtItem, "Item", Args({int16_t(i)}));
            visible[static_cast<size_t>(i)] = sheet.Get(kEtVisible, "Visible").AsBool("Visible");
            if (visible[static_cast<size_t>(i)])
                lastVisible = i;
        }
        for (int32_t i = 1; i <= n; ++i) {
            const DispatchLite sheet = sheets.GetObject(kEtItem, "Item", Args({int16_t(i)}));
            if (visible[static_cast<size_t>(i)] && SheetHasContent(sheet)) {
                const std::u16string sheetOutput = i == lastVisible ? destination : SheetOutputName();
                const bool printed = PrintOneSheet(library, settings, sheetOutput, [&] {
                    std::vector<AutoArg> print =
                        Args({Missing(), Missing(), int16_t(1), Missing(), AutoVariant(PrinterName()), false, false,
                              Missing(), false, int32_t(1), int32_t(1), int32_t(0), int32_t(0), false, int32_t(0),
                              false, int32_t(2)});
                    sheet.Call(kEtPrintOut, "PrintOut", print);
                });
                if (!printed)
                    throw AutomationError(errorCode, "PrintOut", "the sheet could not be given a job");
            }
            StepDone();
        }
        library.Write(settings, settings.Destination(), settings.jobId);
        // Reached when the sheets are hidden or blank throughout: no job ran, so this must not
        // pass as a print. The check comes after the settings are written back, so they are
        // restored in this case too.
        if (m_outputs.empty()) {
            errorCode = kPrintFailed;
            throw AutomationError(errorCode, "PrintOut", "no sheet has content");
        }
        // The one output may be a temporary. With text on sheet 1 and a blank but visible sheet 2,
        // sheet 2 was to have the destination but is skipped, so sheet 1's output is copied there.
        if (m_outputs.size() == 1) {
            // The output is removed only if its path differs from the destination's; otherwise the
            // removal would delete the finished print.
            if (!CopyFileOver(m_outputs[0], destination))
                errorCode = kPrintFailed;
            else if (SystemPath(m_outputs[0]) != SystemPath(destination))
                RemoveFile(m_outputs[0]);
        } else if (const int32_t merged = MergeSheetOutputs(m_outputs, destination);
                   merged != 0) {
            errorCode = merged;
        }
        // The workbook is the filter's own: closed before the host is asked whether it may quit.
        workbook.Call(kExcelClose, "Close", {false, Missing(), false});
        // Other workbooks open in the same host keep it from being quit.
        if (workbooks.Get(kEtWorkbookCount, "Count").AsInt32("Count") == 0)
            m_application.Call(kEtQuit, "Quit");
        return errorCode == 0 ? 1 : 0;
    } catch (const AutomationError&) {
        if (errorCode == 0)
            errorCode = kPrintFailed;
        try {
            m_application.Call(kEtQuit, "Quit");
        } catch (const AutomationError&) {
        }
        return 0;
    }
}

}  // namespace

std::unique_ptr<IFileFilter> MakeExcelFilter()
{
    return std::make_unique<CExcelFilter>();
}

std::unique_ptr<IFileFilter> MakeWpsSheetFilter()
{
    return std::make_unique<CETFilter>();
}

}  // namespace printquir
