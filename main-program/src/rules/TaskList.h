#pragma once
// The task list without windows: one row per job since the program started,
// its state, the four counters, the progress of each running job and the
// texts the page shows. The page (CResultPanel) mirrors the rows into its
// list control and calls these for every command; the tests drive it alone.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

enum TaskRowState : int { kRowWaiting = 0, kRowConverting = 1, kRowSucceeded = 2, kRowFailed = 3, kRowSkipped = 4 };

// The page's copy of what a queued job's record says (the queue frees its
// records at the job's end; the rows outlive them).
struct TaskJob {
    int32_t JobId = 0;
    int32_t Type = 1;   // 1 convert, 2 merge, 3 split, 4 batch
    int32_t Kind = 0;   // 1: a source goes through the print path
    int32_t Origin = 0; // the row flags it was added with (4: a watched folder's)
    bool NotSkippable = false;
    std::vector<std::u16string> Sources;
    std::vector<std::u16string> Targets;
    // The two texts of a row made with a script path and an output text.
    std::u16string ScriptText, OutputText;
    std::u16string JobFile;  // the job's script, once it started
    std::optional<std::chrono::system_clock::time_point> StartStamp;
};

struct TaskRow {
    int32_t JobId = 0;
    int State = kRowWaiting;
    std::u16string Source, Target;
    std::u16string FileName;  // column 1
    std::u16string Progress;  // column 2
    std::u16string Elapsed;   // column 3
    std::u16string Date;      // column 4
};

struct TaskProgress {
    float Percent = 0;
    std::u16string Remaining;
    bool Active = true;
    int32_t PageTotal = 0;
    std::chrono::steady_clock::time_point Start;
};

struct TaskCounters {
    int Succeeded = 0, Failed = 0, Skipped = 0, Waiting = 0;
};

// What the buttons and the context menu allow for a selection.
struct TaskCommands {
    bool Preview = false, Skip = false, Begin = false;
    bool Delete = false, OpenTarget = false, OpenSource = false;
};

// What a finished job leaves for the batch page (HandleSourceAfterJob).
struct SourceAfterJob {
    int32_t Result = 0;
    std::u16string Source, Target;
};

// Message texts of the list (the interface language's).
std::u16string RemainingTimeText(int seconds);          // 341, 342 or 343
std::u16string ElapsedClockText(std::chrono::steady_clock::duration elapsed);  // "%H:%M:%S"
std::u16string FinishedLine(std::chrono::steady_clock::duration elapsed);      // 62 and the time taken
std::u16string CountersText(const TaskCounters& counters);                     // 402
std::u16string ConvertedPagesText(int32_t count, int32_t total);                // 340 or 396
std::u16string FileNameOf(const std::u16string& path);                          // after the last '/' or '\'
// Replaces each %d of a message in turn.
std::u16string FormatInts(std::u16string format, std::initializer_list<long long> values);

class TaskList
{
public:
    using Clock = std::chrono::steady_clock;

    // A queued job's record (copied); a later one for the same id replaces it.
    void AddJobRecord(TaskJob job);
    const TaskJob* Job(int32_t jobId) const;
    TaskJob* Job(int32_t jobId);
    void SetJobFilePath(int32_t jobId, const std::u16string& path);
    void SetJobStartStamp(int32_t jobId, std::chrono::system_clock::time_point when);

    // A row for a queued job: both paths non-empty; state 4 adds a skipped
    // row, any other a waiting one. False when refused.
    bool AddTaskRow(const std::u16string& source, const std::u16string& target, int state, int32_t jobId,
                    const std::u16string& date, bool clock = false);
    bool AddWaitingRow(const std::u16string& source, const std::u16string& target, int32_t jobId,
                       const std::u16string& date)
    {
        return AddTaskRow(source, target, kRowWaiting, jobId, date, true);
    }
    // Removes the job's row while it is waiting.
    bool RemoveWaitingRow(int32_t jobId);

    // The job's runner starts: converting row, a progress entry. False when
    // the job has no row or no record with source and target.
    bool OnJobStarted(int32_t jobId, Clock::time_point now);
    // The estimator's figures. True when the row's progress text changed.
    bool UpdateJobProgress(int32_t jobId, float fraction, int remainingSeconds, bool* firstReport = nullptr);
    void CompleteJobProgress(int32_t jobId);
    // Ends the job's row (error code 0: success). False when it has no row
    // or the row is no longer waiting or converting.
    bool FinishTaskRow(int32_t errorCode, int32_t jobId);
    void RemoveProgress(int32_t jobId) { m_progress.erase(jobId); }
    TaskProgress* Progress(int32_t jobId);
    // The elapsed time of every running job's row (the one-second tick).
    void Tick(Clock::time_point now);

    bool CanSkipRunning(int32_t jobId) const;
    // Skips the selected rows in order; a converting row that may not be
    // skipped ends the loop. The skipped jobs, with whether each was running.
    std::vector<std::pair<int32_t, bool>> Skip(const std::vector<int32_t>& selected);
    // Skipped rows become waiting; the jobs to queue again.
    std::vector<int32_t> Begin(const std::vector<int32_t>& selected);
    // Rows not converting go; the jobs the frame forgets.
    std::vector<int32_t> Delete(const std::vector<int32_t>& selected);
    std::vector<int32_t> Clear();
    TaskCommands Commands(const std::vector<int32_t>& selected, bool (*exists)(const std::u16string&)) const;

    // Printed pages of a print job (a job of kind 1 with a row): the new count, 0 when none.
    int32_t CountPrintedPage(int32_t jobId);
    void EndPrintJob(int32_t jobId);
    int32_t PrintedPages(int32_t jobId) const;

    // What the batch page is told at a job's end, when it is told.
    std::optional<SourceAfterJob> SourceAfter(int32_t jobId, bool succeeded, int32_t result) const;

    const std::vector<TaskRow>& Rows() const { return m_rows; }
    const TaskRow* Row(int32_t jobId) const;
    // The row's column 2 text, set by the page (printed pages).
    void SetRowProgressText(int32_t jobId, const std::u16string& text);
    int RowIndex(int32_t jobId) const;
    const TaskCounters& Counters() const { return m_counters; }

private:
    TaskRow* FindRow(int32_t jobId);
    void InsertRow(TaskRow row);

    std::vector<TaskRow> m_rows;
    std::map<int32_t, TaskJob> m_jobs;
    std::map<int32_t, TaskProgress> m_progress;
    std::map<int32_t, int32_t> m_printed;
    TaskCounters m_counters;
};
