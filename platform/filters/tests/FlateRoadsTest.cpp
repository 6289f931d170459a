// A small Flate stream is decoded at once by libdeflate, any other one by
// zlib as it streams: both roads give the same bytes for every stream,
// sound or damaged, whatever pieces the input comes in and the output is
// asked for in.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "filters/FilterLibrary.h"
#include "platform/DeflateLibrary.h"

namespace {

// Input handed out at most `most` bytes a read; with `emptyEnd` the last
// bytes still say more comes and an empty read ends the input.
struct RoadSource {
    std::string data;
    size_t most = 4096;
    bool emptyEnd = false;
    size_t at = 0;
};

int RoadRead(void* context, uint8_t* buffer, int32_t size, int32_t* count)
{
    auto* source = static_cast<RoadSource*>(context);
    const size_t n = std::min({static_cast<size_t>(size), source->most, source->data.size() - source->at});
    std::copy_n(source->data.data() + source->at, n, buffer);
    source->at += n;
    *count = static_cast<int32_t>(n);
    if (source->emptyEnd)
        return n > 0 ? 1 : 0;
    return source->at < source->data.size() ? 1 : 0;
}

std::string InflateBy(const std::string& packed, size_t most, bool emptyEnd, int32_t piece,
                      const FilterFlateParams* params = nullptr)
{
    RoadSource source{packed, most, emptyEnd};
    IFilterCodec* codec = CreateDecoder(FILTER_FLATE);
    EXPECT_NE(codec, nullptr);
    if (codec == nullptr)
        return {};
    EXPECT_NE(codec->InitDecoder(&source, RoadRead), 0);
    EXPECT_NE(codec->Decode_Header(params), -1);
    std::string out;
    std::string buffer(static_cast<size_t>(piece), '\0');
    for (;;) {
        int32_t length = piece;
        const int rc = codec->Decode(reinterpret_cast<uint8_t*>(buffer.data()), &length);
        out.append(buffer.data(), static_cast<size_t>(length));
        if (rc <= 0)
            break;
    }
    DestroyDecoder(&codec);
    return out;
}

std::string DeflateAt(const std::string& data, int windowBits)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Bytes that do not compress (a linear congruential generator's high bytes).
std::string Noise(size_t size, uint32_t seed)
{
    std::string out(size, '\0');
    for (char& c : out) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

// A header's window field set to `field` (2^(field + 8) bytes), its check made good.
std::string WithWindowField(std::string packed, int field)
{
    packed[0] = static_cast<char>((field << 4) | 8);
    auto second = static_cast<uint8_t>(packed[1] & 0xE0);
    second = static_cast<uint8_t>(second + (31 - ((static_cast<uint8_t>(packed[0]) << 8 | second) % 31)) % 31);
    packed[1] = static_cast<char>(second);
    return packed;
}

struct RoadCase {
    std::string name;
    std::string data;
    // The bytes expected (both roads), or, with `prefixOf`, a beginning of
    // them; with `anyBytes` only the roads are compared.
    std::string out;
    bool prefixOf = false;
    bool anyBytes = false;
};

std::vector<RoadCase> RoadCases()
{
    std::string text;
    for (int i = 0; i < 30000; ++i)
        text += std::to_string(i * 104729 % 997);
    const std::string packed = DeflateAt(text, 15);
    std::vector<RoadCase> cases;
    cases.push_back({"sound", packed, text});
    // Little compressed: decoded at once when the library is there.
    const std::string loose = Noise(30000, 5) + text.substr(0, 20000);
    cases.push_back({"sound, little compressed", DeflateAt(loose, 15), loose});
    std::string looseWrongCheck = DeflateAt(loose, 15);
    looseWrongCheck.back() = static_cast<char>(looseWrongCheck.back() ^ 1);
    cases.push_back({"little compressed, a wrong check value", looseWrongCheck, loose});
    const std::string loosePacked = DeflateAt(loose, 15);
    cases.push_back({"little compressed, cut", loosePacked.substr(0, loosePacked.size() - 100), loose, true});
    cases.push_back({"sound, junk behind its end", packed + "junk behind", text});
    std::string wrongCheck = packed;
    wrongCheck.back() = static_cast<char>(wrongCheck.back() ^ 0x5A);
    cases.push_back({"a wrong check value", wrongCheck, text});
    cases.push_back({"no check value", packed.substr(0, packed.size() - 4), text});
    for (const size_t cut : {size_t{2}, size_t{3}, packed.size() / 3, packed.size() / 2, packed.size() - 8})
        cases.push_back({"cut at " + std::to_string(cut), packed.substr(0, cut), text, true});
    std::string flipped = packed;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x10);
    cases.push_back({"a flipped bit inside", flipped, "", false, true});
    cases.push_back({"raw deflate", packed.substr(2, packed.size() - 6), ""});
    std::string badHeader = packed;
    badHeader[1] = static_cast<char>(badHeader[1] ^ 1);
    cases.push_back({"a wrong header check", badHeader, ""});
    cases.push_back({"not deflate data", "not deflate data", ""});
    cases.push_back({"empty", "", ""});
    // Output past eight times the input: zlib decodes it.
    const std::string zeros(600 * 1024, '\0');
    cases.push_back({"zeros", DeflateAt(zeros, 15), zeros});
    // Output past the largest room.
    const std::string big = std::string(3 * 1024 * 1024, 'a') + text;
    cases.push_back({"three megabytes", DeflateAt(big, 15), big});
    // Input past the largest read whole: zlib reads the pieces read so far, then on.
    const std::string noise = Noise(400 * 1024, 7);
    const std::string noisePacked = DeflateAt(noise, 15);
    cases.push_back({"noise", noisePacked, noise});
    cases.push_back({"noise cut", noisePacked.substr(0, noisePacked.size() - 1000), noise, true});
    // A smaller window told in the header: zlib keeps its whole window
    // and reads the far distances, as the other road does.
    const std::string farRepeat = Noise(20000, 3) + Noise(20000, 3);
    const std::string farPacked = DeflateAt(farRepeat, 15);
    cases.push_back({"a small window told, far distances", WithWindowField(farPacked, 5), farRepeat});
    cases.push_back({"a window past 32 KiB told", WithWindowField(farPacked, 8), ""});
    cases.push_back({"a small window used", DeflateAt(farRepeat, 9), farRepeat});
    return cases;
}

TEST(FlateRoads, BothRoadsGiveTheSameBytesForSoundAndDamagedStreams)
{
    ASSERT_NE(platform::DeflateLibrary(), nullptr);
    for (const RoadCase& c : RoadCases()) {
        for (const size_t most : {size_t{1000}, size_t{4096}}) {
            for (const bool emptyEnd : {false, true}) {
                const std::string whole = InflateBy(c.data, most, emptyEnd, 16384);
                platform::RefuseDeflateLibrary(true);
                const std::string streamed = InflateBy(c.data, most, emptyEnd, 16384);
                const std::string streamedSmall = InflateBy(c.data, most, emptyEnd, 7);
                platform::RefuseDeflateLibrary(false);
                const std::string wholeSmall = InflateBy(c.data, most, emptyEnd, 7);
                // A picture's data stream through zlib whatever their size.
                const FilterFlateParams picture{1, 1, 1, 1, 8};
                EXPECT_TRUE(InflateBy(c.data, most, emptyEnd, 16384, &picture) == streamed) << c.name;
                EXPECT_TRUE(InflateBy(c.data, most, emptyEnd, 7, &picture) == streamedSmall) << c.name;
                const std::string where = c.name + ", reads of " + std::to_string(most) + (emptyEnd ? ", empty end" : "");
                EXPECT_EQ(whole.size(), streamed.size()) << where;
                EXPECT_TRUE(whole == streamed) << where;
                EXPECT_TRUE(wholeSmall == streamedSmall) << where;
                if (c.anyBytes)
                    continue;
                if (c.prefixOf) {
                    // zlib keeps decoded bytes back when the output is full;
                    // an input that ends by an empty read drops them, so a
                    // cut stream's length hangs on the pieces asked for.
                    EXPECT_LT(whole.size(), c.out.size()) << where;
                    EXPECT_TRUE(c.out.compare(0, whole.size(), whole) == 0) << where;
                    EXPECT_TRUE(c.out.compare(0, wholeSmall.size(), wholeSmall) == 0) << where;
                } else {
                    EXPECT_TRUE(whole == c.out) << where;
                    EXPECT_TRUE(wholeSmall == c.out) << where;
                }
            }
        }
    }
}

// A decoder started again (its header read anew) decodes the stream again.
TEST(FlateRoads, ADecoderStartedAgainDecodesAgain)
{
    const std::string text(50000, 'q');
    RoadSource source{DeflateAt(text, 15)};
    IFilterCodec* codec = CreateDecoder(FILTER_FLATE);
    ASSERT_NE(codec, nullptr);
    ASSERT_NE(codec->InitDecoder(&source, RoadRead), 0);
    for (int round = 0; round < 2; ++round) {
        source.at = 0;
        ASSERT_NE(codec->Decode_Header(nullptr), -1);
        std::string out;
        std::string buffer(4096, '\0');
        for (;;) {
            int32_t length = 4096;
            const int rc = codec->Decode(reinterpret_cast<uint8_t*>(buffer.data()), &length);
            out.append(buffer.data(), static_cast<size_t>(length));
            if (rc <= 0)
                break;
        }
        EXPECT_TRUE(out == text) << round;
    }
    DestroyDecoder(&codec);
}

}  // namespace
