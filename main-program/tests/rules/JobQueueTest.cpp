/*
 * Checks the life of a job: being chosen from the queue, handed over by the loop, stopped, and
 * given one final result. A fake process list replaces the system's, so the tests decide how many
 * runners seem to exist. In the loop tests a second thread runs the loop and its callback records
 * each job, while the test thread ends jobs and wakes the queue. Such a loop has to be stopped and
 * its thread joined before the test returns. The end of a job is tested apart, with records and
 * process exits fed straight to the tracker.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "JobEnd.h"
#include "JobExecuteLoop.h"
#include "TaskDispatcher.h"

namespace {

// A process list of the test's own: counts per kind, and the number of reads.
class FakeProcesses : public IProcessCounts
{
public:
    int CountRunningProcesses(int kind) const override
    {
        // Counts every query, so the loop test can tell sleeping from polling.
        ++reads;
        std::lock_guard<std::mutex> lock(m_lock);
        return m_counts[kind];
    }
    // Slot 0 holds the total and slots 1 to 3 the single kinds, so Start(1) raises slots 0 and 1
    // while Start(0) raises the total alone.
    void Start(int kind)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_counts[0];
        if (kind > 0)
            ++m_counts[kind];
        // The load and the store are two steps; the lock keeps another Start from slipping in
        // between and losing a higher peak.
        peak = std::max(peak.load(), m_counts[0]);
    }
    // Must be given the kind that was started, or the total and the count of that kind drift
    // apart.
    void End(int kind)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        --m_counts[0];
        if (kind > 0)
            --m_counts[kind];
    }
    // Mutable because the counting method is const, and atomic because the test reads it while the
    // loop thread raises it.
    mutable std::atomic<long> reads{0};
    std::atomic<int> peak{0};

private:
    mutable std::mutex m_lock;
    std::array<int, 4> m_counts{};
};

// The caller owns the record until it is moved into AddJob. Lookups go by id, so each job in a
// queue needs its own.
std::unique_ptr<JobStartRecord> MakeJob(int id, int type = kJobConvert, int kind = 0, int state = kJobWaiting)
{
    auto r = std::make_unique<JobStartRecord>();
    r->JobId = id;
    r->Type = type;
    r->Kind = kind;
    r->State = state;
    return r;
}

struct QueuedJob {
    int type;
    int kind;
    int state;
};

struct TakeCase {
    const char* name;
    std::vector<QueuedJob> jobs;  // ids 1, 2, ... in this order
    int runningKind1;
    // Jobs that stay blocked are left out: the queue answers null although they are still in it.
    std::vector<int> taken;  // ids taken by successive calls until none
};

class TakeNextJobTest : public ::testing::TestWithParam<TakeCase> {};

TEST_P(TakeNextJobTest, TakesInTheDocumentedOrder)
{
    const TakeCase& c = GetParam();
    FakeProcesses processes;
    for (int i = 0; i < c.runningKind1; ++i)
        processes.Start(1);
    CTaskDispatcher queue(processes);
    for (std::size_t i = 0; i < c.jobs.size(); ++i)
        queue.AddJob(MakeJob(static_cast<int>(i + 1), c.jobs[i].type, c.jobs[i].kind, c.jobs[i].state));
    std::vector<int> taken;
    while (JobStartRecord* r = queue.TakeNextJob()) {
        // Taking a job also marks it started, which keeps the next call from returning it again.
        EXPECT_EQ(r->State, kJobStarted);
        taken.push_back(r->JobId);
        // Raises the count the queue asks for. In SecondKind1WaitsForTheFirst job 1 is taken, the
        // count becomes 1, job 2 is passed over and job 3 follows, giving {1, 3}.
        if (r->Kind == 1)
            processes.Start(1);  // the job's runner starts
    }
    EXPECT_EQ(taken, c.taken);
}

// Type goes before age, and age decides within a rank: batch jobs 1 and 2 wait for convert job 3,
// giving {3, 1, 2}. Split and merge share a rank, so they keep their order of adding. The lambda
// makes each name part of a test name, so names must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Queue, TakeNextJobTest,
    ::testing::Values(
        TakeCase{"ConvertBeforeBatch",
                 {{kJobBatch, 0, 0}, {kJobBatch, 0, 0}, {kJobConvert, 0, 0}}, 0, {3, 1, 2}},
        TakeCase{"MergeAndSplitBeforeBatch",
                 {{kJobBatch, 0, 0}, {kJobSplit, 0, 0}, {kJobMerge, 0, 0}}, 0, {2, 3, 1}},
        TakeCase{"SecondKind1WaitsForTheFirst",
                 {{kJobConvert, 1, 0}, {kJobConvert, 1, 0}, {kJobConvert, 0, 0}}, 0, {1, 3}},
        TakeCase{"Kind1BlockedWhileOneRuns", {{kJobConvert, 1, 0}, {kJobBatch, 0, 0}}, 1, {2}},
        TakeCase{"BlockedKind1ConvertLetsBatchKind0Go",
                 {{kJobConvert, 1, 0}, {kJobBatch, 1, 0}, {kJobBatch, 0, 0}}, 1, {3}},
        TakeCase{"OnlyWaitingJobs",
                 {{kJobConvert, 0, kJobStopped}, {kJobConvert, 0, kJobStarted}, {kJobConvert, 0, kJobFailed},
                  {kJobConvert, 0, kJobSucceeded}, {kJobBatch, 0, 0}},
                 0, {5}},
        TakeCase{"Empty", {}, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TaskDispatcher, LookupsStopsAndRemoval)
{
    FakeProcesses processes;
    std::vector<int> killed;
    // The kill callback only notes the process id, so no real process is signalled.
    CTaskDispatcher queue(processes, [&](int pid) { killed.push_back(pid); });
    auto a = MakeJob(20001);
    a->SetTargetPath(u"/books/A.quir");
    queue.AddJob(std::move(a));
    queue.AddJob(MakeJob(20002));

    // A waiting job is only marked; the thread never takes it until requeued.
    queue.StopJob(20001, true);
    // The job has no process yet, so there is nothing to kill.
    EXPECT_TRUE(killed.empty());
    EXPECT_EQ(queue.GetJobState(20001), kJobStopped);
    EXPECT_EQ(queue.TakeNextJob()->JobId, 20002);
    EXPECT_EQ(queue.TakeNextJob(), nullptr);
    queue.RequeueJob(20001);
    EXPECT_EQ(queue.TakeNextJobId(), 20001);

    queue.SetJobProcessId(20002, 4242);
    EXPECT_EQ(queue.FindJobIdByProcessId(4242), 20002);
    EXPECT_EQ(queue.FindJobIdByProcessId(77), 0);
    queue.StopJob(20002, true);
    EXPECT_EQ(killed, std::vector<int>{4242});
    // Job 20002 is counted because it was stopped; 20001 has been taken again and is merely
    // started, which does not count.
    EXPECT_EQ(queue.CountUnfinishedJobs(), 1);
    // Stopping by process id still finds a job that StopJob has already marked.
    EXPECT_EQ(queue.StopJobByProcessId(4242, kJobStopped), 20002);
    EXPECT_EQ(queue.StopJobByProcessId(99, kJobStopped), 0);

    // Job 20001 was taken long ago, yet its target stays reserved until the job is removed. The
    // comparison is case-sensitive.
    EXPECT_TRUE(queue.IsTargetQueued(u"/books/A.quir"));
    EXPECT_FALSE(queue.IsTargetQueued(u"/books/a.quir"));

    // Lookups of unknown ids change nothing and answer 0.
    queue.SetJobState(1, kJobFailed);
    EXPECT_EQ(queue.GetJobState(1), 0);
    queue.RemoveJob(1);
    EXPECT_EQ(queue.Size(), 2u);
    queue.RemoveJob(20001);
    EXPECT_EQ(queue.Size(), 1u);
    EXPECT_FALSE(queue.IsTargetQueued(u"/books/A.quir"));
}

TEST(TaskDispatcher, AJobThatReportedItsEndIsNotStoppedByItsRunnersKill)
{
    FakeProcesses processes;
    CTaskDispatcher queue(processes, [](int) {});
    // A runner reported its job's end and is still on its way out when the
    // program stops every runner: the job keeps its result and is not
    // counted as unfinished; a job still running is stopped.
    for (const JobState ended : {kJobSucceeded, kJobFailed}) {
        // Ids and process ids are built from the state, so the two rounds never share a job.
        const int id = 20010 + ended;
        queue.AddJob(MakeJob(id));
        queue.SetJobProcessId(id, 5000 + ended);
        queue.SetJobState(id, ended);
        // 0 tells the caller that no job was stopped by this process end.
        EXPECT_EQ(queue.StopJobByProcessId(5000 + ended, kJobStopped), 0);
        EXPECT_EQ(queue.GetJobState(id), ended);
    }
    queue.AddJob(MakeJob(20020));
    queue.SetJobProcessId(20020, 6000);
    queue.SetJobState(20020, kJobStarted);
    EXPECT_EQ(queue.CountUnfinishedJobs(), 0);
    EXPECT_EQ(queue.StopJobByProcessId(6000, kJobStopped), 20020);
    EXPECT_EQ(queue.CountUnfinishedJobs(), 1);
}

TEST(TaskDispatcher, RecordOwnsItsLists)
{
    FakeProcesses processes;
    CTaskDispatcher queue(processes);
    auto r = MakeJob(20003);
    r->AppendSource(u"/in/a.png");
    r->AppendSource(u"/in/b.png");
    r->AppendTarget(u"/out/a.quir");
    // A source added by path alone gets -1 as its last page.
    EXPECT_EQ(r->Sources.at(1).PageNumberEnd, -1);
    queue.AddJob(std::move(r));
    queue.RemoveJob(20003);  // the sanitizer sees the lists freed
    EXPECT_EQ(queue.Size(), 0u);

    char16_t field[kJobTextChars];
    EXPECT_FALSE(CopyJobText(field, std::u16string(260, u'x').c_str()));
    // The field was not initialised, so the zero shows that a refused text leaves an empty string
    // and not a cut one.
    EXPECT_EQ(field[0], 0);
    EXPECT_TRUE(CopyJobText(field, std::u16string(259, u'x').c_str()));
}

struct LimitCase {
    int configured, processors, limit;
};

// The smaller number is passed on as it is, without raising it to a minimum: 0 and -3 come back
// unchanged.
TEST(JobExecuteLoop, ProcessLimitIsTheSmallerOne)
{
    for (const LimitCase& c : {LimitCase{100, 8, 8}, LimitCase{2, 8, 2}, LimitCase{0, 8, 0}, LimitCase{-3, 8, -3},
                               LimitCase{8, 8, 8}, LimitCase{9, 1, 1}})
        EXPECT_EQ(CJobExecuteLoop::EffectiveProcessLimit(c.configured, c.processors), c.limit)
            << c.configured << " " << c.processors;
}

// A UI thread stand-in: starts a "process" for each handed-over job and ends
// it a little later, waking the queue as the process end does.
class LoopFixture : public ::testing::Test
{
protected:
    void EndOne()
    {
        // The id is copied out under the lock, which is released before the queue is called, so
        // the two locks are not nested here.
        int id = 0;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_running.empty())
                return;
            id = m_running.front();
            m_running.pop_front();
        }
        // The count must drop before the wake-up; otherwise the loop could wake, still see the
        // limit reached and go back to sleep.
        processes.End(0);
        queue.RemoveJob(id);
        queue.NotifyProcessEnded();
    }
    std::size_t Running()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_running.size();
    }

    FakeProcesses processes;
    // Built from the process list, so it has to be declared after it.
    CTaskDispatcher queue{processes};
    std::mutex m_lock;
    std::deque<int> m_running;
    std::atomic<int> handedOver{0};
};

TEST_F(LoopFixture, NeverMoreProcessesThanTheLimitAndNoSpinning)
{
    // Runs on the loop's thread. The process is counted before its id is listed, since EndOne
    // could otherwise end it first and push the count below zero.
    CJobExecuteLoop loop(queue, processes, 2, [&](int id) {
        processes.Start(0);
        std::lock_guard<std::mutex> lock(m_lock);
        m_running.push_back(id);
        ++handedOver;
    });
    loop.SetPauses(std::chrono::milliseconds(1), std::chrono::milliseconds(1000));
    for (int i = 0; i < 10; ++i)
        queue.AddJob(MakeJob(20010 + i));
    std::thread thread([&] { loop.Run(); });

    while (handedOver < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The limit is reached: the loop sleeps instead of testing again and again.
    const long before = processes.reads.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A loop testing every millisecond would read about 300 times in this window.
    EXPECT_LE(processes.reads.load() - before, 4);
    EXPECT_EQ(handedOver.load(), 2);

    // Each process end lets one more job start, at once.
    while (handedOver < 10 || Running() > 0) {
        // Does nothing when no job is running, so it may be called before the next one has been
        // handed over.
        EndOne();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Exactly 2 shows both that the limit held and that both places were used.
    EXPECT_EQ(processes.peak.load(), 2);
    EXPECT_EQ(queue.Size(), 0u);

    const auto stopAt = std::chrono::steady_clock::now();
    loop.Stop();
    thread.join();
    // Less than the 1000 ms pause, so Stop has to wake the sleeping loop and not wait for it.
    EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::milliseconds(500));
}

TEST_F(LoopFixture, AddJobWakesAnIdleLoopAndZeroLimitStartsNothing)
{
    std::atomic<int> batchSteps{0};
    CJobExecuteLoop loop(queue, processes, 1, [&](int) { ++handedOver; }, [&] { ++batchSteps; });
    // With a pause of 10 seconds, a start within 2 seconds can only come from AddJob waking the
    // loop.
    loop.SetPauses(std::chrono::milliseconds(1), std::chrono::milliseconds(10000));
    std::thread thread([&] { loop.Run(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto addedAt = std::chrono::steady_clock::now();
    queue.AddJob(MakeJob(20100));
    while (handedOver < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_LT(std::chrono::steady_clock::now() - addedAt, std::chrono::milliseconds(2000));
    loop.RequestBatchStep();
    while (batchSteps < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    loop.Stop();
    thread.join();

    // The first loop is joined by now, so job 20101 can only meet the loop with limit 0.
    CJobExecuteLoop none(queue, processes, 0, [&](int) { ++handedOver; });
    EXPECT_FALSE(none.CanStartJob());
    queue.AddJob(MakeJob(20101));
    none.SetPauses(std::chrono::milliseconds(1), std::chrono::milliseconds(5));
    std::thread idle([&] { none.Run(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    none.Stop();
    idle.join();
    EXPECT_EQ(handedOver.load(), 1);
    // Still waiting, so the loop did not take the job before finding that it may not start one.
    EXPECT_EQ(queue.GetJobState(20101), kJobWaiting);
}

JobInfoRecord Record(int id, int type, int value)
{
    JobInfoRecord r{};
    r.JobId = id;
    r.Type = type;
    r.Value = value;
    return r;
}

struct ExitCase {
    const char* name;
    ProcessExit exit;
    int32_t value;
};

TEST(JobEnd, WithoutAFinalRecordTheJobFails)
{
    // Only a status from 1 to 254 is passed on as the failure code. Status 0 without a record is a
    // failure too, because success has to be reported.
    for (const ExitCase& c : {ExitCase{"status 0 without a record", {false, 0}, kJobUnknownFailure},
                              ExitCase{"status 7", {false, 7}, 7},
                              ExitCase{"status 254", {false, 254}, 254},
                              ExitCase{"status 255 hides a larger code", {false, 255}, kJobUnknownFailure},
                              ExitCase{"SIGKILL", {true, 9}, kJobUnknownFailure}}) {
        // A new tracker for each row, as they all use one id and a tracker answers just once for
        // it.
        JobEndTracker tracker;
        auto final = tracker.OnProcessEnded(20001, c.exit);
        ASSERT_TRUE(final) << c.name;
        EXPECT_EQ(final->Type, kJobInfoEnded) << c.name;
        EXPECT_EQ(final->Value, c.value) << c.name;
        EXPECT_FALSE(IsSuccessRecord(*final)) << c.name;
    }
}

TEST(JobEnd, TheFinalRecordDecidesOnce)
{
    JobEndTracker tracker;
    EXPECT_TRUE(tracker.OnRecord(Record(1, kJobInfoProgress, 3)));
    EXPECT_FALSE(tracker.IsFinished(1));
    // 0x4200 would read as 0 in the 8-bit status: the record keeps it.
    const JobInfoRecord failed = Record(1, kJobInfoEnded, 0x4200);
    EXPECT_TRUE(IsFinalJobRecord(failed));
    EXPECT_FALSE(IsSuccessRecord(failed));
    EXPECT_TRUE(tracker.OnRecord(failed));
    // A success that arrives after the failure is refused, and so is the process end below.
    EXPECT_FALSE(tracker.OnRecord(Record(1, kJobInfoSucceeded, 0)));
    EXPECT_FALSE(tracker.OnProcessEnded(1, {false, 0}));

    EXPECT_TRUE(tracker.OnRecord(Record(2, kJobInfoSucceeded, 0)));
    EXPECT_FALSE(tracker.OnProcessEnded(2, {true, 9}));
    // An ended record with value 0 counts as success, so the type alone does not decide.
    EXPECT_TRUE(IsSuccessRecord(Record(3, kJobInfoEnded, 0)));

    // Failing the start already gives the final record, so a later process end for this id adds
    // nothing.
    auto start = tracker.FailStart(4, kJobUnknownFailure);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->Value, kJobUnknownFailure);
    EXPECT_FALSE(tracker.OnProcessEnded(4, {false, 0}));
    // Clears the finished mark, after which records for the same id are accepted again.
    tracker.Forget(4);
    EXPECT_TRUE(tracker.OnRecord(Record(4, kJobInfoStatus, 0)));
}

}  // namespace
