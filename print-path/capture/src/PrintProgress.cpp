// The print progress message.
#include "PrintProgress.h"

#include <cstring>
#include <vector>

#include "PrintEnv.h"
#include "jobrunner/ProgressRecords.h"
#include "platform/MessageChannel.h"

namespace printcap {

// Packs text, job id and type into a zeroed, fixed-size payload and waits for one receiver, picked
// by the job id, to answer. Ids outside 10000 to 29999 travel as 0 and go to the tray.
bool SendPrintProgress(const char16_t* text, int32_t jobId, int32_t type)
{
    std::vector<uint8_t> payload(kPrintProgressBytes, 0);
    JobInfoRecord record {};
    record.JobId = jobId >= 10000 && jobId <= 29999 ? jobId : 0;
    record.Type = type;
    // The inner call limits how far text is read, the outer one leaves room for the terminator.
    if (text)
        SetFieldText(record.Message, kJobInfoTextChars, FieldText(text, kJobInfoTextChars));
    std::memcpy(payload.data(), &record, sizeof record);
    const bool mainWindow = jobId >= 20000 && jobId <= 29999;
    const auto target =
        platform::MessageChannelTarget::Find(platform::ChannelKind::WindowTitle, mainWindow ? kMainWindowTitle : kTrayTitle);
    if (!target)
        return false;
    return target->Send(0, kPrintProgressData, payload.data(), payload.size(), kPrintProgressTimeoutMs).has_value();
}

}  // namespace printcap
