#pragma once
// The job side of the merge and split pages without their windows: the
// checks at Start, the queued job, the file history written with it, and the
// exchange with the job model of a saved job script. The pages hand in what
// their lists and fields show and apply what comes back.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "JobStartRecord.h"
#include "TemplateLists.h"

class CZidJob;
class CPsJob;

struct MeldRowData
{
    std::u16string path;          // the row's full path (RowKeyMap)
    std::u16string templateName;  // its Templates text
    int start = 1;
    int end = -1;
};

struct MeldPageData
{
    std::vector<MeldRowData> rows;
    std::u16string output;
    std::u16string cover;
};

struct SplitRowData
{
    std::u16string path;  // the target's full path (RowKeyMap)
    int start = 1;
    int end = -1;
};

struct SplitPageData
{
    std::u16string source;
    std::u16string templateName;
    std::u16string cover;
    bool allCovers = false;
    std::vector<SplitRowData> rows;
};

// Messages of the checks. Show: the box subject, one blank, message n (OK,
// centred). AskReplace: the question subject + message 47 with Yes and No;
// true for Yes.
class IPageMessages
{
public:
    virtual ~IPageMessages() = default;
    virtual void Show(const std::u16string& subject, int message) = 0;
    virtual bool AskReplace(const std::u16string& subject) = 0;
};

// Message 12: a path that does not fit the job records' fields.
inline constexpr int kMessagePathTooLong = 12;

// The merge checks in their order; the first failing one shows its box and
// gives false. The output gains ".quir" when it lacks the extension.
bool ValidateMeld(MeldPageData& page, IPageMessages& messages);
// The split checks, targets against the source, the cover and each other.
bool ValidateSplit(const SplitPageData& page, IPageMessages& messages);

// A target about to be added to the split page: 320 when it is one of the
// rows' targets, 321 when it is the source or the cover, else 0 (files
// compared as files, not as texts).
int SplitTargetConflict(const SplitPageData& page, const std::u16string& target);

// Start's condition and the "Save task" menu entry's.
bool CanSaveMeldJob(const MeldPageData& page);
bool CanSaveSplitJob(const SplitPageData& page);

// The queued jobs (type 2 and 3); null when a path does not fit its field.
std::unique_ptr<JobStartRecord> MakeMeldJob(const MeldPageData& page, int32_t jobId);
std::unique_ptr<JobStartRecord> MakeSplitJob(const SplitPageData& page, int32_t jobId);
// What a submission leaves in the file history.
void RecordMeldHistory(const MeldPageData& page, FileHistoryRecord& history);
void RecordSplitHistory(const SplitPageData& page, FileHistoryRecord& history);

// The page as a job model (the caller frees it with PARAMS_DeltetAllJobList);
// false, with nothing made, when a path or name cannot be held in the ANSI
// code page.
bool BuildMeldJobModel(const MeldPageData& page, CZidJob** zid, CPsJob** ps);
bool BuildSplitJobModel(const SplitPageData& page, CZidJob** zid, CPsJob** ps);

// A merge job model as the page shows it. resolve maps a stored template name
// to the one the page uses (the merge page's template rule); each row gets
// the resolved template of the first CPsJob naming its path (compared without
// case on the first 260 narrow characters), rows no CPsJob names the first
// CPsJob's stored name.
MeldPageData ReadMeldJobModel(const CZidJob* zid, const CPsJob* ps,
                              const std::function<std::u16string(const std::u16string&)>& resolve);
// A split job model: targets and their ranges from each CZidJob, source,
// template, cover and the all-covers box from the CPsJob that is not the cover.
SplitPageData ReadSplitJobModel(const CZidJob* zid, const CPsJob* ps);

// A narrow text of the job model in UTF-16 (empty for null or bad text).
std::u16string JobModelText(const char* text);
