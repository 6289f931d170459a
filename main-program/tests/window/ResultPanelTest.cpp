// The task list page in process, alone under a plain frame: rows, counters,
// progress and remaining time, the commands and the context menu.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <tuple>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include "ResultPanel.h"
#include "TovikControls.h"
#include "TovikStaticBitmap.h"
#include "UiImages.h"
#include "dravo_gui/GuiTestSupport.h"
#include "dravo_gui/WindowTree.h"
#include "mesloc/Mesloc.h"

namespace {

using namespace dravo::guitest;

// Builds the record the tests hand to OnJobInfo. The braces value-initialise it and the copy stops
// at kJobInfoTextChars - 1, so a longer message is cut and still ends in a zero. For u"look out"
// the loop copies 8 units and leaves the ninth at zero.
JobInfoRecord Info(int32_t jobId, int32_t type, int32_t value = 0, const char16_t* message = u"")
{
    JobInfoRecord r {};
    r.JobId = jobId;
    r.Type = type;
    r.Value = value;
    for (int i = 0; message[i] != 0 && i < kJobInfoTextChars - 1; ++i)
        r.Message[i] = message[i];
    return r;
}

// The fraction runs from 0 to 1 and is not a percentage: 0.4f shows as "40%" in the row and as 40
// on the bar. The remaining time is in whole seconds.
EstimateDisplayRecord Estimate(int32_t jobId, float fraction, int remaining)
{
    EstimateDisplayRecord r;
    r.JobId = jobId;
    r.Progress = fraction;
    r.RemainingSeconds = remaining;
    return r;
}

// Puts one CResultPanel in a bare frame, so each test plays the rest of the program: it adds rows,
// calls the page's handlers directly with records it makes up, and reads the outcome from the
// list, the log and the counters. Rows are looked up by job id and not by position. Texts meant
// for message boxes are collected in messages.
class ResultPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Language 1 selects the English texts the tests compare with; 0 selects the Chinese ones.
        SetLanguage(1);
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp overwrites the six X in place, so it needs a writable string, which afterwards
        // holds the real folder name. An unset or empty TMPDIR falls back to /tmp.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/result-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        frame = new wxFrame(nullptr, wxID_ANY, "tasks", wxPoint(0, 0), wxSize(640, 400));
        page = new CResultPanel(frame, 6071, wxPoint(0, 0), wxSize(610, 364));
        frame->Show();
        PumpEvents(30);
        SetControlMessageHandler([this](wxWindow*, const wxString& text) { messages.push_back(text); });
    }
    void TearDown() override
    {
        // The handler captures the fixture, so it is taken off before the fixture goes. A message
        // arriving later would otherwise be added to a destroyed vector.
        SetControlMessageHandler(nullptr);
        // Destroying a top-level window only schedules its deletion. The pump gives the event loop
        // the chance to carry it out before the next test opens its own frame.
        frame->Destroy();
        PumpEvents(30);
        // The error_code form reports a failed removal instead of throwing out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Queues one row. The source path is only a name, as no file is made for it, and the default
    // target is built from the id, so job 20000 gets out20000.quir in the test folder. Of the
    // values used here, type 1 is an ordinary job, 2 a merge and 3 a split; kind 1 marks a
    // print-path source and flag 4 a row that starts as skipped.
    void Add(int32_t jobId, int type = 1, int kind = 0, int flags = 0, const std::u16string& target = u"")
    {
        TaskRowRequest request;
        request.Source = U(dir + "/in" + std::to_string(jobId) + ".png");
        request.Target = target.empty() ? U(dir + "/out" + std::to_string(jobId) + ".quir") : target;
        request.JobId = jobId;
        request.JobType = type;
        request.JobKind = kind;
        request.RowFlags = flags;
        page->AddTaskRow(request);
    }
    // Turns each byte into one UTF-16 unit, which holds for ASCII paths only.
    static std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }
    // Finds the row through its item data, where the page keeps the job id, so the lookup still
    // works after other rows are deleted. A job without a row gives "<no row>", which the delete
    // test relies on.
    wxString Cell(int32_t jobId, int column)
    {
        CTovikListCtrl* list = page->List();
        for (long i = 0; i < list->GetItemCount(); ++i) {
            if (static_cast<int32_t>(list->GetItemData(i)) == jobId)
                return list->GetItemText(i, column);
        }
        return "<no row>";
    }
    // The image is only filled in when the item's mask asks for it, hence the wxListItem set up by
    // hand. A job without a row gives -1.
    int Icon(int32_t jobId)
    {
        CTovikListCtrl* list = page->List();
        for (long i = 0; i < list->GetItemCount(); ++i) {
            if (static_cast<int32_t>(list->GetItemData(i)) == jobId) {
                wxListItem item;
                item.SetId(i);
                item.SetMask(wxLIST_MASK_IMAGE);
                list->GetItem(item);
                return item.GetImage();
            }
        }
        return -1;
    }
    // Makes the selection exactly the given jobs: rows not named are deselected. The pump
    // afterwards lets the page react before its buttons, menu or remaining time are read.
    void Select(std::initializer_list<int32_t> jobs)
    {
        CTovikListCtrl* list = page->List();
        for (long i = 0; i < list->GetItemCount(); ++i) {
            const bool on = std::find(jobs.begin(), jobs.end(), static_cast<int32_t>(list->GetItemData(i))) !=
                            jobs.end();
            list->SetItemState(i, on ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        }
        PumpEvents(20);
    }
    // Sends a menu command straight to the page without opening a menu. ProcessEvent runs the
    // handler before it returns, so a row's new state can be checked on the next line. It does not
    // ask whether the menu item is enabled.
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(page);
        page->GetEventHandler()->ProcessEvent(event);
    }
    std::string dir;
    // wxWidgets owns both windows: the page is a child of the frame and goes with it, so neither
    // pointer is deleted here.
    wxFrame* frame = nullptr;
    CResultPanel* page = nullptr;
    std::vector<wxString> messages;
};

TEST_F(ResultPage, ControlsAndColumnsAsTheTablesSay)
{
    EXPECT_EQ(page->GetName(), "panel");
    std::vector<WindowNode> tree = CollectWindowTree(page);
    for (int id : {6093, 6094, 6095, 6096, 6097, 6099, 6057, 6058, 6059})
        EXPECT_NE(FindNode(tree, id), nullptr) << id;
    EXPECT_EQ(FindNode(tree, 6093)->label, "Information");
    EXPECT_EQ(FindNode(tree, 6096)->width, 592);
    EXPECT_EQ(FindNode(tree, 6096)->height, 115);
    EXPECT_EQ(FindNode(tree, 6094)->width, 592);
    EXPECT_EQ(FindNode(tree, 6097)->height, 22);
    EXPECT_EQ(page->CountsText(), "Task list(succeed 0,failed 0,skipped 0,waiting 0)");
    EXPECT_NE(page->LogText().Find("Vemra Dravo version 5.1"), wxNOT_FOUND);
    // The indexes matter to the other tests, which pass them to Cell: 1 is the file name, 2 the
    // progress and 3 the time spent. The first column has no title.
    const char* titles[] = {"", "File Name", "Progress", "Time Spend", "Date of Submission"};
    const int widths[] = {38, 220, 78, 108, 136};
    for (int c = 0; c < 5; ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        page->List()->GetColumn(c, column);
        EXPECT_EQ(column.GetText(), titles[c]);
        EXPECT_EQ(page->List()->GetColumnWidth(c), widths[c]);
    }
    // With no row in the list the three buttons have nothing to act on.
    for (int id : {6057, 6058, 6059})
        EXPECT_FALSE(page->Button(id)->IsEnabled()) << id;
}

// Takes three rows to three different ends: 20000 succeeds, 20001 fails and 20002 is skipped from
// the start. Once no job is running, the four counters add up to the three rows.
TEST_F(ResultPage, AJobRunsToSuccessOrFailure)
{
    Add(20000);
    Add(20001);
    Add(20002, 1, 0, 4);  // skipped where it was queued
    EXPECT_EQ(page->CountsText(), "Task list(succeed 0,failed 0,skipped 1,waiting 2)");
    EXPECT_EQ(Icon(20000), kRowWaiting);
    EXPECT_EQ(Icon(20002), kRowSkipped);
    EXPECT_EQ(Cell(20002, 2), "skipped");
    EXPECT_EQ(Cell(20000, 1), "out20000.quir");
    // Starting a job also selects its row. That is why the bar and the remaining time below follow
    // this job without a call to Select.
    page->OnJobStarted(20000);
    EXPECT_EQ(Icon(20000), kRowConverting);
    EXPECT_EQ(Cell(20000, 3), "00:00:00");
    EXPECT_EQ(page->SelectedJobs(), (std::vector<int32_t>{20000}));
    EXPECT_NE(page->LogText().Find("Job Start..."), wxNOT_FOUND);
    page->OnEstimateDisplay(Estimate(20000, 0.4f, 61));
    EXPECT_EQ(Cell(20000, 2), "40%");
    EXPECT_EQ(page->ProgressValue(), 40);
    EXPECT_EQ(page->RemainingLine(), "Time left: 1 minute(s) 1 second(s)");
    // Units above the largest one needed are left out, those below it are kept: 59 seconds shows
    // seconds alone, while 3600 shows 1 hour with 0 minutes and 0 seconds.
    page->OnEstimateDisplay(Estimate(20000, 0.5f, 59));
    EXPECT_EQ(page->RemainingLine(), "Time left: 59 second(s)");
    page->OnEstimateDisplay(Estimate(20000, 0.6f, 3600));
    EXPECT_EQ(page->RemainingLine(), "Time left: 1 hour(s) 0 minute(s) 0 second(s)");
    // Success sets the row and the bar to 100 whatever was reported last; here they stood at 60%.
    page->OnJobInfo(Info(20000, kJobInfoSucceeded));
    EXPECT_EQ(Icon(20000), kRowSucceeded);
    EXPECT_EQ(Cell(20000, 2), "100%");
    EXPECT_EQ(page->ProgressValue(), 100);
    EXPECT_NE(page->LogText().Find("Task has been finished"), wxNOT_FOUND);
    // An end report with this code fails a job that is still converting, as 20001 shows below. A
    // row that already has its result keeps it, otherwise one job would be counted as both
    // succeeded and failed.
    page->OnJobInfo(Info(20000, kJobInfoEnded, 16386));  // finished once
    EXPECT_EQ(Icon(20000), kRowSucceeded);

    page->OnJobStarted(20001);
    // No success report came first, so the end code settles the row: it turns to failed and the
    // code goes into the log.
    page->OnJobInfo(Info(20001, kJobInfoEnded, 16386));
    EXPECT_EQ(Icon(20001), kRowFailed);
    EXPECT_EQ(Cell(20001, 2), "failed");
    EXPECT_NE(page->LogText().Find("error code: 16386"), wxNOT_FOUND);
    EXPECT_EQ(page->CountsText(), "Task list(succeed 1,failed 1,skipped 1,waiting 0)");
    // A report for a job without a row changes no row.
    page->OnJobInfo(Info(424242, kJobInfoSucceeded));
    // An estimate can arrive for a row that is gone, so the page has to tolerate an unknown id
    // here as well.
    page->OnEstimateDisplay(Estimate(424242, 0.5f, 10));
    EXPECT_EQ(page->List()->GetItemCount(), 3);
    EXPECT_EQ(page->CountsText(), "Task list(succeed 1,failed 1,skipped 1,waiting 0)");
}

// The page calls the job's estimator by slot: 2 and 4 (with 1) as the row
// starts, 9 (with 5) at its first progress report, 2 as it completes.
TEST_F(ResultPage, TheJobsEstimatorIsCalledAsTheRowRuns)
{
    using Call = std::tuple<int32_t, int, intptr_t>;
    std::vector<Call> calls;
    page->SetEstimatorSlotCall([&](int32_t jobId, int slot, intptr_t value) { calls.emplace_back(jobId, slot, value); });
    Add(20060);
    Add(20061);
    // Adding a row calls no slot; the calls begin when the job starts.
    EXPECT_TRUE(calls.empty());
    page->OnJobStarted(20060);
    // The vectors are compared in order, so slot 2 has to be called before slot 4.
    EXPECT_EQ(calls, (std::vector<Call>{{20060, 2, 0}, {20060, 4, 1}}));
    calls.clear();
    // A report of zero does not use up the first report: slot 9 is still called at 0.25 below.
    page->OnEstimateDisplay(Estimate(20060, 0.0f, 0));  // nothing to show: no report
    EXPECT_TRUE(calls.empty());
    page->OnEstimateDisplay(Estimate(20060, 0.25f, 30));
    page->OnEstimateDisplay(Estimate(20060, 0.5f, 20));
    page->OnEstimateDisplay(Estimate(20061, 0.5f, 20));  // a waiting job has no progress entry
    // Three reports lead to one call. The second one for 20060 repeats nothing, and 20061 was not
    // started.
    EXPECT_EQ(calls, (std::vector<Call>{{20060, 9, 5}}));
    calls.clear();
    page->OnJobInfo(Info(20060, kJobInfoSucceeded));
    EXPECT_EQ(calls, (std::vector<Call>{{20060, 2, 0}}));
    EXPECT_EQ(Icon(20060), kRowSucceeded);
}

// The record's type decides how a message is logged: 0 as it stands, 2 and 3 behind a prefix, and
// kJobInfoLogOnly not on this page at all. The texts are matched letter by letter, spelling
// included.
TEST_F(ResultPage, MessagesGoToTheLogByLevel)
{
    Add(20010);
    page->OnJobInfo(Info(20010, 0, 0, u"plain line"));
    page->OnJobInfo(Info(20010, 2, 0, u"look out"));
    page->OnJobInfo(Info(20010, 3, 0, u"went wrong"));
    page->OnJobInfo(Info(20010, kJobInfoLogOnly, 0, u"only the job log"));
    JobInfoRecord unreadable = Info(0, kJobInfoScriptUnreadable);
    std::u16string path = u"/jobs/x.job";
    // std::copy writes no terminator. The path ends properly because Info left the rest of the
    // record zeroed.
    std::copy(path.begin(), path.end(), unreadable.FileText);
    page->OnJobInfo(unreadable);
    const wxString log = page->LogText();
    EXPECT_NE(log.Find("plain line\n"), wxNOT_FOUND);
    EXPECT_NE(log.Find("Warnning: look out"), wxNOT_FOUND);
    EXPECT_NE(log.Find("Error: went wrong"), wxNOT_FOUND);
    EXPECT_EQ(log.Find("only the job log"), wxNOT_FOUND);
    EXPECT_NE(log.Find("Error: Analytical job /jobs/x.job failure"), wxNOT_FOUND);
}

// The remaining time belongs to the selection and not to the job that reported last. With two rows
// selected the line is empty, and going back to one row brings 59 seconds back without a new
// report, so the page keeps the last estimate.
TEST_F(ResultPage, RemainingTimeShowsForOneSelectedRowOnly)
{
    Add(20020);
    Add(20021);
    page->OnJobStarted(20020);
    page->OnEstimateDisplay(Estimate(20020, 0.3f, 59));
    Select({20020});
    EXPECT_EQ(page->RemainingLine(), "Time left: 59 second(s)");
    Select({20020, 20021});
    EXPECT_EQ(page->RemainingLine(), "");
    Select({20020});
    EXPECT_EQ(page->RemainingLine(), "Time left: 59 second(s)");
    // The line follows the language at once, without a new report or selection. Only the label
    // changes; the unit stays "second(s)".
    SetLanguage(0);
    EXPECT_EQ(page->RemainingLine(), wxString::FromUTF8("剩余时间：59 second(s)"));
    SetLanguage(1);
}

TEST_F(ResultPage, PrintedPagesShowInTheRowAndEndWithThePrintJob)
{
    Add(20030, 1, 1);  // a print-path source
    Add(20031);
    page->OnJobStarted(20030);
    // The call counts a page and returns the new total, so two calls give 1 and then 2.
    EXPECT_EQ(page->CountPrintedPage(20030), 1);
    EXPECT_EQ(page->CountPrintedPage(20030), 2);
    // This row is neither a print-path source nor started, so its pages are not counted.
    EXPECT_EQ(page->CountPrintedPage(20031), 0);
    // Printed pages are shown in the progress column in place of a percentage. The trailing blank
    // is part of the compared text.
    page->ShowEstimate(MakePrintedPageDisplay(20030, 2));
    EXPECT_EQ(Cell(20030, 2), "2 ");
    EXPECT_EQ(page->ConvertedPages(), "2 ");
    // Ending the print job sets the count to zero and redraws the cell in the same step, so the
    // next page is number 1 again.
    page->EndPrintJob(20030);
    EXPECT_EQ(page->Tasks().PrintedPages(20030), 0);
    EXPECT_EQ(Cell(20030, 2), "0 ");
    EXPECT_EQ(page->CountPrintedPage(20030), 1);
}

// One list goes through all the commands, and each step depends on the rows the step before it
// left behind. Reordering the steps changes the counters expected further down.
TEST_F(ResultPage, CommandsSkipBeginDeleteAndClear)
{
    Add(20040);
    Add(20041);
    Add(20042, 2);  // a merge job
    // The row request carries a single source, so the merge job's two sources and its one target
    // are given to the page in a separate job record.
    TaskJob merge;
    merge.JobId = 20042;
    merge.Type = 2;
    merge.Sources = {u"/in/a.png", u"/in/b.png"};
    merge.Targets = {u"/out/m.quir"};
    page->AddJobRecord(merge);
    page->OnJobStarted(20042);
    // This leaves 20040 and 20042 converting and 20041 as the only waiting row.
    page->OnJobStarted(20040);
    Select({20040, 20041});
    wxMenu* menu = page->ContextMenu();
    EXPECT_TRUE(menu->IsEnabled(kIdMenuSkip));
    EXPECT_FALSE(menu->IsEnabled(kIdMenuPreview));
    EXPECT_TRUE(menu->IsEnabled(kIdMenuDelete));  // the waiting one
    EXPECT_TRUE(menu->IsEnabled(kIdMenuClear));
    EXPECT_EQ(menu->GetLabelText(kIdMenuTargetFolder), "Open the Target Folder");
    EXPECT_EQ(menu->GetHelpString(kIdMenuTargetFolder), "Open tartget directory");
    // Skip takes both rows, the converting 20040 and the waiting 20041.
    Command(kIdMenuSkip);
    EXPECT_EQ(Icon(20040), kRowSkipped);
    EXPECT_EQ(Icon(20041), kRowSkipped);
    // The counters add up to two for three rows, because the converting merge job belongs to none
    // of them.
    EXPECT_EQ(page->CountsText(), "Task list(succeed 0,failed 0,skipped 2,waiting 0)");
    // A converting merge job is not skipped, and stops the loop there.
    Select({20042});
    EXPECT_FALSE(page->ContextMenu()->IsEnabled(kIdMenuSkip));
    EXPECT_FALSE(page->ContextMenu()->IsEnabled(kIdMenuDelete));
    // The command is sent although its menu item is disabled, so the handler itself has to leave
    // the merge job alone.
    Command(kIdMenuSkip);
    EXPECT_EQ(Icon(20042), kRowConverting);
    Select({20041});
    EXPECT_TRUE(page->Button(kIdResultBegin)->IsEnabled());
    // Begin puts a skipped row back in the queue without starting it: skipped falls from 2 to 1
    // and waiting rises from 0 to 1.
    page->OnBegin(*std::make_unique<wxCommandEvent>());
    EXPECT_EQ(Icon(20041), kRowWaiting);
    EXPECT_EQ(page->CountsText(), "Task list(succeed 0,failed 0,skipped 1,waiting 1)");
    Select({20041, 20042});
    // Both rows are selected, but only the waiting one goes; a converting row cannot be deleted.
    Command(kIdMenuDelete);
    EXPECT_EQ(Cell(20041, 1), "<no row>");
    EXPECT_EQ(Icon(20042), kRowConverting);
    page->OnJobInfo(Info(20042, kJobInfoSucceeded));
    Command(kIdMenuClear);
    EXPECT_EQ(page->List()->GetItemCount(), 0);
    // The success stays counted although its row is gone, while the skipped count drops to 0 with
    // the rows.
    EXPECT_EQ(page->CountsText(), "Task list(succeed 1,failed 0,skipped 0,waiting 0)");
}

// A fake xdg-open first on PATH writes its arguments, one a line.
class FakeOpener
{
public:
    // Changes PATH for the whole process, so programs started while this object lives find the
    // fake first. It has to exist before the page opens anything; the destructor puts the old
    // value back.
    explicit FakeOpener(const std::string& dir) : m_record(dir + "/opened.txt"), m_oldPath(std::getenv("PATH"))
    {
        const std::string bin = dir + "/bin";
        std::filesystem::create_directories(bin);
        // The quoted "$@" keeps an argument with blanks in one piece, so a path that had been
        // split on the way would show up as several lines. The temporary stream closes at the end
        // of the statement, before the script can be run.
        std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << m_record
                                         << "'; done\n";
        ::chmod((bin + "/xdg-open").c_str(), 0755);
        ::setenv("PATH", (bin + ":" + m_oldPath).c_str(), 1);
    }
    ~FakeOpener() { ::setenv("PATH", m_oldPath.c_str(), 1); }
    // The opener runs as a process of its own, so this waits up to five seconds for the given
    // number of lines. After that it returns what is there and leaves the failing to the caller's
    // comparison. The record grows with each open, so a second call has to ask for 2 lines.
    std::string Opened(size_t lines)
    {
        std::string text;
        WaitUntil(
            [&] {
                // Read afresh on each try; until the opener has written, the text is empty and
                // counts as 0 lines.
                std::ifstream in(m_record);
                std::stringstream s;
                s << in.rdbuf();
                text = s.str();
                return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines;
            },
            std::chrono::seconds(5));
        return text;
    }

private:
    std::string m_record;
    std::string m_oldPath;
};

TEST_F(ResultPage, PreviewAndFoldersOpenByArgumentVector)
{
    FakeOpener opener(dir);
    // A target and a folder whose names a shell would read as commands.
    const std::string folder = dir + "/out $(touch pwned); x";
    std::filesystem::create_directories(folder);
    const std::string target = folder + "/book 'one'.quir";
    std::ofstream(target) << "book";
    Add(20050, 1, 0, 0, U(target));
    // Neither this target nor its folder exists, so both opening commands have to fail for this
    // row.
    Add(20051, 1, 0, 0, U(dir + "/gone/missing.quir"));
    page->OnJobStarted(20050);
    page->OnJobInfo(Info(20050, kJobInfoSucceeded));
    page->OnJobStarted(20051);
    page->OnJobInfo(Info(20051, kJobInfoSucceeded));
    Select({20050});
    wxMenu* menu = page->ContextMenu();
    EXPECT_TRUE(menu->IsEnabled(kIdMenuPreview));
    EXPECT_TRUE(menu->IsEnabled(kIdMenuTargetFolder));
    EXPECT_FALSE(menu->IsEnabled(kIdMenuSourceFolder));  // no source file
    EXPECT_TRUE(page->Button(kIdResultPreview)->IsEnabled());
    Command(kIdMenuPreview);
    // One line for the whole path shows that the blanks, quotes and parentheses reached the opener
    // as a single argument.
    EXPECT_EQ(opener.Opened(1), target + "\n");
    Command(kIdMenuTargetFolder);
    EXPECT_EQ(opener.Opened(2), target + "\n" + folder + "\n");
    // A shell expanding the folder's name would have run touch and left this file in the working
    // directory.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_TRUE(messages.empty());
    Select({20051});
    EXPECT_FALSE(page->ContextMenu()->IsEnabled(kIdMenuTargetFolder));
    Command(kIdMenuPreview);
    // Sent although the item is disabled, so the handler checks the folder again. That makes the
    // second of the two messages.
    Command(kIdMenuTargetFolder);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Target file does not exist!");
    // Still the two lines from before: nothing was started for the missing target.
    EXPECT_EQ(opener.Opened(2), target + "\n" + folder + "\n");
}

// The context menu as a user meets it: a right click on the row pops the
// real menu up, and keys chosen in it reach the command (a fake opener).
TEST_F(ResultPage, TheRightClickMenuPopsUpAndItsItemRuns)
{
    FakeOpener opener(dir);
    const std::string target = dir + "/shown.quir";
    std::ofstream(target) << "book";
    Add(20070, 1, 0, 0, U(target));
    page->OnJobStarted(20070);
    page->OnJobInfo(Info(20070, kJobInfoSucceeded));
    Select({20070});
    frame->Raise();
    PumpEvents(100);
    // These flags are shared by the test's thread and the key thread, hence the atomics.
    std::atomic<bool> opened{false}, done{false};
    page->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        opened = true;
        event.Skip();
    });
    // Keys go in from another process once the menu is up: the popup runs a
    // loop of its own until it closes. Escape closes it whatever happened.
    std::thread keys([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!opened && !done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (opened)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // mapped and grabbed
        // Down moves to the first item and Return runs it. The target opens at the end, so that
        // item is the preview.
        if (opened && !done)
            RunCommand("xdotool key Down Return");
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!done)
            RunCommand("xdotool key Escape");
    });
    CTovikListCtrl* list = page->List();
    wxRect row;
    ASSERT_TRUE(list->GetItemRect(0, row));
    // The first column is 38 wide, so 60 pixels in lands on the file name, at half the row's
    // height.
    const wxPoint at = list->ClientToScreen(row.GetPosition() + wxPoint(60, row.GetHeight() / 2));
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    PumpEvents(30);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    sim.MouseMove(at + wxPoint(1, 0));  // sends the click's events
    const bool ran = WaitUntil(
        [&] {
            PumpEvents(20);
            std::ifstream in(dir + "/opened.txt");
            return in.good();
        },
        std::chrono::seconds(10));
    // Set before the join: it ends the thread's waiting loop, and the thread then sends no Escape.
    done = true;
    keys.join();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(ran);
    EXPECT_EQ(opener.Opened(1), target + "\n");
}

// A split job has one source and several targets, and the chooser picks which of them the row
// shows. For an ordinary job no chooser is made at all.
TEST_F(ResultPage, SplitJobsChooseTheShownTarget)
{
    Add(20060, 3);
    TaskJob split;
    split.JobId = 20060;
    split.Type = 3;
    split.Sources = {u"/in/a.tif"};
    split.Targets = {u"/out/a-1.quir", u"/out/a-2.quir", u"/out/a-3.quir"};
    page->AddJobRecord(split);
    Add(20061);
    Select({20061});
    page->ShowTargetChooser();
    EXPECT_EQ(page->TargetChooser(), nullptr);  // not a split job
    Select({20060});
    page->ShowTargetChooser();
    ASSERT_NE(page->TargetChooser(), nullptr);
    EXPECT_EQ(page->TargetChooser()->GetName(), "comboBox");
    EXPECT_EQ(page->TargetChooser()->GetCount(), 3u);
    wxCommandEvent chosen(wxEVT_COMBOBOX, kIdResultChooser);
    chosen.SetInt(2);
    chosen.SetEventObject(page->TargetChooser());
    // SetSelection raises no event, so the choice is also sent by hand. Index 2 is the third
    // target, whose file name the row then shows.
    page->TargetChooser()->SetSelection(2);
    page->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(Cell(20060, 1), "a-3.quir");
    // The chooser is hidden after the choice and not destroyed.
    EXPECT_FALSE(page->TargetChooser()->IsShown());
}

}  // namespace
