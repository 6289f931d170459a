#pragma once
// The workflow layer: runs one parsed job (a JobParamEx filled from a job
// script or a command line) through the conversion core, source by source,
// each source with its template into its target, synchronously on the
// calling thread. It reports through what the caller placed in the record:
// the message callback, the progress callback and the estimate engine
// (a CZulEstimateEngine*), all called on that thread during the call only.
// The record stays the caller's. The job's last report is always its end:
// a level-0 message "done" with the page count in its value, or a level-3
// message "failed" with the result in its text (and in its value when
// above 0).
//
// A convert job pairs its sources and targets by position. An Unbind (split)
// job takes one source, a QUIR book or a file converted into a temporary
// book first, and saves each target through the document kernel with only
// that target's pages; a failed Unbind job removes the targets it made.
// Office sources (those the conversion core hands to the print path) are
// printed through LibreOffice into the print server's QUIR printer, whose
// printer side writes the book (Merge and Unbind jobs print them into their
// temporary books the same way); without the server such a job fails naming
// its start command. A red-head file (a document or a QUIR book) becomes a
// book as a source would, and its page 1 is laid under page 1 of every
// target (the targets keep their page counts). Every source, template and
// target is checked before the first conversion starts.
#include <cstdint>

#include "jobdeck/JobRecords.h"

// text: ANSI (code page 936); type: a JobInfoRecord type (0-5 message levels).
using WorkflowMessageCallback = void (*)(const char* text, int32_t type, int32_t unused1, int32_t unused2,
                                         int32_t value);
// record: a WorkflowProgress that lives during the call only.
using WorkflowProgressCallback = void (*)(const void* record);

struct WorkflowProgress {
    int32_t Reserved;
    int32_t Kind;   // 1: pages were converted
    int32_t Pages;  // pages converted so far in the job
};

// Results besides 0 and the conversion core's codes (QUIRCoreResult).
enum WorkflowResult : int32_t {
    kWorkflowOk = 0,
    kWorkflowBadJob = 0x7001,         // null record, no source or target, more targets than sources
    kWorkflowSourceMissing = 0x7002,  // a source file does not exist
    kWorkflowUnsupported = 0x7003,    // the job or a source needs the document kernel or the print path
    kWorkflowBadSource = 0x7004,      // a source is not a regular file or cannot be read
    kWorkflowBadTarget = 0x7005,      // a target cannot be replaced: not a regular file, read-only, an input
    kWorkflowBadTemplate = 0x7006,    // a template cannot be used or holds values out of range
    kWorkflowNoBook = 0x7007,         // the conversion answered success but wrote no book
    kWorkflowNoPrinter = 0x7008,      // an office source, and no print server with the QUIR printer
};

int ConvertJob(JobParamEx* job);
