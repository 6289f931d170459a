#pragma once
// The per-connection reader of the progress protocol: bytes are kept until a
// message is whole, so a record that arrives in pieces is used only once
// complete and a slow sender never makes the reader wait. Unknown type bytes
// are consumed one at a time. A command text ends at its zero byte; one
// longer than 64 KiB is dropped whole (the bytes up to its zero byte with it).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobrunner/ProgressRecords.h"

struct ProgressFrame
{
    enum class Kind { JobInfo, EstimateCall, CommandText };
    Kind kind = Kind::JobInfo;
    JobInfoRecord info{};
    EstimateCallRecord call{};
    std::u16string text;  // the command text, converted from the ANSI code page
};

class ProgressFrameReader
{
public:
    static constexpr std::size_t kMaxCommandTextBytes = 64 * 1024;

    // Takes the bytes received; each complete message is appended to `out`.
    void Feed(const uint8_t* data, std::size_t size, std::vector<ProgressFrame>& out);
    // Bytes held for a message still incomplete.
    std::size_t Pending() const { return m_record.size() + m_text.size(); }

private:
    enum class State { Type, JobInfo, EstimateCall, Text, SkipText };
    State m_state = State::Type;
    std::vector<uint8_t> m_record;
    std::string m_text;
};

// One estimator call replayed from a record: the slot and its arguments.
struct EstimateReplay
{
    int slot = 0;
    int32_t first = 0;   // slots 0 and 4: 1; slot 6: the first integer; slots 1 and 3: the count
    int32_t second = 0;  // slot 6: the second integer
    float fraction = 0;  // slot 5
    bool flag = false;   // slot 12
    std::vector<float> values;  // slots 1 and 3
};

inline constexpr int32_t kMaxReplayCount = 64;
// The call a record asks for; nothing for an unknown op or a count outside 1..64.
std::optional<EstimateReplay> ReplayOf(const EstimateCallRecord& record);
