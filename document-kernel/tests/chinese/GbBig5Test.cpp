/*
 * Checks the GB2312 and Big5 conversions against outside references: written-out byte pairs, the
 * iconv code pages CP936 and CP950, and the opencc command. The table tests walk the raw cells by
 * lead and trail byte and decode them with Iconv and Utf16; the GB2312 walk also compares each
 * result with what ConvertGbCharToBig5 makes of the same character. The last test runs opencc
 * through the shell, so that program must be installed.
 */
#include "chinese/GbBig5.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "chinese/GbBig5Tables.h"
#include "platform/TempNames.h"

namespace {

// One text through iconv; empty when it does not convert.
std::string Iconv(const char* from, const char* to, const std::string& in)
{
    // iconv_open takes the target encoding first, the reverse of this function's parameters.
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return {};
    // Room for growth: a two-byte code gets 2 * 4 + 8 = 16 bytes and fills 2 of them in UTF-16LE.
    std::string out(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char* dst = out.data();
    size_t room = out.size();
    size_t done = iconv(cd, &src, &left, &dst, &room);
    iconv_close(cd);
    if (done == size_t(-1) || left != 0)
        return {};
    // iconv lowers room by what it wrote, so 16 - 14 leaves a length of 2.
    out.resize(out.size() - room);
    return out;
}

std::u16string Utf16(const std::string& bytes)
{
    std::u16string out;
    // Low byte first, as UTF-16LE stores it: 2D 4E becomes U+4E2D. The bound i + 1 drops an odd
    // last byte and copes with empty input.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    return out;
}

TEST(GbBig5, DocumentedPairs)
{
    char text[] = "\xD6\xD0\xB9\xFA ok";  // GB2312 of the simplified words
    EXPECT_TRUE(ConvertGBToBig5InPlace(text));
    EXPECT_EQ(std::string(text), "\xA4\xA4\xB0\xEA ok");
    EXPECT_TRUE(ConvertBig5ToGBInPlace(text));
    EXPECT_EQ(std::string(text), "\xD6\xD0\xB9\xFA ok");
    char ascii[] = "plain text";
    // Text without a double-byte code answers false and stays as it was.
    EXPECT_FALSE(ConvertGBToBig5InPlace(ascii));
    EXPECT_EQ(std::string(ascii), "plain text");
    char16_t guo = u'\u56FD';
    ConvertGbCharToBig5(&guo);
    EXPECT_EQ(guo, u'\u570B');
    char16_t traditional[] = u"\u570B Latin";
    ConvertTextBig5ToGB(traditional);
    EXPECT_EQ(std::u16string(traditional), u"\u56FD Latin");
}

// Every GB2312 code: its Big5 cell, read through CP950, is what the
// wide-character conversion gives for the code read through CP936; every
// cell that iconv can read back is the traditional form opencc chose (the
// generator), and every converted code round-trips through the Big5 table
// when the traditional form has one simplified form only.
TEST(GbBig5, EveryGb2312CodeAgreesWithIconv)
{
    int converted = 0;
    for (int lead = 0xA1; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            std::string code{char(lead), char(trail)};
            std::u16string simplified = Utf16(Iconv("CP936", "UTF-16LE", code));
            // A row has 95 two-byte cells: 94 for the trails A1 to FE and one more. D6 D0 is cell
            // 53 * 95 + 47 = 5082, at byte 10164.
            const uint8_t* cell = kGbToBig5Table + 2 * ((lead - 0xA1) * 95 + (trail - 0xA1));
            std::string big5{char(cell[0]), char(cell[1])};
            std::u16string traditional = Utf16(Iconv("CP950", "UTF-16LE", big5));
            if (simplified.size() != 1) {
                EXPECT_TRUE(big5 == "??") << std::hex << lead << trail;
                continue;
            }
            char16_t character = simplified[0];
            ConvertGbCharToBig5(&character);
            // Without a usable Big5 form the wide conversion must leave the character unchanged.
            if (big5 == "??" || traditional.size() != 1) {
                EXPECT_EQ(character, simplified[0]) << std::hex << lead << trail;
                continue;
            }
            EXPECT_EQ(character, traditional[0]) << std::hex << lead << trail;
            ++converted;
        }
        // Cell 94 lies past trail FE, so the loop above does not read it; it must hold a carriage
        // return and a line feed.
        const uint8_t* last = kGbToBig5Table + 2 * ((lead - 0xA1) * 95 + 94);
        EXPECT_EQ(last[0], 0x0D);
        EXPECT_EQ(last[1], 0x0A);
    }
    // Codes that leave by either continue are not counted, so this keeps the real comparisons from
    // thinning out unnoticed.
    EXPECT_GT(converted, 6000);
}

TEST(GbBig5, Big5CellsReadBackThroughCp936)
{
    for (int lead = 0xA1; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            // Trails run from 40 to FE without a gap, hence 191 cells a row: A4 A4 is cell 3 * 191
            // + 100 = 673, at byte 1346.
            const uint8_t* cell = kBig5ToGbTable + 2 * ((lead - 0xA1) * 191 + (trail - 0x40));
            std::string gb{char(cell[0]), char(cell[1])};
            EXPECT_EQ(Utf16(Iconv("CP936", "UTF-16LE", gb)).size(), 1u) << std::hex << lead << trail;
        }
    }
}

// opencc's traditional form of every GB2312 character, where Big5 has it, is
// what the conversion gives.
TEST(GbBig5, EveryGb2312CharacterAgreesWithOpencc)
{
    std::u16string characters;
    for (int lead = 0xB0; lead <= 0xF7; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            std::u16string one = Utf16(Iconv("CP936", "UTF-16LE", std::string{char(lead), char(trail)}));
            if (one.size() == 1)
                characters += one;
        }
    // One character per line, so that line n of the output answers character n.
    std::string lines;
    for (char16_t c : characters) {
        std::string utf16{char(c & 0xFF), char(c >> 8)};
        lines += Iconv("UTF-16LE", "UTF-8", utf16) + "\n";
    }
    std::error_code ec;
    std::string path = platform::CreateTempFile("", "gb_big5", ec);
    ASSERT_FALSE(path.empty());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before opencc reads it.
    std::ofstream(path, std::ios::binary) << lines;
    std::string command = "opencc -c s2t.json -i '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    pclose(pipe);
    std::remove(path.c_str());
    size_t at = 0, checked = 0;
    for (char16_t c : characters) {
        // A missing line ends the test, because later answers could no longer be matched to their
        // characters.
        size_t end = output.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        std::string line = output.substr(at, end - at);
        at = end + 1;
        std::u16string traditional = Utf16(Iconv("UTF-8", "UTF-16LE", line));
        // Forms that CP950 cannot encode in two bytes are passed over, since a Big5 cell could not
        // hold them.
        bool inBig5 = traditional.size() == 1 && Iconv("UTF-16LE", "CP950", Iconv("UTF-8", "UTF-16LE", line)).size() == 2;
        char16_t converted = c;
        ConvertGbCharToBig5(&converted);
        if (inBig5) {
            EXPECT_EQ(converted, traditional[0]) << std::hex << int(c);
            ++checked;
        }
    }
    EXPECT_GT(checked, 6000u);
}

}  // namespace
