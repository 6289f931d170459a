/*
 * Builds byte streams of job info, estimate call and command text messages and checks what
 * ProgressFrameReader makes of them, however the bytes are cut up. The byte helpers produce one
 * message apiece, Join strings them together, and FeedInPieces hands them to a reader that keeps
 * unfinished bytes between calls to Feed. A second part fills EstimateCallRecord values by hand
 * and checks which of them ReplayOf turns into a call, and with what slot and values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ProgressFrames.h"

namespace {

std::vector<uint8_t> JobInfoBytes(int32_t jobId, int32_t type, int32_t value)
{
    JobInfoRecord r{};
    r.JobId = jobId;
    r.Type = type;
    r.Value = value;
    r.Message[0] = u'M';
    // Braces make one byte that holds the message kind; parentheses would make that many zero
    // bytes. No length follows, so the reader has to know the record size from the kind.
    std::vector<uint8_t> bytes{kJobInfoMessage};
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    bytes.insert(bytes.end(), p, p + sizeof r);
    return bytes;
}

std::vector<uint8_t> EstimateBytes(int32_t jobId, int32_t op, int32_t count)
{
    EstimateCallRecord r{};
    r.JobId = jobId;
    r.Op = op;
    r.Count = count;
    r.Values[0] = 0.5f;
    std::vector<uint8_t> bytes{kEstimateCallMessage};
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    bytes.insert(bytes.end(), p, p + sizeof r);
    return bytes;
}

std::vector<uint8_t> TextBytes(const std::string& text)
{
    std::vector<uint8_t> bytes{kCommandTextMessage};
    bytes.insert(bytes.end(), text.begin(), text.end());
    // The reader finds the end of a text by this zero, which the string's iterators do not
    // include.
    bytes.push_back(0);
    return bytes;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Feeds the bytes in pieces of `piece` bytes (0: at once).
std::vector<ProgressFrame> FeedInPieces(const std::vector<uint8_t>& bytes, std::size_t piece, ProgressFrameReader& reader)
{
    std::vector<ProgressFrame> out;
    // One more than the size keeps the step above zero even for empty input and puts the whole
    // stream into one call.
    if (piece == 0)
        piece = bytes.size() + 1;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        reader.Feed(bytes.data() + at, std::min(piece, bytes.size() - at), out);
    return out;
}

TEST(ProgressFrames, WholeMessagesOnlyWhateverThePieces)
{
    const std::string longText = "Convert 1 /tmp/" + std::string(285, 'a');
    // Three stray bytes lie between the first two messages and must be skipped without giving a
    // frame, so five parts yield four frames.
    const std::vector<uint8_t> stream = Join({JobInfoBytes(20001, 10, 3), {0x55, 0x00, 0x7F}, EstimateBytes(20001, 7, 0),
                                              TextBytes(longText), JobInfoBytes(20002, 8, 0)});
    for (std::size_t piece : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(150), std::size_t(2096)}) {
        // Unfinished bytes stay in a reader, so each piece size starts with a new one.
        ProgressFrameReader reader;
        std::vector<ProgressFrame> frames = FeedInPieces(stream, piece, reader);
        ASSERT_EQ(frames.size(), 4u) << piece;
        EXPECT_EQ(frames[0].kind, ProgressFrame::Kind::JobInfo);
        EXPECT_EQ(frames[0].info.JobId, 20001);
        EXPECT_EQ(frames[0].info.Value, 3);
        EXPECT_EQ(frames[0].info.Message[0], u'M');
        EXPECT_EQ(frames[1].kind, ProgressFrame::Kind::EstimateCall);
        EXPECT_EQ(frames[1].call.Op, 7);
        EXPECT_EQ(frames[2].kind, ProgressFrame::Kind::CommandText);
        EXPECT_EQ(frames[2].text, std::u16string(longText.begin(), longText.end()));
        EXPECT_EQ(frames[3].info.Type, 8);
        EXPECT_EQ(reader.Pending(), 0u);
    }
}

TEST(ProgressFrames, IncompleteRecordsWaitAndHugeTextsAreDropped)
{
    ProgressFrameReader reader;
    std::vector<ProgressFrame> out;
    std::vector<uint8_t> half = JobInfoBytes(1, 8, 0);
    half.resize(1000);
    reader.Feed(half.data(), half.size(), out);
    EXPECT_TRUE(out.empty());
    // The 1000 bytes are the kind byte and 999 bytes of the record; Pending counts just the record
    // part.
    EXPECT_EQ(reader.Pending(), 999u);

    // The first reader still waits for the rest of its record and would take these bytes as part
    // of it.
    ProgressFrameReader texts;
    std::vector<uint8_t> huge{kCommandTextMessage};
    huge.insert(huge.end(), ProgressFrameReader::kMaxCommandTextBytes + 10, 'x');
    texts.Feed(huge.data(), huge.size(), out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(texts.Pending(), 0u);  // nothing of it is kept
    // The dropped text still runs up to its zero, so "yy" gives no frame and reading resumes at
    // the next kind byte.
    const std::vector<uint8_t> rest = Join({{'y', 'y', 0}, TextBytes("Convert 1 /a.png")});
    texts.Feed(rest.data(), rest.size(), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].text, u"Convert 1 /a.png");

    // A text at the limit still goes through.
    ProgressFrameReader limit;
    std::vector<ProgressFrame> atLimit;
    // The ending zero comes on top of the limit and does not count towards it.
    const std::vector<uint8_t> full = TextBytes(std::string(ProgressFrameReader::kMaxCommandTextBytes, 'z'));
    limit.Feed(full.data(), full.size(), atLimit);
    ASSERT_EQ(atLimit.size(), 1u);
    EXPECT_EQ(atLimit[0].text.size(), ProgressFrameReader::kMaxCommandTextBytes);
}

// The slot and values columns are compared only where replayed is true; refused rows leave them at
// 0.
struct ReplayCase {
    int32_t op;
    int32_t count;
    bool replayed;
    int slot;
    std::size_t values;
};

TEST(ProgressFrames, ReplayedCountsAreChecked)
{
    for (const ReplayCase& c : {ReplayCase{kEstimateSetPhases, -1, false, 0, 0},
                                ReplayCase{kEstimateSetPhases, 0, false, 0, 0},
                                ReplayCase{kEstimateSetPhases, 1, true, 1, 1},
                                ReplayCase{kEstimateSetPhases, 5, true, 1, 5},
                                ReplayCase{kEstimateSetPhases, 64, true, 1, 64},
                                ReplayCase{kEstimateSetPhases, 65, false, 0, 0},
                                ReplayCase{kEstimateSetPhases, 1000000000, false, 0, 0},
                                ReplayCase{kEstimateAddSubPhases, 1000000000, false, 0, 0},
                                ReplayCase{kEstimateEndStep, 0, true, 0, 0},
                                ReplayCase{kEstimateNotify, 1, true, 12, 0},
                                ReplayCase{99, 1, false, 0, 0}}) {
        EstimateCallRecord r{};
        r.Op = c.op;
        r.Count = c.count;
        // Both count fields carry the number, so a row tests its op whichever of the two is read.
        r.StepCount = c.count;
        r.Values[0] = 1;
        r.Values[1] = 2;
        r.Values[2] = 3;
        std::optional<EstimateReplay> call = ReplayOf(r);
        ASSERT_EQ(call.has_value(), c.replayed) << c.op << " " << c.count;
        if (!call)
            continue;
        EXPECT_EQ(call->slot, c.slot);
        EXPECT_EQ(call->values.size(), c.values);
    }
    EstimateCallRecord phases{};
    phases.Op = kEstimateSetPhases;
    phases.Count = 5;
    phases.Values[0] = 1;
    phases.Values[1] = 2;
    phases.Values[2] = 3;
    // Five phases with 1, 2 and 3 stored come back as 1, 2, 3, 3, 3: the third value fills the
    // places after it.
    EXPECT_EQ(ReplayOf(phases)->values, (std::vector<float>{1, 2, 3, 3, 3}));
    EstimateCallRecord notify{};
    notify.Op = kEstimateNotify;
    notify.Count = 2;
    EXPECT_FALSE(ReplayOf(notify)->flag);
}

}  // namespace
