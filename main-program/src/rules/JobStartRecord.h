#pragma once
// One queued job of the main program. The record owns its source and target
// lists (items made with new, their Template left null); the queue owns the
// records it holds.
#include <cstdint>

#include "jobdeck/JobRecords.h"

enum JobState : int32_t { kJobWaiting = 0, kJobStarted = 1, kJobSucceeded = 2, kJobFailed = 3, kJobStopped = 4 };
enum JobType : int32_t { kJobConvert = 1, kJobMerge = 2, kJobSplit = 3, kJobBatch = 4 };

struct JobStartRecord
{
    JobStartRecord() = default;
    JobStartRecord(const JobStartRecord&) = delete;
    JobStartRecord& operator=(const JobStartRecord&) = delete;
    ~JobStartRecord();

    // Appends an item with that path (cut at its field: callers check lengths first).
    JobSourceItem* AppendSource(const char16_t* path, const char16_t* templateName = u"");
    JobTargetItem* AppendTarget(const char16_t* path);

    JobSourceItem* Sources = nullptr;
    JobTargetItem* Target = nullptr;
    char16_t PictureFile[kJobTextChars] = {};
    uint8_t AddAllCover = 0;
    char16_t RedHeadFile[kJobTextChars] = {};
    char16_t TargetPath[kJobTextChars] = {};
    char16_t ScriptPath[kJobTextChars] = {};
    int32_t ProcessId = -1;
    int32_t JobId = 0;
    int32_t State = kJobWaiting;
    int32_t Type = kJobConvert;
    int32_t Kind = 0;       // 1: a source goes through the print path
    bool NotSkippable = false;  // the task list's skip command leaves it running
};

// Copies a zero-terminated text into a field; false (field left empty) when it does not fit.
bool CopyJobText(char16_t (&field)[kJobTextChars], const char16_t* text);
