// RichInput: the host filters over the scripted fake host (in this process,
// with short waits), and the plug-in through ipn-host.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PlugInTestSupport.h"
#include "PlugInText.h"
#include "PsTempFile.h"
#include "RichFilters.h"
#include "platform/automation/Dispatch.h"

namespace {

using ipntest::Folder;
using ipntest::Quoted;

// Records the estimator's calls in order.
class RecordingEstimator final : public IProgressEstimator {
public:
    void BeginEstimate() override { calls.push_back("begin"); }
    void SetPageCount(int pages) override { calls.push_back("count " + std::to_string(pages)); }
    // Weights are logged in tenths, cut to whole numbers, so 2.0 appears as "20" and 3.0 as "30".
    // This keeps float formatting out of the expected strings.
    void SetPageWeights(int pages, const float* weights) override
    {
        std::string text = "weights";
        for (int k = 0; k < pages; ++k)
            text += " " + std::to_string(int(weights[k] * 10));
        calls.push_back(text);
    }
    void EndEstimate() override { calls.push_back("end"); }
    void ClearPages() override { calls.push_back("clear"); }
    std::vector<std::string> calls;
};

// The number of pages Ghostscript finds in a PostScript file.
int GhostscriptPages(const std::string& path)
{
    // The bbox device reports one box for each page on standard error, hence the redirection into
    // the pipe. The anchored pattern leaves out the %%HiResBoundingBox lines, which would
    // otherwise double the count.
    const std::string boxes =
        ipntest::RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + Quoted(path) + " 2>&1 | grep -c '^%%BoundingBox'");
    return std::atoi(boxes.c_str());
}

// Runs the filters inside the test process. A test first calls Model, which points the automation
// layer at a scripted host, then Print, and then inspects the host's call log, the PostScript and
// the estimator's record.
class RichFilters : public testing::Test {
protected:
    // The temporary files go to a runtime folder of the test's own.
    void SetUp() override
    {
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        // An unset variable and an empty one are both stored as an empty string, and TearDown
        // unsets the variable in either case.
        m_savedRuntime = runtime != nullptr ? runtime : "";
        std::filesystem::create_directories(m_root / "runtime");
        // A runtime folder is by convention open to its owner only, so the mode is set explicitly
        // instead of being left to the umask.
        chmod((m_root / "runtime").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (m_root / "runtime").c_str(), 1);
    }
    void TearDown() override
    {
        // The override and the environment belong to the whole process, so both are reset to keep
        // one test's fake host and folder out of the next.
        platform::automation::SetAutomationHostOverride("");
        if (m_savedRuntime.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", m_savedRuntime.c_str(), 1);
    }
    // The model with its call log; the fake host serves it from now on.
    void Model(const std::string& json)
    {
        const std::string path = m_root / "model.json";
        std::string text = json;
        // The log path is inserted before the last closing brace, which belongs to the outermost
        // object: {"word": {}} becomes {"word": {}, "callLog": "..."}. The added text starts with
        // a comma, so the model needs at least one member of its own.
        text.insert(text.rfind('}'), ", \"callLog\": \"" + Log() + "\"");
        ipntest::WriteFile(path, text);
        platform::automation::SetAutomationHostOverride("fake:" + path);
    }
    std::string Log() const { return m_root / "calls.log"; }
    std::string Calls() const { return ipntest::ReadFile(Log()); }
    // Prints the source; the PostScript it made in *output.
    int Print(const std::string& source, std::string* output = nullptr, IProgressEstimator* estimator = nullptr)
    {
        std::unique_ptr<ipn::CFileMapping> reader;
        // The short timing keeps the failing starts and waits from slowing the tests down.
        const int code = ipn::PrintSourceToTemporaryFile(source, estimator, reader, ipn::RichTiming{1, 1});
        // The reader can still be empty after a failure, in which case *output keeps its former
        // content.
        if (reader) {
            if (output != nullptr)
                *output = ipntest::ReadFile(reader->Path());
            // The content is read before this call, because discarding the reader also gives up
            // its temporary file; the hidden-sheet test checks that the folder is empty
            // afterwards.
            reader->Discard();
        }
        return code;
    }
    Folder m_root;
    std::string m_savedRuntime;
};

// The last extension picks the host, without regard to case; the start
// error tells which host was asked for.
TEST_F(RichFilters, ExtensionChoosesTheHost)
{
    // With no program registered each start must fail, and the code of that failure reveals which
    // host was chosen. No source file has to exist for this.
    Model(R"({"progIds": {}, "objects": {}})");
    struct Case {
        const char* name;
        int code;
    };
    // "archive.tar.rtf" shows that the last extension counts, and "folder.doc/file" that a dot in
    // a folder name does not.
    for (Case c : {Case{"report.DOCX", ipn::kWordStartFailed}, Case{"archive.tar.rtf", ipn::kWordStartFailed},
                   Case{"page.mht", ipn::kWordStartFailed}, Case{"old.doc", ipn::kWordStartFailed},
                   Case{"book.Xls", ipn::kExcelStartFailed}, Case{"book.xlsx", ipn::kExcelStartFailed},
                   Case{"deck.ppt", ipn::kPowerPointStartFailed}, Case{"deck.PPTX", ipn::kPowerPointStartFailed},
                   Case{"plan.vsd", ipn::kVisioStartFailed}, Case{"noextension", ipn::kRichNoFilter},
                   Case{"notes.txt", ipn::kRichNoFilter}, Case{"folder.doc/file", ipn::kRichNoFilter}}) {
        EXPECT_EQ(Print(m_root / c.name), c.code) << c.name;
        // The factory must agree with the print: it gives null exactly for the names that have no
        // filter.
        EXPECT_EQ(ipn::CreateFileFilter(c.name, nullptr) != nullptr, c.code != ipn::kRichNoFilter) << c.name;
    }
    // Five attempts at each start.
    const std::string calls = Calls();
    size_t starts = 0;
    for (size_t at = calls.find("create"); at != std::string::npos; at = calls.find("create", at + 1))
        ++starts;
    // Nine of the twelve names lead to a host, and five attempts at each make 45. The factory
    // calls in the loop above must therefore not start anything themselves.
    EXPECT_EQ(starts, 5u * 9u) << calls;
}

TEST_F(RichFilters, WordDocumentPrintsToTheFileAndPutsThePrinterBack)
{
    // Each paragraph sits on its own page, so page count, estimate and Ghostscript's result must
    // all come to 3.
    Model(R"({"word": {"activePrinter": "Office Printer", "paragraphs": [
        {"text": "First", "page": 1}, {"text": "Second", "page": 2}, {"text": "Third", "page": 3}]}})");
    RecordingEstimator estimator;
    std::string output;
    ASSERT_EQ(Print(m_root / "report.docx", &output, &estimator), 0) << Calls();
    EXPECT_EQ(output.substr(0, 4), "%!PS");
    ipntest::WriteFile(m_root / "out.ps", output);
    EXPECT_EQ(GhostscriptPages(m_root / "out.ps"), 3);
    // The whole sequence is compared, so order matters: old pages are cleared before the count,
    // and the count comes before the weights. Each Word page weighs 2.0.
    EXPECT_EQ(estimator.calls, (std::vector<std::string>{"begin", "clear", "count 3", "weights 20 20 20", "end"}));
    const std::string calls = Calls();
    // Opened read-only, printed to the file in the background, the printer set and put back.
    EXPECT_NE(calls.find("call documents 12 Open (bstr&:\"" + (m_root / "report.docx") + "\", missing&, bool&:-1,"),
              std::string::npos)
        << calls;
    // This and the next check only prove that both settings were made; the log search does not
    // compare their order.
    EXPECT_NE(calls.find("put app 66 ActivePrinter (bstr:\"Korrind ZID Converter\")"), std::string::npos) << calls;
    EXPECT_NE(calls.find("put app 66 ActivePrinter (bstr:\"Office Printer\")"), std::string::npos) << calls;
    // The first argument is the background flag, where -1 is automation's value for true.
    EXPECT_NE(calls.find("call doc 109 PrintOut (bool&:-1, missing&, missing&, bstr&:"), std::string::npos) << calls;
    EXPECT_NE(calls.find("call doc 1105 Close (i2:0, missing, missing)"), std::string::npos) << calls;
    EXPECT_NE(calls.find("call app 1105 Quit"), std::string::npos) << calls;
}

TEST_F(RichFilters, WordWithoutParagraphsCountsOnePageAndKeepsTheVirtualPrinter)
{
    // The active printer is already the virtual one, spelled in other letter case. The names must
    // compare as equal, so that the printer is neither set nor put back.
    Model(R"({"word": {"activePrinter": "KORRIND zid CONVERTER", "paragraphs": []}})");
    RecordingEstimator estimator;
    ASSERT_EQ(Print(m_root / "empty.rtf", nullptr, &estimator), 0) << Calls();
    // A document without paragraphs offers no page number to read, yet the estimate still needs
    // one page of weight 2.0.
    EXPECT_EQ(estimator.calls, (std::vector<std::string>{"begin", "clear", "count 1", "weights 20", "end"}));
    EXPECT_EQ(Calls().find("put app 66"), std::string::npos) << Calls();
}

// Faults mended: a document that does not open and a print that never
// writes are errors, no longer an empty success.
TEST_F(RichFilters, DocumentThatDoesNotOpenOrPrintsNothingIsAnError)
{
    Model(R"({"word": {"paragraphs": [{"text": "x"}]},
              "failures": [{"object": "documents", "dispid": 12, "op": "call", "nth": 0, "code": -2147352567, "text": "damaged"}]})");
    EXPECT_EQ(Print(m_root / "damaged.doc"), ipn::kWordOpenFailed);
    // Word must be told to quit even though no document was opened, or the started program would
    // stay behind.
    EXPECT_NE(Calls().find("call app 1105 Quit"), std::string::npos);
    // A printer that writes nothing: printed again in the foreground, then an error.
    Model(R"({"progIds": {"Word.Application": "app"}, "objects": {
        "app": {"6": {"get": {"t": "obj", "v": "documents"}}, "66": {"get": {"t": "bstr", "v": "Office Printer"}, "put": true},
                "1105": {"call": {"t": "empty"}}},
        "documents": {"12": {"call": {"t": "obj", "v": "doc"}}},
        "doc": {"16": {"get": {"t": "obj", "v": "paragraphs"}}, "109": {"call": {"t": "empty"}}, "1105": {"call": {"t": "empty"}}},
        "paragraphs": {"2": {"get": {"t": "i4", "v": 0}}}}})");
    // This model spells out its objects by hand so that PrintOut succeeds but no file ever
    // appears, which only the wait for output can notice.
    EXPECT_EQ(Print(m_root / "silent.docx"), ipn::kRichNoOutput);
    const std::string calls = Calls();
    // The flag 0 marks the second attempt, made in the foreground after the background print
    // brought nothing.
    EXPECT_NE(calls.find("call doc 109 PrintOut (bool&:0,"), std::string::npos) << calls;
    // The user's printer has to be restored on the failing path too.
    EXPECT_NE(calls.find("put app 66 ActivePrinter (bstr:\"Office Printer\")"), std::string::npos) << calls;
    // An automation error anywhere is 20000.
    Model(R"({"word": {"paragraphs": [{"text": "x"}]},
              "failures": [{"object": "doc", "dispid": 109, "op": "call", "nth": 0, "code": -2147352567, "text": "jam"}]})");
    // Here PrintOut itself fails, which must give a different code from a print that succeeds
    // without output.
    EXPECT_EQ(Print(m_root / "jam.docx"), ipn::kRichAutomationFailed);
}

// Three sheets, the second hidden: the first and third printed one by one
// and joined, each with its last 8 bytes zeroed, then "\n%%EOF\n".
TEST_F(RichFilters, ExcelJoinsTheShownSheetsWhenOneIsHidden)
{
    Model(R"({"workbook": {"sheets": [{"name": "North", "firstCell": "A"}, {"name": "Hidden", "visible": false},
                                      {"name": "South", "firstCell": "C"}]}})");
    RecordingEstimator estimator;
    std::string output;
    ASSERT_EQ(Print(m_root / "sales.xlsx", &output, &estimator), 0) << Calls();
    const std::string calls = Calls();
    // Sheets are numbered by their place in the workbook, hidden ones included, so the shown ones
    // are sheet1 and sheet3.
    EXPECT_NE(calls.find("call sheet1 1772 PrintOut"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("call sheet2 1772 PrintOut"), std::string::npos) << calls;
    EXPECT_NE(calls.find("call sheet3 1772 PrintOut"), std::string::npos) << calls;
    EXPECT_NE(calls.find("call workbook 277 Close (bool:0, missing, bool:0)"), std::string::npos) << calls;
    EXPECT_NE(calls.find("call app 302 Quit"), std::string::npos) << calls;
    ASSERT_TRUE(output.ends_with("\n%%EOF\n"));
    // The search starts at 1 to pass over the header at offset 0. A second header marks the joined
    // sheet, and a third would mean that the hidden one was printed as well.
    const size_t second = output.find("%!PS", 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(output.find("%!PS", second + 1), std::string::npos);
    EXPECT_EQ(output.substr(0, 4), "%!PS");
    // The eight bytes just before the second header are the zeroed end of the first sheet's
    // PostScript.
    EXPECT_EQ(output.substr(second - 8, 8), std::string(8, '\0'));
    // The closing "\n%%EOF\n" is 7 bytes long, so the zeroed end of the last sheet starts 8 + 7 =
    // 15 bytes before the end.
    EXPECT_EQ(output.substr(output.size() - 15, 8), std::string(8, '\0'));
    // The expected count is 3 although only two sheets are printed. The first entry weighs 3.0 and
    // the other two 2.0.
    EXPECT_EQ(estimator.calls, (std::vector<std::string>{"begin", "clear", "count 3", "weights 30 20 20", "end"}));
    // The piece file goes with the print.
    EXPECT_TRUE(std::filesystem::is_empty(m_root / "runtime/Dravo"));
}

TEST_F(RichFilters, ExcelWithEverySheetShownPrintsTheSheetsAtOnce)
{
    Model(R"({"workbook": {"sheets": [{"name": "One"}, {"name": "Two"}]}})");
    std::string output;
    ASSERT_EQ(Print(m_root / "book.xls", &output), 0) << Calls();
    ipntest::WriteFile(m_root / "out.ps", output);
    EXPECT_EQ(GhostscriptPages(m_root / "out.ps"), 2);
    const std::string calls = Calls();
    // With nothing hidden, a single PrintOut on the whole collection is enough and no pieces have
    // to be joined.
    EXPECT_NE(calls.find("call worksheets 1772 PrintOut (missing, missing, missing, bool:0, bstr:\"Korrind ZID Converter\", "
                         "bool:-1, missing, bstr:"),
              std::string::npos)
        << calls;
    // Printing a sheet singly on top of that would give its pages twice.
    EXPECT_EQ(calls.find("call sheet1 1772"), std::string::npos) << calls;
}

TEST_F(RichFilters, HostVersionsTooOldAndWorkbookThatDoesNotOpen)
{
    // Version 8.0 lies below the lowest Excel accepted, which is 9. For Visio 10.0 is refused
    // here, while the printing test further down gets through with 15.0.
    Model(R"({"workbook": {"version": "8.0", "sheets": [{"name": "One"}]}})");
    EXPECT_EQ(Print(m_root / "old.xls"), ipn::kExcelTooOld);
    Model(R"({"drawing": {"version": "10.0", "pages": [{"title": "Plan"}]}})");
    EXPECT_EQ(Print(m_root / "old.vsd"), ipn::kVisioTooOld);
    Model(R"({"workbook": {"sheets": [{"name": "One"}]},
              "failures": [{"object": "workbooks", "dispid": 682, "op": "call", "nth": 0, "code": -2147352567, "text": "bad"}]})");
    // The version passes in this model, so the failure comes from opening the workbook and must
    // have its own code.
    EXPECT_EQ(Print(m_root / "bad.xlsx"), ipn::kExcelOpenFailed);
}

TEST_F(RichFilters, PowerPointAndVisioPrintToTheFile)
{
    Model(R"({"presentation": {"slides": [{"title": "One"}, {"title": "Two"}]}})");
    RecordingEstimator estimator;
    std::string output;
    ASSERT_EQ(Print(m_root / "deck.pptx", &output, &estimator), 0) << Calls();
    ipntest::WriteFile(m_root / "deck.ps", output);
    EXPECT_EQ(GhostscriptPages(m_root / "deck.ps"), 2);
    // Slides weigh 3.0 each, against 2.0 for a Word page.
    EXPECT_EQ(estimator.calls, (std::vector<std::string>{"begin", "clear", "count 2", "weights 30 30", "end"}));
    std::string calls = Calls();
    // PowerPoint takes the printer through the presentation's print options, not through the
    // application as Word does.
    EXPECT_NE(calls.find("put printOptions 2015 ActivePrinter (bstr:\"Korrind ZID Converter\")"), std::string::npos) << calls;
    EXPECT_NE(calls.find("call app 2021 Quit"), std::string::npos) << calls;

    Model(R"({"drawing": {"version": "15.0", "activePrinter": "Office Printer", "pages": [{"title": "Plan"}, {"title": "Wiring"}, {"title": "Legend"}]}})");
    RecordingEstimator unused;
    ASSERT_EQ(Print(m_root / "plan.vsd", &output, &unused), 0) << Calls();
    ipntest::WriteFile(m_root / "plan.ps", output);
    EXPECT_EQ(GhostscriptPages(m_root / "plan.ps"), 3);
    // The Visio print is given an estimator but must leave it alone, without even a begin or an
    // end.
    EXPECT_TRUE(unused.calls.empty());
    calls = Calls();
    EXPECT_NE(calls.find("put app 67 AlertResponse (bool:0)"), std::string::npos) << calls;
    EXPECT_NE(calls.find("ActivePrinter (bstr:\"Office Printer\")"), std::string::npos) << calls;
    EXPECT_NE(calls.find("call app 9 Quit"), std::string::npos) << calls;
}

// The wait ends: a file that stays missing, unreadable or empty.
TEST(RichWait, EndsOnContentAndIsBoundedOtherwise)
{
    Folder root;
    EXPECT_FALSE(ipn::WaitForOutputFile(root / "missing.ps", 1));
    ipntest::WriteFile(root / "empty.ps", "");
    // An empty file counts as no output yet, so existence alone does not end the wait with
    // success.
    EXPECT_FALSE(ipn::WaitForOutputFile(root / "empty.ps", 1));
    ipntest::WriteFile(root / "locked.ps", "%!PS\n");
    chmod((root / "locked.ps").c_str(), 0200);
    // Root can read the file in spite of its mode, so the refusal is only tested where the
    // permission really takes effect.
    if (access((root / "locked.ps").c_str(), R_OK) != 0) {
        EXPECT_FALSE(ipn::WaitForOutputFile(root / "locked.ps", 1));
    }
    chmod((root / "locked.ps").c_str(), 0600);
    // The same file succeeds once it is readable, which shows that the permission alone held up
    // the wait.
    EXPECT_TRUE(ipn::WaitForOutputFile(root / "locked.ps", 1));
}

// Runs the built plug-in inside ipn-host, a separate process that the in-process override cannot
// reach. The fake host is therefore named in a registry file, and both the file and the runtime
// folder are passed through the environment.
class RichInputPlugIn : public testing::Test {
protected:
    ipntest::HostRun Run(const std::string& source, const std::string& model)
    {
        ipntest::WriteFile(m_root / "model.json", model);
        // The value has the same "fake:" form as the override in the in-process tests, followed by
        // the path of the model.
        ipntest::WriteFile(m_root / "registry.ini", "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Automation]\nHost = \"fake:" +
                                                        (m_root / "model.json") + "\"\n");
        std::filesystem::create_directories(m_root / "runtime");
        chmod((m_root / "runtime").c_str(), 0700);
        // The environment string is split by the shell, so its paths are quoted one by one. LANG
        // is fixed to keep the messages independent of the tester's locale.
        return ipntest::RunPlugIn("RichInput.ipn", source, "--piece 100",
                                  "LANG=C DRAVO_REGISTRY=" + Quoted(m_root / "registry.ini") +
                                      " XDG_RUNTIME_DIR=" + Quoted(m_root / "runtime"));
    }
    Folder m_root;
};

TEST_F(RichInputPlugIn, HostPullsThePrintedPostScript)
{
    // The source itself is never created: the scripted host answers for it, and only the name with
    // its space and parentheses has to survive the way through the shell.
    ipntest::HostRun run = Run(m_root / "a (b).rtf", R"({"word": {"paragraphs": [{"text": "One", "page": 1},
                                                                                   {"text": "Two", "page": 2}]}})");
    ASSERT_EQ(run.status, 0) << run.messages;
    EXPECT_EQ(run.output.substr(0, 4), "%!PS");
    ipntest::WriteFile(m_root / "out.ps", run.output);
    EXPECT_EQ(GhostscriptPages(m_root / "out.ps"), 2);
    // The temporary file goes with the instance.
    EXPECT_TRUE(std::filesystem::is_empty(m_root / "runtime/Dravo"));
}

// Errors reach the host's message sink as the lead text and the detail.
TEST_F(RichInputPlugIn, FailuresAreMessagesNotEmptySuccess)
{
    struct Case {
        const char* source;
        const char* model;
        const char* detail;
    };
    // The three sources fail at different stages: no filter for the extension, a host that is too
    // old, and a document that does not open.
    for (Case c : {Case{"notes.txt", R"({"progIds": {}, "objects": {}})", "未命名的错误"},
                   Case{"old.xls", R"({"workbook": {"version": "8.0", "sheets": []}})", "Excel的版本必须大于等于9"},
                   Case{"bad.doc", R"({"word": {}, "failures": [{"object": "documents", "dispid": 12, "op": "call", "nth": 0,
                                      "code": -2147352567, "text": "bad"}]})",
                        "打开Wrod文件失败"}}) {
        ipntest::HostRun run = Run(m_root / c.source, c.model);
        // Unlike RasterInput on a bad JPEG, a failure here must also show in the exit status.
        EXPECT_EQ(run.status, 2) << c.source;
        EXPECT_EQ(run.output, "") << c.source;
        // The whole error stream is compared, so nothing else may be printed. The detail is
        // converted as the plug-in sends it, and the odd spellings belong to the expected text.
        EXPECT_EQ(run.messages, "message 3: DOC2ZID SubSyster Error" + ipn::ToAnsi(c.detail) + "\n") << c.source;
    }
    // No model is set up for this run, and only the message is checked. The start error for Word
    // carries an English detail, unlike the three cases above.
    ipntest::HostRun refused = ipntest::RunPlugIn("RichInput.ipn", m_root / "a.doc", "--answer wrong", "LANG=C");
    EXPECT_EQ(refused.messages, "message 3: DOC2ZID SubSyster ErrorStart WORD Application Error\n");
}

}  // namespace
