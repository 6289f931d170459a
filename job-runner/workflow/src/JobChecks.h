#pragma once
// Checks of a convert job before anything is converted. Every file the job
// reads must be a regular file (never waited on: a FIFO or a device is
// refused), every source one the conversion core converts itself, every
// template usable and within what the template format allows, and every
// target that exists a regular file the user may write that is none of the
// job's own inputs (the book replaces it).
#include <cstdint>
#include <optional>
#include <string>

#include "WorkflowText.h"
#include "jobdeck/JobRecords.h"
#include "jobdeck/JobTemplate.h"

namespace workflow {

struct Refusal
{
    int32_t result;        // a WorkflowResult
    Text text;             // the message, its %s filled with `subject`
    std::u16string subject;  // the file or field it is about
};

// A QUIR book is refused unless `bookAllowed` (a source the document kernel
// edits rather than one the core converts).
std::optional<Refusal> CheckSource(const JobSourceItem& source, bool bookAllowed = false);
std::optional<Refusal> CheckTemplate(const jobdeck::CParaTPLX& tpl);
std::optional<Refusal> CheckTarget(const JobParamEx& job, const JobTargetItem& target);

// True when the cover file can be read (a regular file).
bool CoverReadable(const std::u16string& path);

// True when the path names a QUIR book by its extension.
bool IsQuirBook(const std::u16string& path);

// True when the path names a regular file.
bool IsRegularFile(const std::u16string& path);

}  // namespace workflow
