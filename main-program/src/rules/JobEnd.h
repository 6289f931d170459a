#pragma once
// How a job's end is decided. The runner's exit status keeps only 8 bits (it
// exits 255 for any larger code), so the job's result comes from its final
// progress record: type 8, or type 11 with the full code (0 success). A
// runner that ends without one fails: with its exit status when that is a
// code of its own (1 to 254), else 12288. A job finishes once; whatever
// arrives for it afterwards is dropped.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "jobrunner/ProgressRecords.h"

// The code of a job that failed for no reason the runner gave.
inline constexpr int32_t kJobUnknownFailure = 0x3000;

// How a child process ended (from waitpid).
struct ProcessExit
{
    bool signalled = false;  // killed by a signal
    int status = 0;          // the exit status (0..255) when not signalled
};

// True for a record that ends its job: type 8, or type 11.
bool IsFinalJobRecord(const JobInfoRecord& record);
// True for a final record that reports success (type 8, or type 11 with 0).
bool IsSuccessRecord(const JobInfoRecord& record);
// The final record for a runner that ended without sending one.
JobInfoRecord FinalRecordFromExit(int32_t jobId, const ProcessExit& exit);

class JobEndTracker
{
public:
    // A record of a job's runner: false when the job has finished already
    // (drop it). A final record finishes the job.
    bool OnRecord(const JobInfoRecord& record);
    // The job's runner ended: the final record to hand to the task list, or
    // nothing when a final record came already.
    std::optional<JobInfoRecord> OnProcessEnded(int32_t jobId, const ProcessExit& exit);
    // Ends a job that could not start (its script unwritable, no runner):
    // the failure record, or nothing when it has finished already.
    std::optional<JobInfoRecord> FailStart(int32_t jobId, int32_t code);
    bool IsFinished(int32_t jobId) const;
    // Forgets a job (its row was deleted); a reused id starts afresh.
    void Forget(int32_t jobId);

private:
    std::optional<JobInfoRecord> FinishLocked(const JobInfoRecord& record);

    mutable std::mutex m_lock;
    std::map<int32_t, bool> m_finished;
};
