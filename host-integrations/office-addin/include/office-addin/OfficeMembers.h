/*
 * Turns late-bound calls to Word, Excel and PowerPoint into typed functions, pairing numeric
 * dispatch ids with member names. Callers walk down from the application object:
 * ExcelActiveWorkbook, ExcelActiveSheet and ExcelUsedRange each return the object that the next
 * wrapper takes. Nothing is kept between calls. An id has meaning only for its own kind of object:
 * 2005 is ActivePresentation on PowerPoint's application but SlideWidth on a page setup, so a
 * wrapper given the wrong object may reach another member.
 */
#pragma once
// The Office object-model members the add-in calls, by dispatch id, one thin
// wrapper each (the member's name travels along). Failures are the automation
// layer's AutomationError.
#include <string>
#include <vector>

#include "platform/automation/Dispatch.h"

namespace officeaddin::members {

using platform::automation::AutoArg;
using platform::automation::AutoVariant;
using platform::automation::DispatchLite;

// Fills the place of an optional argument that is left out, so that those after it keep their
// positions. Word's print call takes its arguments by reference, Excel's by value.
inline AutoArg Missing(bool byRef = false)
{
    return AutoArg{AutoVariant::MissingArgument(), byRef};
}

// All hosts.
inline std::u16string ApplicationName(const DispatchLite& app)
{
    // Id 0 is automation's default member, here the name, so this can be asked before the host is
    // known.
    return app.Get(0, "Name").AsString("Name");
}

// Word.
inline std::u16string WordVersion(const DispatchLite& app) { return app.Get(24, "Version").AsString("Version"); }
inline DispatchLite WordActiveDocument(const DispatchLite& app) { return app.GetObject(3, "ActiveDocument"); }
inline std::u16string WordActivePrinter(const DispatchLite& app)
{
    return app.Get(66, "ActivePrinter").AsString("ActivePrinter");
}
// Changes the printer of the whole application, not of one document; to put the old one back, read
// it with WordActivePrinter first.
inline void SetWordActivePrinter(const DispatchLite& app, const std::u16string& printer)
{
    app.Put(66, "ActivePrinter", AutoVariant(printer));
}
inline std::u16string WordDocumentName(const DispatchLite& doc) { return doc.Get(0, "Name").AsString("Name"); }
// The folder without the file name; empty for a document that was never saved.
inline std::u16string WordDocumentPath(const DispatchLite& doc) { return doc.Get(3, "Path").AsString("Path"); }
// PrintOutOld: 14 optional arguments by reference; those not given are
// the missing argument.
inline void WordPrintOut(const DispatchLite& doc, bool background, const std::u16string* outputFile, bool printToFile)
{
    std::vector<AutoArg> args(14, Missing(true));
    args[0] = AutoArg{AutoVariant(int32_t(background ? 1 : 0)), true};  // Background
    // With a null outputFile, position 3 stays the missing argument, which is not the same as
    // passing an empty name.
    if (outputFile)
        args[3] = AutoArg{AutoVariant(*outputFile), true};  // OutputFileName
    args[10] = AutoArg{AutoVariant(int32_t(printToFile ? 1 : 0)), true};  // PrintToFile
    doc.Call(109, "PrintOut", args);  // PrintOutOld, bound by name as PrintOut
}

// Excel.
inline std::u16string ExcelVersion(const DispatchLite& app) { return app.Get(392, "Version").AsString("Version"); }
inline DispatchLite ExcelActiveWorkbook(const DispatchLite& app) { return app.GetObject(308, "ActiveWorkbook"); }
inline DispatchLite ExcelActiveSheet(const DispatchLite& book) { return book.GetObject(307, "ActiveSheet"); }
inline std::u16string ExcelWorkbookName(const DispatchLite& book) { return book.Get(110, "Name").AsString("Name"); }
inline std::u16string ExcelWorkbookPath(const DispatchLite& book) { return book.Get(291, "Path").AsString("Path"); }
// PrintOut(From, To, Copies, Preview, ActivePrinter, PrintToFile, Collate, PrToFileName).
inline void ExcelSheetPrintOut(const DispatchLite& sheet, const std::u16string& printer)
{
    // From, To, Copies, Collate and PrToFileName stay missing, so Excel's defaults apply. The
    // printer is passed with the call, whereas Word and PowerPoint have it set beforehand.
    std::vector<AutoArg> args(8, Missing());
    args[3] = AutoArg{AutoVariant(int32_t(0))};
    args[4] = AutoArg{AutoVariant(printer)};
    args[5] = AutoArg{AutoVariant(int32_t(0))};
    sheet.Call(1772, "PrintOut", args);
}
inline DispatchLite ExcelUsedRange(const DispatchLite& sheet) { return sheet.GetObject(412, "UsedRange"); }
inline DispatchLite ExcelShapes(const DispatchLite& sheet) { return sheet.GetObject(1377, "Shapes"); }
inline int32_t ExcelShapesCount(const DispatchLite& shapes) { return shapes.Get(118, "Count").AsInt32("Count"); }
// Row and column count from 1 at the range's own top left cell, not the sheet's. If the used range
// starts at B3, ExcelRangeRow gives 3 and ExcelRangeColumn 2, and item (1, 1) is B3; item (2, 1)
// is B4.
inline AutoVariant ExcelRangeItem(const DispatchLite& range, int32_t row, int32_t column)
{
    return range.Get(170, "Item", {AutoArg{AutoVariant(row)}, AutoArg{AutoVariant(column)}});
}
// Handed back as a variant because Text is Null, not a string, for a range whose cells show
// different texts.
inline AutoVariant ExcelRangeText(const DispatchLite& range) { return range.Get(138, "Text"); }
inline int32_t ExcelRangeColumn(const DispatchLite& range) { return range.Get(240, "Column").AsInt32("Column"); }
inline int32_t ExcelRangeRow(const DispatchLite& range) { return range.Get(257, "Row").AsInt32("Row"); }

// PowerPoint.
inline std::u16string PowerPointBuild(const DispatchLite& app) { return app.Get(2014, "Build").AsString("Build"); }
inline DispatchLite PowerPointActivePresentation(const DispatchLite& app)
{
    return app.GetObject(2005, "ActivePresentation");
}
inline DispatchLite PowerPointPageSetup(const DispatchLite& show) { return show.GetObject(2012, "PageSetup"); }
inline DispatchLite PowerPointPrintOptions(const DispatchLite& show) { return show.GetObject(2033, "PrintOptions"); }
// PrintOut(From, To, PrintToFile, Copies, Collate).
inline void PowerPointPrintOut(const DispatchLite& show)
{
    // No argument names a printer, so SetPrintOptionsActivePrinter has to come first. The last -1
    // is Office's value for true and turns collating on.
    show.Call(2034, "PrintOut", {AutoVariant(int32_t(1)), AutoVariant(int32_t(-1)), AutoVariant(u""),
                                 AutoVariant(int32_t(1)), AutoVariant(int32_t(-1))});
}
inline std::u16string PowerPointName(const DispatchLite& show) { return show.Get(2025, "Name").AsString("Name"); }
inline std::u16string PowerPointPath(const DispatchLite& show) { return show.Get(2026, "Path").AsString("Path"); }
// Height and width are in points, 72 to the inch: 540 by 720 is a slide 7.5 inches high and 10
// wide.
inline double SlideHeight(const DispatchLite& setup) { return setup.Get(2004, "SlideHeight").AsDouble("SlideHeight"); }
inline double SlideWidth(const DispatchLite& setup) { return setup.Get(2005, "SlideWidth").AsDouble("SlideWidth"); }
// Takes Office's three-state number, where true is -1 and false is 0.
inline void SetPrintInBackground(const DispatchLite& options, int32_t value)
{
    options.Put(2010, "PrintInBackground", AutoVariant(value));
}
inline std::u16string PrintOptionsActivePrinter(const DispatchLite& options)
{
    return options.Get(2015, "ActivePrinter").AsString("ActivePrinter");
}
inline void SetPrintOptionsActivePrinter(const DispatchLite& options, const std::u16string& printer)
{
    options.Put(2015, "ActivePrinter", AutoVariant(printer));
}

}  // namespace officeaddin::members
