// The merge and split pages in the real main frame, under the private X
// server: filled from a "Meld" text over the channel, edited in place by
// simulated mouse and keys, saved and reopened as task files, and started on
// the real job runner, whose books are read back by the independent reader.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "CancelledDialogs.h"
#include "ChannelBridge.h"
#include "MainIni.h"
#include "MeldPanel.h"
#include "PageCommon.h"
#include "ResultPanel.h"
#include "Pages.h"
#include "SplitPanel.h"
#include "TovikControls.h"
#include "TovikMainFrame.h"
#include "TovikStaticBitmap.h"
#include "UiImages.h"
#include "dravo_gui/GuiTestSupport.h"
#include "dravo_gui/WindowTree.h"
#include "jobdeck/JobDeck.h"
#include "jobdeck/JobModel.h"
#include "mesloc/Mesloc.h"
#include "platform/CodePage.h"
#include "platform/LoopbackClient.h"

namespace {

using namespace dravo::guitest;

// A conversion that fails gives an empty string, not an error, so a badly encoded path shows up
// later as an empty field or a failed comparison.
std::u16string U16(const std::string& s) { return platform::Utf8ToUtf16(s).value_or(std::u16string()); }
std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s).value_or(std::string()); }
std::string U8(const wxString& s) { return s.ToStdString(wxConvUTF8); }

// The fixture owns this record. PagesFactory and RecordingResult keep references to it and write
// into it while the frame runs, so it must outlive the frame.
struct Outcome {
    std::vector<TaskRowRequest> rows;
    std::vector<JobInfoRecord> infos;
    // Keyed by job id: a second path for the same job replaces the first.
    std::map<int, std::u16string> jobFiles;
    // Job ids in the order they were started. WaitForJobs walks this list to find the final record
    // of each job.
    std::vector<int> started;
    CancelledDialogs* dialogs = nullptr;  // the frame's, while it lives
};

// Fills the tabs these tests don't use. The panel belongs to its parent window, which deletes it
// with the other children, so the page keeps a bare pointer and has no destructor of its own.
class PlainPage : public IMainPage
{
public:
    PlainPage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
        : m_panel(new wxPanel(parent, id, pos, size))
    {
    }
    wxWindow* Window() override { return m_panel; }

private:
    wxPanel* m_panel;
};

// The real task list, with what reaches it recorded as well.
class RecordingResult : public IResultPage
{
public:
    // The inner page is the real one, built with the same parent, id and geometry. Window() hands
    // out the inner page's window, so the frame and RowOf see the real panel and not a wrapper.
    RecordingResult(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, Outcome& outcome)
        : m_inner(MakeResultPage(parent, id, pos, size)), m_outcome(outcome)
    {
    }
    wxWindow* Window() override { return m_inner->Window(); }
    int32_t CountPrintedPage(int32_t jobId) override { return m_inner->CountPrintedPage(jobId); }
    void ShowEstimate(const EstimateDisplayRecord& r) override { m_inner->ShowEstimate(r); }
    void ReplayEstimateCall(int32_t jobId, int32_t op) override { m_inner->ReplayEstimateCall(jobId, op); }
    void EndPrintJob(int32_t jobId) override { m_inner->EndPrintJob(jobId); }
    void SetJobFilePath(int32_t jobId, const std::u16string& path) override
    {
        // The four recording methods store first and forward afterwards, so an entry is already in
        // the outcome when the real page reacts to it.
        m_outcome.jobFiles[jobId] = path;
        m_inner->SetJobFilePath(jobId, path);
    }
    void OnJobStarted(int32_t jobId) override
    {
        m_outcome.started.push_back(jobId);
        m_inner->OnJobStarted(jobId);
    }
    void SetJobStartStamp(int32_t jobId, std::chrono::system_clock::time_point when) override
    {
        m_inner->SetJobStartStamp(jobId, when);
    }
    void OnJobInfo(const JobInfoRecord& record) override
    {
        // Stored by value, so the tests can read the record long after the channel message that
        // brought it is gone. Appending may move the vector's storage, which matters to FinalOf.
        m_outcome.infos.push_back(record);
        m_inner->OnJobInfo(record);
    }
    void AddTaskRow(const TaskRowRequest& request) override
    {
        m_outcome.rows.push_back(request);
        m_inner->AddTaskRow(request);
    }
    void RemoveWaitingRow(int32_t jobId) override { m_inner->RemoveWaitingRow(jobId); }
    CResultPanel* Panel() { return dynamic_cast<CResultPanel*>(m_inner->Window()); }

private:
    std::unique_ptr<IResultPage> m_inner;
    Outcome& m_outcome;
};

// The frame asks this factory for its pages and dialogs. Merge and Split get the real
// implementations, other main pages get an empty panel, and the result page is the real one behind
// a recorder.
class PagesFactory : public IPageFactory
{
public:
    explicit PagesFactory(Outcome& outcome) : m_outcome(outcome) {}
    std::unique_ptr<IMainPage> MakePage(PageIndex index, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                        const wxSize& size) override
    {
        if (index == PageIndex::Merge)
            return MakeMeldPage(parent, id, pos, size);
        if (index == PageIndex::Split)
            return MakeSplitPage(parent, id, pos, size);
        return std::make_unique<PlainPage>(parent, id, pos, size);
    }
    std::unique_ptr<IResultPage> MakeResultPage(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                const wxSize& size) override
    {
        return std::make_unique<RecordingResult>(parent, id, pos, size, m_outcome);
    }
    std::unique_ptr<IDialogs> MakeDialogs() override
    {
        // The bare pointer is taken before ownership passes to the caller. Moving the unique_ptr
        // does not move the object, so the tests can set its answer and read its calls as long as
        // the owner keeps it alive.
        auto dialogs = std::make_unique<CancelledDialogs>();
        m_outcome.dialogs = dialogs.get();
        return dialogs;
    }

private:
    Outcome& m_outcome;
};

// Each test calls Open first, because the frame doesn't exist before that. Tests that start jobs
// also call Listen, which brings the runner's records back. Tests that only fill or edit pages
// pass their text straight to the frame and need no channel.
class MeldSplitPages : public ::testing::Test
{
protected:
    // The order counts: settings and templates must be on disk before the language is loaded, the
    // event loop must be active before the frame is shown, and the two handlers must be in place
    // before a page can report anything.
    void Open(const std::string& language)
    {
        // The port is picked anew for each test, so that a run does not depend on one fixed port
        // being free.
        sandbox.WriteFile(sandbox.RegistryFile(),
                          "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n"
                          "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = " +
                              std::to_string(platform::SpareLoopbackPort()) + "\n");
        sandbox.WriteFile(sandbox.DataFolder() + "Sysdata/SysParam.ini",
                          "[LanguageVersion]\r\nLanguage=" + language + "\r\n");
        // The installed templates, as the program's first start copies them.
        for (const char* name : {"QUIR.tpdx", "QUIR(OCR).tpdx", "QUIRA.tpdx", "QUIRM.tpdx"})
            std::filesystem::copy_file(std::string(DRAVO_BIN_DIR) + "/ParamTPL/" + name,
                                       sandbox.DataFolder() + "ParamTPL/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        // The language is held in a cache shared by the whole process. It is read again here,
        // after SysParam.ini is written, so that a CHS test following an ENU one in the same
        // process gets its own language.
        ReloadUILanguage();
        SetLanguage(CachedUILanguage());
        // The toolkit maps windows and follows child processes only while a loop is active.
        loop = std::make_unique<wxGUIEventLoop>();
        active = std::make_unique<wxEventLoopActivator>(loop.get());
        // Message texts are collected and not shown, so that no modal box can stop the test. Most
        // tests check that this list is empty or holds exactly the expected texts.
        SetControlMessageHandler([this](wxWindow*, const wxString& text) { boxes.push_back(U8(text)); });
        // Questions are answered at once with the fixture's answer, which is yes unless a test
        // changes it.
        SetPageQuestionHandler([this](wxWindow*, const wxString& text) {
            questions.push_back(U8(text));
            return answer;
        });
        // The frame is a top-level window and is deleted through Destroy() in TearDown, so no
        // smart pointer may own it.
        frame = new CTovikMainFrame(std::make_unique<PagesFactory>(outcome));
        frame->SetId(kIdMainFrame);
        // WaitForWindows finds the frame by its title. The process id keeps test processes running
        // side by side on one display from picking up each other's window.
        frame->SetTitle("pages-" + language + "-" + std::to_string(::getpid()));
        frame->Show();
        PumpEvents(80);
    }
    void TearDown() override
    {
        // The bridge goes first because its callbacks call into the frame.
        bridge.reset();
        if (frame != nullptr)
            frame->Destroy();
        // Destroy() on a top-level window only queues the deletion. The events must run here,
        // while the loop is still active, for the frame to be really deleted.
        PumpEvents(50);
        // The activator refers to the loop, so it has to go before it.
        active.reset();
        loop.reset();
        // Both handlers capture this fixture, so they are removed before it dies. They stay until
        // now because the closing frame could still call them.
        SetControlMessageHandler(nullptr);
        SetPageQuestionHandler(nullptr);
    }
    // Gives null when the page's window is not the real panel, for example if the factory handed
    // out a PlainPage.
    CMeldPanel* Meld() { return dynamic_cast<CMeldPanel*>(frame->Page(PageIndex::Merge)->Window()); }
    CSplitPanel* Split() { return dynamic_cast<CSplitPanel*>(frame->Page(PageIndex::Split)->Window()); }
    std::string Root(const std::string& name) const { return sandbox.Root() + "/" + name; }
    // Makes three sources: a PNG and a JPEG of one page each and a TIFF of three pages. An ASSERT
    // in a helper leaves just the helper, so after a failure here the calling test still runs on
    // and will fail again on the missing files.
    void MakeImages()
    {
        const std::string images = "/usr/bin/python3 " DRAVO_SOURCE_DIR "/job-runner/tests/make_image.py ";
        // The blank in this name is deliberate test data: it must survive the shell quoting here,
        // the path lengths in the channel text and the job script.
        ASSERT_EQ(std::system((images + "png '" + Root("photo a.png") + "' 8 6").c_str()), 0);
        ASSERT_EQ(std::system((images + "tiff '" + Root("scan.tif") + "' 8 6 3").c_str()), 0);
        ASSERT_EQ(std::system(("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGB', (8, 6), (200, 40, "
                               "10)).save('" + Root("picture.jpg") + "')\"").c_str()),
                  0);
    }
    // Turns the text into the bytes of a channel message: UTF-16, low byte first, with a two-byte
    // zero at the end. For example 'M' (0x4D) becomes 4D 00, and U+540D becomes 0D 54.
    std::vector<uint8_t> Command(const std::u16string& text)
    {
        std::vector<uint8_t> bytes;
        for (char16_t c : text) {
            bytes.push_back(c & 0xFF);
            bytes.push_back(c >> 8);
        }
        bytes.insert(bytes.end(), {0, 0});
        return bytes;
    }
    // Each path is preceded by its length in UTF-16 units, which is how a path with blanks can be
    // told from the next one. For "/t/a b.png", which has 10 units, the result is "Meld 10 /t/a
    // b.png " with the closing blank. The length is taken after the conversion, since the UTF-8
    // byte count differs for non-ASCII names.
    static std::u16string MeldText(const std::vector<std::string>& paths)
    {
        std::u16string text = u"Meld";
        for (const std::string& path : paths) {
            const std::u16string wide = U16(path);
            text += u" " + U16(std::to_string(wide.size())) + u" " + wide;
        }
        return text + u" ";  // the context menu's sender puts a blank after the last path
    }
    void Listen()
    {
        // Two callbacks: raw messages go to the frame's message handler, and job records go to
        // OnJobRecord. The recorded infos that WaitForJobs depends on arrive by the second one.
        bridge = ChannelBridge::Open(
            frame, [this](uint64_t w, const std::vector<uint8_t>& d) { return frame->HandleChannelMessage(w, d); },
            [this](const JobInfoRecord& r) { frame->OnJobRecord(r); });
        ASSERT_NE(bridge, nullptr);
    }
    // Types 8 and 11 end a job, and the first such record wins. The pointer goes into
    // outcome.infos and is good only until the next record is appended, so copy the record before
    // pumping events again.
    const JobInfoRecord* FinalOf(int jobId)
    {
        for (const JobInfoRecord& r : outcome.infos)
            if (r.JobId == jobId && (r.Type == 8 || r.Type == 11))
                return &r;
        return nullptr;
    }
    // The final records of the next `count` jobs started, waited for.
    std::vector<JobInfoRecord> WaitForJobs(std::size_t count, int seconds)
    {
        std::vector<JobInfoRecord> finals;
        // Counts turns of about 50 ms, 20 to a second: 120 seconds are 2400 turns. Time spent in
        // the event handlers comes on top, so the real wait can be longer.
        for (int i = 0; i < seconds * 20; ++i) {
            // The list is built afresh on each turn from all started jobs, so a job is never
            // entered twice.
            finals.clear();
            for (int id : outcome.started)
                if (const JobInfoRecord* f = FinalOf(id))
                    finals.push_back(*f);
            // Both counts are needed: with no job started yet, the finals alone say nothing about
            // what is still to come.
            if (outcome.started.size() >= count && finals.size() >= count)
                break;
            PumpEvents(50);
        }
        // After a timeout this returns whatever has arrived, so the caller must check the size
        // before it indexes.
        return finals;
    }
    // The task list's row of a job (its state once finished).
    const TaskRow* RowOf(int32_t jobId)
    {
        // The tab button is checked first, so the window is looked up by id only when the frame
        // has a Result tab. The row belongs to the task list; null means there is no page or no
        // row for the job.
        auto* result = dynamic_cast<CResultPanel*>(frame->TabButton(PageIndex::Result) != nullptr
                                                       ? frame->FindWindow(kIdPageResult)
                                                       : nullptr);
        return result != nullptr ? result->Tasks().Row(jobId) : nullptr;
    }
    // Runs the independent reader on a book and returns what it printed. Error output is merged
    // in, so a reader that fails explains itself in the test's message. The path is put in single
    // quotes and must not contain one.
    std::string Book(const std::string& path, bool cover = false)
    {
        return RunCommand("/usr/bin/python3 " DRAVO_SOURCE_DIR "/job-runner/tests/quir_book.py " +
                          std::string(cover ? "--cover " : "") + DRAVO_SOURCE_DIR
                          "/builder-kernel/package/tests/xda_reader.py " DRAVO_BIN_DIR "/qob_sxc_decode '" + path +
                          "' 2>&1")
            .output;
    }
    // Returns the value as text without the closing newlines. Errors are dropped, so an unreadable
    // file and an expression that fails both give an empty string. The expression stands in single
    // quotes and must not contain any itself.
    std::string XPath(const std::string& file, const std::string& expression)
    {
        std::string out = RunCommand("xmllint --xpath '" + expression + "' '" + file + "' 2>/dev/null").output;
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
    // Flattens a page into text, one line per row, so that two snapshots compare with a single
    // EXPECT_EQ and a mismatch prints readably. A row of scan.tif from page 2 to the end reads
    // "<path>|QUIR|2|-1".
    static std::string Rows(const MeldPageData& page)
    {
        std::string text;
        for (const MeldRowData& r : page.rows)
            text += U8(r.path) + "|" + U8(r.templateName) + "|" + std::to_string(r.start) + "|" +
                    std::to_string(r.end) + "\n";
        return text + "out " + U8(page.output) + " cover " + U8(page.cover);
    }
    static std::string Rows(const SplitPageData& page)
    {
        std::string text = U8(page.source) + " " + U8(page.templateName) + " cover " + U8(page.cover) +
                           (page.allCovers ? " all\n" : "\n");
        for (const SplitRowData& r : page.rows)
            text += U8(r.path) + "|" + std::to_string(r.start) + "|" + std::to_string(r.end) + "\n";
        return text;
    }

    // Members are destroyed from the last to the first, so the sandbox folder outlasts everything
    // that may still use files in it.
    Sandbox sandbox;
    Outcome outcome;
    CTovikMainFrame* frame = nullptr;
    std::unique_ptr<ChannelBridge> bridge;
    std::unique_ptr<wxGUIEventLoop> loop;
    std::unique_ptr<wxEventLoopActivator> active;
    std::vector<std::string> boxes, questions;
    bool answer = true;
};

// Follows a merge from the channel text through the page, the runner and the finished book to the
// job script, which is checked twice: by XPath and by the program's own parser.
TEST_F(MeldSplitPages, AMeldTextFillsTheMergePageAndStartMakesOneBook)
{
    Open("ENU");
    MakeImages();
    Listen();
    frame->HandleChannelMessage(99, Command(MeldText({Root("photo a.png"), Root("picture.jpg"), Root("scan.tif")})));
    EXPECT_EQ(frame->CurrentPage(), PageIndex::Merge);
    CMeldPanel* page = Meld();
    ASSERT_NE(page, nullptr);
    CTovikListCtrl* list = page->SourceList();
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(U8(list->GetItemText(0, 0)), "photo a.png");
    EXPECT_EQ(U8(list->GetItemText(1, 1)), "QUIR");
    EXPECT_EQ(U8(list->GetItemText(2, 2)), "1");
    // An end of -1 stands for the last page of the source, whatever its number, so new rows run
    // from 1 to -1 without the file's pages being counted.
    EXPECT_EQ(U8(list->GetItemText(2, 3)), "-1");
    // The suggested output takes its folder and name from the last source: scan.tif gives
    // scan.quir.
    EXPECT_EQ(U8(page->OutputPath()), Root("scan.quir"));
    // The TIFF's pages 2-3 only: one page fewer than the sources hold.
    page->CommitPageCell(2, 2, u"2");
    // The start went in first: the row goes from 1 to -1, by way of 2 to -1, to 2 to 3.
    page->CommitPageCell(2, 3, u"3");
    page->OnStart();
    // The message after << is evaluated only when the check fails, and then the list has an entry,
    // so front() is never called on an empty vector.
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(frame->CurrentPage(), PageIndex::Result);
    EXPECT_EQ(list->GetItemCount(), 0);  // the page was reset
    std::vector<JobInfoRecord> finals = WaitForJobs(1, 120);
    ASSERT_EQ(finals.size(), 1u);
    // A job ends well either with type 8 or with type 11 and value 0. Type 11 with another value
    // is a failure, and the value is printed to show which.
    EXPECT_TRUE(finals[0].Type == 8 || (finals[0].Type == 11 && finals[0].Value == 0)) << finals[0].Value;
    // One page from the PNG, one from the JPEG and two from the TIFF make 4. The newline in the
    // pattern keeps "PAGES 4" from matching a number such as 40.
    EXPECT_NE(Book(Root("scan.quir")).find("PAGES 4\n"), std::string::npos) << Book(Root("scan.quir"));
    ASSERT_EQ(outcome.rows.size(), 1u);
    // The merge is entered as type 2, the split further down as type 3. One row stands for the
    // whole job, with the first source as its source.
    EXPECT_EQ(outcome.rows[0].JobType, 2);
    EXPECT_EQ(outcome.rows[0].JobKind, 0);
    EXPECT_EQ(U8(outcome.rows[0].Source), Root("photo a.png"));
    EXPECT_EQ(U8(outcome.rows[0].Target), Root("scan.quir"));
    EXPECT_NE(RowOf(finals[0].JobId), nullptr);

    // The script the runner ran (its copy as the last task).
    const std::string script = sandbox.DataFolder() + "ParamTPL/LastJob.job";
    EXPECT_EQ(XPath(script, "count(/Merge/ZIDItem/PSFile)"), "3");
    // The parentheses make [1] count over the whole result. Without them it would mean the first
    // PSFile within each ZIDItem.
    EXPECT_EQ(XPath(script, "string((/Merge/ZIDItem/PSFile)[1])"), Root("photo a.png"));
    EXPECT_EQ(XPath(script, "string((/Merge/ZIDItem/PageNumberStart)[3])"), "2");
    EXPECT_EQ(XPath(script, "string((/Merge/ZIDItem/PageNumberEnd)[3])"), "3");
    EXPECT_EQ(XPath(script, "string(/Merge/ZIDItem/ZIDFile)"), Root("scan.quir"));
    JobParamEx job{};
    ASSERT_EQ(PARAMS_ParserJobDeck_Ex(U16(script).c_str(), &job), 1);
    std::vector<std::string> sources;
    // The strings are copied out while the parsed job is alive, since the list goes away with the
    // delete call below.
    for (JobSourceItem* s = job.Sources; s; s = s->Next)
        sources.push_back(U8(std::u16string(s->Path)) + "|" + U8(std::u16string(s->TemplateName)) + "|" +
                          std::to_string(s->PageNumberStart) + "-" + std::to_string(s->PageNumberEnd));
    PARAMS_DeleteJobParam_Ex(&job);
    // "1--1" is a start of 1, the dash, and an end of -1.
    EXPECT_EQ(sources, (std::vector<std::string>{Root("photo a.png") + "|QUIR|1--1", Root("picture.jpg") + "|QUIR|1--1",
                                                 Root("scan.tif") + "|QUIR|2-3"}));
}

// One source is cut into three one-page books by one job. Before the start, the test also tries
// the two kinds of target the page must refuse and checks that the rows are left alone.
TEST_F(MeldSplitPages, ASplitOfThreeRangesMakesThreeBooksWithTheirCovers)
{
    Open("ENU");
    MakeImages();
    Listen();
    frame->ShowSplitPage();
    CSplitPanel* page = Split();
    ASSERT_NE(page, nullptr);
    page->SetSourcePath(U16(Root("scan.tif")));
    // The number in the suggestion is one more than the targets already listed: 1 on the empty
    // list, 4 after the three below.
    EXPECT_EQ(U8(page->SuggestedTarget()), "scan-1.quir");
    // The names are given without an extension and the page appends .quir, as the messages and the
    // finished files below show.
    for (int n = 1; n <= 3; ++n)
        ASSERT_TRUE(page->AddTarget(U16(Root("part-" + std::to_string(n)))));
    EXPECT_EQ(U8(page->SuggestedTarget()), "scan-4.quir");
    // Added targets close the range before them: 1-1, 2-2, 3-end; the last is closed by hand.
    page->CommitPageCell(2, 2, u"3");
    // The three rows are 1-1, 2-2 and 3-3. Before the last commit the third still had an open end.
    const SplitPageData before = page->Snapshot();
    ASSERT_EQ(before.rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(before.rows[i].start, i + 1);
        EXPECT_EQ(before.rows[i].end, i + 1);
    }
    // A target twice (by another spelling), and a QUIR source as a target, are refused.
    EXPECT_FALSE(page->AddTarget(U16(Root("sub/../part-2"))));
    sandbox.WriteFile(Root("old.quir"), "book");
    // The source is changed just for the second refusal and set back afterwards, because the job
    // below must split the TIFF.
    page->SetSourcePath(U16(Root("old.quir")));
    EXPECT_FALSE(page->AddTarget(U16(Root("./old.quir"))));
    page->SetSourcePath(U16(Root("scan.tif")));
    ASSERT_EQ(boxes.size(), 2u);
    // The message quotes the path as it was given, with the extension added, although the
    // comparison saw through the "sub/.." part.
    EXPECT_EQ(boxes[0], Root("sub/../part-2.quir") + " Outcome file name has to be unique!");
    EXPECT_EQ(boxes[1], Root("./old.quir") + " Source file name and outcome file name have to be different!");
    EXPECT_EQ(page->TargetList()->GetItemCount(), 3);
    boxes.clear();
    page->SetCoverPath(U16(Root("picture.jpg")));
    // The box becomes available once a cover is set, so the cover has to come before SetAllCovers.
    EXPECT_TRUE(page->AllCoversBox()->IsEnabled());
    page->SetAllCovers(true);
    page->OnStart();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    std::vector<JobInfoRecord> finals = WaitForJobs(1, 120);
    // Three books, but one job: one start, one final record and one row, whose target is the first
    // book.
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_TRUE(finals[0].Type == 8 || (finals[0].Type == 11 && finals[0].Value == 0)) << finals[0].Value;
    for (int n = 1; n <= 3; ++n) {
        const std::string book = Book(Root("part-" + std::to_string(n) + ".quir"), true);
        // One page in each book shows that the ranges were applied; a whole copy of the TIFF would
        // have three.
        EXPECT_NE(book.find("PAGES 1\n"), std::string::npos) << book;
        EXPECT_NE(book.find("COVER "), std::string::npos) << book;
    }
    const std::string script = sandbox.DataFolder() + "ParamTPL/LastJob.job";
    const std::string dump =
        RunCommand("/usr/bin/python3 " DRAVO_SOURCE_DIR "/job-scripts/tests/jobscript_dump.py '" + script + "'").output;
    EXPECT_NE(dump.find("/Unbind/PSItem/AddAllCover=1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("PictureFile=" + Root("picture.jpg")), std::string::npos) << dump;
    EXPECT_EQ(XPath(script, "count(/Unbind/ZIDItem/ZIDFile)"), "3");
    ASSERT_EQ(outcome.rows.size(), 1u);
    EXPECT_EQ(outcome.rows[0].JobType, 3);
    EXPECT_EQ(U8(outcome.rows[0].Target), Root("part-1.quir"));
    EXPECT_NE(RowOf(finals[0].JobId), nullptr);
}

// The merge page's template command opens the manager on row 0's template
// with the page's kind; the chosen template goes into the selected row. The
// split page opens it on its choice's template.
TEST_F(MeldSplitPages, TheTemplateCommandWritesTheChosenTemplateIntoTheSelectedRow)
{
    Open("ENU");
    MakeImages();
    frame->HandleChannelMessage(99, Command(MeldText({Root("photo a.png"), Root("picture.jpg")})));
    CMeldPanel* meld = Meld();
    CTovikListCtrl* list = meld->SourceList();
    ASSERT_EQ(list->GetItemCount(), 2);
    ASSERT_NE(outcome.dialogs, nullptr);
    // The same event is sent twice, first while the dialog answers with a cancel and then after it
    // has been given a template to choose.
    wxCommandEvent modify(wxEVT_MENU, kIdMeldMenuModify);
    // Cancel changes nothing.
    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    meld->GetEventHandler()->ProcessEvent(modify);
    ASSERT_EQ(outcome.dialogs->calls.size(), 1u);
    EXPECT_EQ(U8(outcome.dialogs->calls[0].name), "QUIR");
    // The filter is 1 from the merge page and 0 from the split page, where templates of every kind
    // are offered.
    EXPECT_EQ(outcome.dialogs->calls[0].kindFilter, 1);
    EXPECT_EQ(U8(list->GetItemText(1, 1)), "QUIR");
    outcome.dialogs->answer = u"QUIR(OCR)";
    meld->GetEventHandler()->ProcessEvent(modify);
    EXPECT_EQ(U8(list->GetItemText(1, 1)), "QUIR(OCR)");
    // Row 0 supplied the name the manager opened on, but it is not selected and so keeps its
    // template.
    EXPECT_EQ(U8(list->GetItemText(0, 1)), "QUIR");

    // The split page's Custom button: the manager on its choice's template, every kind.
    CSplitPanel* split = Split();
    wxWindow* custom = split->FindWindow(kIdSplitCustom);
    ASSERT_NE(custom, nullptr);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(custom);
    up.SetPosition(wxPoint(5, 5));
    custom->GetEventHandler()->ProcessEvent(up);
    // Calls add up over the test: the first two came from the merge page, so the split page's call
    // is at index 2.
    ASSERT_EQ(outcome.dialogs->calls.size(), 3u);
    EXPECT_EQ(outcome.dialogs->calls[2].name, FromWx(split->TemplateChoice()->GetValue()));
    EXPECT_EQ(outcome.dialogs->calls[2].kindFilter, 0);
}

// For each page the state is flattened to text, saved, cleared, loaded and compared.
TEST_F(MeldSplitPages, TaskFilesRoundTripBothPages)
{
    Open("ENU");
    MakeImages();
    frame->HandleChannelMessage(99, Command(MeldText({Root("scan.tif"), Root("photo a.png"), Root("scan.tif")})));
    CMeldPanel* meld = Meld();
    // The TIFF appears twice, so its rows are given separate ranges, 1 to 1 and 2 to the end. This
    // also makes the saved rows differ from the defaults, so lost page numbers would be noticed.
    meld->CommitPageCell(0, 3, u"1");
    meld->CommitPageCell(2, 2, u"2");
    meld->SetCoverPath(U16(Root("picture.jpg")));
    meld->SetOutputPath(U16(Root("merged.quir")));
    const std::string meldBefore = Rows(meld->Snapshot());
    // Saved without an extension: the file on disk is "merge task.job". The split task below names
    // the extension itself and must not get a second one.
    ASSERT_TRUE(frame->SaveJobFile(U16(Root("merge task"))));
    EXPECT_EQ(RunCommand("xmllint --noout '" + Root("merge task.job") + "'").status, 0);
    // The page is emptied first. Otherwise the comparison would pass on the old contents even if
    // opening loaded nothing.
    meld->ResetPage();
    frame->OpenJobFile(U16(Root("merge task.job")));
    EXPECT_EQ(frame->CurrentPage(), PageIndex::Merge);
    EXPECT_EQ(Rows(meld->Snapshot()), meldBefore);

    frame->ShowSplitPage();
    CSplitPanel* split = Split();
    split->SetSourcePath(U16(Root("scan.tif")));
    split->AddTarget(U16(Root("a.quir")));
    split->AddTarget(U16(Root("b.quir")));
    split->SetCoverPath(U16(Root("picture.jpg")));
    const std::string splitBefore = Rows(split->Snapshot());
    ASSERT_TRUE(frame->SaveJobFile(U16(Root("split task.job"))));
    split->ResetPage();
    frame->OpenJobFile(U16(Root("split task.job")));
    EXPECT_EQ(frame->CurrentPage(), PageIndex::Split);
    EXPECT_EQ(Rows(split->Snapshot()), splitBefore);
    // The reopened task has a cover, whose field lies in the advanced area, so that area must be
    // showing.
    EXPECT_TRUE(split->AdvancedShown());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

// Three ways to meet a missing template name, with different results: loading a split job shows a
// box and keeps the choice, reloading the split page's list shows a box and selects the first
// entry, and loading a merge job silently takes the first template.
TEST_F(MeldSplitPages, UnknownTemplatesFallBackWithMessage48)
{
    Open("ENU");
    MakeImages();
    // A split job naming a template the choice lacks: the box, and the choice keeps its entry.
    CZidJob zid;
    zid.ZidFile = jobdeck::CopyJobText(Root("p1.quir").c_str());
    // The items form a linked list made by hand, and the test frees them itself at the end.
    auto* item = new CPsFileItem;
    item->PsFile = jobdeck::CopyJobText(Root("scan.tif").c_str());
    item->PageNumberStart = 1;
    item->PageNumberEnd = 2;
    zid.PsFiles = item;
    CPsJob ps;
    ps.PsFile = jobdeck::CopyJobText(Root("scan.tif").c_str());
    ps.JobParameter = jobdeck::CopyJobText("Gone");
    frame->ShowSplitPage();
    CSplitPanel* split = Split();
    const wxString kept = split->TemplateChoice()->GetValue();
    split->LoadJob(&zid, &ps);
    ASSERT_EQ(boxes.size(), 1u);
    // The missing name is put straight before the text with no blank between them. The reload
    // below shows the same text without the name.
    EXPECT_EQ(boxes[0], "GoneTemplate name does not exist, has been replaced with the current template!");
    EXPECT_EQ(split->TemplateChoice()->GetValue(), kept);
    EXPECT_EQ(U8(split->SourcePath()), Root("scan.tif"));
    // This job has no cover, so there is nothing to apply to all books.
    EXPECT_FALSE(split->AllCoversBox()->IsEnabled());
    boxes.clear();
    // The frame's list changed and the name is gone: the first template, with the box.
    split->ReloadTemplates(u"Gone", true);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Template name does not exist, has been replaced with the current template!");
    EXPECT_EQ(split->TemplateChoice()->GetSelection(), 0);
    boxes.clear();

    // The merge page resolves a stored name: unknown gives the type's first template.
    CMeldPanel* meld = Meld();
    // The cover goes in at the head of the same list as the source and is told apart by IsCover
    // alone. That is why the page below shows one row and a cover path, not two rows.
    auto* cover = new CPsFileItem;
    cover->PsFile = jobdeck::CopyJobText(Root("picture.jpg").c_str());
    cover->PageNumberStart = cover->PageNumberEnd = 1;
    cover->IsCover = 1;
    cover->Next = zid.PsFiles;
    zid.PsFiles = cover;
    meld->LoadJob(&zid, &ps);
    ASSERT_EQ(meld->SourceList()->GetItemCount(), 1);
    ASSERT_FALSE(meld->TemplateChoices().empty());
    EXPECT_EQ(U8(meld->SourceList()->GetItemText(0, 1)), U8(meld->TemplateChoices().front().name));
    EXPECT_EQ(U8(meld->CoverPath()), Root("picture.jpg"));
    EXPECT_TRUE(boxes.empty());
    for (CPsFileItem* i = zid.PsFiles; i;) {
        // The next pointer must be read before the item is deleted.
        CPsFileItem* next = i->Next;
        delete i;
        i = next;
    }
    // The job object lives on to the end of the test and must not keep a pointer to the deleted
    // items.
    zid.PsFiles = nullptr;
}

// The office source goes the print path, and the sandbox has no print server.
TEST_F(MeldSplitPages, AnOfficeSourceWithoutThePrintServerFailsTheMerge)
{
    Open("ENU");
    MakeImages();
    Listen();
    // The content is no real document; the .docx extension is enough to send it the print path.
    sandbox.WriteFile(Root("letter.docx"), "PK\x03\x04 not really");
    frame->HandleChannelMessage(99, Command(MeldText({Root("photo a.png"), Root("letter.docx")})));
    Meld()->OnStart();
    std::vector<JobInfoRecord> finals = WaitForJobs(1, 120);
    ASSERT_EQ(finals.size(), 1u);
    // Here type 11 comes with a value other than 0, which makes it the failing end of a job and
    // not a success.
    EXPECT_EQ(finals[0].Type, 11);
    EXPECT_EQ(finals[0].Value, 0x7008);
    EXPECT_FALSE(std::filesystem::exists(Root("letter.quir")));
    // The row keeps the print-path kind and fails: no success without a book.
    ASSERT_EQ(outcome.rows.size(), 1u);
    EXPECT_EQ(outcome.rows[0].JobKind, 1);
    ASSERT_NE(RowOf(finals[0].JobId), nullptr);
    EXPECT_EQ(RowOf(finals[0].JobId)->State, kRowFailed);
}

TEST_F(MeldSplitPages, ChecksAtStartShowTheirBoxes)
{
    Open("ENU");
    MakeImages();
    CMeldPanel* meld = Meld();
    // Both rows name the same file with the range 1 to -1, so their pages overlap.
    frame->HandleChannelMessage(99, Command(MeldText({Root("photo a.png"), Root("photo a.png")})));
    meld->CommitPageCell(1, 1, u"x");  // no column of its own: nothing
    meld->SetOutputPath(U16(Root("photo a.png")));
    EXPECT_FALSE(meld->Validate());  // pages 1 to the end twice
    ASSERT_EQ(boxes.size(), 1u);
    // The output does not end in .quir, so the extension is appended: "photo a.png" becomes "photo
    // a.png.quir". It is then no longer the same file as the source, and the duplicate pages are
    // what the check reports.
    EXPECT_EQ(boxes[0], Root("photo a.png.quir") + " Duplicate pages exist in  combining!");
    boxes.clear();
    // An existing output that is a source by another spelling.
    sandbox.WriteFile(Root("book.quir"), "book");
    frame->HandleChannelMessage(99, Command(MeldText({Root("book.quir")})));
    // The second text added its row below the two photo rows. Deleting row 0 twice removes those
    // and leaves book.quir.
    meld->SourceList()->DeleteItem(0);
    meld->SourceList()->DeleteItem(0);
    meld->SetOutputPath(U16(Root("sub/../book.quir")));
    // The folder has to exist before the check, since the file system resolves "sub/.." only
    // through a real folder.
    std::filesystem::create_directories(Root("sub"));
    EXPECT_FALSE(meld->Validate());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Root("sub/../book.quir") + " Outcome file and input file must to be different.");
    // The output file exists, yet the page refused it without asking anything.
    EXPECT_TRUE(questions.empty());
}

// Drives the in-place editors with real pointer and key events, then sorts and moves rows by
// direct calls. Events are pumped after each simulated step so that the toolkit has handled it
// before the next one.
TEST_F(MeldSplitPages, MouseAndKeysEditTheRowsInPlace)
{
    Open("ENU");
    MakeImages();
    // Without a window manager the frame gets the keyboard only when asked.
    const auto windows = WaitForWindows(U8(frame->GetTitle()), 1, std::chrono::seconds(10));
    ASSERT_EQ(windows.size(), 1u);
    // With --sync xdotool returns only after the window has the focus, so keys typed later reach
    // this frame.
    RunCommand("xdotool windowfocus --sync " + windows[0] + " 2>/dev/null");
    PumpEvents(100);
    frame->HandleChannelMessage(99, Command(MeldText({Root("scan.tif"), Root("photo a.png"), Root("picture.jpg")})));
    CMeldPanel* meld = Meld();
    CTovikListCtrl* list = meld->SourceList();
    PumpEvents(100);
    wxRect rowBox;
    ASSERT_TRUE(list->GetItemRect(1, rowBox));
    wxUIActionSimulator sim;
    // The x offsets below are sums of column widths: Name takes 210 and Templates 110. So 210 + 40
    // lies within Templates and 210 + 110 + 30 within Start Page. A change to the widths in the
    // page must be followed here.
    auto at = [&](int x, int y) { return list->ClientToScreen(wxPoint(x, y)); };
    // A double-click on the Templates cell opens the drop-down of the row's template.
    sim.MouseMove(at(210 + 40, rowBox.y + rowBox.height / 2));
    PumpEvents(50);
    sim.MouseDblClick();
    ASSERT_TRUE(WaitUntil([&] { PumpEvents(20); return meld->TemplateEditor() != nullptr; }, std::chrono::seconds(5)));
    EXPECT_TRUE(meld->TemplateEditor()->IsShown());
    EXPECT_EQ(U8(meld->TemplateEditor()->GetName()), "comboBox");
    EXPECT_EQ(meld->TemplateEditor()->GetCount(), meld->TemplateChoices().size());
    // A double-click on the Start Page cell opens the page field; typing and
    // leaving it commits to that row.
    sim.MouseMove(at(210 + 110 + 30, rowBox.y + rowBox.height / 2));
    PumpEvents(50);
    sim.MouseDblClick();
    // Being there is not enough: the editor must also be shown before it can take the focus and
    // the typing.
    ASSERT_TRUE(WaitUntil([&] { PumpEvents(20); return meld->PageEditor() != nullptr && meld->PageEditor()->IsShown(); },
                          std::chrono::seconds(5)));
    // Row 1 and column 2 tell where the text will be written when the field is left.
    EXPECT_EQ(meld->PageEditor()->Row(), 1);
    EXPECT_EQ(meld->PageEditor()->Column(), 2);
    meld->PageEditor()->SetFocus();
    PumpEvents(50);
    // Twice the upper limit: the cell must come out as 1000000, not as typed.
    sim.Text("2000000");
    PumpEvents(100);
    // A click elsewhere (the output field) takes the focus from the page field.
    sim.MouseMove(meld->ClientToScreen(wxPoint(300, 149)));
    PumpEvents(50);
    sim.MouseClick();
    PumpEvents(100);
    ASSERT_TRUE(WaitUntil([&] { PumpEvents(20); return U8(list->GetItemText(1, 2)) != "1"; }, std::chrono::seconds(5)));
    EXPECT_EQ(U8(list->GetItemText(1, 2)), "1000000");
    // The end stays open, although the start now lies far beyond the image's single page.
    // Committing a cell does not look into the file.
    EXPECT_EQ(U8(list->GetItemText(1, 3)), "-1");

    // The Name header sorts by text, then the other way.
    meld->SortByName();
    EXPECT_EQ(U8(list->GetItemText(0, 0)), "photo a.png");
    EXPECT_EQ(U8(list->GetItemText(2, 0)), "scan.tif");
    // A second call turns the order around: photo, picture, scan becomes scan, picture, photo.
    meld->SortByName();
    EXPECT_EQ(U8(list->GetItemText(0, 0)), "scan.tif");

    // Up and Down move the selected row with its cells.
    meld->SourceList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    meld->UpdateListButtons();
    const std::string moved = U8(list->GetItemText(1, 0));
    const std::string movedStart = U8(list->GetItemText(1, 2));
    meld->MoveSelectedRow(-1);
    EXPECT_EQ(U8(list->GetItemText(0, 0)), moved);
    EXPECT_EQ(U8(list->GetItemText(0, 2)), movedStart);
    meld->MoveSelectedRow(1);
    // From row 0 two steps down bring the row to 2, the last one, so the third step below has
    // nowhere to go.
    meld->MoveSelectedRow(1);
    EXPECT_EQ(U8(list->GetItemText(2, 0)), moved);
    meld->MoveSelectedRow(1);  // past the end: nothing
    EXPECT_EQ(U8(list->GetItemText(2, 0)), moved);
}

TEST_F(MeldSplitPages, RowsAreAddedDroppedAndDeletedAsTheListStands)
{
    Open("ENU");
    // The files hold a single letter: adding goes by the extension, so no real PDF is needed.
    for (const char* name : {"1.pdf", "2.pdf", "3.pdf", "4.pdf", "5.pdf", "6.pdf", "7.pdf", "8.pdf", "notes.xyz"})
        sandbox.WriteFile(Root(name), "x");
    CMeldPanel* meld = Meld();
    CTovikListCtrl* list = meld->SourceList();
    meld->AddSources({U16(Root("1.pdf")), U16(Root("2.pdf")), U16(Root("3.pdf")), U16(Root("4.pdf")), U16(Root("5.pdf"))});
    // Rows in the order they were added: three more go to the end, only the last selected.
    meld->SourceList()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Adding sources leaves a selection behind, so the other rows are cleared one by one to leave
    // row 1 alone selected.
    for (long i = 0; i < list->GetItemCount(); ++i)
        if (i != 1)
            list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
    meld->AddSources({U16(Root("6.pdf")), U16(Root("7.pdf")), U16(Root("8.pdf"))});
    ASSERT_EQ(list->GetItemCount(), 8);
    EXPECT_EQ(U8(list->GetItemText(5, 0)), "6.pdf");
    EXPECT_EQ(U8(list->GetItemText(7, 0)), "8.pdf");
    EXPECT_EQ(list->GetSelectedItemCount(), 1);
    // The search starts at -1, that is, before row 0. Together with the count of 1 this proves
    // that row 7 is the one selected row.
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 7);
    // Reordered (row 0's key above row 1's): added files go right after the selected row.
    meld->SortByName();
    meld->SortByName();  // descending: 8, 7, ..., 1
    // Selects row 2, which after the descending sort is 6.pdf.
    for (long i = 0; i < list->GetItemCount(); ++i)
        list->SetItemState(i, i == 2 ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    // Both files are in the list already. Adding them again is allowed and they land at rows 3 and
    // 4, right after 6.pdf.
    meld->AddSources({U16(Root("1.pdf")), U16(Root("2.pdf"))});
    EXPECT_EQ(U8(list->GetItemText(2, 0)), "6.pdf");
    EXPECT_EQ(U8(list->GetItemText(3, 0)), "1.pdf");
    EXPECT_EQ(U8(list->GetItemText(4, 0)), "2.pdf");

    // Dropped on the list: an unaccepted file alone gets message 11; among others it is skipped.
    meld->ClearRows();
    const wxPoint onList = meld->SourceList()->GetPosition() + wxPoint(20, 40);
    meld->DropFiles({U16(Root("notes.xyz"))}, onList);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Root("notes.xyz") + " Extension is not valid!");
    meld->DropFiles({U16(Root("notes.xyz")), U16(Root("1.pdf"))}, onList);
    // Still the one box from the drop before: the mixed drop reported nothing.
    EXPECT_EQ(boxes.size(), 1u);
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(U8(list->GetItemText(0, 1)), "QUIR");

    // Deleting the selected last row selects the new last row; deleting all disables Clear.
    meld->DropFiles({U16(Root("2.pdf")), U16(Root("3.pdf"))}, onList);
    list->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    meld->DeleteSelectedRows();
    EXPECT_EQ(list->GetItemCount(), 2);
    // Row 2 of three was deleted, so the selection moves to row 1, now the last. For the same
    // reason the menu below offers Up but not Down.
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 1);
    wxMenu* menu = meld->ContextMenu();
    EXPECT_TRUE(menu->IsEnabled(kIdMeldMenuUp));
    EXPECT_FALSE(menu->IsEnabled(kIdMeldMenuDown));
    EXPECT_TRUE(menu->IsEnabled(kIdMeldMenuDelete));
    for (long i = 0; i < list->GetItemCount(); ++i)
        list->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    meld->DeleteSelectedRows();
    EXPECT_EQ(list->GetItemCount(), 0);
    auto* clear = dynamic_cast<CTovikStaticBitmap*>(meld->FindWindow(kIdMeldClear));
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->IsEnabled());
    // The menu is fetched again so that its items are judged against the emptied list.
    menu = meld->ContextMenu();
    EXPECT_FALSE(menu->IsEnabled(kIdMeldMenuClear));
    EXPECT_TRUE(menu->IsEnabled(kIdMeldMenuAdd));

    // The split page ignores a relative path dropped on its source field, and
    // clearing the cover unchecks and disables the all-covers box.
    frame->ShowSplitPage();
    CSplitPanel* split = Split();
    const wxPoint onSource = split->FindWindow(kIdSplitSource)->GetPosition() + wxPoint(10, 5);
    split->DropFiles({u"relative/book.pdf"}, onSource);
    EXPECT_TRUE(split->SourcePath().empty());
    // The relative path was dropped without a message, so the count is still the 1 from the list's
    // drop.
    EXPECT_EQ(boxes.size(), 1u);
    split->DropFiles({U16(Root("1.pdf"))}, onSource);
    EXPECT_EQ(U8(split->SourcePath()), Root("1.pdf"));
    split->SetCoverPath(U16(Root("cover.png")));
    split->SetAllCovers(true);
    split->SetCoverPath(u"");
    EXPECT_FALSE(split->AllCoversBox()->IsChecked());
    EXPECT_FALSE(split->AllCoversBox()->IsEnabled());
}

// The four names check both rules of the sort at once, and the clicks go through the real header,
// unlike the tests that call SortByName directly.
TEST_F(MeldSplitPages, NumbersSortNumericallyAndNamesByCodeUnit)
{
    Open("ENU");
    for (const char* name : {"10.pdf", "9.pdf", "a.pdf", "B.pdf"})
        sandbox.WriteFile(Root(name), "%PDF-1.4");
    frame->HandleChannelMessage(99, Command(MeldText({Root("10.pdf"), Root("9.pdf"), Root("a.pdf"), Root("B.pdf")})));
    CMeldPanel* meld = Meld();
    // A click on the Name header (the simulated mouse); other headers do nothing.
    wxUIActionSimulator sim;
    CTovikListCtrl* list = meld->SourceList();
    // The y of 10 lies in the header strip. The x picks the column: 40 is in Name, and 250 is past
    // its width of 210 and so in Templates.
    auto clickHeader = [&](int x) {
        sim.MouseMove(list->ClientToScreen(wxPoint(x, 10)));
        PumpEvents(700);  // apart from the click before: no double-click
        sim.MouseClick();
        PumpEvents(150);
    };
    clickHeader(250);  // Templates
    // The order is still that of the text, so the click on Templates sorted nothing.
    EXPECT_EQ(U8(list->GetItemText(0, 0)), "10.pdf");
    clickHeader(40);
    std::vector<std::string> names;
    for (long i = 0; i < meld->SourceList()->GetItemCount(); ++i)
        names.push_back(U8(meld->SourceList()->GetItemText(i, 0)));
    // 9 before 10 as numbers; a name without a number by code unit: "1" < "9" < "B" < "a".
    EXPECT_EQ(names, (std::vector<std::string>{"9.pdf", "10.pdf", "B.pdf", "a.pdf"}));
    EXPECT_TRUE(meld->SourceList()->IsSortAscending());
    clickHeader(40);
    EXPECT_FALSE(meld->SourceList()->IsSortAscending());
    // Descending puts "a" first, because 'a' (0x61) is above 'B' (0x42).
    EXPECT_EQ(U8(meld->SourceList()->GetItemText(0, 0)), "a.pdf");
}

// The window trees of both pages against their layout tables, and
// screenshots read back by tesseract, in both languages.
class PageLook : public MeldSplitPages, public ::testing::WithParamInterface<std::string>
{
};

// For each page the positions, sizes and visibility are compared first, then the column title, and
// last the screenshot is read back. The language decides the expected title and how the picture is
// read.
TEST_P(PageLook, BothPagesShowTheirControlsAndTexts)
{
    const std::string language = GetParam();
    Open(language);
    const bool english = language == "ENU";
    struct Expected {
        PageIndex index;
        std::vector<std::tuple<int, int, int, int, int>> controls;  // id, x, y, width, height
    };
    // Positions are relative to the page. The two pages share some ids, such as 6042 and 6024, so
    // each lookup searches just the tree of its own page.
    const std::vector<Expected> pages = {
        {PageIndex::Merge,
         {{6050, 2, 3, 450, 120}, {6038, 456, 3, 14, 17}, {6039, 456, 106, 14, 17}, {6042, 488, 3, 103, 27},
          {6043, 488, 36, 103, 27}, {6044, 488, 69, 103, 27}, {6045, 488, 102, 103, 27}, {6012, 192, 138, 280, 22},
          {6046, 488, 135, 103, 27}, {6024, 2, 172, 19, 19}, {6037, 400, 292, 207, 61}}},
        {PageIndex::Split,
         {{6011, 2, 6, 470, 22}, {6056, 488, 3, 103, 27}, {6007, 488, 42, 103, 27}, {6053, 2, 87, 470, 120},
          {6042, 488, 87, 103, 27}, {6043, 488, 123, 103, 27}, {6044, 488, 162, 103, 27}, {6024, 2, 216, 19, 19},
          {6055, 400, 292, 207, 61}}},
    };
    for (const Expected& expected : pages) {
        frame->ShowPage(expected.index);
        PumpEvents(150);
        wxWindow* window = frame->Page(expected.index)->Window();
        const auto tree = CollectWindowTree(window);
        for (const auto& [id, x, y, w, h] : expected.controls) {
            const WindowNode* node = FindNode(tree, id);
            // The node must be known to exist before its fields are read, hence ASSERT and not
            // EXPECT.
            ASSERT_NE(node, nullptr) << id;
            EXPECT_EQ(node->x, x) << id;
            EXPECT_EQ(node->y, y) << id;
            EXPECT_EQ(node->width, w) << id;
            EXPECT_EQ(node->height, h) << id;
            EXPECT_TRUE(node->shown) << id;
        }
        // The advanced area starts closed.
        const WindowNode* cover = FindNode(tree, 6014);
        ASSERT_NE(cover, nullptr);
        EXPECT_FALSE(cover->shown);
        auto* list = dynamic_cast<wxListCtrl*>(window->FindWindow(expected.index == PageIndex::Merge ? 6050 : 6053));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(U8(list->GetName()), "listCtrl");
        wxListItem column;
        // The mask tells GetColumn which fields to fill in; without it the text could stay empty.
        column.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(0, column);
        EXPECT_EQ(U8(column.GetText()), english ? "Name" : "\u540d\u79f0");

        const auto windows = WaitForWindows(U8(frame->GetTitle()), 1, std::chrono::seconds(10));
        ASSERT_EQ(windows.size(), 1u);
        // Page and language are part of the name, so the four pictures don't overwrite each other.
        const std::string shot = Screenshot(windows[0], std::string(expected.index == PageIndex::Merge ? "merge" : "split") +
                                                            "-page-" + language);
        ASSERT_FALSE(shot.empty());
        // Without tesseract the reading is skipped, but the layout checks above have already run
        // for this page.
        if (RunCommand("command -v tesseract >/dev/null").status != 0)
            continue;
        if (english) {
            std::string text = RecognisedText(shot);
            // Reading in lower case spares the word list from depending on capitals. The unsigned
            // char matters, because tolower is undefined for negative values, which UTF-8 bytes
            // can be.
            std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
            for (const char* word : expected.index == PageIndex::Merge
                                        ? std::vector<const char*>{"name", "templates", "start", "end page",
                                                                   "result", "advanced", "merge"}
                                        : std::vector<const char*>{"name", "start", "end page", "advanced",
                                                                   "split"})
                EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;
            // The template manager's button, read by itself.
            const wxPoint page = frame->Page(expected.index)->Window()->GetPosition();
            // The rectangle is the button's entry in the table above, 488,102 on the merge page
            // and 488,42 on the split page, moved by the page's place in the frame. Table and
            // rectangle have to change together.
            const std::string custom = RecognisedTextIn(
                shot, page.x + 488, page.y + (expected.index == PageIndex::Merge ? 102 : 42), 103, 27);
            // The first letter is left out, so neither its case nor a misreading of it matters.
            EXPECT_NE(custom.find("emplates"), std::string::npos) << custom;
        } else {
            // The picture is enlarged three times and made grey, since small Chinese characters
            // are hard to recognise at screen size. Mode 11 looks for scattered text, which suits
            // labels better than running lines.
            const std::string scaled = shot + ".chs.png";
            RunCommand("convert '" + shot + "' -resize 300% -colorspace Gray '" + scaled + "'");
            std::string text = RunCommand("tesseract '" + scaled + "' stdout --psm 11 -l chi_sim 2>/dev/null").output;
            std::filesystem::remove(scaled);
            // The recogniser may put blanks between Chinese characters, which would break the
            // search for whole words.
            text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
            for (const char* word : {"\u8d77\u59cb\u9875", "\u7ed3\u675f\u9875"})  // Start Page, End Page
                EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;
        }
    }
}

// Runs the test once per language; the value goes to Open and into the screenshot names.
INSTANTIATE_TEST_SUITE_P(Languages, PageLook, ::testing::Values("ENU", "CHS"));

}  // namespace
