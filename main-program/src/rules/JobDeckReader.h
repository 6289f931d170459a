#pragma once
// The job-script library's reader, mapped on the first script read: a batch
// scan of a tree without scripts never loads libJobDeck.so, nor the
// libraries it brings (its XML, crypto and font libraries).
#include "jobdeck/JobModel.h"
#include "jobdeck/JobRecords.h"

// The lists of one read script; freed with the library's own call.
struct JobDeckLists
{
    CZidJob* zid = nullptr;
    CPsJob* ps = nullptr;
    CPageMerge* merge = nullptr;
    SecuritySetRecord* security = nullptr;
    CWaterMarkSet* waterMark = nullptr;
    CAttachmentFile* attachments = nullptr;

    JobDeckLists() = default;
    JobDeckLists(const JobDeckLists&) = delete;
    JobDeckLists& operator=(const JobDeckLists&) = delete;
    ~JobDeckLists();
};

// PARAMS_ParserJobDeck on a script (its path in the ANSI page): 1 Convert,
// 2 Merge, 3 Unbind; -1 when the script cannot be read or the library is missing.
int ReadJobDeckScript(const char* scriptPath, JobDeckLists& lists);
