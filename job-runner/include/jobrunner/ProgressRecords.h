#pragma once
// The progress protocol between a running job runner and the main program:
// TCP on the loopback address, one way, from the runner to the main program.
// Each message is one type byte and a body:
//
//   0x01  JobInfoRecord, 2096 bytes   a message or a state of the job
//   0x02  EstimateCallRecord, 44 bytes one call made on the job's estimator
//   0xBE  ANSI text and one zero byte  a command line for the main program
//
// The records are plain bytes on the wire: 32-bit little-endian integers,
// IEEE single floats, UTF-16LE texts zero-terminated inside their fields.
// A JobInfoRecord is also the payload of the window message with dwData
// kJobInfoCopyData.
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "records are sent as they lie in memory");

inline constexpr uint8_t kJobInfoMessage = 0x01;
inline constexpr uint8_t kEstimateCallMessage = 0x02;
inline constexpr uint8_t kCommandTextMessage = 0xBE;

// dwData of the window message that carries a JobInfoRecord.
inline constexpr uint64_t kJobInfoCopyData = 0x20001;

// The progress port unless the machine settings name another
// ([HKLM\SOFTWARE\Korrind\Vemra Dravo\5.0\Progress] Port).
inline constexpr uint16_t kDefaultProgressPort = 3000;

// JobInfoRecord::Type as the main program reads it.
enum JobInfoType : int32_t {
    kJobInfoScriptUnreadable = -1,  // FileText names the job script
    kJobInfoStatus = 0,             // 0 to 5: a message of that level
    kJobInfoWarning = 2,
    kJobInfoError = 3,
    kJobInfoLogOnly = 4,            // written to the job's log only
    kJobInfoPageTotal = 6,          // Value: the job's page total
    kJobInfoSucceeded = 8,
    kJobInfoProgress = 10,          // Value: pages converted so far
    kJobInfoEnded = 11,             // Value: the job's result, 0 when none
};

inline constexpr int kJobInfoTextChars = 260;

struct JobInfoRecord {
    int32_t JobId;
    int32_t Value;
    int32_t Reserved;
    int32_t Type;
    char16_t FileText[kJobInfoTextChars];
    char16_t SecondText[kJobInfoTextChars];
    char16_t ThirdText[kJobInfoTextChars];
    char16_t Message[kJobInfoTextChars];
};
static_assert(sizeof(JobInfoRecord) == 2096);
static_assert(offsetof(JobInfoRecord, Value) == 4 && offsetof(JobInfoRecord, Type) == 12);
static_assert(offsetof(JobInfoRecord, FileText) == 16 && offsetof(JobInfoRecord, SecondText) == 536);
static_assert(offsetof(JobInfoRecord, ThirdText) == 1056 && offsetof(JobInfoRecord, Message) == 1576);

// EstimateCallRecord::Op: which estimator slot was called.
enum EstimateOp : int32_t {
    kEstimateEndStep = 1,       // slot 0
    kEstimateSetPhases = 2,     // slot 1: Count, up to three Values
    kEstimateStart = 3,         // slot 2
    kEstimateAddSubPhases = 4,  // slot 3: StepCount, StepValue
    kEstimateBeginStep = 5,     // slot 4
    kEstimateReport = 6,        // slot 6: First, Second
    kEstimateSetFraction = 7,   // slot 5: Fraction
    kEstimateNotify = 8,        // slot 12: Count holds the flag 0 or 1
};

// Fields an op does not use are 0, except Fraction, which keeps the value of
// the job's last SetFraction call.
struct EstimateCallRecord {
    int32_t JobId;
    int32_t Op;
    float Values[3];
    int32_t Count;
    float StepValue;
    int32_t StepCount;
    int32_t First;
    int32_t Second;
    float Fraction;
};
static_assert(sizeof(EstimateCallRecord) == 44);
static_assert(offsetof(EstimateCallRecord, Values) == 8 && offsetof(EstimateCallRecord, Count) == 20);
static_assert(offsetof(EstimateCallRecord, StepValue) == 24 && offsetof(EstimateCallRecord, StepCount) == 28);
static_assert(offsetof(EstimateCallRecord, First) == 32 && offsetof(EstimateCallRecord, Second) == 36);
static_assert(offsetof(EstimateCallRecord, Fraction) == 40);
