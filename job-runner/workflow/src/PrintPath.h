#pragma once
// Office sources of a job through the print path: the document printer
// prints them through their host (LibreOffice behind the automation layer)
// into the QUIR printer of the print server, whose printer side writes the
// book the job settings name.
#include <cstdint>
#include <string>

#include "jobdeck/JobRecords.h"

namespace workflow {

// The printer the job prints into.
inline constexpr char16_t kQuirPrinter[] = u"Korrind QUIR Converter";

struct PrintOutcome {
    int32_t result = 0;       // 0, or the document printer's code
    bool noPrinter = false;   // the print server or its QUIR printer is missing
};

// Prints one source (its page range) into `target`: the print lock held from
// writing the job settings (JobID: the job's when in 20000-29999, else one
// drawn there that no running print holds; DestFile the target; TplName the
// source's template) until the print ended, the main window's endpoint held
// while no main window listens. A cover (or null) goes to the job settings.
PrintOutcome PrintSource(const JobParamEx& job, const JobSourceItem& source, const std::u16string& target,
                         const char16_t* cover);

}  // namespace workflow
