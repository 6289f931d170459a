#pragma once
// The batch folder scan: every new folder pair's source tree is walked (links
// are not followed, hidden entries skipped) and one job is queued per file of
// the batch file types, its output in the mirrored target folder; a job
// script (.job, .xml) of those types is queued as its own job. It runs on
// the dispatcher thread and hands each job and its task row to a sink, which
// carries the row to the UI thread.
//
// Output names: a name is taken while a queued job, a job of this run or a
// file in the target folder has it; then name(1).quir, name(2).quir, ... The
// names are looked up in a hash table, so a scan costs one lookup per file.
// The tree is listed on a thread of its own (BatchTreeListing) while the
// files already listed are queued. A folder's entries are read once into one
// buffer of UTF-8 names and matched against the types on their bytes; only a
// matching file's name becomes UTF-16, for its job, whose record is made to
// size in one allocation.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "BatchFolders.h"
#include "JobStartRecord.h"

// What the task list shows of a queued job.
struct BatchTaskRow
{
    int jobId = 0;
    int type = kJobBatch;    // the job type (a script's own type)
    int origin = kJobBatch;  // 4 from a batch folder, 1 from the job history
    int kind = 0;
    int state = kJobWaiting;
    std::vector<std::u16string> sources, targets;
    std::u16string scriptPath;  // empty for a file's own job
    std::u16string outputPath;
};

class IBatchJobSink
{
public:
    virtual ~IBatchJobSink() = default;
    // Queues the record (AddJob) and shows its row; called on the scanning thread.
    virtual void QueueJob(std::unique_ptr<JobStartRecord> record, const BatchTaskRow& row) = 0;
    // A job script JobDeck refused: the task list's line "Analytical job %s failure".
    virtual void ReportScriptFailure(const std::u16string& script) = 0;
    // A file that cannot become a job (a path too long for the job's fields).
    virtual void ReportRefusedFile(const std::u16string& path) {}
};

// The output names given out in this run, and those of the queue.
class CBatchTargetNames
{
public:
    // Adds the queue's targets (taken once per scan, not per file).
    void AddTaken(const std::vector<std::u16string>& targets);
    // The first free name of `path`, path(1).quir, ... (checked against the
    // names given out, those added and the file system) and gives it out.
    std::u16string Reserve(const std::u16string& path);
    // The same without asking the file system: the caller added the files
    // of the folder as taken.
    std::u16string ReserveListed(const std::u16string& path);
    // The same, the name given out written over `name`.
    void TakeListed(std::u16string& name);
    void Reserve(std::size_t count);
    bool IsTaken(const std::u16string& path) const;

private:
    // An open-addressing table of 8-byte slots (the name's hash and its
    // index in m_names), at most three quarters full; a lookup reads a
    // name's text only when the hashes agree. The texts are copied into
    // chunks owned here: a name's folder once for the names that follow in
    // the same folder, then its file name.
    struct Slot
    {
        std::uint32_t hash = 0;
        std::uint32_t index = 0;  // 0: a free slot, else the name's index + 1
    };
    struct Name
    {
        const char16_t* folder;
        const char16_t* file;
        std::uint32_t folderSize, fileSize;
        bool Is(std::u16string_view name) const
        {
            return name.size() == folderSize + fileSize &&
                   name.substr(0, folderSize) == std::u16string_view(folder, folderSize) &&
                   name.substr(folderSize) == std::u16string_view(file, fileSize);
        }
    };
    // Copies text into the current chunk.
    const char16_t* CopyLocked(std::u16string_view text);
    // The slot holding the name, or the free slot where it goes.
    std::size_t FindLocked(std::u16string_view name, std::uint32_t hash) const;
    bool ContainsLocked(std::u16string_view name, std::uint32_t hash) const
    {
        return !m_slots.empty() && m_slots[FindLocked(name, hash)].index != 0;
    }
    // Adds a name not yet in the table, at the free slot FindLocked gave
    // (found again when there is none or the table grows).
    void InsertLocked(std::u16string_view name, std::uint32_t hash, std::size_t freeSlot = SIZE_MAX);
    void GrowLocked(std::size_t count);

    mutable std::mutex m_lock;
    std::vector<Slot> m_slots;  // a power of two
    std::deque<Name> m_names;  // grows without moving what it holds
    std::vector<std::unique_ptr<char16_t[]>> m_chunks;
    char16_t* m_free = nullptr;
    std::size_t m_left = 0;
    std::u16string_view m_lastFolder;  // the folder of the last name added, in a chunk
};

struct BatchScanContext
{
    IBatchJobSink& sink;
    CBatchTargetNames& names;
    std::function<int()> nextJobId;
};

// Scans every entry in state 0 whose source folder exists, for each type in
// order, then marks it scanned. Answers the number of jobs queued.
int QueueBatchFolders(CBatchFolderList& list, const std::vector<std::u16string>& types, BatchScanContext& context);

// Reads a job script into the record's sources and targets: 0, or -1 when
// JobDeck cannot read it. `type` and `kind` start at 1 and 0.
int ParseJobFile(const std::u16string& script, JobStartRecord& record, int& type, int& kind);

// The extension of a type pattern "*.pdf" ("pdf"); empty for other patterns.
std::u16string TypeExtension(const std::u16string& type);
// The file's name has one of the types' extensions (HasExtension, no case).
bool IsConvertFileType(const std::u16string& path, const std::vector<std::u16string>& types);
