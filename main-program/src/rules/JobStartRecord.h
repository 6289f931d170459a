#pragma once
// One queued job of the main program. Its paths are held by length (a queue
// of thousands of batch jobs stays small); JobDeck's fixed-field items are
// made from them only when the job's script is written (JobDeckItems).
#include <cstdint>
#include <string>
#include <vector>

#include "jobdeck/JobRecords.h"

enum JobState : int32_t { kJobWaiting = 0, kJobStarted = 1, kJobSucceeded = 2, kJobFailed = 3, kJobStopped = 4 };
enum JobType : int32_t { kJobConvert = 1, kJobMerge = 2, kJobSplit = 3, kJobBatch = 4 };

struct QueuedSource
{
    std::u16string Path;
    std::u16string TemplateName;
    int32_t PageNumberStart = 1;
    int32_t PageNumberEnd = -1;
};

struct QueuedTarget
{
    std::u16string Path;
    int32_t PageNumberStart = 1;
    int32_t PageNumberEnd = -1;
};

struct JobStartRecord
{
    JobStartRecord() = default;
    JobStartRecord(const JobStartRecord&) = delete;
    JobStartRecord& operator=(const JobStartRecord&) = delete;

    // Appends an item with that path; the reference holds until the next append.
    QueuedSource& AppendSource(std::u16string path, std::u16string templateName = {});
    QueuedTarget& AppendTarget(std::u16string path);

    std::vector<QueuedSource> Sources;
    std::vector<QueuedTarget> Target;
    std::u16string PictureFile;
    uint8_t AddAllCover = 0;
    std::u16string RedHeadFile;
    std::u16string TargetPath;
    std::u16string ScriptPath;
    int32_t ProcessId = -1;
    int32_t JobId = 0;
    int32_t State = kJobWaiting;
    int32_t Type = kJobConvert;
    int32_t Kind = 0;       // 1: a source goes through the print path
    bool NotSkippable = false;  // the task list's skip command leaves it running
};

// True when a text fits a job script's field (259 units and its end).
inline bool FitsJobText(std::u16string_view text) { return text.size() < static_cast<std::size_t>(kJobTextChars); }

// The record's lists as JobDeck's items, for its script writer. A path or
// file that does not fit its field is never cut: Fits() is false and the
// lists are empty.
class JobDeckItems
{
public:
    explicit JobDeckItems(const JobStartRecord& record);
    ~JobDeckItems();
    JobDeckItems(const JobDeckItems&) = delete;
    JobDeckItems& operator=(const JobDeckItems&) = delete;
    bool Fits() const { return m_fits; }
    const JobSourceItem* Sources() const { return m_sources; }
    const JobTargetItem* Targets() const { return m_targets; }

private:
    JobSourceItem* m_sources = nullptr;
    JobTargetItem* m_targets = nullptr;
    bool m_fits = false;
};

// Copies a zero-terminated text into a field; false (field left empty) when it does not fit.
bool CopyJobText(char16_t (&field)[kJobTextChars], const char16_t* text);
