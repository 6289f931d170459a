#pragma once
// The scripted fake host: an office host's objects as a JSON model, served
// over the line protocol, every call recorded and failures scripted per call.
//
// Model file:
//   {"progIds": {"Word.Application": "app"},
//    "objects": {"app": {"6": {"get": {"t": "obj", "v": "documents"}},
//                        "23": {"get": {"t": "bool", "v": -1}, "put": true},
//                        "112": {"call": {"t": "empty"}, "out": {"0": {"t": "i4", "v": 10}}}},
//                "documents": {"0": {"items": [{"t": "obj", "v": "doc1"}]},
//                              "4": {"byName": {"_top": {"t": "obj", "v": "mark"}}}}},
//    "failures": [{"object": "app", "dispid": 6, "op": "get", "nth": 2,
//                  "code": -2147352567, "text": "busy"}]}
// Values are the protocol's variants, objects named by their model name.
// A member answers get and call with "get"/"call", with "items" (indexed
// from 1 by the first argument) or "byName" (by a string first argument);
// "byArg" (by the first argument's integer value); "put": true lets a put
// replace the value a get returns; "out" writes arguments passed by
// reference ("outByObject": {"<name>": {...}} chooses them by the object
// argument, and fails for an object not listed); "select": true makes the object the selection ("select":
// "<name>" another object, as selecting a field selects its result), and a member
// {"fromSelection": D} answers as member D of the object selected last.
// {"sameAs": D} answers as member D of the same object (a property read and
// written at two positions of an interface).
// "nth" 0 fails every such call; a failure of op "create" names the program
// id as its object.
//
// A model may describe one Word document (also served as the WPS writer,
// "WPS.Application", whose Documents.Open is 18) instead ({"word": {...}, "failures":
// [...], "callLog": ...}); its object graph is made from the description
// (WordModel.cpp), positions in points, every field optional:
//   "path", "name", "version" ("16.0"), "documentsLeft" (Documents.Count
//   after the close), "activePrinter", "properties": {"Title": ...},
//   "pageSetup": {"top", "bottom", "left", "right", "width", "height",
//                 "columns": [{"width", "spaceAfter"}]},
//   "paragraphs": [{"text", "level" (10 body text), "list", "numbered",
//                   "page", "lastPage", "x", "y", "width", "height",
//                   "firstHeight", "secondY", "lastX", "lastY", "lastHeight",
//                   "align", "indent", "firstIndent", "spaceBefore",
//                   "fontSize", "inTable", "equation"}],
//   "tables": [{"page", "lastPage", "x", "y", "width", "height", "alignment",
//               "padding": {"top", "bottom", "left", "right"},
//               "lastCell": {"x", "y", "width", "height"}}],
//   "shapes": [{"page", "x", "y", "width", "height"}],
//   "hyperlinks": [{"address", "subAddress", "page", "x", "y", "width", "height"}],
//   "bookmarks": {"<name>": {"page", "x", "y"}},
//   "fields": [{"type" (3 REF), "code", "page", "x", "y", "width", "height"}].
// The fake screen has 96 pixels per inch and every page's corner at one
// pixel. PrintOut (109, 446) draws the pages with cairo (texts at their
// places, tables and shapes as frames): to a file as PostScript through
// Ghostscript's ps2write, else as a PDF submitted to the queue the
// application's ActivePrinter (66) stands for.
//
// A model may describe a PowerPoint presentation the same way
// ({"presentation": {"width", "height" (points), "presentationsLeft",
// "slides": [{"title"}]}}): Presentations.Open, PrintOptions with its
// ActivePrinter, Slides.Count, PageSetup's slide size, Close, Quit, and
// PrintOut(From, To, ...) drawing those slides into the queue of the
// ActivePrinter; served as the WPS presentation program too
// ("WPP.Application", Open 2005).
// A Visio drawing ({"drawing": {"version", "activePrinter", "width",
// "height", "pages": [{"title"}]}}): the alert switch (67), Version,
// Documents.Open, ActivePrinter, Close, Quit, and PrintOut drawing every
// page, to a file as PostScript or into the queue its PrinterName names.
// A workbook of Excel or the WPS spreadsheet ({"workbook": {"host": "excel"
// or "et", "version", "workbooksLeft", "sheets": [{"name", "visible",
// "rows", "columns", "firstCell", "shapes"}]}}): Workbooks.Open,
// Worksheets.Count and Item, each sheet's Visible (and for the WPS host its
// used range, first cell and shapes), Close, Quit, and each sheet's PrintOut
// drawing one page into the queue of its ActivePrinter argument.
//
// The described Word document served as the WPS writer answers the writer's
// interface positions the WPS add-in calls: 41 prints (as PrintOut), 42 and
// 43 read and set the active printer (66).
// The described hosts also answer what the Office add-in reads: the
// application's Name (0), PowerPoint's Build and ActivePresentation, the
// presentation's Name and Path; Excel's ActiveWorkbook, the workbook's
// ActiveSheet (its first sheet), Name and Path, and a sheet's UsedRange
// ("row", "column" of the sheet, Item with the "firstCell" text) and Shapes.
//
// The call log has one line per call (also appended to the file that the
// model's "callLog" names, for hosts that tools start):
//   <op> <object> <dispid> <member> (<type>[&]:<value>, ...)
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/ProtocolHost.h"

namespace platform::automation {

class CFakeHost {
public:
    // Throws AutomationError when the model cannot be read.
    static std::shared_ptr<CFakeHost> FromFile(const std::string& path);
    static std::shared_ptr<CFakeHost> FromText(const std::string& json);

    // One request line in, one reply line out; never throws.
    std::string Serve(const std::string& request);
    const std::vector<std::string>& CallLog() const { return m_log; }
    // Objects handed out and not released.
    size_t LiveObjects() const { return m_handles.size(); }

    // A provider over this host (the transport calls Serve).
    static std::shared_ptr<IAutomationHost> Provider(std::shared_ptr<CFakeHost> host);

private:
    struct Failure {
        std::string object, op;
        int32_t dispId = 0;
        int nth = 0;
        int32_t code = 0;
        std::string text;
        int seen = 0;
    };
    WireReply Answer(const WireRequest& request);
    WireReply AnswerMember(const WireRequest& request, const std::string& object);
    AutoVariant Resolve(const void* value);
    void Record(const WireRequest& request, const std::string& object);

    struct Model;
    std::shared_ptr<Model> m_model;
    std::map<uint64_t, std::string> m_handles;
    uint64_t m_nextHandle = 1;
    std::vector<Failure> m_failures;
    std::vector<std::string> m_log;
    std::string m_selected;
};

}  // namespace platform::automation
