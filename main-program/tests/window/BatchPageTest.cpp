// The batch page, the batch settings dialog and the confirm-start dialog in
// process, on the real main frame, under the private X server the frame
// tests start. The task list is a fake that keeps the batch rows and, as the
// real one does, hands each batch job's end to the page's source handling.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "CancelledDialogs.h"
#include "BatchDialogs.h"
#include "BatchPage.h"
#include "BatchPanel.h"
#include "ChannelBridge.h"
#include "ConfirmStartOptions.h"
#include "JobHistory.h"
#include "MainFolders.h"
#include "TaskDispatcher.h"
#include "TovikControls.h"
#include "TovikMainFrame.h"
#include "jobdeck/JobDeck.h"
#include "UiImages.h"
#include "dravo_gui/GuiTestSupport.h"
#include "dravo_gui/WindowTree.h"
#include "mesloc/Mesloc.h"
#include "platform/CodePage.h"

namespace {

using namespace dravo::guitest;
namespace fs = std::filesystem;

// Text that cannot be converted becomes an empty string here and in N, so a bad path shows up as a
// failed comparison and not as an exception.
std::u16string U(const std::string& s) { return platform::Utf8ToUtf16(s).value_or(u""); }
std::string N(const std::u16string& s) { return platform::Utf16ToUtf8(s).value_or(""); }

// What the fake task list saw. The fixture owns it and BatchResult writes into it by reference, so
// it outlives each frame. Rows are only ever appended, so a test that opens a second frame and
// counts from nothing has to reset it first.
struct BatchSeen {
    std::vector<TaskRowRequest> rows;
    std::vector<int> removedRows;
    std::vector<std::u16string> scriptFailures;
    std::vector<JobInfoRecord> finals;
};

// An empty panel for the pages these tests do not look at. The panel is a child of the given
// parent, which deletes it, so the raw pointer is not freed here.
class RowPage : public IMainPage
{
public:
    RowPage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
        : m_panel(new wxPanel(parent, id, pos, size))
    {
    }
    wxWindow* Window() override { return m_panel; }

private:
    wxPanel* m_panel;
};

// The task list's part for batch jobs.
class BatchResult : public IResultPage
{
public:
    // The frame comes as a reference to the fixture's pointer because the factory is made before
    // the frame is. OnJobInfo therefore reads the pointer's value at the time of the record, and
    // does nothing with the page while it is null.
    BatchResult(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, BatchSeen& seen,
                CTovikMainFrame*& frame)
        : m_panel(new wxPanel(parent, id, pos, size)), m_seen(seen), m_frame(frame)
    {
    }
    wxWindow* Window() override { return m_panel; }
    int32_t CountPrintedPage(int32_t) override { return 0; }
    void ShowEstimate(const EstimateDisplayRecord&) override {}
    void ReplayEstimateCall(int32_t, int32_t) override {}
    void EndPrintJob(int32_t) override {}
    void AddTaskRow(const TaskRowRequest& row) override { m_seen.rows.push_back(row); }
    void RemoveWaitingRow(int32_t jobId) override { m_seen.removedRows.push_back(jobId); }
    void OnJobInfo(const JobInfoRecord& record) override
    {
        if (record.Type == kJobInfoScriptUnreadable)
            m_seen.scriptFailures.emplace_back(record.FileText);
        // Only these two types end a job. Other records pass without touching the sources, and so
        // finals holds one entry for each end reported.
        if (record.Type != 8 && record.Type != 11)
            return;
        m_seen.finals.push_back(record);
        // As the task list does at a batch job's end.
        for (const auto& row : m_seen.rows)
            if (row.JobId == record.JobId && m_frame != nullptr)
                if (IMainPage* page = m_frame->Page(PageIndex::Batch)) {
                    // A script's row: the script is the source, its output text the target.
                    const bool script = !row.ScriptText.empty() && !row.OutputText.empty();
                    // Type 8 goes on as result 0 and type 11 with the record's own Value, which is
                    // how the page's source handling tells a finished job from a failed one.
                    page->HandleSourceAfterJob(record.Type == 8 ? 0 : record.Value,
                                               script ? row.ScriptText : row.Source,
                                               script ? row.OutputText : row.Target);
                }
    }

private:
    wxPanel* m_panel;
    BatchSeen& m_seen;
    CTovikMainFrame*& m_frame;
};

class InnerFactory : public IPageFactory
{
public:
    // Both references are only passed on to BatchResult, so the fixture's seen and frame must live
    // longer than the pages made here.
    InnerFactory(BatchSeen& seen, CTovikMainFrame*& frame) : m_seen(seen), m_frame(frame) {}
    std::unique_ptr<IMainPage> MakePage(PageIndex, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                        const wxSize& size) override
    {
        return std::make_unique<RowPage>(parent, id, pos, size);
    }
    std::unique_ptr<IResultPage> MakeResultPage(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                                const wxSize& size) override
    {
        return std::make_unique<BatchResult>(parent, id, pos, size, m_seen, m_frame);
    }
    std::unique_ptr<IDialogs> MakeDialogs() override { return std::make_unique<CancelledDialogs>(); }

private:
    BatchSeen& m_seen;
    CTovikMainFrame*& m_frame;
};

// Starts at a port derived from the process id, so that test processes running side by side seldom
// begin at the same one: id 12345 gives 41000 + 2345 = 43345. The shell returns grep's status,
// which is 0 when a listener is found, so the loop goes up by one until grep finds nothing.
uint16_t FreePort()
{
    for (uint16_t port = 41000 + static_cast<uint16_t>(::getpid() % 5000);; ++port) {
        const std::string probe = "ss -ltn 2>/dev/null | grep -q ':" + std::to_string(port) + " '";
        if (std::system(probe.c_str()) != 0)
            return port;
    }
}

std::string Sha256(const std::string& path)
{
    // A digest is only compared with another one from this function, so a line end left in the
    // output does no harm.
    return RunCommand("sha256sum '" + path + "' | cut -d' ' -f1").output;
}

// Each test calls Open, which writes the sandbox files and then builds the real frame over them,
// and then drives the page through its handlers. What the page does comes back through seen and
// messages, and the files it writes are read with crudini, independently of the program's own
// reader.
class BatchPage : public ::testing::Test
{
protected:
    // May be called again in one test to play the program's next start, once the earlier frame is
    // destroyed. The sandbox stays, so map file, history and batch settings carry over; an empty
    // batchSettings leaves the existing BatchConvert.ini as it is.
    void Open(const std::string& language, int processLimit, const std::string& batchSettings)
    {
        sandbox.WriteFile(sandbox.RegistryFile(),
                          "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n"
                          "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = " +
                              std::to_string(FreePort()) + "\n");
        sandbox.WriteFile(sandbox.DataFolder() + "Sysdata/SysParam.ini",
                          "[LanguageVersion]\r\nLanguage=" + language + "\r\n[ConvertPrcoessInfo]\r\nProcessLimit=" +
                              std::to_string(processLimit) + "\r\n");
        // The installed templates, as an installation for one user holds them.
        for (const auto& entry : fs::directory_iterator(DRAVO_BIN_DIR "/ParamTPL"))
            fs::copy_file(entry.path(), sandbox.DataFolder() + "ParamTPL/" + entry.path().filename().string(),
                          fs::copy_options::skip_existing);
        if (!batchSettings.empty())
            sandbox.WriteFile(sandbox.DataFolder() + "Sysdata/BatchConvert.ini", batchSettings);
        // Has to come after SysParam.ini is written and before the frame is built, otherwise the
        // controls would get the texts of the language loaded before.
        ReloadUILanguage();
        SetLanguage(CachedUILanguage());
        // Messages are collected here so that a test can compare their texts. The handler captures
        // this fixture, which is why TearDown takes it away again.
        SetControlMessageHandler([this](wxWindow*, const wxString& text) { messages.push_back(text); });
        // The inner factory receives the frame member by reference, before this assignment has
        // given it its new value.
        frame = new CTovikMainFrame(MakeBatchPageFactory(std::make_unique<InnerFactory>(seen, frame)));
        frame->SetId(kIdMainFrame);
        frame->Show();
        frame->ShowBatchPage();
        PumpEvents(100);
        page = dynamic_cast<CBatchPanel*>(BatchPageOf(*frame)->Window());
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        // Destroy on a top-level window only schedules its deletion. The events pumped below let
        // it happen while seen and frame, which the pages refer to, still exist.
        if (frame != nullptr)
            frame->Destroy();
        frame = nullptr;
        PumpEvents(50);
        SetControlMessageHandler(nullptr);
    }
    // Gives null when the id is missing or belongs to another control class.
    template <class T> T* Child(int id) { return dynamic_cast<T*>(page->FindWindow(id)); }
    // Fills both text fields and calls the handler directly, so the pair is accepted or refused by
    // the time this returns and callers can check the list and messages at once.
    void AddPair(const std::string& source, const std::string& target)
    {
        Child<wxTextCtrl>(kIdBatchSourceText)->SetValue(wxString::FromUTF8(source));
        Child<wxTextCtrl>(kIdBatchTargetText)->SetValue(wxString::FromUTF8(target));
        wxCommandEvent add(wxEVT_BUTTON, kIdBatchAdd);
        page->OnAddToList(add);
    }
    // Only sets the start going. Rows arrive later through the event loop, so callers follow this
    // with WaitFor.
    void Start()
    {
        wxCommandEvent start(wxEVT_BUTTON, kIdBatchStart);
        page->OnStart(start);
    }
    // The path stands in single quotes in a shell command and so must not contain one. The ASSERT
    // inside needs a void function, so the helper cannot return a result.
    void MakePng(const std::string& path, int w = 8, int h = 6)
    {
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_EQ(std::system(("/usr/bin/python3 " DRAVO_SOURCE_DIR "/job-runner/tests/make_image.py png '" + path +
                               "' " + std::to_string(w) + " " + std::to_string(h))
                                  .c_str()),
                  0);
    }
    std::string Crudini(const std::string& file, const std::string& section, const std::string& key)
    {
        std::string out = RunCommand("crudini --get '" + file + "' " + section + " " + key).output;
        // The tool ends its output with a newline, and a value from a file with CRLF lines may
        // bring a carriage return too. Both are removed so that values compare exactly.
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
    // Pumps events between the checks, since rows and job ends could not arrive if this thread
    // just slept. Each second is 20 rounds of 50 ms, so 3 seconds make 60 rounds; the check after
    // the loop catches a condition that the last round made true.
    bool WaitFor(const std::function<bool()>& condition, int seconds)
    {
        for (int i = 0; i < seconds * 20; ++i) {
            if (condition())
                return true;
            PumpEvents(50);
        }
        return condition();
    }
    // Both arguments must end each of their lines with a line break, because the next section's
    // heading follows the first one directly.
    std::string Settings(const std::string& types, const std::string& moveKeys)
    {
        return "[HomeQUIRConvertFileType]\r\n" + types + "[SrcFileMoveInformation]\r\n" + moveKeys;
    }

    Sandbox sandbox;
    BatchSeen seen;
    std::vector<wxString> messages;
    // Null means no frame is open. A test that destroys the frame itself must set this to null, or
    // TearDown would destroy it a second time.
    CTovikMainFrame* frame = nullptr;
    CBatchPanel* page = nullptr;
};

// Positions and sizes must be the same in both languages, whatever the length of the texts; only
// the column title is compared with the language's own text.
TEST_F(BatchPage, ControlsOfThePageInBothLanguages)
{
    for (const char* language : {"ENU", "CHS"}) {
        Open(language, 0, "");
        auto tree = CollectWindowTree(page);
        struct Expect { int id; wxRect rect; };
        // Each rectangle is x, y, width and height in pixels, with the position relative to the
        // control's parent: the source field starts at 2, 6 and is 470 wide and 22 high.
        const Expect expected[] = {
            {kIdBatchSourceText, {2, 6, 470, 22}},    {kIdBatchSource, {488, 3, 103, 27}},
            {kIdBatchTargetText, {2, 45, 470, 22}},   {kIdBatchTarget, {488, 42, 103, 27}},
            {kIdBatchTemplates, {488, 81, 103, 27}},  {kIdBatchAdd, {200, 120, 103, 27}},
            {kIdBatchList, {2, 159, 470, 110}},       {kIdBatchDelete, {488, 159, 103, 27}},
            {kIdBatchClear, {488, 198, 103, 27}},     {kIdBatchStart, {400, 292, 207, 61}},
        };
        for (const auto& e : expected) {
            wxWindow* child = page->FindWindow(e.id);
            ASSERT_NE(child, nullptr) << e.id;
            EXPECT_EQ(child->GetPosition(), e.rect.GetPosition()) << e.id;
            EXPECT_EQ(child->GetSize(), e.rect.GetSize()) << e.id;
        }
        auto* list = Child<wxListCtrl>(kIdBatchList);
        wxListItem column;
        // GetColumn fills in only the fields the mask asks for; without this the title would come
        // back empty.
        column.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(0, column);
        EXPECT_EQ(column.GetText(), ToWx(LoadUIText(35)));
        EXPECT_EQ(Child<wxComboBox>(kIdBatchTemplateCombo)->GetValue(), "QUIR");
        EXPECT_FALSE(tree.empty());
        // The next round opens its own frame, so this one has to be gone first.
        frame->Destroy();
        frame = nullptr;
        PumpEvents(50);
    }
}

TEST_F(BatchPage, PairsAreCheckedAndTheListIsKeptInTheMapFile)
{
    Open("ENU", 0, "");
    fs::create_directories(sandbox.Root() + "/In/sub");
    fs::create_directories(sandbox.Root() + "/Out");
    AddPair(sandbox.Root() + "/In", sandbox.Root() + "/Out");
    EXPECT_EQ(Child<wxListCtrl>(kIdBatchList)->GetItemCount(), 1);
    EXPECT_TRUE(messages.empty());
    // This folder exists, so it can only be refused for lying inside a source already in the list.
    // The missing folder below gets a different message.
    AddPair(sandbox.Root() + "/In/sub", sandbox.Root() + "/Out");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], ToWx(LoadUIText(583)));
    AddPair(sandbox.Root() + "/missing", sandbox.Root() + "/Out");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], ToWx(LoadUIText(581)));
    EXPECT_EQ(Child<wxListCtrl>(kIdBatchList)->GetItemCount(), 1);
    // The list reaches dirtpl.map at Clear, Start and the page's end.
    const std::string map = sandbox.DataFolder() + "ParamTPL/dirtpl.map";
    // No Start or Clear was pressed, so the page's end is what must write the map file checked
    // below.
    frame->Destroy();
    frame = nullptr;
    PumpEvents(50);
    EXPECT_EQ(Crudini(map, "Option", "DirectoryCount"), "1");
    EXPECT_EQ(Crudini(map, "DirTemplate", "Directory0"), sandbox.Root() + "/In");
    EXPECT_EQ(Crudini(map, "DirTemplate", "Destination0"), sandbox.Root() + "/Out");
    EXPECT_EQ(Crudini(map, "DirTemplate", "Template0"), "QUIR");
    // The next start shows the row again, with Start enabled.
    Open("ENU", 0, "");
    EXPECT_EQ(Child<wxListCtrl>(kIdBatchList)->GetItemCount(), 1);
    EXPECT_EQ(page->Rules().Folders().Size(), 1u);
}

// The limit of 0 keeps the queued jobs waiting, so the test can count them and watch renames and
// deletions change the queue without a job running.
TEST_F(BatchPage, StartQueuesOneJobPerFileInTheMirroredTreeAndTheWatchAddsNewFiles)
{
    Open("ENU", 0, Settings("ConvertFileCount=2\r\nConvertFile11=*.png\r\nConvertFile12=*.job\r\n", ""));
    const std::string in = sandbox.Root() + "/in", out = sandbox.Root() + "/out";
    MakePng(in + "/a.png");
    MakePng(in + "/sub/b.png");
    // The same name as the file one folder up: if the tree were not mirrored, both would want
    // out/a.quir and the set below would hold two names, not three.
    MakePng(in + "/sub/a.png");
    fs::create_directories(out);
    AddPair(in, out);
    Start();
    ASSERT_TRUE(WaitFor([&] { return seen.rows.size() == 3; }, 10)) << seen.rows.size();
    EXPECT_EQ(frame->CurrentPage(), PageIndex::Result);
    std::set<std::string> outputs;
    for (const auto& row : seen.rows)
        outputs.insert(N(row.Target));
    EXPECT_EQ(outputs, (std::set<std::string>{out + "/a.quir", out + "/sub/a.quir", out + "/sub/b.quir"}));
    EXPECT_TRUE(fs::is_directory(out + "/sub"));
    EXPECT_EQ(frame->Dispatcher().Size(), 3u);  // ProcessLimit 0: they wait

    // Checked only after the scan's results, so that part is tested even where the service is
    // absent.
    if (!page->Watching())
        GTEST_SKIP() << "the watched-folder service is not beside the tests";
    // A copied file is queued within two seconds; a rename replaces its waiting job.
    MakePng(sandbox.Root() + "/x.png");
    // The picture was made outside the watched tree, so the time covers only the copy and the
    // queuing. WaitFor allows 3 seconds, and the tighter limit is checked separately.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(std::system(("cp '" + sandbox.Root() + "/x.png' '" + in + "/x.png'").c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return seen.rows.size() == 4; }, 3));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_EQ(N(seen.rows[3].Target), out + "/x.quir");
    const int xJob = seen.rows[3].JobId;
    ASSERT_EQ(std::rename((in + "/x.png").c_str(), (in + "/y.png").c_str()), 0);
    // The rows seen never shrink, so the renamed file's new job makes five; the old job shows in
    // removedRows instead.
    ASSERT_TRUE(WaitFor([&] { return seen.rows.size() == 5 && !seen.removedRows.empty(); }, 3));
    EXPECT_EQ(seen.removedRows, std::vector<int>{xJob});
    // An id of 0 means that no job has this source.
    EXPECT_EQ(frame->Dispatcher().FindJobIdBySource(U(in + "/x.png")), 0);
    EXPECT_NE(frame->Dispatcher().FindJobIdBySource(U(in + "/y.png")), 0);
    // Deleting a waiting job's source removes its row.
    ASSERT_EQ(std::remove((in + "/a.png").c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return seen.removedRows.size() == 2; }, 3));
    // Three jobs came from the scan, x.png added one, the rename swapped it for y.png, and
    // deleting a.png took one away: 3 + 1 - 1 + 1 - 1 = 3.
    EXPECT_EQ(frame->Dispatcher().Size(), 3u);
}

// Runs the real JobRunner, with job records coming back over the bridge to the frame and from
// there to BatchResult, whose call to the page moves the sources. Three jobs should succeed and
// one fail, which covers both ways a source can go.
TEST_F(BatchPage, TheRealRunnerMakesEachBookAndTheSourcesGoWhereTheModeSays)
{
    if (!fs::exists(DRAVO_BIN_DIR "/JobRunner"))
        GTEST_SKIP() << "JobRunner is not built";
    Open("ENU", 2, Settings("ConvertFileCount=3\r\nConvertFile11=*.png\r\nConvertFile12=*.tif\r\n"
                            "ConvertFile13=*.job\r\n",
                            "MovePsFile=TRUE\r\n"));
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    auto bridge = ChannelBridge::Open(
        frame, [this](uint64_t w, const std::vector<uint8_t>& d) { return frame->HandleChannelMessage(w, d); },
        [this](const JobInfoRecord& r) { frame->OnJobRecord(r); });
    ASSERT_NE(bridge, nullptr);
    const std::string in = sandbox.Root() + "/in", out = sandbox.Root() + "/out";
    MakePng(in + "/one.png", 8, 6);
    MakePng(in + "/deep/two.png", 5, 5);
    // A damaged TIFF the runner refuses.
    sandbox.WriteFile(in + "/bad.tif", std::string("II*\0\x08\0\0\0\xff\xff", 10));
    // A job script in the tree runs as itself: a picture outside the tree into out/three.quir.
    MakePng(sandbox.Root() + "/pictures/three.png", 4, 4);
    {
        // The script names one picture outside the source folder and one target. It is written
        // into that folder as run.job, where the scan finds it through the *.job type.
        JobStartRecord script;
        script.AppendSource(U(sandbox.Root() + "/pictures/three.png").c_str(), u"QUIR");
        script.AppendTarget(U(out + "/three.quir").c_str());
        const JobDeckItems items(script);
        ASSERT_EQ(PARAMS_CreatJobDeck_Ex(U(in + "/run.job").c_str(), items.Sources(), items.Targets(), 1, u"", 0, u"",
                                         nullptr, U(sandbox.Root()).c_str(), U(DRAVO_BIN_DIR "/").c_str(), 1,
                                         nullptr, u"3000", nullptr, nullptr, 0),
                  1);
    }
    // Taken before Start, because the files leave this folder when their jobs end. Equal sums
    // afterwards show that they were moved unchanged.
    std::map<std::string, std::string> sums;
    for (const char* name : {"one.png", "deep/two.png", "bad.tif", "run.job"})
        sums[name] = Sha256(in + "/" + name);
    fs::create_directories(out);
    AddPair(in, out);
    Start();
    // Four files match the types: one.png, deep/two.png, bad.tif and run.job. The picture
    // three.png lies outside the folder and gets no job of its own.
    ASSERT_TRUE(WaitFor([&] { return seen.finals.size() == 4; }, 240)) << seen.finals.size();
    PumpEvents(200);
    for (const auto& [name, book] : std::map<std::string, std::string>{
             {"one", out + "/one.quir"}, {"two", out + "/deep/two.quir"}, {"three", out + "/three.quir"}}) {
        ASSERT_TRUE(fs::exists(book)) << book;
        const CommandResult dump = RunCommand("/usr/bin/python3 " DRAVO_SOURCE_DIR "/job-runner/tests/quir_book.py "
                                              DRAVO_SOURCE_DIR "/builder-kernel/package/tests/xda_reader.py "
                                              DRAVO_BIN_DIR "/qob_sxc_decode '" + book + "'");
        // The line break belongs to the search text; without it, a book of 12 pages would match as
        // well.
        EXPECT_NE(dump.output.find("PAGES 1\n"), std::string::npos) << name << dump.output;
    }
    // Mode 0: successes beside their books, the failure in the error folder; nothing lost or changed.
    EXPECT_EQ(Sha256(out + "/one.png"), sums["one.png"]);
    EXPECT_EQ(Sha256(out + "/deep/two.png"), sums["deep/two.png"]);
    EXPECT_EQ(Sha256(out + "/error/bad.tif"), sums["bad.tif"]);
    EXPECT_FALSE(fs::exists(in + "/one.png"));
    EXPECT_FALSE(fs::exists(in + "/bad.tif"));
    // The script is the source of its job: it went beside its book.
    EXPECT_EQ(Sha256(out + "/run.job"), sums["run.job"]);
    // This picture is only the script's input. BatchResult names the script as the source, so the
    // picture stays where it is.
    EXPECT_TRUE(fs::exists(sandbox.Root() + "/pictures/three.png"));
    // The bridge's callbacks call into the frame, so it is closed before TearDown destroys the
    // frame.
    bridge.reset();
}

TEST_F(BatchPage, TheSettingsDialogShowsAndWritesTheFile)
{
    // Both MovePsFile and DeletePsFile are TRUE on purpose: the dialog is expected to show the
    // move to the target, so moving wins over deleting.
    Open("ENU", 0, Settings("ConvertFileCount=2\r\nConvertFile11=*.pdf\r\nConvertFile12=*.txt\r\n"
                            "NoConvertFileCount=1\r\nNoConvertFile11=*.png\r\n",
                            "MovePsFile=TRUE\r\nDeletePsFile=TRUE\r\n"));
    for (const char* language : {"ENU", "CHS"}) {
        sandbox.WriteFile(sandbox.DataFolder() + "Sysdata/SysParam.ini",
                          std::string("[LanguageVersion]\r\nLanguage=") + language + "\r\n");
        ReloadUILanguage();
        SetLanguage(CachedUILanguage());
        auto* dialog = new CDlgBatchSetting(frame);
        dialog->Show();
        PumpEvents(100);
        EXPECT_EQ(dialog->GetTitle(), ToWx(LoadUIText(432)));
        EXPECT_EQ(dialog->ConvertList()->GetCount(), 2u);
        EXPECT_EQ(dialog->SourceModeBox()->GetSelection(), kSourceMoveToTarget);
        // The folder field is enabled only for the mode that moves to a chosen folder, as the
        // later part of this test checks.
        EXPECT_FALSE(dialog->FolderText()->IsEnabled());
        dialog->Destroy();
        PumpEvents(50);
    }
    CDlgBatchSetting dialog(frame);
    dialog.ConvertList()->SetSelection(0);
    wxCommandEvent select(wxEVT_LISTBOX, kIdConvertList);
    // SetSelection sends no event, so the selection is also handed to the dialog's handler by
    // hand.
    select.SetInt(0);
    dialog.OnConvertListSelected(select);
    wxCommandEvent move(wxEVT_BUTTON, kIdMoveType);
    dialog.OnMoveType(move);
    // The list held *.png, and *.pdf moved over from the other side makes two, leaving *.txt as
    // the only type to convert.
    EXPECT_EQ(dialog.NoConvertList()->GetCount(), 2u);
    // Mode 3 without a folder keeps the dialog open with message 84.
    dialog.SourceModeBox()->SetSelection(kSourceMoveToFolder);
    wxCommandEvent mode(wxEVT_COMBOBOX, kIdSourceMode);
    mode.SetInt(kSourceMoveToFolder);
    dialog.OnSourceModeSelected(mode);
    EXPECT_TRUE(dialog.FolderText()->IsEnabled());
    wxCommandEvent ok(wxEVT_BUTTON, kIdDialogYes);
    dialog.OnOK(ok);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], ToWx(LoadUIText(84)) + "\n");
    dialog.FolderText()->ChangeValue(wxString::FromUTF8(sandbox.Root()));
    // ChangeValue above sends no text event, so the model has to be told the folder separately.
    dialog.Model().SetMoveFolder(U(sandbox.Root()));
    ASSERT_EQ(dialog.WriteSettings(), BatchSettingsWrite::Written);
    const std::string file = sandbox.DataFolder() + "Sysdata/BatchConvert.ini";
    EXPECT_EQ(Crudini(file, "HomeQUIRConvertFileType", "ConvertFileCount"), "1");
    // Numbered keys begin at 11, so with *.pdf gone *.txt moves up from ConvertFile12 to
    // ConvertFile11.
    EXPECT_EQ(Crudini(file, "HomeQUIRConvertFileType", "ConvertFile11"), "*.txt");
    EXPECT_EQ(Crudini(file, "HomeQUIRConvertFileType", "NoConvertFileCount"), "2");
    EXPECT_EQ(Crudini(file, "SrcFileMoveInformation", "MoveToPosition"), "TRUE");
    EXPECT_EQ(Crudini(file, "SrcFileMoveInformation", "FolderName"), sandbox.Root());
    // The file said TRUE before. Writing the new mode must also turn the old one off, not just add
    // its own key.
    EXPECT_EQ(Crudini(file, "SrcFileMoveInformation", "MovePsFile"), "FALSE");
}

// Answers the modal confirm dialog when it shows (No at close keeps the jobs).
class DialogAnswer : public wxTimer
{
public:
    // A modal dialog holds up the code that opened it, so the answer has to come from a timer that
    // the dialog's own event loop serves. Start it before the call that may ask.
    DialogAnswer(int button, bool keep) : m_button(button), m_keep(keep) {}
    void Notify() override
    {
        auto* dialog = dynamic_cast<CDlgConvetJob*>(wxWindow::FindWindowById(kIdConfirmJobDialog));
        // Not shown yet or not modal yet: the timer keeps running and tries again at the next
        // tick.
        if (dialog == nullptr || !dialog->IsModal())
            return;
        shownMode = dialog->Mode();
        dialog->KeepBox()->SetValue(m_keep);
        wxCommandEvent click(wxEVT_BUTTON, m_button);
        if (m_button == kIdDialogYes)
            dialog->OnYes(click);
        else
            dialog->OnNo(click);
        // One answer for each object; a second dialog would need its own.
        Stop();
    }
    // Stays -1 when no dialog was answered, which is how a test shows that nothing was asked.
    int shownMode = -1;

private:
    int m_button;
    bool m_keep;
};

// Covers both halves of the job history: the close writes each waiting job as a script and lists
// it in BatchJob.ini, and the next start reads the scripts back into the queue. The limit of 0
// makes sure that the jobs are still unfinished at the close.
TEST_F(BatchPage, UnfinishedJobsAreKeptAtCloseAndRunAgainAtTheNextStart)
{
    Open("ENU", 0, Settings("ConvertFileCount=1\r\nConvertFile11=*.png\r\n", ""));
    const std::string in = sandbox.Root() + "/in", out = sandbox.Root() + "/out";
    MakePng(in + "/a.png");
    MakePng(in + "/b.png");
    fs::create_directories(out);
    AddPair(in, out);
    Start();
    ASSERT_TRUE(WaitFor([&] { return seen.rows.size() == 2; }, 10));
    {
        DialogAnswer answer(kIdDialogNo, false);
        answer.Start(100);
        KeepUnfinishedJobs(*frame, frame->Dispatcher(), true);
        EXPECT_EQ(answer.shownMode, kConfirmAtClose);
    }
    const std::string history = sandbox.DataFolder() + "Sysdata/BatchJob.ini";
    EXPECT_EQ(Crudini(history, "JobHistory", "JobHistoryCount"), "2");
    const std::string first = Crudini(history, "JobHistory", "JobFile0");
    const std::string second = Crudini(history, "JobHistory", "JobFile1");
    // Two jobs must not share a script file, or the second would overwrite the first.
    EXPECT_NE(first, second);
    for (const auto& script : {first, second}) {
        EXPECT_EQ(RunCommand("xmllint --noout '" + script + "'").status, 0) << script;
        const CommandResult dump =
            RunCommand("/usr/bin/python3 " DRAVO_SOURCE_DIR "/job-scripts/tests/jobscript_dump.py '" + script + "'");
        EXPECT_EQ(dump.status, 0) << dump.output;
        // The dump must name the source folder, which shows that the script carries its job's own
        // source and is not just well-formed.
        EXPECT_NE(dump.output.find(in), std::string::npos) << dump.output;
    }
    EXPECT_EQ(Crudini(sandbox.DataFolder() + "ParamTPL/dirtpl.map", "Option", "IgnoreSkip"), "FALSE");
    frame->Destroy();
    frame = nullptr;
    PumpEvents(50);
    // Without this the two rows of the first run would still be counted in the checks after the
    // restart.
    seen = BatchSeen{};

    // The next start asks; Yes with the box ticked runs them and keeps the answer.
    Open("ENU", 0, "");
    {
        DialogAnswer answer(kIdDialogYes, true);
        answer.Start(100);
        ResumeJobHistoryAtStart(frame);
        EXPECT_EQ(answer.shownMode, kConfirmAtStart);
    }
    // The jobs are in the queue as soon as the call returns, while their rows still wait for the
    // event loop.
    EXPECT_EQ(frame->Dispatcher().Size(), 2u);
    ASSERT_EQ(seen.rows.size(), 0u);  // rows come through CallAfter
    PumpEvents(100);
    ASSERT_EQ(seen.rows.size(), 2u);
    EXPECT_EQ(seen.rows[0].RowFlags, 0);
    // Once the jobs are back in the queue their scripts are deleted and the history count is 0, so
    // a further start would not queue them twice.
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(Crudini(history, "JobHistory", "JobHistoryCount"), "0");
    const std::string map = sandbox.DataFolder() + "ParamTPL/dirtpl.map";
    EXPECT_EQ(Crudini(map, "Option", "SkipStartJob"), "FALSE");
    EXPECT_EQ(Crudini(map, "Option", "KeepSkipStartJobOperation"), "TRUE");

    // A kept answer asks nothing: the close keeps them again without a dialog.
    ASSERT_TRUE(SaveConfirmOption(U(map), kConfirmAtClose, 0, true));
    // No DialogAnswer is running here, so if a dialog did open, nothing would close it and the
    // test would hang.
    KeepUnfinishedJobs(*frame, frame->Dispatcher(), true);
    EXPECT_EQ(Crudini(history, "JobHistory", "JobHistoryCount"), "2");
}

// A close after another client destroyed the window asks nothing (there is
// no window to ask over) and keeps the unfinished jobs for the next start.
TEST_F(BatchPage, WithoutAWindowToAskOverTheCloseKeepsTheUnfinishedJobs)
{
    Open("ENU", 0, Settings("ConvertFileCount=1\r\nConvertFile11=*.png\r\n", ""));
    const std::string in = sandbox.Root() + "/in", out = sandbox.Root() + "/out";
    MakePng(in + "/a.png");
    fs::create_directories(out);
    AddPair(in, out);
    Start();
    ASSERT_TRUE(WaitFor([&] { return seen.rows.size() == 1; }, 10));
    // Stands ready only to catch a dialog that should not appear; it would record the mode and
    // answer.
    DialogAnswer answer(kIdDialogYes, false);
    answer.Start(50);
    KeepUnfinishedJobs(*frame, frame->Dispatcher(), false);
    // Leaves time for several 50 ms ticks, so a dialog opened late would be noticed too.
    PumpEvents(200);
    EXPECT_EQ(answer.shownMode, -1);
    const std::string history = sandbox.DataFolder() + "Sysdata/BatchJob.ini";
    EXPECT_EQ(Crudini(history, "JobHistory", "JobHistoryCount"), "1");
}

}  // namespace
