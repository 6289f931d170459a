// The task list's rows, counters, commands and texts without a window.
#include <gtest/gtest.h>

#include "MainFolders.h"
#include "TaskList.h"
#include "mesloc/Mesloc.h"

namespace {

using namespace std::chrono_literals;

// Runs a TaskList through the life of its jobs and checks rows, counters, commands and display
// texts after the steps. A job usually enters through Queue, which stores its record and its
// waiting row under one id; OnJobStarted, UpdateJobProgress and FinishTaskRow then move that row
// on, while Skip, Begin and Delete act on selected ids. Times are passed in as offsets from t0, so
// elapsed texts don't depend on how long a test runs. gtest builds a new fixture for each test, so
// no rows or counters carry over.
class TaskListTest : public ::testing::Test
{
protected:
    // The tests compare exact English texts. RemainingTimeTexts leaves the language at 0, and this
    // call before the next test puts it back.
    void SetUp() override { SetLanguage(1); }
    // A job with its record and its waiting row.
    void Queue(int32_t id, int type = 1, std::vector<std::u16string> sources = {u"/in/a.png"},
               std::vector<std::u16string> targets = {u"/out/a.quir"}, bool notSkippable = false, int kind = 0)
    {
        TaskJob job;
        job.JobId = id;
        job.Type = type;
        job.Kind = kind;
        job.NotSkippable = notSkippable;
        job.Sources = sources;
        job.Targets = targets;
        list.AddJobRecord(job);
        // The row shows only the first source and target, so both lists need at least one entry. A
        // failed ASSERT here leaves Queue, not the calling test.
        ASSERT_TRUE(list.AddTaskRow(sources[0], targets[0], kRowWaiting, id, u"2026-12-19"));
    }
    // -1 stands for a job without a row, so a state comparison fails instead of reading through a
    // null pointer.
    int State(int32_t id) { return list.Row(id) ? list.Row(id)->State : -1; }
    TaskList list;
    const TaskList::Clock::time_point t0 = TaskList::Clock::now();
};

TEST_F(TaskListTest, RemainingTimeTexts)
{
    // The minute form starts above 60, so 60 stays "60 second(s)", while the hour form starts at
    // exactly 3600 and keeps its zero parts. 3725 is 3600 + 2 * 60 + 5.
    struct Case {
        int seconds;
        const char16_t* text;
    } cases[] = {
        {59, u"59 second(s)"},
        {60, u"60 second(s)"},
        {61, u"1 minute(s) 1 second(s)"},
        {3599, u"59 minute(s) 59 second(s)"},
        {3600, u"1 hour(s) 0 minute(s) 0 second(s)"},
        {3725, u"1 hour(s) 2 minute(s) 5 second(s)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemainingTimeText(c.seconds), c.text) << c.seconds;
    SetLanguage(0);
    EXPECT_EQ(RemainingTimeText(59), u"59秒");
    EXPECT_EQ(RemainingTimeText(61), u"1分1秒");
    EXPECT_EQ(RemainingTimeText(3600), u"1小时0分0秒");
}

TEST_F(TaskListTest, ClockFinishAndCounterTexts)
{
    EXPECT_EQ(ElapsedClockText(0s), u"00:00:00");
    EXPECT_EQ(ElapsedClockText(3725s), u"01:02:05");
    // A negative duration is shown as zero.
    EXPECT_EQ(ElapsedClockText(-5s), u"00:00:00");
    // 50 ms is too short to give a number, 2500 ms keeps one decimal, and 3660 s gives hours and
    // minutes without a seconds part.
    EXPECT_EQ(FinishedLine(50ms), u"Task has been finished ");
    EXPECT_EQ(FinishedLine(2500ms), u"Task has been finished 2.5second(s)");
    EXPECT_EQ(FinishedLine(3600s + 60s), u"Task has been finished 1hour(s)1minute(s)");
    TaskCounters c{1, 2, 3, 4};
    EXPECT_EQ(CountersText(c), u"Task list(succeed 1,failed 2,skipped 3,waiting 4)");
    // A total of 0 drops the "/total" part.
    EXPECT_EQ(ConvertedPagesText(3, 0), u"3 ");
    EXPECT_EQ(ConvertedPagesText(3, 9), u"3/9 ");
    EXPECT_EQ(FileNameOf(u"/a/b.c/x.quir"), u"x.quir");
    EXPECT_EQ(FileNameOf(u"C:\\x\\y.quir"), u"y.quir");
}

TEST_F(TaskListTest, RowsCountTheirStatesThroughTheirLife)
{
    // A row needs both a source and a target. The refused rows must not be counted either: Waiting
    // is 2 further down, from the two queued jobs.
    EXPECT_FALSE(list.AddTaskRow(u"", u"/out/x.quir", kRowWaiting, 1, u"d"));
    EXPECT_FALSE(list.AddTaskRow(u"/in/x", u"", kRowWaiting, 1, u"d"));
    Queue(20000);
    Queue(20001);
    // This row has no job record; its state alone sets the progress text and the counter.
    ASSERT_TRUE(list.AddTaskRow(u"/in/s.png", u"/out/s.quir", kRowSkipped, 20002, u"d"));
    EXPECT_EQ(list.Row(20002)->Progress, u"skipped");
    // The name comes from the target, /out/a.quir, not from the source a.png.
    EXPECT_EQ(list.Row(20000)->FileName, u"a.quir");
    EXPECT_EQ(list.Row(20000)->Date, u"2026-12-19");
    EXPECT_EQ(list.Counters().Waiting, 2);
    EXPECT_EQ(list.Counters().Skipped, 1);

    ASSERT_TRUE(list.OnJobStarted(20000, t0));
    EXPECT_EQ(State(20000), kRowConverting);
    EXPECT_EQ(list.Row(20000)->Elapsed, u"00:00:00");
    EXPECT_EQ(list.Counters().Waiting, 1);
    list.Tick(t0 + 65s);
    EXPECT_EQ(list.Row(20000)->Elapsed, u"00:01:05");
    EXPECT_TRUE(list.FinishTaskRow(0, 20000));
    EXPECT_EQ(list.Row(20000)->Progress, u"100%");
    // The second report is refused, which keeps Succeeded at 1 below.
    EXPECT_FALSE(list.FinishTaskRow(0, 20000));  // finished once
    // A job that fails before it ran ends its waiting row.
    EXPECT_TRUE(list.FinishTaskRow(12288, 20001));
    EXPECT_EQ(list.Row(20001)->Progress, u"failed");
    EXPECT_EQ(list.Counters().Succeeded, 1);
    EXPECT_EQ(list.Counters().Failed, 1);
    EXPECT_EQ(list.Counters().Waiting, 0);

    // Deleting finished rows leaves their counters; a skipped row's goes down.
    EXPECT_EQ(list.Delete({20000, 20001, 20002}), (std::vector<int32_t>{20000, 20001, 20002}));
    EXPECT_EQ(list.Counters().Succeeded, 1);
    EXPECT_EQ(list.Counters().Failed, 1);
    EXPECT_EQ(list.Counters().Skipped, 0);
    EXPECT_TRUE(list.Rows().empty());
    // A report for a job without a row changes nothing.
    EXPECT_FALSE(list.OnJobStarted(20000, t0));
    EXPECT_FALSE(list.FinishTaskRow(0, 20000));
    EXPECT_FALSE(list.UpdateJobProgress(20000, 0.5f, 10));
    // A missing row is a null pointer from Row and -1 from RowIndex.
    EXPECT_EQ(list.Row(20000), nullptr);
    EXPECT_EQ(list.RowIndex(20000), -1);
}

TEST_F(TaskListTest, NewRowsGoToTheTopOfANewestFirstList)
{
    Queue(20001);
    Queue(20002);
    EXPECT_EQ(list.RowIndex(20002), 1);
    TaskList reversed;
    // 20005 before 20004 makes the list descending, so 20006 goes to index 0. In the ascending
    // list above, 20002 was appended at index 1.
    reversed.AddTaskRow(u"/a", u"/b", kRowWaiting, 20005, u"d");
    reversed.AddTaskRow(u"/a", u"/b", kRowWaiting, 20004, u"d");
    reversed.AddTaskRow(u"/a", u"/b", kRowWaiting, 20006, u"d");
    EXPECT_EQ(reversed.RowIndex(20006), 0);
    EXPECT_FALSE(reversed.AddTaskRow(u"/a", u"/b", kRowWaiting, 20006, u"d"));  // one row a job
}

TEST_F(TaskListTest, SkipBeginAndTheSkipRule)
{
    Queue(1);
    Queue(2);
    Queue(3, 2, {u"/in/a.png", u"/in/b.png"}, {u"/out/m.quir"});  // merge
    Queue(4, 1, {u"/in/c.png"}, {u"/out/c.quir"}, true);             // not skippable
    Queue(5);
    for (int32_t id : {2, 3, 4})
        ASSERT_TRUE(list.OnJobStarted(id, t0));
    EXPECT_TRUE(list.CanSkipRunning(2));
    EXPECT_FALSE(list.CanSkipRunning(3));
    EXPECT_FALSE(list.CanSkipRunning(4));
    // A job without a record counts as skippable.
    EXPECT_TRUE(list.CanSkipRunning(999));  // no record
    // A converting merge job ends the loop at its row.
    auto skipped = list.Skip({1, 2, 3, 5});
    // The second value of a pair tells whether the job was converting: job 1 was waiting, job 2
    // was running. The loop ends at job 3, so job 5 is never reached although it waits.
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0], std::make_pair(int32_t{1}, false));
    EXPECT_EQ(skipped[1], std::make_pair(int32_t{2}, true));
    EXPECT_EQ(State(3), kRowConverting);
    EXPECT_EQ(State(5), kRowWaiting);
    EXPECT_EQ(list.Progress(2), nullptr);
    EXPECT_EQ(list.Counters().Skipped, 2);
    EXPECT_EQ(list.Counters().Waiting, 1);
    EXPECT_TRUE(list.Skip({4}).empty());
    // Begin makes skipped rows wait again.
    EXPECT_EQ(list.Begin({1, 2, 5}), (std::vector<int32_t>{1, 2}));
    // Job 5 was already waiting and isn't returned. For the others the "skipped" text is cleared,
    // and Waiting rises from 1 to 3.
    EXPECT_EQ(list.Row(1)->Progress, u"");
    EXPECT_EQ(list.Counters().Skipped, 0);
    EXPECT_EQ(list.Counters().Waiting, 3);
    // Converting rows are not deleted; Clear takes the others.
    EXPECT_EQ(list.Clear(), (std::vector<int32_t>{1, 2, 5}));
    EXPECT_EQ(list.Rows().size(), 2u);
    EXPECT_EQ(list.Counters().Waiting, 0);
}

// Replaces the disk check that Commands takes as a function, so the results depend on these two
// paths only.
bool ExistsForTest(const std::u16string& path) { return path == u"/in/a.png" || path == u"/out/a.quir"; }

TEST_F(TaskListTest, CommandsFollowTheSelectedRows)
{
    Queue(1);
    Queue(2, 1, {u"/in/gone.png"}, {u"/out/gone.quir"});
    Queue(3, 3, {u"/in/a.png"}, {u"/out/p1.quir", u"/out/p2.quir"});  // split
    list.OnJobStarted(1, t0);
    list.FinishTaskRow(0, 1);
    list.OnJobStarted(3, t0);
    // The braces fill TaskCommands in its declaration order, so reordering its fields changes what
    // these cases mean. The flags of {2, 3} are those of {2} and {3} combined with OR.
    struct Case {
        std::vector<int32_t> selected;
        TaskCommands expected;
    } cases[] = {
        {{}, {}},
        {{1}, {true, false, false, true, true, true}},
        {{2}, {false, true, false, true, false, false}},
        {{3}, {false, false, false, false, false, true}},
        {{2, 3}, {false, true, false, true, false, true}},
    };
    for (const Case& c : cases) {
        TaskCommands got = list.Commands(c.selected, &ExistsForTest);
        EXPECT_EQ(got.Preview, c.expected.Preview) << c.selected.size();
        EXPECT_EQ(got.Skip, c.expected.Skip) << c.selected.size();
        EXPECT_EQ(got.Begin, c.expected.Begin) << c.selected.size();
        EXPECT_EQ(got.Delete, c.expected.Delete) << c.selected.size();
        EXPECT_EQ(got.OpenTarget, c.expected.OpenTarget) << c.selected.size();
        EXPECT_EQ(got.OpenSource, c.expected.OpenSource) << c.selected.size();
    }
    list.Skip({2});
    EXPECT_TRUE(list.Commands({2}, &ExistsForTest).Begin);
}

TEST_F(TaskListTest, ProgressTakesOnlyForwardSteps)
{
    Queue(7);
    ASSERT_TRUE(list.OnJobStarted(7, t0));
    bool first = false;
    EXPECT_TRUE(list.UpdateJobProgress(7, 0.25f, 61, &first));
    EXPECT_TRUE(first);
    EXPECT_EQ(list.Row(7)->Progress, u"25%");
    EXPECT_EQ(list.Progress(7)->Remaining, u"1 minute(s) 1 second(s)");
    // A repeated 0.25 is no step and resets the first flag, yet the remaining time is still
    // updated.
    EXPECT_FALSE(list.UpdateJobProgress(7, 0.25f, 59, &first));  // no step: the text stays
    EXPECT_FALSE(first);
    EXPECT_EQ(list.Progress(7)->Remaining, u"59 second(s)");
    EXPECT_FALSE(list.UpdateJobProgress(7, 0.1f, 0));  // backwards
    EXPECT_EQ(list.Row(7)->Progress, u"25%");
    // The percentage is cut, not rounded: 0.999 shows as 99%, so 100% isn't shown early.
    EXPECT_TRUE(list.UpdateJobProgress(7, 0.999f, 0));
    EXPECT_EQ(list.Row(7)->Progress, u"99%");
    list.CompleteJobProgress(7);
    EXPECT_EQ(list.Progress(7)->Percent, 100.0f);
    EXPECT_EQ(list.Progress(7)->Remaining, u"");
}

TEST_F(TaskListTest, PrintedPagesCountForPrintJobsUntilTheirEnd)
{
    Queue(8, 1, {u"/in/a.doc"}, {u"/out/a.quir"}, false, 1);
    Queue(9);
    EXPECT_EQ(list.CountPrintedPage(8), 1);
    EXPECT_EQ(list.CountPrintedPage(8), 2);
    EXPECT_EQ(list.PrintedPages(8), 2);
    EXPECT_EQ(list.CountPrintedPage(9), 0);    // not a print job
    EXPECT_EQ(list.CountPrintedPage(404), 0);  // no job
    // Ending the print job drops its count but not its record, so the next page counts from 1
    // again.
    list.EndPrintJob(8);
    EXPECT_EQ(list.PrintedPages(8), 0);
    EXPECT_EQ(list.CountPrintedPage(8), 1);
}

TEST_F(TaskListTest, BatchJobsTellTheirSourceAfterTheEnd)
{
    Queue(10);
    Queue(11, 4, {u"/watch/a.png"}, {u"/out/a.quir"});
    // Filled by hand because Queue has no parameters for the script and output texts.
    TaskJob scripted;
    scripted.JobId = 12;
    scripted.Type = 4;
    scripted.Sources = {u"/watch/b.png"};
    scripted.Targets = {u"/out/b.quir"};
    scripted.ScriptText = u"/jobs/b.job";
    scripted.OutputText = u"/out/b-folder";
    list.AddJobRecord(scripted);
    list.AddTaskRow(u"/watch/b.png", u"/out/b.quir", kRowWaiting, 12, u"d");
    // Job 10 has type 1; only the type 4 jobs here give a source after their end.
    EXPECT_FALSE(list.SourceAfter(10, true, 0).has_value());
    auto ok = list.SourceAfter(11, true, 0);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->Result, 0);
    EXPECT_EQ(ok->Source, u"/watch/a.png");
    EXPECT_EQ(ok->Target, u"/out/a.quir");
    auto failed = list.SourceAfter(11, false, 0x7003);
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->Result, 0x7003);
    auto fromScript = list.SourceAfter(12, false, 16386);
    ASSERT_TRUE(fromScript.has_value());
    // With script and output texts set, these are reported in place of the job's own source and
    // target.
    EXPECT_EQ(fromScript->Source, u"/jobs/b.job");
    EXPECT_EQ(fromScript->Target, u"/out/b-folder");
}

}  // namespace
