/*
 * Cuts a received byte stream into whole progress messages and turns estimator records into calls
 * that can be replayed. Feed is a state machine: a type byte selects how the bytes behind it are
 * read, either as a record of fixed size or as text up to a zero byte. The state and the
 * half-filled buffers stay in the reader between calls, so a message may be split at any byte and
 * goes on with the next Feed. ReplayOf keeps no state and works on one estimator record at a time.
 */
#include "ProgressFrames.h"

#include <algorithm>
#include <cstring>

#include "platform/CodePage.h"

void ProgressFrameReader::Feed(const uint8_t* data, std::size_t size, std::vector<ProgressFrame>& out)
{
    std::size_t at = 0;
    // Each turn consumes at least one byte, so the loop ends. Bytes must be fed in the order they
    // were sent, as the state carries over.
    while (at < size) {
        switch (m_state) {
        case State::Type: {
            const uint8_t type = data[at++];
            if (type == kJobInfoMessage)
                m_state = State::JobInfo;
            else if (type == kEstimateCallMessage)
                m_state = State::EstimateCall;
            else if (type == kCommandTextMessage)
                m_state = State::Text;
            break;  // anything else: one byte of garbage
        }
        case State::JobInfo:
        case State::EstimateCall: {
            const std::size_t whole = m_state == State::JobInfo ? sizeof(JobInfoRecord) : sizeof(EstimateCallRecord);
            // Open only while nothing is held over: with bytes in m_record, the data at hand
            // begins inside a record.
            if (m_record.empty() && size - at >= whole) {
                // A whole record in the bytes at hand: straight into its frame.
                ProgressFrame& frame = out.emplace_back();
                if (m_state == State::JobInfo) {
                    frame.kind = ProgressFrame::Kind::JobInfo;
                    // Copied bytewise because the position in the stream need not be aligned for
                    // the record type.
                    std::memcpy(&frame.info, data + at, whole);
                } else {
                    frame.kind = ProgressFrame::Kind::EstimateCall;
                    std::memcpy(&frame.call, data + at, whole);
                }
                at += whole;
                m_state = State::Type;
                break;
            }
            // Takes no more than the record still lacks. If a record had 40 bytes, with 30 held
            // and 25 at hand, 10 would be taken and 15 left for the next message.
            const std::size_t take = std::min(whole - m_record.size(), size - at);
            m_record.insert(m_record.end(), data + at, data + at + take);
            at += take;
            if (m_record.size() < whole)
                break;
            ProgressFrame frame;
            if (m_state == State::JobInfo) {
                frame.kind = ProgressFrame::Kind::JobInfo;
                std::memcpy(&frame.info, m_record.data(), whole);
            } else {
                frame.kind = ProgressFrame::Kind::EstimateCall;
                std::memcpy(&frame.call, m_record.data(), whole);
            }
            out.push_back(std::move(frame));
            m_record.clear();
            m_state = State::Type;
            break;
        }
        case State::Text:
        case State::SkipText: {
            const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + at, 0, size - at));
            const std::size_t run = (end ? end : data + size) - (data + at);
            if (m_state == State::Text) {
                // Tested before appending, so m_text stays within the limit; a text of exactly
                // 65536 bytes still passes. Beyond it the memory is released and SkipText discards
                // the rest.
                if (m_text.size() + run > kMaxCommandTextBytes) {
                    m_text.clear();
                    m_text.shrink_to_fit();
                    m_state = State::SkipText;
                } else {
                    m_text.append(reinterpret_cast<const char*>(data + at), run);
                }
            }
            at += run;
            if (end == nullptr)
                break;
            ++at;  // the zero byte
            if (m_state == State::Text) {
                ProgressFrame frame;
                frame.kind = ProgressFrame::Kind::CommandText;
                // A text that cannot be converted still gives a frame, with an empty text.
                frame.text = platform::AnsiToUtf16(m_text).value_or(std::u16string());
                out.push_back(std::move(frame));
            }
            m_text.clear();
            m_state = State::Type;
            break;
        }
        }
    }
}

std::optional<EstimateReplay> ReplayOf(const EstimateCallRecord& record)
{
    EstimateReplay call;
    switch (record.Op) {
    case kEstimateEndStep: call.slot = 0; call.first = 1; return call;
    case kEstimateSetPhases:
        // The count comes from the record, so it is bounded before it sets the length of the list.
        if (record.Count < 1 || record.Count > kMaxReplayCount)
            return std::nullopt;
        call.slot = 1;
        call.first = record.Count;
        // The third value serves every later phase: a Count of 5 reads the indices 0, 1, 2, 2, 2.
        for (int32_t i = 0; i < record.Count; ++i)
            call.values.push_back(record.Values[std::min(i, 2)]);
        return call;
    case kEstimateStart: call.slot = 2; return call;
    case kEstimateAddSubPhases:
        if (record.StepCount < 1 || record.StepCount > kMaxReplayCount)
            return std::nullopt;
        call.slot = 3;
        call.first = record.StepCount;
        call.values.assign(static_cast<std::size_t>(record.StepCount), record.StepValue);
        return call;
    case kEstimateBeginStep: call.slot = 4; call.first = 1; return call;
    case kEstimateReport: call.slot = 6; call.first = record.First; call.second = record.Second; return call;
    case kEstimateSetFraction: call.slot = 5; call.fraction = record.Fraction; return call;
    case kEstimateNotify: call.slot = 12; call.flag = record.Count == 1; return call;
    default: return std::nullopt;
    }
}
