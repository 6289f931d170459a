// The print progress message.
#include "printjob/PrintProgress.h"

#include <algorithm>

#include <cstring>
#include <vector>

#include "jobrunner/ProgressRecords.h"
#include "platform/MessageChannel.h"

namespace printjob {

// Packs one record at the front of a zeroed payload, picks the receiver by job id and waits for
// its answer, so a call can block for the whole timeout.
bool SendPrintProgress(const char16_t* text, int32_t jobId, int32_t type, int32_t value)
{
    std::vector<uint8_t> payload(kPrintProgressBytes, 0);
    JobInfoRecord record {};
    // 9999 and 30000 are recorded as 0, while 10000 and 29999 stay.
    record.JobId = jobId >= 10000 && jobId <= 29999 ? jobId : 0;
    record.Type = type;
    record.Value = value;
    if (text) {
        // The search is bounded, so text without an end is not overrun; the last unit stays zero.
        const char16_t* end = std::find(text, text + kJobInfoTextChars, u'\0');
        std::copy(text, std::min(end, text + kJobInfoTextChars - 1), record.Message);
    }
    std::memcpy(payload.data(), &record, sizeof record);
    const bool mainWindow = jobId >= 20000 && jobId <= 29999;
    const auto target =
        platform::MessageChannelTarget::Find(platform::ChannelKind::WindowTitle, mainWindow ? kMainWindowTitle : kTrayTitle);
    if (!target)
        return false;
    return target->Send(0, kPrintProgressData, payload.data(), payload.size(), kPrintProgressTimeoutMs).has_value();
}

}  // namespace printjob
