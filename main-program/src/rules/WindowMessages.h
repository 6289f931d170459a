#pragma once
// What other programs send the main window over the message channel
// (platform/MessageChannel.h, the window "Vemra Dravo"): command texts
// (wParam 99, zero-terminated UTF-16) and job message records of the print
// path and the job runner (job id first, message type fourth), and the
// record the estimator hands to its display callback.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char16_t kMainWindowTitle[] = u"Vemra Dravo";
inline constexpr uint64_t kCommandTextWParam = 99;
// Longest command text accepted, in UTF-16 units (the system's command-line limit).
inline constexpr std::size_t kMaxCommandUnits = 32767;
// Largest job message record accepted (the print path sends 4194 bytes).
inline constexpr std::size_t kMaxJobRecordBytes = 65536;
// The fields of a job message record that are read: job id and message type.
inline constexpr std::size_t kJobRecordFieldsBytes = 16;

enum class PrintMessageType : int32_t { PagePrinted = 1, PrintJobEnded = 6 };

struct ChannelMessage {
    enum class Kind { Refused, CommandText, JobRecord } kind = Kind::Refused;
    std::u16string text;  // CommandText
    int32_t jobId = 0;    // JobRecord
    int32_t type = 0;
};

// A command text is read only to the payload's end (or its first zero unit);
// an empty text, an odd byte count, a text above kMaxCommandUnits, a job
// record shorter than the fields read or larger than kMaxJobRecordBytes is refused.
ChannelMessage DecodeChannelMessage(uint64_t wParam, const uint8_t* data, std::size_t size);

enum class CommandKind { None, Convert, Meld, Batch };

// The first word (up to the first blank, exact case) and the text after it.
CommandKind ClassifyCommand(std::u16string_view text, std::u16string_view* rest = nullptr);

// The pairs after the first word: decimal length, a blank, that many units of
// path, one blank before the next pair. Parsing stops at the first pair that
// does not fit; the paths read until then are returned.
std::vector<std::u16string> ParseCommandPairs(std::u16string_view rest);

// The command line of this process: its arguments after the program, joined
// by single blanks.
std::u16string JoinCommandArguments(int argc, const char* const* argv);

#pragma pack(push, 4)
struct EstimateDisplayRecord {
    int32_t Size = 548;
    uint8_t PageCountPresent = 0;
    uint8_t Pad0[3] = {};
    int32_t PageCount = 1;
    char FirstText[260] = {};
    float Progress = 0.0f;
    char SecondText[260] = {};
    int32_t RemainingSeconds = 0;  // the task list updates the progress when it is above 0
    int32_t JobId = -1;
    int32_t Value544 = 0;
};
#pragma pack(pop)
static_assert(sizeof(EstimateDisplayRecord) == 548);
static_assert(offsetof(EstimateDisplayRecord, PageCountPresent) == 4);
static_assert(offsetof(EstimateDisplayRecord, PageCount) == 8);
static_assert(offsetof(EstimateDisplayRecord, FirstText) == 12);
static_assert(offsetof(EstimateDisplayRecord, Progress) == 272);
static_assert(offsetof(EstimateDisplayRecord, SecondText) == 276);
static_assert(offsetof(EstimateDisplayRecord, RemainingSeconds) == 536);
static_assert(offsetof(EstimateDisplayRecord, JobId) == 540);
static_assert(offsetof(EstimateDisplayRecord, Value544) == 544);

// The record of a printed page: the flag written as int32 1 over offset 4.
EstimateDisplayRecord MakePrintedPageDisplay(int32_t jobId, int32_t pageCount);

// The task list's side of print-path messages (the task-list page implements it).
class IPrintJobSink
{
public:
    virtual ~IPrintJobSink() = default;
    // One more printed page for the job; the new count (0 when the job has no print job).
    virtual int32_t CountPrintedPage(int32_t jobId) = 0;
    virtual void ShowEstimate(const EstimateDisplayRecord& record) = 0;
    // Starts or restarts the job's estimator (operation 1).
    virtual void ReplayEstimateCall(int32_t jobId, int32_t operation) = 0;
    virtual void EndPrintJob(int32_t jobId) = 0;
};

// Records a print-path message in Message.ini ([PrintMessage] CurrentTime,
// then MessageType) and hands types 1 and 6 to the sink.
void HandlePrintMessage(const std::string& messageIniAnsiPath, int64_t tickMs, int32_t jobId, int32_t type,
                        IPrintJobSink& sink);
