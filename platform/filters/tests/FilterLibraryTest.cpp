/*
 * Packs text with zlib, decodes it through the filter layer's Flate codec and compares the bytes.
 * Inflate keeps its input in a Source on the stack, which the codec pulls through the Read
 * callback until a decode call answers zero or less. The tests vary the output piece size, damage
 * the packed bytes, and ask for kinds that have no decoder.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "filters/FilterLibrary.h"

namespace {

struct Source {
    std::string data;
    size_t at = 0;
};

// Answers 0 together with the last bytes, so the end of input is told without an extra empty read.
// An empty source gives a count of 0 and ends at once.
int Read(void* context, uint8_t* buffer, int32_t size, int32_t* count)
{
    auto* source = static_cast<Source*>(context);
    const size_t n = std::min<size_t>(size, source->data.size() - source->at);
    std::copy_n(source->data.data() + source->at, n, buffer);
    source->at += n;
    *count = static_cast<int32_t>(n);
    return source->at < source->data.size() ? 1 : 0;
}

std::string Inflate(const std::string& packed, int32_t piece)
{
    Source source{packed};
    IFilterCodec* codec = CreateDecoder(FILTER_FLATE);
    EXPECT_NE(codec, nullptr);
    EXPECT_NE(codec->InitDecoder(&source, Read), 0);
    // Streams with a refused header must pass here too; their refusal shows as empty output from
    // Decode.
    EXPECT_NE(codec->Decode_Header(nullptr), -1);
    std::string out;
    for (;;) {
        std::string buffer(piece, '\0');
        int32_t length = piece;
        const int rc = codec->Decode(reinterpret_cast<uint8_t*>(buffer.data()), &length);
        // The ending call may still deliver bytes, so they are appended before rc is tested.
        out.append(buffer.data(), length);
        if (rc <= 0)
            break;
    }
    DestroyDecoder(&codec);
    EXPECT_EQ(codec, nullptr);
    return out;
}

std::string Deflate(const std::string& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

TEST(FlateDecoder, DecodesInPiecesOfAnySize)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += std::to_string(i * 7919 % 1000);
    const std::string packed = Deflate(text);
    EXPECT_EQ(Inflate(packed, 1), text);
    EXPECT_EQ(Inflate(packed, 7), text);
    EXPECT_EQ(Inflate(packed, 65536), text);
}

TEST(FlateDecoder, DamagedDataEndsTheOutput)
{
    const std::string text(5000, 'z');
    const std::string packed = Deflate(text);
    const std::string cut = Inflate(packed.substr(0, packed.size() / 2), 4096);
    EXPECT_EQ(cut, text.substr(0, cut.size()));
    EXPECT_EQ(Inflate("not deflate data", 4096), "");
    EXPECT_EQ(Inflate("", 4096), "");
}

// A stream's bytes come out whole whatever its trailing check value says,
// cut short where the trailer is; a header zlib refuses (a raw deflate
// stream, a wrong check of its two bytes, a preset dictionary) gives nothing.
TEST(FlateDecoder, TheCheckValueNeverChangesTheBytesAndTheHeaderIsChecked)
{
    std::string text;
    for (int i = 0; i < 30000; ++i)
        text += std::to_string(i * 104729 % 997);
    const std::string packed = Deflate(text);
    std::string wrongCheck = packed;
    wrongCheck[wrongCheck.size() - 1] = static_cast<char>(wrongCheck.back() ^ 0x5A);
    // Drops the two-byte zlib header and the four-byte Adler-32 trailer.
    std::string raw = packed.substr(2, packed.size() - 6);
    std::string badHeader = packed;
    badHeader[1] = static_cast<char>(badHeader[1] ^ 1);
    std::string dictionary = packed;
    dictionary[1] = static_cast<char>((dictionary[1] & 0xE0) | 0x20);
    // Raises the second byte until the header, read as a big-endian number, divides by 31. From 78
    // 9C the line above makes 78 A0, or 30880, with remainder 4; adding 27 gives 78 BB, or 31 *
    // 997. The outer remainder adds 0 instead of 31 when it already divides.
    dictionary[1] = static_cast<char>(dictionary[1] + (31 - ((uint8_t(dictionary[0]) << 8 | uint8_t(dictionary[1])) % 31)) % 31);
    const struct {
        const char* name;
        std::string data;
        std::string out;
    } cases[] = {{"sound", packed, text},
                 {"a wrong check value", wrongCheck, text},
                 {"no check value", packed.substr(0, packed.size() - 4), text},
                 {"raw deflate", raw, ""},
                 {"a wrong header check", badHeader, ""},
                 {"a preset dictionary", dictionary, ""}};
    for (const auto& c : cases)
        for (const int32_t piece : {1, 4096})
            EXPECT_EQ(Inflate(c.data, piece), c.out) << c.name << ", pieces of " << piece;
}

TEST(FilterLibrary, KindsWithoutADecoderGiveNull)
{
    for (int32_t kind : std::initializer_list<int32_t>{0, -1, 999})
        EXPECT_EQ(CreateDecoder(kind), nullptr) << kind;
    // A null argument must be accepted without a crash.
    DestroyDecoder(nullptr);
}

}  // namespace
