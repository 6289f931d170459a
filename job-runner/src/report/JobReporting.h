#pragma once
// How the runner reports a job while it runs: every message, progress value
// and end goes as a JobInfoRecord to the report window (the local message
// channel, in place of WM_COPYDATA) and over the progress connection; a
// successful end is also marked in Message.ini of the private temporary
// folder ([ConvertMessage] Success=1).
//
// The workflow layer calls back without any context, so the state of the run
// is process-wide. Everything runs on the job's one thread.
#include <cstdint>
#include <optional>
#include <string_view>

#include "jobrunner/ProgressRecords.h"
#include "platform/MessageChannel.h"
#include "report/ProgressConnection.h"

namespace jobrunner {

// Class of the main program's window: the report window when the job names none.
inline constexpr char16_t kMainWindowClass[] = u"Vemra Dravo";
// How long a report waits for the report window to take it.
inline constexpr int kReportWindowTimeoutMs = 5000;

struct RunReporting {
    int32_t jobId = 0;
    std::optional<platform::MessageChannelTarget> reportWindow;
    ProgressConnection* connection = nullptr;  // not owned; null once reporting is closed
};

RunReporting& Reporting();

// The window titled wndName, or without a title the main program's window.
std::optional<platform::MessageChannelTarget> FindReportWindow(std::u16string_view wndName);

// The record of one report. text: ANSI (code page 936), may be null; a text of
// 260 characters or more leaves the message empty. The value is kept when it
// is above 0; the value of an end record (type 11) also when it is below 0,
// so that a failed job never reads as one that ended without an error.
JobInfoRecord BuildJobInfo(const char* text, int32_t type, int32_t value, int32_t jobId);

// Builds the record and sends it to the report window and the progress
// connection; marks Message.ini for type 8 and for type 11 with value 0.
void ReportJobMessage(const char* text, int32_t type, int32_t value);

// Writes [ConvertMessage] Success=1 into Message.ini of the private temporary
// folder; false when the folder or the file cannot be had.
bool MarkJobSucceeded();

// The callbacks the runner places in the job record. Error messages (type 3)
// are also printed on the console.
void OnWorkflowMessage(const char* text, int32_t type, int32_t ignored1, int32_t ignored2, int32_t value);
// record: its third 32-bit integer is the number of pages converted so far.
void OnWorkflowProgress(const void* record);

}  // namespace jobrunner
