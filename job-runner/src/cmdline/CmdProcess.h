#pragma once
// CCmdProcess: reads the options of the command line (cmdline/OptionValues.h) into the
// job record, echoing on the console what it found. A job is a job script
// (-j) or a conversion, merge or split described by options (-c, -m, -s);
// further options override fields of either.
//
// The record belongs to the caller; FreeJobRecord frees it with everything
// in it, through the job-script library when that library filled it.
#include <cstdint>
#include <optional>
#include <string>

#include "jobdeck/JobRecords.h"

namespace jobrunner {

class COptionValues;

// The range of -jid that its help text gives: [20000, 30000).
inline constexpr int32_t kMinJobId = 20000;
inline constexpr int32_t kMaxJobId = 30000;

class CCmdProcess
{
public:
    CCmdProcess() = default;
    virtual ~CCmdProcess();

    // False when the options are refused (the reason has been printed).
    // With -contextmenu only its text is taken, into contextMenuText.
    bool Process(const COptionValues& options, JobParamEx* job, std::u16string& contextMenuText);

    // 1 when the mode's items were made, -1 after a printed complaint.
    int ParseConvertMode(const COptionValues& options, JobParamEx* job);
    int ParseMergeMode(const COptionValues& options, JobParamEx* job);
    int ParseSplitMode(const COptionValues& options, JobParamEx* job);

    // Frees the record's items, template objects and key, then the record
    // itself (allocated with new). Null is accepted.
    void FreeJobRecord(JobParamEx* job);

    const std::u16string& AppFolder() const { return m_appFolder; }

private:
    bool ApplyOverrides(const COptionValues& options, JobParamEx* job);
    bool ApplyKey(const COptionValues& options, JobParamEx* job);
    void ApplyFontMap(const std::u16string& list, JobParamEx* job);
    // False, after a printed complaint, for an end page below -1.
    bool ApplyPageLists(const COptionValues& options, JobParamEx* job, bool merge);

    std::u16string m_appFolder;
    bool m_fromJobDeck = false;
};

// The value of an option given on the command line, as UTF-16.
std::optional<std::u16string> OptionValue(const COptionValues& options, const char* name);

}  // namespace jobrunner
