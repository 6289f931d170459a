// The fake Word of a described document: its objects, and PrintOut drawing
// the pages into PostScript (to a file) or failing cleanly without a queue.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "FakeHost.h"
#include "platform/PrintServer.h"
#include "platform/TempNames.h"
#include "platform/automation/Dispatch.h"

namespace {

using platform::automation::AutoArg;
using platform::automation::AutomationError;
using platform::automation::AutoVariant;
using platform::automation::CFakeHost;
using platform::automation::DispatchLite;

// The expected values in the Word tests come from this description: two paragraphs give Count 2,
// the second lies on page 2, and the highest page number, 2, gives the two printed pages. Change
// it only together with those expectations.
const char* const kDescribed = R"({"word": {"name": "two pages.docx", "properties": {"Title": "Two"},
  "paragraphs": [{"text": "Alpha heading", "level": 1, "page": 1, "x": 90, "y": 100, "fontSize": 18},
                 {"text": "Beta text", "page": 2, "x": 90, "y": 200}],
  "tables": [{"page": 2, "x": 90, "y": 300, "width": 200, "height": 50}]}})";

// Runs the command through the shell and returns what it wrote to standard output. The exit status
// is dropped and a pipe that can't be opened gives an empty string, so a failed command shows up
// only as text the caller misses. Paths are pasted between single quotes by the callers and so
// must not hold one.
std::string CommandOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char chunk[4096];
    size_t n;
    // Only the n bytes really read are appended, so a short last block adds no stale bytes and
    // zero bytes survive. A count of 0 ends the loop at end of file and on a read error alike.
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, n);
    // Closing the pipe also waits for the command to end, so no child process is left behind.
    pclose(pipe);
    return out;
}

// Builds the fourteen positional arguments of Word's PrintOut. All start as missing arguments,
// then only positions 0 (background), 3 (output file name) and 10 (print to file) are filled. An
// empty output leaves position 3 missing, which suits a print to a queue and also makes the file
// print without a name.
std::vector<AutoArg> PrintArguments(const std::string& output, bool toFile)
{
    std::vector<AutoArg> args;
    for (int k = 0; k < 14; ++k)
        args.push_back({AutoVariant::MissingArgument(), true});
    args[0] = {true, true};
    // Each char becomes one UTF-16 unit with no decoding, so the path has to be plain ASCII.
    if (!output.empty())
        args[3] = {std::u16string(output.begin(), output.end()), true};
    args[10] = {toFile, true};
    return args;
}

}  // namespace

TEST(FakeWord, DescribedDocumentAnswersAsWord)
{
    auto host = CFakeHost::FromText(kDescribed);
    auto provider = CFakeHost::Provider(host);
    const DispatchLite app(provider, provider->Create(u"Word.Application"));
    // No Open comes first: the described document is already the active one when the application
    // object is created.
    const DispatchLite doc = app.GetObject(3, "ActiveDocument");
    EXPECT_EQ(doc.Get(0, "Name").AsString("Name"), u"two pages.docx");
    const DispatchLite paragraphs = doc.GetObject(16, "Paragraphs");
    EXPECT_EQ(paragraphs.Get(2, "Count").AsInt32("Count"), 2);
    // Item counts from one, so Item(1) is "Alpha heading", and Next(1) steps from there to "Beta
    // text". This tests the walk between paragraphs as well as the lookup.
    const DispatchLite second = paragraphs.CallObject(0, "Item", {int32_t(1)}).CallObject(324, "Next", {int32_t(1)});
    // A paragraph's range takes in its paragraph mark, so the text ends in a carriage return that
    // the description does not contain.
    EXPECT_EQ(second.GetObject(0, "Range").Get(0, "Text").AsString("Text"), u"Beta text\r");
    // Information with argument 3 asks for the page number; the second paragraph is described with
    // page 2.
    EXPECT_EQ(second.GetObject(0, "Range").Get(313, "Information", {{int32_t(3), false}}).AsInt32("Information"), 2);
    EXPECT_EQ(doc.GetObject(1000, "BuiltInDocumentProperties")
                  .GetObject(0, "Item", {{std::u16string(u"Title"), false}})
                  .Get(0, "Value")
                  .AsString("Value"),
              u"Two");
    // The description names no printer, so this is the fake's own default.
    EXPECT_EQ(app.Get(66, "ActivePrinter").AsString("ActivePrinter"), u"Korrind QUIR Converter");
    // A description that is not an object is refused.
    EXPECT_THROW(CFakeHost::FromText(R"({"word": [1, 2]})"), AutomationError);
}

TEST(FakeWord, PrintOutToFileWritesPostScriptOfEachPage)
{
    std::error_code ec;
    const std::string folder = platform::CreateTempFolder("", "fakeword", ec);
    // The check must be fatal: with an empty folder name the output path would become "/out.ps".
    ASSERT_FALSE(folder.empty());
    const std::string output = folder + "/out.ps";
    auto host = CFakeHost::FromText(kDescribed);
    auto provider = CFakeHost::Provider(host);
    {
        // The wrappers live in this inner block so that they are all released before the live
        // objects are counted after it. The host is declared outside because it has to answer that
        // count.
        const DispatchLite app(provider, provider->Create(u"Word.Application"));
        const DispatchLite doc = app.GetObject(3, "ActiveDocument");
        std::vector<AutoArg> args = PrintArguments(output, true);
        // The file is read straight after this call, so the pages must be completely written when
        // it returns, although argument 0 asks for background printing.
        doc.Call(109, "PrintOut", args);
        std::ifstream in(output, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string ps = text.str();
        // If nothing was written, substr on the empty string gives an empty string, so the
        // comparison fails without an exception.
        EXPECT_EQ(ps.substr(0, 4), "%!PS");
        size_t pages = 0;
        // The colon in the search text matters: "%%Page:" marks one page each, while the total in
        // "%%Pages:" has an "s" there and is not counted.
        for (size_t at = ps.find("%%Page:"); at != std::string::npos; at = ps.find("%%Page:", at + 1))
            ++pages;
        EXPECT_EQ(pages, 2u);
        // Ghostscript's txtwrite device turns the PostScript back into text on standard output,
        // which shows that the words are drawn as readable text. With -q the startup messages stay
        // out of the captured output. Ghostscript must be installed, or both searches below fail.
        const std::string words = CommandOutput("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=txtwrite -sOutputFile=- '" + output + "'");
        EXPECT_NE(words.find("Alpha heading"), std::string::npos) << words;
        EXPECT_NE(words.find("Beta text"), std::string::npos) << words;
        // The WPS writer serves the same document; its PrintOut is 446.
        const DispatchLite wps(provider, provider->Create(u"WPS.Application"));
        const DispatchLite wpsDocuments = wps.GetObject(6, "Documents");
        std::vector<AutoArg> open = {{std::u16string(u"/tmp/doc.wps"), false}};
        // Call gives back a plain result, which Wrap turns into an object that can take further
        // calls. The test never creates the path it opens, since the content comes from the
        // description.
        const DispatchLite wpsDocument = wpsDocuments.Wrap(wpsDocuments.Call(18, "Open", open), "Open");
        // The Word print left a file of the same name. Unless it goes first, the check below could
        // pass on that old file.
        std::remove(output.c_str());
        args = PrintArguments(output, true);
        wpsDocument.Call(446, "PrintOut", args);
        // A missing file makes head print nothing to standard output, so this fails also when no
        // file was written.
        EXPECT_EQ(CommandOutput("head -c 4 '" + output + "'"), "%!PS");
        // Printing to a file without a name, and to a printer no queue
        // stands for, are automation errors.
        for (const char* name : {"", "|touch pwned", "%stdout", "relative.ps"}) {
            // The empty name leaves argument 3 missing while argument 10 still asks for a file.
            // None of the other three names starts with a slash, so none is an absolute path.
            args = PrintArguments(name, true);
            EXPECT_THROW(doc.Call(109, "PrintOut", args), AutomationError) << name;
        }
        // Setting an unknown printer has to succeed, as an exception here would end the test. The
        // error is expected only from the print.
        app.Put(66, "ActivePrinter", AutoVariant(u"No Such Printer"));
        args = PrintArguments("", false);
        // Id 446 is used here on the Word document, which printed through 109 above, and with
        // print to file off the job needs a queue.
        EXPECT_THROW(doc.Call(446, "PrintOut", args), AutomationError);
    }
    // Zero means that every object handed out was given back once the wrappers in the block were
    // gone. An object leaked by any call above shows up here.
    EXPECT_EQ(host->LiveObjects(), 0u);
    // The folder is removed with rmdir, which works only on an empty one, so the file has to go
    // first.
    std::remove(output.c_str());
    ::rmdir(folder.c_str());
}

TEST(FakePresentation, DescribedSlidesAnswerAsPowerPoint)
{
    // The sizes are given as whole numbers but are read back below as doubles.
    auto host = CFakeHost::FromText(R"({"presentation": {"width": 720, "height": 405,
        "slides": [{"title": "One"}, {"title": "Two"}, {"title": "Three"}]}})");
    auto provider = CFakeHost::Provider(host);
    {
        const DispatchLite app(provider, provider->Create(u"PowerPoint.Application"));
        // The arguments are by position: the path, then read-only, untitled and with-window as
        // integers.
        std::vector<AutoArg> open = {{std::u16string(u"/tmp/deck.pptx"), false}, {int32_t(1), false},
                                     {int32_t(0), false}, {int32_t(0), false}};
        // The collection is kept in a variable because its Count is read again after the
        // presentation is closed.
        const DispatchLite presentations = app.GetObject(2001, "Presentations");
        const DispatchLite deck = presentations.Wrap(presentations.Call(2004, "Open", open), "Open");
        EXPECT_EQ(deck.GetObject(2011, "Slides").Get(11, "Count").AsInt32("Count"), 3);
        const DispatchLite setup = deck.GetObject(2012, "PageSetup");
        EXPECT_EQ(setup.Get(2005, "SlideWidth").AsDouble("SlideWidth"), 720.0);
        EXPECT_EQ(setup.Get(2004, "SlideHeight").AsDouble("SlideHeight"), 405.0);
        const DispatchLite options = deck.GetObject(2033, "PrintOptions");
        // The options accept and return any name, even one that has no queue; the name is put to
        // use only when printing.
        options.Put(2015, "ActivePrinter", AutoVariant(u"No Such Printer"));
        EXPECT_EQ(options.Get(2015, "ActivePrinter").AsString("ActivePrinter"), u"No Such Printer");
        // Slides beyond the presentation, and a printer no queue stands for.
        std::vector<AutoArg> print = {{int32_t(2), false}, {int32_t(4), false}, {std::u16string(), false},
                                      {int32_t(1), false}, {int32_t(0), false}};
        EXPECT_THROW(deck.Call(2034, "PrintOut", print), AutomationError);
        // The first two arguments are the first and last slide. With 2 to 3 the range fits the
        // three slides, which leaves the printer name as the reason for the error.
        print[1] = {int32_t(3), false};
        EXPECT_THROW(deck.Call(2034, "PrintOut", print), AutomationError);
        // Closing must also take the presentation out of the collection, so Count falls from one
        // to zero.
        deck.Call(2039, "Close");
        EXPECT_EQ(presentations.Get(11, "Count").AsInt32("Count"), 0);
        // Quit comes while the wrappers still hold their objects. They are released at the end of
        // the block, and the count after it must still reach zero.
        app.Call(2021, "Quit");
    }
    EXPECT_EQ(host->LiveObjects(), 0u);
}

// The WPS presentation program over the same description: Open is 2005
// (a path, a missing argument and three ints), PrintOut takes eight.
TEST(FakePresentation, DescribedSlidesAnswerAsTheWpsPresentationProgram)
{
    auto host = CFakeHost::FromText(R"({"presentation": {"slides": [{"title": "One"}, {"title": "Two"}]}})");
    auto provider = CFakeHost::Provider(host);
    {
        const DispatchLite app(provider, provider->Create(u"WPP.Application"));
        const DispatchLite presentations = app.GetObject(2001, "Presentations");
        std::vector<AutoArg> open = {{std::u16string(u"/tmp/out.ps.dps"), false},
                                     {AutoVariant::MissingArgument(), false},
                                     {int32_t(1), false},
                                     {int32_t(0), false},
                                     {int32_t(0), false}};
        const DispatchLite deck = presentations.Wrap(presentations.Call(2005, "Open", open), "Open");
        EXPECT_EQ(deck.GetObject(2011, "Slides").Get(11, "Count").AsInt32("Count"), 2);
        deck.GetObject(2033, "PrintOptions").Put(2015, "ActivePrinter", AutoVariant(u"No Such Printer"));
        // Slides 1 to 2 are the whole presentation, so the range is valid and only the printer can
        // be refused.
        std::vector<AutoArg> print = {{int32_t(1), false}, {int32_t(2), false}, {std::u16string(), false},
                                      {int32_t(1), false}, {int32_t(0), false}, {int32_t(0), false},
                                      {int32_t(0), false}, {int32_t(0), false}};
        EXPECT_THROW(deck.Call(2034, "PrintOut", print), AutomationError) << "no queue for that printer";
        deck.Call(2039, "Close");
        EXPECT_EQ(presentations.Get(11, "Count").AsInt32("Count"), 0);
        app.Call(2021, "Quit");
    }
    EXPECT_EQ(host->LiveObjects(), 0u);
}

// A described Visio drawing: the alert switch, Version, Documents.Open,
// the active printer saved and set, PrintOut to a file as PostScript (one
// page a drawing page), Close and Quit.
TEST(FakeVisio, DescribedDrawingPrintsToAFile)
{
    std::error_code ec;
    const std::string folder = platform::CreateTempFolder("", "fake-visio", ec);
    ASSERT_FALSE(folder.empty());
    auto host = CFakeHost::FromText(R"({"drawing": {"version": "15.0", "width": 792, "height": 612,
        "pages": [{"title": "Floor plan"}, {"title": "Wiring"}, {"title": "Legend"}]}})");
    auto provider = CFakeHost::Provider(host);
    {
        const DispatchLite app(provider, provider->Create(u"Visio.Application"));
        app.Put(67, "AlertResponse", false);
        EXPECT_EQ(app.Get(14, "Version").AsString("Version"), u"15.0");
        const DispatchLite documents = app.GetObject(4, "Documents");
        const DispatchLite drawing = documents.CallObject(5, "Open", {std::u16string(u"/tmp/plan.vsd")});
        // The description sets no printer, so "Office Printer" is the fake's default for Visio. It
        // is saved here and put back after printing.
        const std::u16string saved = app.Get(0x60020070, "ActivePrinter").AsString("ActivePrinter");
        EXPECT_EQ(saved, u"Office Printer");
        app.Put(0x60020070, "ActivePrinter", AutoVariant(u"Korrind ZID Converter"));
        const std::string out = folder + "/plan.ps";
        // By position: range, first page, last page, scaling, printer name (4), print to file (5),
        // output path (6), copies, collate and colour as black. Position 6 is the one changed for
        // the refused print below.
        std::vector<AutoArg> print = {{int32_t(0), false},
                                      {int32_t(0), false},
                                      {int32_t(0), false},
                                      {false, false},
                                      {std::u16string(u"Korrind ZID Converter"), false},
                                      {true, false},
                                      {std::u16string(out.begin(), out.end()), false},
                                      {int32_t(1), false},
                                      {false, false},
                                      {false, false}};
        drawing.Call(0x600200D0, "PrintOut", print);
        std::ifstream in(out, std::ios::binary);
        std::stringstream ps;
        ps << in.rdbuf();
        EXPECT_EQ(ps.str().substr(0, 4), "%!PS");
        // The document's page total has to match the three described pages, although the first and
        // last page are both passed as 0.
        EXPECT_NE(ps.str().find("%%Pages: 3"), std::string::npos);
        // A relative output path is refused (Ghostscript would take "|..." as a pipe).
        print[6] = {std::u16string(u"|touch x"), false};
        EXPECT_THROW(drawing.Call(0x600200D0, "PrintOut", print), AutomationError);
        // The saved printer is put back before Close and Quit, while the application still takes
        // calls.
        app.Put(0x60020070, "ActivePrinter", AutoVariant(saved));
        drawing.Call(23, "Close");
        app.Call(9, "Quit");
    }
    EXPECT_EQ(host->LiveObjects(), 0u);
    // Removes the folder together with the PostScript file in it. The check for an empty name at
    // the top keeps this from running without a folder.
    std::system(("rm -rf '" + folder + "'").c_str());
}

// Printing to a queue: the job reaches the private print server's queue
// whose description the active printer names, and completes there.
TEST(FakePrinting, WordPrintOutReachesTheActivePrintersQueue)
{
    // This socket is passed with -h to each lpadmin and lpstat call, which keeps the test on the
    // private server and off the machine's own queues.
    const std::string socket = platform::PrivatePrintServerSocket();
    if (socket.empty())
        GTEST_SKIP() << "needs the private print server (the print_server fixture)";
    // The process id keeps test runs going on at the same time from sharing a queue and counting
    // each other's jobs.
    const std::string queue = "dravo_fake_word_" + std::to_string(::getpid());
    // The -D text is the name that the programs below use as their printer. After -p, -E enables
    // the queue and lets it accept jobs; before -p it would ask for encryption instead. The
    // file:/dev/null device swallows the output, so jobs can complete without a printer.
    ASSERT_EQ(std::system(("lpadmin -h '" + socket + "' -p " + queue +
                           " -D 'Korrind Fake Word Printer' -E -v file:/dev/null > /dev/null 2>&1")
                              .c_str()),
              0);
    auto host = CFakeHost::FromText(kDescribed);
    auto provider = CFakeHost::Provider(host);
    {
        const DispatchLite app(provider, provider->Create(u"Word.Application"));
        app.Put(66, "ActivePrinter", AutoVariant(u"Korrind Fake Word Printer"));
        // No file name and print to file off, so the pages go to the queue of the active printer.
        // This makes the first of the three jobs.
        std::vector<AutoArg> args = PrintArguments("", false);
        EXPECT_NO_THROW(app.GetObject(3, "ActiveDocument").Call(109, "PrintOut", args));
    }
    // Two slides of a presentation and one sheet of a workbook.
    auto deckHost = CFakeHost::FromText(R"({"presentation": {"slides": [{"title": "One"}, {"title": "Two"}]}})");
    auto bookHost = CFakeHost::FromText(R"({"workbook": {"sheets": [{"name": "Sales"}]}})");
    {
        auto deckProvider = CFakeHost::Provider(deckHost);
        // The application and the Presentations collection are temporaries, gone after this
        // statement; the presentation has to stay usable without them.
        const DispatchLite deck = DispatchLite(deckProvider, deckProvider->Create(u"PowerPoint.Application"))
                                      .GetObject(2001, "Presentations")
                                      .CallObject(2004, "Open", {std::u16string(u"deck.pptx"), int32_t(1), int32_t(0), int32_t(0)});
        // The options object lives only for this statement, so the printer name has to stay with
        // the presentation. Otherwise the print below would miss the queue and the job count would
        // fall short.
        deck.GetObject(2033, "PrintOptions").Put(2015, "ActivePrinter", AutoVariant(u"Korrind Fake Word Printer"));
        // Both slides must travel as one job, since the final count allows one job for each of the
        // three prints.
        EXPECT_NO_THROW(deck.Call(2034, "PrintOut", {int32_t(1), int32_t(2), std::u16string(), int32_t(1), int32_t(0)}));
        auto bookProvider = CFakeHost::Provider(bookHost);
        const DispatchLite sheet = DispatchLite(bookProvider, bookProvider->Create(u"Excel.Application"))
                                       .GetObject(572, "Workbooks")
                                       .CallObject(682, "Open", {std::u16string(u"book.xlsx")})
                                       .GetObject(485, "Worksheets")
                                       .CallObject(170, "Item", {int16_t(1)});
        // Here the printer is passed as argument 4 of the call itself instead of being set on a
        // property first; the other seven stay missing.
        std::vector<AutoArg> print(8, AutoArg{AutoVariant::MissingArgument(), true});
        print[4] = {std::u16string(u"Korrind Fake Word Printer"), false};
        EXPECT_NO_THROW(sheet.Call(1772, "PrintOut", print));
    }
    // Three jobs complete on the queue.
    size_t jobs = 0;
    // Jobs complete some time after PrintOut returns, so the queue is polled: at most 100 rounds
    // with a pause of 0.1 s, about ten seconds plus the time lpstat takes. The loop stops as soon
    // as three jobs are seen.
    for (int k = 0; k < 100 && jobs < 3; ++k) {
        // The -W option only affects an -o that follows it, so their order matters.
        const std::string completed = CommandOutput("lpstat -h '" + socket + "' -W completed -o " + queue + " 2>/dev/null");
        // Each listing repeats the jobs already completed, so the count starts afresh. Otherwise
        // one job seen in three rounds would pass for three.
        jobs = 0;
        // Job names are the queue name, a dash and a number, so counting the name with its dash
        // counts the jobs.
        for (size_t at = completed.find(queue + "-"); at != std::string::npos; at = completed.find(queue + "-", at + 1))
            ++jobs;
        if (jobs < 3)
            ::usleep(100000);
    }
    EXPECT_EQ(jobs, 3u) << "completed jobs on " << queue;
    // The checks since the queue was made are non-fatal, so the queue is removed also when one of
    // them fails.
    std::system(("lpadmin -h '" + socket + "' -x " + queue + " > /dev/null 2>&1").c_str());
}

TEST(FakeWorkbook, DescribedSheetsOfBothHosts)
{
    // One row for each spreadsheet program: its description, its program name and its member ids.
    // The same steps run over both rows, as the programs share the member names but not the
    // numbers; Workbooks is 572 in Excel and 0x111000 in ET.
    struct Host {
        const char* model;
        const char16_t* progId;
        int32_t workbooks, open, worksheets, count, item, visible;
    } hosts[] = {
        {R"({"workbook": {"sheets": [{"name": "Sales"}, {"name": "Hidden", "visible": false}]}})", u"Excel.Application",
         572, 682, 485, 118, 170, 558},
        {R"({"workbook": {"host": "et", "sheets": [{"name": "Sales", "rows": 4, "columns": 2, "firstCell": "Q1"},
                                                   {"name": "Hidden", "visible": false}]}})",
         u"ET.Application", 0x111000, 0x222002, 0x311003, 0x421001, 0x421002, 0x51100F},
    };
    for (const Host& h : hosts) {
        auto host = CFakeHost::FromText(h.model);
        auto provider = CFakeHost::Provider(host);
        {
            const DispatchLite app(provider, provider->Create(h.progId));
            const DispatchLite books = app.GetObject(h.workbooks, "Workbooks");
            std::vector<AutoArg> open = {{std::u16string(u"/tmp/book.xlsx"), false}};
            const DispatchLite book = books.Wrap(books.Call(h.open, "Open", open), "Open");
            const DispatchLite sheets = book.GetObject(h.worksheets, "Worksheets");
            // The count takes in the hidden sheet. The check is fatal because the lookup of the
            // second sheet below relies on it.
            ASSERT_EQ(sheets.Get(h.count, "Count").AsInt32("Count"), 2);
            const DispatchLite first = sheets.CallObject(h.item, "Item", {int16_t(1)});
            const DispatchLite second = sheets.CallObject(h.item, "Item", {int16_t(2)});
            // "Sales" is described without a visible key, so this also checks that sheets are
            // visible by default.
            EXPECT_TRUE(first.Get(h.visible, "Visible").AsBool("Visible"));
            EXPECT_FALSE(second.Get(h.visible, "Visible").AsBool("Visible"));
            // 572 is the Excel row's Workbooks id, so this block runs only for ET, whose
            // description alone gives rows, columns and a first cell.
            if (h.workbooks != 572) {
                const DispatchLite used = first.GetObject(0x511005, "UsedRange");
                EXPECT_EQ(used.Get(0xC11025, "Rows").AsInt32("Rows"), 4);
                EXPECT_EQ(used.CallObject(0xC11024, "Item", {int32_t(1), int32_t(1)}).Get(0xC11005, "Text").AsString("Text"),
                          u"Q1");
            }
            // A printer no queue stands for is an automation error.
            std::vector<AutoArg> print(8, AutoArg{AutoVariant::MissingArgument(), true});
            print[4] = {std::u16string(u"No Such Printer"), false};
            // The PrintOut id is not in the table but chosen here by the same 572 test, so a row
            // for a third program would need a change here too.
            EXPECT_THROW(first.Call(h.workbooks == 572 ? 1772 : 0x512002, "PrintOut", print), AutomationError);
        }
        EXPECT_EQ(host->LiveObjects(), 0u);
    }
}
