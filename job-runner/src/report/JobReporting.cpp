#include "report/JobReporting.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "console/Console.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "settings_env/ProfileFile.h"

namespace jobrunner {

RunReporting& Reporting()
{
    static RunReporting state;
    return state;
}

std::optional<platform::MessageChannelTarget> FindReportWindow(std::u16string_view wndName)
{
    if (!wndName.empty())
        return platform::MessageChannelTarget::Find(platform::ChannelKind::WindowTitle, wndName);
    return platform::MessageChannelTarget::Find(platform::ChannelKind::WindowClass, kMainWindowClass);
}

JobInfoRecord BuildJobInfo(const char* text, int32_t type, int32_t value, int32_t jobId)
{
    JobInfoRecord record{};
    record.JobId = jobId;
    if (text != nullptr) {
        std::u16string message = platform::AnsiToUtf16(text).value_or(std::u16string());
        if (message.size() < static_cast<size_t>(kJobInfoTextChars))
            std::copy(message.begin(), message.end(), record.Message);
    }
    if (value > 0 || (type == kJobInfoEnded && value < 0))
        record.Value = value;
    record.Type = type;
    return record;
}

bool MarkJobSucceeded()
{
    std::error_code ec;
    std::string folder = platform::PrivateTempFolder(ec);
    if (ec)
        return false;
    std::optional<std::u16string> path = platform::Utf8ToUtf16(folder + "/Message.ini", platform::OnInvalid::Fail);
    // The marker is read by the main program while it waits for this job, and
    // lives in the private temporary folder: it is replaced whole but not
    // flushed to the disk, which cost the job a wait on every other writer's
    // data (up to seconds on a busy disk).
    return path && WriteProfileText(*path, u"ConvertMessage", u"Success", u"1", FileSync::Skip) == kProfileOk;
}

void ReportJobMessage(const char* text, int32_t type, int32_t value)
{
    RunReporting& state = Reporting();
    const JobInfoRecord record = BuildJobInfo(text, type, value, state.jobId);
    if (type == kJobInfoSucceeded || (type == kJobInfoEnded && value == 0))
        MarkJobSucceeded();
    if (state.reportWindow)
        state.reportWindow->Send(0, kJobInfoCopyData, &record, sizeof record, kReportWindowTimeoutMs);
    if (state.connection != nullptr)
        SendJobInfo(state.connection, record);
}

void OnWorkflowMessage(const char* text, int32_t type, int32_t, int32_t, int32_t value)
{
    // Errors and warnings also go to the console, so that a job run by hand
    // says why it failed or what it left out.
    if ((type == kJobInfoError || type == kJobInfoWarning) && text != nullptr && text[0] != '\0')
        Echo("%s\r\n", Utf8(platform::AnsiToUtf16(text).value_or(std::u16string())).c_str());
    ReportJobMessage(text, type, value);
}

void OnWorkflowProgress(const void* record)
{
    int32_t value = 0;
    if (record != nullptr)
        std::memcpy(&value, static_cast<const uint8_t*>(record) + 8, sizeof value);
    ReportJobMessage("", kJobInfoProgress, value);
}

}  // namespace jobrunner
