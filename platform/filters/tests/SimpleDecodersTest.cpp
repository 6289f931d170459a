// ASCIIHex, ASCII85, RunLength and LZW on hand-made data.
#include <unordered_map>

#include "FilterTestSupport.h"

namespace {

std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

struct TextCase {
    const char* name;
    int32_t kind;
    std::string input;
    std::string output;
    bool error;  // the last call answers -1 or ends early
};

class TextDecoders : public testing::TestWithParam<TextCase> {};

TEST_P(TextDecoders, DecodeInAnyPieceSize)
{
    const TextCase& c = GetParam();
    for (int32_t piece : {1, 3, 4096}) {
        int status = 0;
        EXPECT_EQ(c.output, RunDecoder(c.kind, c.input, nullptr, piece, &status)) << piece;
        // Error cases compare just the bytes given before the fault and leave the last answer
        // open.
        if (!c.error) {
            EXPECT_EQ(0, status) << piece;
        }
    }
}

// In hex, a lone last digit is padded with 0, so "4" becomes 0x40, '@'. Five 'u' in ASCII85 make
// 85^5 - 1, too large for four bytes. A run length of 254 repeats the next byte 257 - 254 = 3
// times, and 128 ends the data, so the 'q' is not read as output. The last LZW case holds the
// nine-bit codes 256 and 300: right after a clear, 300 has no entry.
const TextCase kTextCases[] = {
    {"HexPairs", FILTER_ASCIIHEX, "48 65\n6c6C6f>", "Hello", false},
    {"HexOddLastDigit", FILTER_ASCIIHEX, "414>", "A@", false},
    {"HexWithoutEnd", FILTER_ASCIIHEX, "4142", "AB", false},
    {"HexStopsAtItsEnd", FILTER_ASCIIHEX, "41>42", "A", false},
    {"HexBadDigit", FILTER_ASCIIHEX, "41G2>", "A", true},
    {"A85Groups", FILTER_ASCII85, "87cURD]i,\"Ebo7~>", "Hello World", false},
    {"A85Zero", FILTER_ASCII85, "z!!~>", std::string(4, '\0') + std::string(1, '\0'), false},
    {"A85Spaces", FILTER_ASCII85, "87c UR\nDZ~>", "Hello", false},
    {"A85LoneDigitIsNoByte", FILTER_ASCII85, "87cUR5~>", "Hell", false},
    {"A85BadCharacter", FILTER_ASCII85, "87cUR{~>", "Hell", true},
    {"A85GroupTooLarge", FILTER_ASCII85, "uuuuu~>", "", true},
    {"RunLengthLiteralAndRepeat", FILTER_RUNLENGTH, Bytes({2, 'a', 'b', 'c', 254, 'x', 128, 'q'}), "abcxxx", false},
    {"RunLengthLongRepeat", FILTER_RUNLENGTH, Bytes({129, 'z', 128}), std::string(128, 'z'), false},
    {"RunLengthCutShort", FILTER_RUNLENGTH, Bytes({5, 'a', 'b'}), "ab", false},
    {"LzwExampleEarlyChange", FILTER_LZW, Bytes({0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01}),
     "\x2D\x2D\x2D\x2D\x2D\x41\x2D\x2D\x2D\x42", false},
    {"LzwCodeBeyondTable", FILTER_LZW, Bytes({0x80, 0x4B, 0x00}), "", true},
};

// gtest needs these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Filters, TextDecoders, testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain LZW encoder: clear code first, EarlyChange as given.
std::string LzwEncode(const std::string& data, int early)
{
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    int width = 9;
    // Codes are packed high bit first. At most 7 bits wait between calls, so with a 12-bit code 19
    // are pending, which fits the 32-bit store; older bits above them are already written.
    auto put = [&](int code) {
        bits = (bits << width) | static_cast<uint32_t>(code);
        count += width;
        while (count >= 8) {
            out += static_cast<char>((bits >> (count - 8)) & 0xFF);
            count -= 8;
        }
    };
    // (prefix code, byte) -> code
    std::unordered_map<int, int> table;
    // 256 is the clear code and 257 the end code, so new strings start at 258.
    int next = 258;
    put(256);
    int w = -1;
    for (char ch : data) {
        const int c = static_cast<uint8_t>(ch);
        if (w < 0) {
            w = c;
            continue;
        }
        auto it = table.find(w * 256 + c);
        if (it != table.end()) {
            w = it->second;
            continue;
        }
        put(w);
        table[w * 256 + c] = next++;
        // With early 1 the codes grow to 10 bits once entry 511 is made, with early 0 one entry
        // later.
        if (next + early > (1 << width) && width < 12)
            ++width;
        if (next == 4096 - early) {
            // The clear code must go out at the old width, before the reset to 9 bits. The pending
            // byte c then starts the first string of the new table.
            put(256);
            table.clear();
            next = 258;
            width = 9;
        }
        w = c;
    }
    if (w >= 0)
        put(w);
    put(257);
    // The last bits are moved to the top of a byte and filled up with zeros.
    if (count > 0)
        out += static_cast<char>((bits << (8 - count)) & 0xFF);
    return out;
}

TEST(LzwDecoder, EarlyChangeZeroAndOneOverLongData)
{
    std::string text;
    for (int i = 0; i < 30000; ++i)
        text += std::to_string(i * 7919 % 1013) + (i % 7 ? " " : "\n");
    for (int early : {0, 1}) {
        const FilterLzwParams params{early};
        EXPECT_EQ(text, RunDecoder(FILTER_LZW, LzwEncode(text, early), &params, 1000)) << early;
    }
    // Without a record EarlyChange is 1.
    EXPECT_EQ(text, RunDecoder(FILTER_LZW, LzwEncode(text, 1)));
    const FilterLzwParams zero{0};
    // The wrong setting reads one code at the old width when the first growth comes, and the bits
    // are out of step from there.
    EXPECT_NE(text, RunDecoder(FILTER_LZW, LzwEncode(text, 1), &zero));
}

}  // namespace

namespace {

TEST(CcittDecoder, EndOfBlockRowsBlackIs1AndRefusedColumns)
{
    // Eight all-white Group 4 rows (V0 each), then EOFB and bytes after it.
    const std::string rows = Bytes({0xFF, 0x00, 0x10, 0x01, 0xAA});
    FilterCcittParams params{0, -1, 0, 0, 16, 0, 1, 0};
    // Eight rows of 16 columns take two bytes each, and white is written as 1 bits unless blackIs1
    // is set.
    EXPECT_EQ(std::string(16, '\xFF'), RunDecoder(FILTER_CCITTFAX, rows, &params));
    params.blackIs1 = 1;
    EXPECT_EQ(std::string(16, '\0'), RunDecoder(FILTER_CCITTFAX, rows, &params));
    // Rows ends the data before EOFB.
    params.rows = 3;
    // Three rows of two bytes; blackIs1 is still set, so white stays 0.
    EXPECT_EQ(std::string(6, '\0'), RunDecoder(FILTER_CCITTFAX, rows, &params, 1));
    // Columns that cannot be an image are refused.
    for (int32_t columns : {0, -5, (1 << 20) + 1}) {
        params.columns = columns;
        int status = 0;
        EXPECT_EQ("", RunDecoder(FILTER_CCITTFAX, rows, &params, 4096, &status)) << columns;
        // RunDecoder reports a -1 from the header call as well as from a decode call.
        EXPECT_EQ(-1, status) << columns;
    }
}

}  // namespace
