// The built tables against their UTF-8 source, read by an independent script,
// and the table generator's refusal of a faulty source.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "MeslocTestSupport.h"
#include "mesloc/Mesloc.h"

namespace mesloc::test {
namespace {

const std::string kSource = std::string(DRAVO_SOURCE_DIR) + "/messages/data/messages.tsv";
const std::string kGenerator = std::string(DRAVO_SOURCE_DIR) + "/messages/gen_message_tables.py";
const std::string kChecker = std::string(DRAVO_TEST_DATA) + "/check_tables.py";

// Writes two lower-case hex digits per byte, so "A\n" becomes "410a". Tabs and line breaks inside
// a text thus can't be mistaken for the separators of the dump. The unsigned loop variable keeps
// bytes from 0x80 up from being sign-extended to more digits.
std::string Hex(const std::string& bytes)
{
    std::string out;
    char digits[3];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        out += digits;
    }
    return out;
}

TEST(SourceTable, BuiltTablesMatchTheSourceText)
{
    if (!HasTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const auto english = TableOf(kEnglish);
    const auto chinese = TableOf(kChinese);
    SetLanguage(kEnglish);
    std::string dump;
    // One line per entry: index, English bytes and Chinese bytes, parted by tabs. The empty entry
    // 0 gives "0" followed by two tabs.
    for (int index = 0; index < kEntries; ++index)
        dump += std::to_string(index) + "\t" + Hex(english[index]) + "\t" + Hex(chinese[index]) + "\n";
    ScratchFolder folder;
    WriteWhole(folder.File("tables.dump"), dump);
    std::string report;
    // The checker's findings are captured and shown when its exit status isn't 0.
    EXPECT_EQ(0, RunCommand("python3 '" + kChecker + "' '" + kSource + "' '" + folder.File("tables.dump") + "'",
                            &report))
        << report;
}

// A valid source of `count` entries with line `line` (counted from entry 0)
// replaced by `text`.
std::string SourceWith(int count, int line, const std::string& text)
{
    std::string source = "# index\tEnglish\tChinese\n";
    for (int index = 0; index < count; ++index) {
        // A line of -1 matches no index, so the source keeps its generated entries and differs
        // from a valid one in its count alone.
        if (index == line)
            source += text + "\n";
        else if (index == 0)
            source += "0\t\t\n";
        else
            source += std::to_string(index) + "\tText " + std::to_string(index) + "\t" +
                      Utf8(u8"文本 ") + std::to_string(index) + "\n";
    }
    return source;
}

// The name becomes the test's name, and count, line and text go to SourceWith. The message is a
// part of what the generator must print.
struct BadSource {
    const char* name;
    int count;
    int line;
    std::string text;
    const char* message;
};

class GeneratorRefuses : public ::testing::TestWithParam<BadSource> {};

TEST_P(GeneratorRefuses, AndKeepsThePreviousOutput)
{
    if (!HasTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const BadSource& bad = GetParam();
    ScratchFolder folder;
    WriteWhole(folder.File("messages.tsv"), SourceWith(bad.count, bad.line, bad.text));
    // Stands in for the output of an earlier run. A generator that opened its output before
    // checking the source would lose this text.
    WriteWhole(folder.File("tables.cpp"), "previous");
    std::string errors;
    EXPECT_EQ(1, RunCommand("python3 '" + kGenerator + "' '" + folder.File("messages.tsv") + "' '" +
                                folder.File("tables.cpp") + "' 2>&1",
                            &errors));
    // Exit status 1 alone doesn't tell which fault was found, so the message is checked as well;
    // 2>&1 above brings the error stream into the captured text.
    EXPECT_NE(std::string::npos, errors.find(bad.message)) << errors;
    EXPECT_EQ("previous", ReadWhole(folder.File("tables.cpp")));
}

// Each case breaks one rule. IndexOutOfOrder puts index 6 where 5 is due; DanglingBackslash ends
// the English column with a lone backslash, right before the tab; NotUtf8 has 0xB1, a byte that
// can't begin a UTF-8 character. The doubled backslashes are C++ escapes and reach the file as
// single ones.
INSTANTIATE_TEST_SUITE_P(
    Faults, GeneratorRefuses,
    ::testing::Values(BadSource{"TooFewEntries", 638, -1, "", "638 entries, expected 639"},
                      BadSource{"TooManyEntries", 640, -1, "", "640 entries, expected 639"},
                      BadSource{"IndexOutOfOrder", 639, 5, "6\ta\tb", "index '6', expected 5"},
                      BadSource{"MissingChineseColumn", 639, 7, "7\tSeven", "2 fields"},
                      BadSource{"TabInsideAText", 639, 8, "8\ta\tb\tc", "4 fields"},
                      BadSource{"UnknownEscape", 639, 9, "9\ta\\qb\tc", "unknown escape"},
                      BadSource{"DanglingBackslash", 639, 3, "3\ta\\\tb", "unknown escape"},
                      BadSource{"TextWithoutGbkCode", 639, 11, "11\tsmile\t" + Utf8(u8"\U0001F600"),
                                "has no GBK code"},
                      BadSource{"EntryZeroNotEmpty", 639, 0, "0\tx\tx", "entry 0 must be empty"},
                      BadSource{"NotUtf8", 639, 12, "12\ta\t\xB1\xA3", "utf-8"}),
    [](const ::testing::TestParamInfo<BadSource>& info) { return std::string(info.param.name); });

TEST(Generator, WritesTablesFromAValidSource)
{
    if (!HasTool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    ScratchFolder folder;
    WriteWhole(folder.File("messages.tsv"), SourceWith(639, 2, "2\tQuote \" and \\\\ and ?\?=\t" + Utf8(u8"引号")));
    std::string errors;
    ASSERT_EQ(0, RunCommand("python3 '" + kGenerator + "' '" + folder.File("messages.tsv") + "' '" +
                                folder.File("tables.cpp") + "' 2>&1",
                            &errors))
        << errors;
    const std::string tables = ReadWhole(folder.File("tables.cpp"));
    EXPECT_NE(std::string::npos, tables.find(R"("Quote \" and \\ and \?\?=",  // 2)"));
    // The Chinese text comes out as octal escapes, two bytes for each of its two characters. An
    // octal escape ends after three digits, so a digit that follows can't become part of it.
    EXPECT_NE(std::string::npos, tables.find(R"("\322\375\272\305",  // 2)"));  // GBK bytes of the Chinese
}

}  // namespace
}  // namespace mesloc::test
