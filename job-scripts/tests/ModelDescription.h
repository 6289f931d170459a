#pragma once
// The job model lists as text, so that lists compare and print in tests.
#include <string>

#include "jobdeck/JobModel.h"

namespace jobdeck::test {

std::string Describe(const CZidJob* zidJobs);
std::string Describe(const CPsJob* psJobs);
std::string Describe(const CPageMerge* pageMerges);
std::string Describe(const CAttachmentFile* attachments);
std::string Describe(const SecuritySetRecord* security);
std::string Describe(const CWaterMarkSet* waterMark);

}  // namespace jobdeck::test
