#pragma once
// The job record as the runner makes and frees it when the command line, not
// a job script, describes the job. Items the runner makes are its own: they
// are freed with FreeOwnItems, never through the job-script library.
#include <string>
#include <string_view>

#include "jobdeck/JobRecords.h"

namespace jobrunner {

// Every field zero: no items, empty texts, no callbacks, engine or key.
void InitJobRecord(JobParamEx& job);

// Copies text into a fixed field with its terminator; false, changing
// nothing, when it does not fit (259 characters at most).
bool StoreText(char16_t (&field)[kJobTextChars], std::u16string_view text);
// The text of a fixed field, up to its terminator.
std::u16string FieldText(const char16_t (&field)[kJobTextChars]);

// A new item with the path (which must fit), start page 1 and end page -1.
JobSourceItem* NewSourceItem(std::u16string_view path, jobdeck::CParaTPLX* tpl);
JobTargetItem* NewTargetItem(std::u16string_view path);

// Append at the end of the record's lists.
void AppendSource(JobParamEx& job, JobSourceItem* item);
void AppendTarget(JobParamEx& job, JobTargetItem* item);

// Frees the runner's own items (each source's template object too) and the
// key buffer, and leaves the record with empty lists and no key.
void FreeOwnItems(JobParamEx& job);

// The n-th (from 0) item of a list, or null.
JobSourceItem* SourceAt(const JobParamEx& job, int index);
JobTargetItem* TargetAt(const JobParamEx& job, int index);

}  // namespace jobrunner
