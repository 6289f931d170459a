// The main frame in process, with fake pages, under a private X server.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/menu.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "CancelledDialogs.h"
#include "ChannelBridge.h"
#include "MainIni.h"
#include "Pages.h"
#include "TovikControls.h"
#include "TovikLogoFrame.h"
#include "TovikMainFrame.h"
#include "TovikStaticBitmap.h"
#include "TaskDispatcher.h"
#include "UiImages.h"
#include "dravo_gui/GuiTestSupport.h"
#include "dravo_gui/WindowTree.h"
#include "mesloc/Mesloc.h"
#include "platform/LoopbackClient.h"
#include "platform/MessageChannel.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace dravo::guitest;

// The fixture owns one of these, and the fakes write into it through references, so it must
// outlive the frame that holds them. Tests read it to learn what the frame asked of its pages, in
// the order of the calls.
struct Seen {
    std::map<PageIndex, std::vector<std::u16string>> commandTexts;
    // Filled only by records whose page count flag is 1; the rest go whole into estimates, so the
    // two lists never share a record.
    std::vector<std::pair<int, int>> printed;  // job id, count shown
    std::vector<std::pair<int, int>> estimateCalls;
    std::vector<int> ended;
    // Pages counted so far for each job. The end of a print job sets its entry back to 0, so a
    // later page of the same job is counted from 1 again.
    std::map<int, int> counts;
    bool convertHasJob = false;
    std::vector<JobInfoRecord> jobInfos;
    std::map<int, std::u16string> jobFiles;
    std::vector<int> started;
    std::vector<EstimateDisplayRecord> estimates;
};

class FakePage : public IMainPage
{
public:
    // The panel is a child of the given parent, so the toolkit deletes it together with that
    // parent. The page keeps a plain pointer and must not delete it too.
    FakePage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, PageIndex index, Seen& seen)
        : m_panel(new wxPanel(parent, id, pos, size)), m_index(index), m_seen(seen)
    {
    }
    wxWindow* Window() override { return m_panel; }
    bool HasSomethingToSave() override { return m_index == PageIndex::Convert && m_seen.convertHasJob; }
    void FillFromCommandLine(const std::u16string* text) override
    {
        // A null text is stored as a marker of its own, so that a test can tell a call without a
        // text from one with an empty text.
        m_seen.commandTexts[m_index].push_back(text ? *text : u"<process>");
    }

private:
    wxPanel* m_panel;
    PageIndex m_index;
    Seen& m_seen;
};

class FakeResult : public IResultPage
{
public:
    FakeResult(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, Seen& seen)
        : m_panel(new wxPanel(parent, id, pos, size)), m_seen(seen)
    {
    }
    wxWindow* Window() override { return m_panel; }
    // Job 10001 is the only one that counts: its first page gives 1, its second 2. Any other id
    // gives 0, which a test can then find in the list of printed pages.
    int32_t CountPrintedPage(int32_t jobId) override { return jobId == 10001 ? ++m_seen.counts[jobId] : 0; }
    void ShowEstimate(const EstimateDisplayRecord& r) override
    {
        int32_t flag;
        // Four bytes are copied out and compared as one whole number, so exactly 1, not just any
        // non-zero value, sends the record to the printed list.
        std::memcpy(&flag, &r.PageCountPresent, 4);
        if (flag == 1)
            m_seen.printed.emplace_back(r.JobId, r.PageCount);
        else
            m_seen.estimates.push_back(r);  // from a job's estimator
    }
    void ReplayEstimateCall(int32_t jobId, int32_t operation) override
    {
        m_seen.estimateCalls.emplace_back(jobId, operation);
    }
    void EndPrintJob(int32_t jobId) override
    {
        // The job stays on record as ended while its count starts over, which lets a test print
        // under the same id again and expect 1.
        m_seen.ended.push_back(jobId);
        m_seen.counts[jobId] = 0;
    }
    void SetJobFilePath(int32_t jobId, const std::u16string& path) override { m_seen.jobFiles[jobId] = path; }
    void OnJobStarted(int32_t jobId) override { m_seen.started.push_back(jobId); }
    void OnJobInfo(const JobInfoRecord& record) override { m_seen.jobInfos.push_back(record); }

private:
    wxPanel* m_panel;
    Seen& m_seen;
};

// Passed to the frame in place of the real page factory. It hands the same Seen to every page, so
// calls made on different pages end up in one place.
class FakeFactory : public IPageFactory
{
public:
    explicit FakeFactory(Seen& seen) : m_seen(seen) {}
    std::unique_ptr<IMainPage> MakePage(PageIndex index, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                        const wxSize& size) override
    {
        return std::make_unique<FakePage>(parent, id, pos, size, index, m_seen);
    }
    std::unique_ptr<IResultPage> MakeResultPage(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                const wxSize& size) override
    {
        return std::make_unique<FakeResult>(parent, id, pos, size, m_seen);
    }
    std::unique_ptr<IDialogs> MakeDialogs() override { return std::make_unique<CancelledDialogs>(); }

private:
    Seen& m_seen;
};

// The toolkit once per program, on the shared private X server.
class Toolkit : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The display must exist before the toolkit starts, because wxEntryStart connects to it.
        XServer::Get(false);
        // These are static so that they live as long as the toolkit, which takes argc by
        // reference. The list ends with a null pointer, as argv must, and argc does not count it.
        static int argc = 1;
        static char name[] = "vemdravo_window_tests";
        static char* argv[] = {name, nullptr};
        // Set before wxEntryStart, which uses an instance it finds and would otherwise have to
        // make an application object by itself.
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv));
        // The application is initialised but its main loop is not run. Events are therefore
        // handled only where a test or the fixture pumps them.
        wxTheApp->CallOnInit();
        wxInitAllImageHandlers();
    }
    void TearDown() override
    {
        // Pending events are handled while the application object still exists. The X server goes
        // last, since the toolkit's own cleanup still needs the connection to it.
        PumpEvents(50);
        wxTheApp->OnExit();
        wxEntryCleanup();
        XServer::Get().Stop();
    }
};
// The initialiser runs before main, so the environment is registered by the time the tests start.
// Google Test takes ownership of the object and deletes it.
const auto* const kToolkit = ::testing::AddGlobalTestEnvironment(new Toolkit);

// Each test gets a new sandbox and Seen, and calls Open before it touches the frame, which is null
// until then.
class MainFrame : public ::testing::Test
{
protected:
    void Open(const std::string& language, const std::string& moreRegistry = "")
    {
        // A progress port of its own unless the test names one, never the shared default.
        const std::string progress =
            moreRegistry.empty() ? "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = " +
                                       std::to_string(platform::SpareLoopbackPort()) + "\n"
                                 : moreRegistry;
        // Both files have to be written before the language is reloaded and the frame is built. A
        // caller's moreRegistry takes the place of the default progress section instead of adding
        // to it, so a caller that passes any text must also give the Port.
        sandbox.WriteFile(sandbox.RegistryFile(),
                          "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n" +
                              progress);
        sandbox.WriteFile(sandbox.DataFolder() + "Sysdata/SysParam.ini",
                          "[LanguageVersion]\r\nLanguage=" + language + "\r\n");
        // All tests run in one process and ask for different languages, so the language is loaded
        // anew for each frame and set before its menus and labels are made.
        ReloadUILanguage();
        SetLanguage(CachedUILanguage());
        frame = new CTovikMainFrame(std::make_unique<FakeFactory>(seen));
        frame->SetId(kIdMainFrame);
        frame->Show();
        PumpEvents(50);
    }
    void TearDown() override
    {
        // A test that has closed the frame itself sets the pointer to null, or it would be
        // destroyed twice. Destroy only queues a top-level window for deletion; the events pumped
        // below carry it out while seen and sandbox still exist.
        if (frame != nullptr)
            frame->Destroy();
        PumpEvents(50);
    }
    // Builds a command text as the channel carries it: UTF-16 with the low byte first and two zero
    // bytes at the end. The text "M" becomes 4D 00 00 00.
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
    std::vector<uint8_t> PrintRecord(int jobId, int type)
    {
        // Everything is zero except the job id in bytes 0 to 3 and the type in bytes 12 to 15,
        // both in the machine's byte order.
        std::vector<uint8_t> record(4194, 0);
        std::memcpy(record.data(), &jobId, 4);
        std::memcpy(record.data() + 12, &type, 4);
        return record;
    }

    // The final record of a job, once the frame handed one to the task list.
    const JobInfoRecord* FinalOf(int jobId)
    {
        // Types 8 and 11 both end a job, and the first match wins. The pointer leads into
        // seen.jobInfos, so it holds only until another record is added: read it before pumping
        // events again.
        for (const JobInfoRecord& r : seen.jobInfos)
            if (r.JobId == jobId && (r.Type == 8 || r.Type == 11))
                return &r;
        return nullptr;
    }
    // Pumps in steps of 50 ms, twenty to the second, so 60 seconds are at most 1200 rounds. It
    // stops as soon as the record is there and returns null if it does not come in time, which
    // callers must check.
    const JobInfoRecord* WaitForFinal(int jobId, int seconds)
    {
        for (int i = 0; i < seconds * 20 && FinalOf(jobId) == nullptr; ++i)
            PumpEvents(50);
        return FinalOf(jobId);
    }
    std::unique_ptr<JobStartRecord> ConvertJob(int jobId, const std::string& source, const std::string& target)
    {
        auto record = std::make_unique<JobStartRecord>();
        record->JobId = jobId;
        // Each byte becomes one UTF-16 unit, which is right for plain ASCII paths only.
        const std::u16string s(source.begin(), source.end()), t(target.begin(), target.end());
        record->AppendSource(s.c_str());
        record->AppendTarget(t.c_str());
        // The target is set twice on purpose of the record's two places for it: once in its list
        // of targets and once as its target path.
        record->SetTargetPath(t);
        return record;
    }

    Sandbox sandbox;
    Seen seen;
    // A plain pointer, because the toolkit deletes top-level windows itself.
    CTovikMainFrame* frame = nullptr;
};

TEST_F(MainFrame, WindowTreeOfTheEnglishFrame)
{
    Open("ENU");
    auto tree = CollectWindowTree(frame);
    EXPECT_EQ(tree[0].label, "Vemra Dravo");
    EXPECT_EQ(tree[0].id, kIdMainFrame);
    EXPECT_EQ(frame->GetClientSize(), wxSize(803, 531));
    EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
    // The tab ids follow one another from kIdTabConvert. The tabs stand 74 pixels apart and are 72
    // high, so their tops are at 84, 158, 232, 306 and 380 with a gap of 2 between them.
    for (int i = 0; i < 5; ++i) {
        const WindowNode* tab = FindNode(tree, kIdTabConvert + i);
        ASSERT_NE(tab, nullptr) << i;
        EXPECT_EQ(tab->className, "wxStaticBitmap");
        EXPECT_EQ(std::make_tuple(tab->x, tab->y, tab->width, tab->height), std::make_tuple(24, 84 + 74 * i, 102, 72));
    }
    const int topX[3] = {525, 601, 686};
    for (int i = 0; i < 3; ++i) {
        const WindowNode* top = FindNode(tree, kIdTopTask + i);
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->x, topX[i]);
        EXPECT_EQ(top->y, 30);
    }
    // The five pages share three ids, so the nodes are counted in a loop instead of being looked
    // up by id. The result page starts 10 pixels higher and is 10 taller, which puts every lower
    // edge at 449: 95 + 354 or 85 + 364.
    int pages = 0;
    for (const WindowNode& node : tree) {
        if (node.id == kIdPageConvertBatch || node.id == kIdPageMergeSplit) {
            ++pages;
            EXPECT_EQ(std::make_tuple(node.x, node.y, node.width, node.height), std::make_tuple(144, 95, 610, 354));
        } else if (node.id == kIdPageResult) {
            ++pages;
            EXPECT_EQ(std::make_tuple(node.x, node.y, node.width, node.height), std::make_tuple(144, 85, 610, 364));
        }
    }
    EXPECT_EQ(pages, 5);
    wxMenu* settings = frame->TopMenu(1);
    EXPECT_EQ(settings->FindItem(kIdMenuFontReset), nullptr);
    EXPECT_NE(settings->FindItem(kIdMenuSecurity), nullptr);
    EXPECT_EQ(settings->FindItem(kIdMenuTemplates)->GetItemLabelText(), "Template Manager...");
    EXPECT_EQ(settings->FindItem(kIdMenuTemplates)->GetHelp(), "Show tpl management dialog");
    wxMenu* help = frame->TopMenu(2);
    EXPECT_EQ(help->GetMenuItemCount(), 5u);
    EXPECT_EQ(help->FindItemByPosition(1)->GetId(), kIdMenuAbout);
}

TEST_F(MainFrame, TheChineseFrameHasTheFontResetAndItsHelpButtonFurtherLeft)
{
    Open("CHS");
    // Nine pixels left of the 686 that the English frame uses for the same button.
    EXPECT_EQ(frame->TopButton(2)->GetPosition().x, 677);
    wxMenu* settings = frame->TopMenu(1);
    ASSERT_NE(settings->FindItem(kIdMenuFontReset), nullptr);
    EXPECT_EQ(settings->FindItemByPosition(2)->GetId(), kIdMenuFontReset);
    EXPECT_EQ(settings->GetMenuItemCount(), 9u);
}

TEST_F(MainFrame, PagesSwitchWithTheirTabs)
{
    Open("ENU");
    EXPECT_EQ(frame->CurrentPage(), PageIndex::Convert);
    EXPECT_EQ(frame->TabButton(PageIndex::Convert)->State().Shown(), ButtonImage::Click);
    frame->ShowSplitPage();
    EXPECT_EQ(frame->CurrentPage(), PageIndex::Split);
    // Checks every page and not just the new one: exactly one may be visible, and its tab alone
    // shows the pressed picture. The cast relies on PageIndex running from 0 to 4.
    for (int i = 0; i < 5; ++i) {
        auto index = static_cast<PageIndex>(i);
        EXPECT_EQ(frame->Page(index)->Window()->IsShown(), index == PageIndex::Split) << i;
        EXPECT_EQ(frame->TabButton(index)->State().Shown(),
                  index == PageIndex::Split ? ButtonImage::Click : ButtonImage::Normal);
    }
    // The pressed tab keeps its picture while the pointer passes over it.
    wxMouseEvent enter(wxEVT_ENTER_WINDOW);
    enter.SetEventObject(frame->TabButton(PageIndex::Split));
    frame->TabButton(PageIndex::Split)->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(frame->TabButton(PageIndex::Split)->State().Shown(), ButtonImage::Click);
    // The same event goes to another tab with its event object still naming the split tab. The
    // batch tab changes its picture all the same, so what counts is which tab receives the event.
    frame->TabButton(PageIndex::Batch)->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(frame->TabButton(PageIndex::Batch)->State().Shown(), ButtonImage::Focus);
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetId(kIdTabResult);
    down.SetEventObject(frame->TabButton(PageIndex::Result));
    // Pressing the button is enough to switch the page; no release follows.
    frame->TabButton(PageIndex::Result)->GetEventHandler()->ProcessEvent(down);
    EXPECT_EQ(frame->CurrentPage(), PageIndex::Result);
}

TEST_F(MainFrame, CommandTextsReachTheirPages)
{
    Open("ENU");
    // The word before the first space selects the page and the rest is passed on unchanged,
    // including the space inside the path. "Meld" leads to the merge page and also brings it to
    // the front.
    frame->HandleChannelMessage(99, Command(u"Meld 14 /tmp/a b/c.pdf"));
    EXPECT_EQ(frame->CurrentPage(), PageIndex::Merge);
    EXPECT_EQ(seen.commandTexts[PageIndex::Merge], std::vector<std::u16string>{u"14 /tmp/a b/c.pdf"});
    frame->ShowBatchPage();
    // Command words are matched by case, so "convert" is not taken for "Convert". Neither this
    // text, the unknown word, the empty message nor the single byte, which is half a UTF-16 unit,
    // may leave the batch page or reach the convert page.
    frame->HandleChannelMessage(99, Command(u"convert 3 abc"));
    frame->HandleChannelMessage(99, Command(u"Batch 3 abc"));
    frame->HandleChannelMessage(99, {});
    frame->HandleChannelMessage(99, {0x41});
    EXPECT_EQ(frame->CurrentPage(), PageIndex::Batch);
    EXPECT_TRUE(seen.commandTexts[PageIndex::Convert].empty());
    frame->HandleChannelMessage(99, Command(u"Convert 10 /a b/c.pdf"));
    // Unlike "Meld", "Convert" hands over its text without bringing its page to the front.
    EXPECT_EQ(frame->CurrentPage(), PageIndex::Batch);
    EXPECT_EQ(seen.commandTexts[PageIndex::Convert], std::vector<std::u16string>{u"10 /a b/c.pdf"});
}

TEST_F(MainFrame, PrintMessagesReachTheTaskListAndMessageIni)
{
    Open("ENU");
    std::string ini = sandbox.PrivateFolder() + "/Message.ini";
    frame->HandleChannelMessage(1, PrintRecord(10001, 1));
    frame->HandleChannelMessage(1, PrintRecord(10001, 1));
    frame->HandleChannelMessage(1, PrintRecord(10002, 1));
    // Each record of type 1 is counted first and then shown with that count: 1 and 2 for job
    // 10001, and 0 for job 10002, which the fake result page does not count.
    EXPECT_EQ(seen.printed, (std::vector<std::pair<int, int>>{{10001, 1}, {10001, 2}, {10002, 0}}));
    EXPECT_EQ(seen.estimateCalls.size(), 3u);
    EXPECT_EQ(seen.estimateCalls[0], std::make_pair(10001, 1));
    // Type 6 ends the job and sets its count to 0, so the next page of the same job is shown as 1,
    // not 3.
    frame->HandleChannelMessage(1, PrintRecord(10001, 6));
    EXPECT_EQ(seen.ended, std::vector<int>{10001});
    frame->HandleChannelMessage(1, PrintRecord(10001, 1));
    EXPECT_EQ(seen.printed.back(), std::make_pair(10001, 1));
    frame->HandleChannelMessage(1, PrintRecord(10001, 3));
    char* text = nullptr;
    size_t length = 0;
    ASSERT_EQ(ReadWholeFile(ini.c_str(), &text, &length), 1);
    // The ini file holds the type of the latest record, here 3. The time only has to be there, so
    // it is compared with 0.
    EXPECT_EQ(IniGetInt("PrintMessage", "MessageType", -1, text), 3);
    EXPECT_NE(IniGetInt("PrintMessage", "CurrentTime", 0, text), 0);
    FreeFileBuffer(&text);
    // A record shorter than its fields is ignored.
    frame->HandleChannelMessage(1, std::vector<uint8_t>(15, 1));
    // Three pages and one more after the end make 4. The records of type 6 and 3 add none, and 15
    // bytes are one too few, since the type fills bytes 12 to 15.
    EXPECT_EQ(seen.printed.size(), 4u);
}

TEST_F(MainFrame, TheSaveItemFollowsThePage)
{
    Open("ENU");
    wxMenu* task = frame->TopMenu(0);
    wxMenuItem* save = task->FindItem(kIdMenuSaveTask);
    ASSERT_NE(save, nullptr);
    // Positions count from zero and include separators, so this is the third entry of the menu.
    EXPECT_EQ(task->FindItemByPosition(2)->GetKind(), wxITEM_SEPARATOR);
    EXPECT_EQ(save->GetItemLabelText(), "Save...");
}

TEST_F(MainFrame, TaskFilesOpenAndSaveByTheirNames)
{
    Open("ENU");
    std::vector<wxString> messages;
    SetControlMessageHandler([&](wxWindow*, const wxString& text) { messages.push_back(text); });
    std::string notJob = sandbox.Root() + "/notes.job";
    sandbox.WriteFile(notJob, "not a job script");
    // The batch page is put in front first, so that a failed opening which still changed the page
    // would show.
    frame->ShowBatchPage();
    frame->OpenJobFile(std::u16string(notJob.begin(), notJob.end()));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Analytical job " + wxString::FromUTF8(notJob) + " failure");
    EXPECT_EQ(frame->CurrentPage(), PageIndex::Batch);
    SetControlMessageHandler(nullptr);
    // The convert page has nothing to save here: the script holds no job, but
    // its name follows the rule.
    frame->ShowConvertPage();
    std::string plain = sandbox.Root() + "/plain";
    // A name without the ending gets ".job" added. "TASK.JOB" below keeps its name, because the
    // ending is compared without regard to case.
    frame->SaveJobFile(std::u16string(plain.begin(), plain.end()));
    std::string upper = sandbox.Root() + "/TASK.JOB";
    frame->SaveJobFile(std::u16string(upper.begin(), upper.end()));
    EXPECT_FALSE(std::filesystem::exists(plain));
    EXPECT_TRUE(std::filesystem::exists(plain + ".job"));
    EXPECT_TRUE(std::filesystem::exists(upper));
    EXPECT_FALSE(std::filesystem::exists(upper + ".job"));
}

TEST_F(MainFrame, TheChannelAnswersAfterTheHandlerRan)
{
    Open("ENU");
    std::atomic<bool> handled{false};
    auto bridge = ChannelBridge::Open(frame, [&](uint64_t wParam, const std::vector<uint8_t>& data) -> int64_t {
        frame->HandleChannelMessage(wParam, data);
        handled = true;
        return 7;
    });
    ASSERT_NE(bridge, nullptr);
    std::optional<int64_t> answer;
    bool handledWhenAnswered = false;
    // Send waits up to 5000 ms for the answer, while the handler needs this thread to pump events.
    // Sent from this thread, the message would wait for itself, so it goes out from a second one.
    std::thread sender([&] {
        auto target = platform::MessageChannelTarget::Find(platform::ChannelKind::WindowTitle, u"Vemra Dravo");
        ASSERT_TRUE(target.has_value());
        auto record = PrintRecord(10001, 6);
        answer = target->Send(1, 0x10001, record.data(), record.size(), 5000);
        // Read on the sending thread right after Send returns, so it tells whether the handler had
        // finished by the time the answer arrived.
        handledWhenAnswered = handled;
    });
    WaitUntil([&] {
        PumpEvents(10);
        return answer.has_value();
    }, std::chrono::seconds(10));
    sender.join();
    EXPECT_EQ(answer, std::optional<int64_t>(7));
    EXPECT_TRUE(handledWhenAnswered);
    EXPECT_EQ(seen.ended, std::vector<int>{10001});
    bridge.reset();
}

TEST_F(MainFrame, ClosingKillsTheRunningJobProcesses)
{
    Open("ENU");
    ChildProgram job({"/bin/sleep", "30"}, sandbox.Environment());
    ChildProgram printJob({"/bin/sleep", "30"}, sandbox.Environment());
    frame->AddProcess(job.Pid(), 0);
    frame->AddProcess(printJob.Pid(), 1);
    frame->AddProcess(0, 0);  // a job whose runner did not start
    // The argument 0 counts every entry, whatever its kind, and 1 counts only those added as print
    // jobs. The entry without a process id is counted too.
    EXPECT_EQ(frame->CountRunningProcesses(0), 3);
    EXPECT_EQ(frame->CountRunningProcesses(1), 1);
    // A forced close cannot be vetoed and leads to the frame's deletion, so the pointer is cleared
    // to keep TearDown from using it. The entry with process id 0 must be passed over here: kill
    // with 0 signals the caller's whole process group, this program included.
    frame->Close(true);
    frame = nullptr;
    // Left alone, sleep would end with 0 after thirty seconds. An end within five seconds with -1
    // shows that it was killed.
    EXPECT_EQ(job.Wait(std::chrono::seconds(5)), std::optional<int>(-1));
    EXPECT_EQ(printJob.Wait(std::chrono::seconds(5)), std::optional<int>(-1));
}

TEST_F(MainFrame, AQueuedJobRunsTheRunnerAndEndsOnce)
{
    Open("ENU", "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = " +
                    std::to_string(platform::SpareLoopbackPort()) + "\n");
    // The toolkit follows child processes only while an event loop is active.
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    // The runner's final record comes over the main window's channel.
    auto bridge = ChannelBridge::Open(
        frame, [this](uint64_t w, const std::vector<uint8_t>& d) { return frame->HandleChannelMessage(w, d); },
        [this](const JobInfoRecord& r) { frame->OnJobRecord(r); });
    ASSERT_NE(bridge, nullptr);
    // The source does not exist, so the runner starts and then fails. The spaces in both paths
    // also check that they reach the runner in one piece.
    const std::string missing = sandbox.Root() + "/no such source.png";
    frame->AddJob(ConvertJob(20001, missing, sandbox.Root() + "/out book.quir"));
    const JobInfoRecord* final = WaitForFinal(20001, 60);
    ASSERT_NE(final, nullptr);
    // Type 11 carries a result code in Value. An exit status would keep only the low byte of
    // 0x7002, which is 2, so the full value proves that the record came over the channel.
    EXPECT_EQ(final->Type, 11);
    // The runner's full code from its final record, not the 8-bit exit status.
    EXPECT_EQ(final->Value, 0x7002);
    EXPECT_EQ(seen.started, std::vector<int>{20001});
    const std::u16string& jobFile = seen.jobFiles[20001];
    const std::string file(jobFile.begin(), jobFile.end());
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // script lies in the private folder and that its name begins with "Job".
    EXPECT_EQ(file.rfind(sandbox.PrivateFolder() + "/Job", 0), 0u) << file;
    // LastJob.job must be an exact copy of the script that was run.
    EXPECT_EQ(sandbox.ReadFile(sandbox.DataFolder() + "ParamTPL/LastJob.job"), sandbox.ReadFile(file));
    // The process end freed the slot and the queue; the job ended once.
    for (int i = 0; i < 40 && frame->CountRunningProcesses(0) != 0; ++i)
        PumpEvents(50);
    EXPECT_EQ(frame->CountRunningProcesses(0), 0);
    EXPECT_EQ(frame->Dispatcher().Size(), 0u);
    // Leaves time for a late second ending. The final record and the end of the process both
    // report the same job, and only one of them may finish it.
    PumpEvents(200);
    EXPECT_EQ(std::count_if(seen.jobInfos.begin(), seen.jobInfos.end(),
                            [](const JobInfoRecord& r) { return r.Type == 8 || r.Type == 11; }),
              1);
}

TEST_F(MainFrame, AConvertedPictureEndsAsASuccessWithASoundBook)
{
    Open("ENU");
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    auto bridge = ChannelBridge::Open(
        frame, [this](uint64_t w, const std::vector<uint8_t>& d) { return frame->HandleChannelMessage(w, d); },
        [this](const JobInfoRecord& r) { frame->OnJobRecord(r); });
    ASSERT_NE(bridge, nullptr);
    const std::string source = sandbox.Root() + "/a picture.png", target = sandbox.Root() + "/a picture.quir";
    // The single quotes keep the shell from splitting the path at its space.
    ASSERT_EQ(std::system(("/usr/bin/python3 " DRAVO_SOURCE_DIR "/job-runner/tests/make_image.py png '" + source +
                           "' 8 6").c_str()),
              0);
    frame->AddJob(ConvertJob(20004, source, target));
    const JobInfoRecord* final = WaitForFinal(20004, 120);
    ASSERT_NE(final, nullptr);
    // A job can end well in two ways: with type 8, or with type 11 and the code 0.
    EXPECT_TRUE(final->Type == 8 || (final->Type == 11 && final->Value == 0)) << final->Type << " " << final->Value;
    const std::string book = sandbox.Root() + "/book.txt";
    // The finished book is read back by a separate script into a text file, so the check rests on
    // the file's content and not just on the runner's word.
    ASSERT_EQ(std::system(("/usr/bin/python3 " DRAVO_SOURCE_DIR "/job-runner/tests/quir_book.py " DRAVO_SOURCE_DIR
                           "/builder-kernel/package/tests/xda_reader.py " DRAVO_BIN_DIR "/qob_sxc_decode '" +
                           target + "' > '" + book + "'").c_str()),
              0);
    EXPECT_NE(sandbox.ReadFile(book).find("PAGES 1\n"), std::string::npos) << sandbox.ReadFile(book);
    bridge.reset();
}

TEST_F(MainFrame, AJobWithoutAScriptFailsWithoutARunner)
{
    Open("ENU");
    auto record = std::make_unique<JobStartRecord>();
    record->JobId = 20002;
    const std::string gone = sandbox.Root() + "/gone.job";
    const std::u16string path(gone.begin(), gone.end());
    // The record names a ready script instead of sources and targets, and that file does not
    // exist.
    record->SetScriptPath(path);
    frame->AddJob(std::move(record));
    const JobInfoRecord* final = WaitForFinal(20002, 10);
    ASSERT_NE(final, nullptr);
    EXPECT_EQ(final->Type, 11);
    EXPECT_EQ(final->Value, 0x3000);
    EXPECT_NE(final->Message[0], 0);
    // The failure is found before a runner is launched, so no start is reported and no process
    // slot is taken. The job still has to leave the queue, or it would remain there without an
    // end.
    EXPECT_TRUE(seen.started.empty());
    EXPECT_EQ(frame->CountRunningProcesses(0), 0);
    EXPECT_EQ(frame->Dispatcher().Size(), 0u);
}

TEST_F(MainFrame, AStoppedJobIsNeverStartedAndStays)
{
    Open("ENU");
    // Stopping an id that was never added must have no effect; the job with this id comes only
    // afterwards.
    frame->StopJob(20003, true);  // unknown: nothing
    auto record = ConvertJob(20003, sandbox.Root() + "/a.png", sandbox.Root() + "/a.quir");
    // Set before the job is handed over, so the dispatcher never sees it in a state in which it
    // could start.
    record->State = kJobStopped;
    frame->AddJob(std::move(record));
    PumpEvents(1500);
    EXPECT_TRUE(seen.started.empty());
    EXPECT_EQ(frame->GetJobState(20003), kJobStopped);
    // A stopped job is held, not finished: it stays in the queue and still counts as unfinished.
    EXPECT_EQ(frame->Dispatcher().CountUnfinishedJobs(), 1);
}

// The first list is taken by value, so the caller's copy stays as it was. Joined messages can go
// out in a single write.
std::vector<uint8_t> Join2(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The listeners /proc/net/tcp lists for a port: their local addresses.
std::vector<std::string> ListenersOn(uint16_t port)
{
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);
    std::vector<std::string> found;
    char suffix[8];
    // The kernel lists ports as four upper-case hex digits, so 8080 is looked for as ":1F90". With
    // the closing zero that takes 6 of the 8 bytes.
    std::snprintf(suffix, sizeof suffix, ":%04X", port);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // State 0A means listening. The last five characters are the colon and the port; what is
        // left is the address in hex.
        if (state == "0A" && local.size() > 5 && local.compare(local.size() - 5, 5, suffix) == 0)
            found.push_back(local.substr(0, local.size() - 5));
    }
    return found;
}

std::vector<uint8_t> InfoMessage(int jobId, int type, int value)
{
    JobInfoRecord r{};
    r.JobId = jobId;
    r.Type = type;
    r.Value = value;
    // On the socket a message is one byte for its kind, followed at once by the bytes of the
    // record without any padding between them.
    std::vector<uint8_t> bytes{kJobInfoMessage};
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&r), reinterpret_cast<const uint8_t*>(&r + 1));
    return bytes;
}

TEST_F(MainFrame, TheProgressServerHearsWholeMessagesOnTheLoopbackOnly)
{
    const uint16_t port = platform::SpareLoopbackPort();
    ASSERT_NE(port, 0);
    Open("ENU", "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = " + std::to_string(port) + "\n");
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    ASSERT_TRUE(frame->Progress()->IsListening());
    EXPECT_EQ(ListenersOn(port), std::vector<std::string>{"0100007F"});
    EXPECT_EQ(platform::LoopbackListenerOwner(port), getuid());

    platform::LoopbackClient client;
    ASSERT_TRUE(client.Connect(port, 2000));
    const auto seenJob = [&](int jobId) {
        return std::count_if(seen.jobInfos.begin(), seen.jobInfos.end(),
                             [&](const JobInfoRecord& r) { return r.JobId == jobId; });
    };
    // A record in pieces is used once whole; the window is never held meanwhile.
    const std::vector<uint8_t> info = InfoMessage(20050, 0, 0);
    // The first 700 bytes end in the middle of the record. Nothing may be reported until the rest
    // has come.
    ASSERT_TRUE(client.WriteAll(info.data(), 700));
    PumpEvents(200);
    EXPECT_EQ(seenJob(20050), 0);
    const auto before = std::chrono::steady_clock::now();
    frame->ShowBatchPage();
    frame->ShowConvertPage();
    // Switching pages with half a message outstanding must stay quick, which it would not if the
    // window's thread waited for the missing bytes.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    ASSERT_TRUE(client.WriteAll(info.data() + 700, info.size() - 700));
    for (int i = 0; i < 40 && seenJob(20050) == 0; ++i)
        PumpEvents(50);
    EXPECT_EQ(seenJob(20050), 1);

    // Garbage, unchecked counts and a 300-byte command text in two chunks.
    std::vector<uint8_t> more = {0x00, 0x55, 0xFF};
    // The counts run from negative to far too large, and none of them may upset the server. The
    // command text behind these records shows that reading is still in step, for it arrives only
    // if everything before it was taken at its right length.
    for (int32_t count : {-1, 0, 5, 1000000000}) {
        EstimateCallRecord call{};
        call.JobId = 20050;
        call.Op = kEstimateSetPhases;
        call.Count = count;
        call.StepCount = count;
        more.push_back(kEstimateCallMessage);
        more.insert(more.end(), reinterpret_cast<const uint8_t*>(&call), reinterpret_cast<const uint8_t*>(&call + 1));
    }
    // On the socket the text has one byte per character and ends with a single zero, unlike the
    // UTF-16 of the window channel. The prefix has 15 characters, so 15 + 283 with the kind byte
    // and the zero make 300.
    const std::string text = "Convert 1 /tmp/" + std::string(283, 'b');
    more.push_back(kCommandTextMessage);
    more.insert(more.end(), text.begin(), text.end());
    more.push_back(0);
    // Holding back 150 bytes cuts the text inside its run of "b": 149 letters and the zero are
    // still to come.
    ASSERT_TRUE(client.WriteAll(more.data(), more.size() - 150));
    PumpEvents(150);
    ASSERT_TRUE(client.WriteAll(more.data() + more.size() - 150, 150));
    for (int i = 0; i < 40 && seen.commandTexts[PageIndex::Convert].empty(); ++i)
        PumpEvents(50);
    ASSERT_EQ(seen.commandTexts[PageIndex::Convert].size(), 1u);
    EXPECT_NE(seen.commandTexts[PageIndex::Convert][0].find(std::u16string(283, u'b')), std::u16string::npos);

    // A final record finishes a job once; what follows for it is dropped.
    const std::vector<uint8_t> ends = Join2(InfoMessage(20051, 11, 0x4200), InfoMessage(20051, 8, 0));
    // Both endings go out in one write, so the second is already waiting when the first is
    // handled. Only the failure with 0x4200 may be kept; the later success must not replace it.
    ASSERT_TRUE(client.WriteAll(ends.data(), ends.size()));
    for (int i = 0; i < 40 && seenJob(20051) == 0; ++i)
        PumpEvents(50);
    PumpEvents(100);
    ASSERT_EQ(seenJob(20051), 1);
    EXPECT_EQ(FinalOf(20051)->Value, 0x4200);
    client.Close();
    for (int i = 0; i < 40 && frame->Progress()->Connections() != 0; ++i)
        PumpEvents(50);
    EXPECT_EQ(frame->Progress()->Connections(), 0u);

    // Another user's connection is closed unread.
    if (getuid() == 0 && std::system("command -v setpriv >/dev/null && id nobody >/dev/null 2>&1") == 0) {
        // Sends one complete job message for 20052 and then keeps its connection open for 1.5
        // seconds, so the server has time to accept it and to read it, if it were going to.
        const std::string script =
            "import socket,struct,time\n"
            "s=socket.create_connection(('127.0.0.1'," + std::to_string(port) + "))\n"
            "s.sendall(b'\\x01'+struct.pack('<iiii',20052,0,0,0)+bytes(2080))\n"
            "time.sleep(1.5)\n";
        ChildProgram foreign({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                              "/usr/bin/python3", "-c", script},
                             sandbox.Environment());
        PumpEvents(2000);
        // An exit code of 0 shows that the other user did connect and send. The missing record is
        // then the server's refusal, not a failed attempt.
        EXPECT_EQ(foreign.Wait(std::chrono::seconds(5)), std::optional<int>(0));
        EXPECT_EQ(seenJob(20052), 0);
        EXPECT_EQ(frame->Progress()->Connections(), 0u);
    }
}

TEST_F(MainFrame, TheAboutCommandAndButtonShareOneHandler)
{
    Open("ENU");
    auto aboutBoxes = [&] {
        int n = 0;
        // The comparison gives 0 or 1, so the sum is the number of about boxes among the frame's
        // children.
        for (wxWindow* w : frame->GetChildren())
            n += dynamic_cast<CTovikLogoFrame*>(w) != nullptr;
        return n;
    };
    wxCommandEvent menu(wxEVT_MENU, kIdMenuAbout);
    frame->GetEventHandler()->ProcessEvent(menu);
    EXPECT_EQ(aboutBoxes(), 1);
    wxCommandEvent button(wxEVT_BUTTON, kIdMenuAbout);
    frame->GetEventHandler()->ProcessEvent(button);
    // The button opens a second box beside the first; an open one is not used again.
    EXPECT_EQ(aboutBoxes(), 2);
    for (wxWindow* w : frame->GetChildren())
        if (auto* about = dynamic_cast<CTovikLogoFrame*>(w)) {
            // Losing the focus closes an about box. The count is taken only after events were
            // pumped, since the toolkit deletes top-level windows later, when it is idle.
            wxFocusEvent lost(wxEVT_KILL_FOCUS);
            lost.SetEventObject(about);
            about->GetEventHandler()->ProcessEvent(lost);
        }
    PumpEvents(100);
    EXPECT_EQ(aboutBoxes(), 0);
}

TEST_F(MainFrame, TheSplashIgnoresClicksAndClosesAfterTwoTicks)
{
    Open("ENU");
    auto* splash = new CTovikLogoFrame(nullptr, 480, 300, CTovikLogoFrame::kSplash, nullptr);
    splash->Show();
    // The id is kept because the pointer must not be followed once the splash has closed. Looking
    // the id up tells whether the window still exists.
    wxWindowID id = splash->GetId();
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(splash);
    splash->GetEventHandler()->ProcessEvent(click);
    PumpEvents(100);
    ASSERT_EQ(wxWindow::FindWindowById(id), splash);
    EXPECT_EQ(splash->Ticks(), 0);
    // The timer's ticks, handed over as the toolkit's loop would.
    wxTimer timer;
    // The event comes from a timer that was never started, so the test decides when a tick happens
    // and need not wait for real time.
    wxTimerEvent tick(timer);
    splash->GetEventHandler()->ProcessEvent(tick);
    PumpEvents(50);
    ASSERT_EQ(wxWindow::FindWindowById(id), splash);
    EXPECT_EQ(splash->Ticks(), 1);
    // The first tick only raised the count to 1; this second one closes the window.
    splash->GetEventHandler()->ProcessEvent(tick);
    PumpEvents(100);
    EXPECT_EQ(wxWindow::FindWindowById(id), nullptr);
}

TEST_F(MainFrame, TheAboutBoxClosesOnAClick)
{
    Open("ENU");
    EXPECT_EQ(CTovikLogoFrame::VersionTextPosition(CTovikLogoFrame::kSplash, 1), wxPoint(261, 256));
    EXPECT_EQ(CTovikLogoFrame::VersionTextPosition(CTovikLogoFrame::kAbout, 0), wxPoint(178, 264));
    auto* about = new CTovikLogoFrame(frame, 480, 300, CTovikLogoFrame::kAbout, nullptr);
    about->Show();
    EXPECT_EQ(about->VersionText(), "5.1.1.2131");
    wxWindowID id = about->GetId();
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(about);
    // The same click that the splash ignores closes the window when it was made as an about box.
    about->GetEventHandler()->ProcessEvent(click);
    PumpEvents(100);
    // The search starts at the frame, because the about box is its child.
    EXPECT_EQ(wxWindow::FindWindowById(id, frame), nullptr);
}

}  // namespace
