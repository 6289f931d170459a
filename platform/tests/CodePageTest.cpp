/*
 * Checks the conversions between UTF-16 and UTF-8 or the current ANSI code page, with page 936 as
 * the default. The span functions MultiByteToUtf16 and Utf16ToMultiByte return a count, or -1 on
 * failure, and with an empty output only count; the whole-string helpers return an optional
 * string. Tests compare the two layers with each other, with fixed bytes and with the iconv tool.
 * The ANSI page set by SetAnsiCodePage outlives the test that sets it, so tests that switch it use
 * the CodePageTest fixture.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Restores the default ANSI code page after tests that switch it.
class CodePageTest : public testing::Test
{
protected:
    void TearDown() override { ASSERT_TRUE(SetAnsiCodePage(kDefaultAnsiCodePage)); }
};

bool HaveTool(const char* name)
{
    // The shell's "command -v" exits with 0 only if it finds the name; its output is thrown away.
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Collects what the command writes to standard output. If the pipe cannot be opened the result is
// empty, so the caller's comparison fails.
std::string RunTool(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        pclose(pipe);
    }
    return output;
}

TEST_F(CodePageTest, DefaultAnsiCodePageIsGbk)
{
    EXPECT_EQ(GetAnsiCodePage(), 936u);
    EXPECT_EQ(Utf16ToAnsi(u"中文"), std::string("\xD6\xD0\xCE\xC4"));
    EXPECT_EQ(AnsiToUtf16("\xD6\xD0\xCE\xC4"), std::u16string(u"中文"));
}

// The outside converter is the judge of what GBK bytes mean.
TEST_F(CodePageTest, GbkBytesAgreeWithIconvTool)
{
    if (!HaveTool("iconv"))
        GTEST_SKIP() << "iconv tool not installed";
    const std::u16string text = u"中文文档转换：第1页，共3页。ABC";
    const std::optional<std::string> ansi = Utf16ToAnsi(text, OnInvalid::Fail);
    ASSERT_TRUE(ansi);
    // The process id keeps test processes running side by side from sharing the file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("gbk-" + std::to_string(getpid()));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before iconv reads it.
    std::ofstream(file, std::ios::binary) << *ansi;
    const std::string judged = RunTool("iconv -f GBK -t UTF-8 '" + file.string() + "'");
    std::filesystem::remove(file);
    EXPECT_EQ(judged, Utf16ToUtf8(text));
    // The octal escapes are D6 D0 CE C4; the doubled backslashes leave them for the shell's printf
    // to decode.
    EXPECT_EQ(RunTool("printf '\\326\\320\\316\\304' | iconv -f GBK -t UTF-8"), "中文");
}

TEST_F(CodePageTest, CountQueryMatchesConversion)
{
    const std::string utf8 = "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";  // a é 中 U+1F600
    const long units = MultiByteToUtf16(CodePage::Utf8, utf8, {});
    // One unit each for a, é and 中, and a surrogate pair for U+1F600: 3 + 2 = 5.
    ASSERT_EQ(units, 5);
    std::vector<char16_t> out(static_cast<size_t>(units));
    ASSERT_EQ(MultiByteToUtf16(CodePage::Utf8, utf8, out), units);
    EXPECT_EQ(std::u16string(out.begin(), out.end()), u"aé中\U0001F600");

    // A buffer one unit short must give -1, not a cut result.
    std::vector<char16_t> tooSmall(static_cast<size_t>(units - 1));
    EXPECT_EQ(MultiByteToUtf16(CodePage::Utf8, utf8, tooSmall), -1);
    // The two characters take two bytes each in GBK, so 3 bytes cannot hold them.
    std::vector<char> bytes(3);
    EXPECT_EQ(Utf16ToMultiByte(CodePage::Ansi, u"中文", bytes), -1);
}

TEST_F(CodePageTest, TerminatorIsConvertedOnlyWhenPartOfInput)
{
    // A length of 3 takes in the literal's NUL, which then counts as a character; the view without
    // a length stops before it.
    EXPECT_EQ(MultiByteToUtf16(CodePage::Utf8, std::string_view("ab", 3), {}), 3);
    EXPECT_EQ(MultiByteToUtf16(CodePage::Utf8, std::string_view("ab"), {}), 2);
    EXPECT_EQ(Utf16ToMultiByte(CodePage::Ansi, std::u16string_view(u"中", 2), {}), 3);
    EXPECT_EQ(MultiByteToUtf16(CodePage::Ansi, "", {}), 0);
}

TEST_F(CodePageTest, LongTextIsCountedPastTheScratchBuffer)
{
    std::u16string text;
    for (int i = 0; i < 5000; ++i)
        text += u"汉字";
    // 10000 characters at two bytes each in GBK, and at three bytes each in UTF-8.
    EXPECT_EQ(Utf16ToMultiByte(CodePage::Ansi, text, {}), 20000);
    EXPECT_EQ(Utf16ToMultiByte(CodePage::Utf8, text, {}), 30000);
    const std::optional<std::string> ansi = Utf16ToAnsi(text);
    ASSERT_TRUE(ansi);
    EXPECT_EQ(AnsiToUtf16(*ansi), text);
}

// One input with its expected text under replacement; name becomes the suffix of the test's name,
// so it must be unique and free of blanks.
struct InvalidUtf8Case {
    const char* name;
    std::string bytes;
    std::u16string replaced;
};

class InvalidUtf8Test : public testing::TestWithParam<InvalidUtf8Case>
{
};

TEST_P(InvalidUtf8Test, ReplacesOrFails)
{
    const InvalidUtf8Case& c = GetParam();
    EXPECT_EQ(Utf8ToUtf16(c.bytes), c.replaced);
    EXPECT_EQ(Utf8ToUtf16(c.bytes, OnInvalid::Fail), std::nullopt);
    EXPECT_EQ(MultiByteToUtf16(CodePage::Utf8, c.bytes, {}, OnInvalid::Fail), -1);
}

// The number of U+FFFD is part of the check. E4 B8 at the end of the text gives one, but two when
// a z follows; C0 AF and ED A0 80 give one per byte.
INSTANTIATE_TEST_SUITE_P(
    CodePage, InvalidUtf8Test,
    testing::Values(InvalidUtf8Case{"LoneContinuation", "a\x80z", u"a\uFFFDz"},
                    InvalidUtf8Case{"InvalidByte", "\xFF", u"\uFFFD"},
                    InvalidUtf8Case{"TruncatedAtEnd", "ab\xE4\xB8", u"ab\uFFFD"},
                    InvalidUtf8Case{"TruncatedInside", "\xE4\xB8z", u"\uFFFD\uFFFDz"},
                    InvalidUtf8Case{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                    InvalidUtf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}),
    [](const testing::TestParamInfo<InvalidUtf8Case>& info) { return info.param.name; });

struct InvalidUtf16Case {
    const char* name;
    std::u16string text;
    std::string utf8;
    std::string gbk;
};

// These tests set no code page: the gbk results rely on page 936, which CodePageTest restores
// after each of its tests.
class InvalidUtf16Test : public testing::TestWithParam<InvalidUtf16Case>
{
};

TEST_P(InvalidUtf16Test, ReplacesOrFails)
{
    const InvalidUtf16Case& c = GetParam();
    EXPECT_EQ(Utf16ToUtf8(c.text), c.utf8);
    EXPECT_EQ(Utf16ToAnsi(c.text), c.gbk);
    EXPECT_EQ(Utf16ToAnsi(c.text, OnInvalid::Fail), std::nullopt);
}

// EF BF BD is U+FFFD in UTF-8, while GBK gets a question mark. The last case is valid UTF-16, so
// UTF-8 keeps it and only GBK replaces it.
INSTANTIATE_TEST_SUITE_P(
    CodePage, InvalidUtf16Test,
    testing::Values(InvalidUtf16Case{"LoneHighSurrogate", std::u16string(u"a") + char16_t(0xD800) + u"b",
                                     "a\xEF\xBF\xBD" "b", "a?b"},
                    InvalidUtf16Case{"LoneLowSurrogateAtEnd", std::u16string(u"a") + char16_t(0xDC00),
                                     "a\xEF\xBF\xBD", "a?"},
                    InvalidUtf16Case{"LoneHighSurrogateAtEnd", std::u16string(u"a") + char16_t(0xDBFF),
                                     "a\xEF\xBF\xBD", "a?"},
                    InvalidUtf16Case{"UnmappableInGbk", u"x\U0001F600y", "x\xF0\x9F\x98\x80y", "x?y"}),
    [](const testing::TestParamInfo<InvalidUtf16Case>& info) { return info.param.name; });

// Seven-bit text takes a short road in the whole-string helpers: it must give
// what the converter gives, for every seven-bit unit (NUL and DEL too), and a
// single eighth-bit unit anywhere must still go through the converter.
TEST_F(CodePageTest, SevenBitTextReadsAsTheConverterReadsIt)
{
    std::string bytes;
    for (int c = 0; c < 0x80; ++c)
        bytes.push_back(static_cast<char>(c));
    std::u16string units(bytes.size(), u'\0');
    // The span function serves as the reference here; its output in units is then compared with
    // the helper's.
    ASSERT_EQ(MultiByteToUtf16(CodePage::Utf8, bytes, units), long(bytes.size()));
    EXPECT_EQ(Utf8ToUtf16(bytes), units);
    EXPECT_EQ(Utf8ToUtf16(bytes, OnInvalid::Fail), units);
    std::string back(bytes.size(), '\0');
    ASSERT_EQ(Utf16ToMultiByte(CodePage::Utf8, units, back), long(bytes.size()));
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(Utf16ToUtf8(units), bytes);
    EXPECT_EQ(Utf16ToUtf8(units, OnInvalid::Fail), bytes);

    EXPECT_EQ(Utf8ToUtf16("/tmp/a\xE4\xB8\xAD.pdf"), std::u16string(u"/tmp/a中.pdf"));
    EXPECT_EQ(Utf8ToUtf16("/tmp/a\x80.pdf"), std::u16string(u"/tmp/a\uFFFD.pdf"));
    EXPECT_EQ(Utf8ToUtf16("/tmp/a\x80.pdf", OnInvalid::Fail), std::nullopt);
    EXPECT_EQ(Utf16ToUtf8(u"/tmp/a中.pdf"), std::string("/tmp/a\xE4\xB8\xAD.pdf"));
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800)), std::string("a\xEF\xBF\xBD"));
    EXPECT_EQ(Utf8ToUtf16(""), std::u16string());
    EXPECT_EQ(Utf16ToUtf8(u""), std::string());
}

// The ANSI helpers take the same short road for seven-bit text, but only in
// the code pages that read every seven-bit byte as itself: each page's helpers
// must give what its converter gives (JOHAB reads 0x5C as the won sign).
TEST_F(CodePageTest, SevenBitAnsiTextReadsAsEachPagesConverterReadsIt)
{
    std::string bytes;
    for (int c = 0; c < 0x80; ++c)
        bytes.push_back(static_cast<char>(c));
    // Widening each byte gives the right unit only because all are below 0x80.
    const std::u16string units(bytes.begin(), bytes.end());
    const unsigned pages[] = {874,  932,  936,  949,  950,   1250,  1251, 1252,  1253, 1254,
                              1255, 1256, 1257, 1258, 20127, 28591, 1361, 54936, 65001};
    for (const unsigned page : pages) {
        ASSERT_TRUE(SetAnsiCodePage(page));
        for (const OnInvalid mode : {OnInvalid::Replace, OnInvalid::Fail}) {
            SCOPED_TRACE(testing::Message() << page << (mode == OnInvalid::Fail ? " fail" : " replace"));
            std::u16string read(bytes.size() * 2, u'\0');
            const long readUnits = MultiByteToUtf16(CodePage::Ansi, bytes, read, mode);
            read.resize(readUnits < 0 ? 0 : static_cast<size_t>(readUnits));
            // A negative count from the converter must match nullopt from the helper, so a page
            // that refuses a byte is compared too.
            EXPECT_EQ(AnsiToUtf16(bytes, mode), readUnits < 0 ? std::nullopt : std::optional(read));
            std::string written(bytes.size() * 4, '\0');
            const long writtenBytes = Utf16ToMultiByte(CodePage::Ansi, units, written, mode);
            written.resize(writtenBytes < 0 ? 0 : static_cast<size_t>(writtenBytes));
            EXPECT_EQ(Utf16ToAnsi(units, mode), writtenBytes < 0 ? std::nullopt : std::optional(written));
        }
    }
    ASSERT_TRUE(SetAnsiCodePage(1361));
    EXPECT_EQ(AnsiToUtf16("a\\b"), std::u16string(u"a\u20A9b"));
    ASSERT_TRUE(SetAnsiCodePage(936));
    EXPECT_EQ(Utf16ToAnsi(u"/tmp/\u4E2D.pdf"), std::string("/tmp/\xD6\xD0.pdf"));
    EXPECT_EQ(AnsiToUtf16("/tmp/\xD6\xD0.pdf"), std::u16string(u"/tmp/\u4E2D.pdf"));
    EXPECT_EQ(Utf16ToAnsi(u"x\U0001F600y", OnInvalid::Fail), std::nullopt);
    EXPECT_EQ(Utf16ToAnsi(u""), std::string());
    EXPECT_EQ(AnsiToUtf16(""), std::u16string());
}

TEST_F(CodePageTest, IncompleteGbkSequenceIsReplaced)
{
    // D6 D0 is complete, but CE is a lead byte with nothing after it.
    EXPECT_EQ(AnsiToUtf16("\xD6\xD0\xCE"), std::u16string(u"中\uFFFD"));
    EXPECT_EQ(AnsiToUtf16("\xD6\xD0\xCE", OnInvalid::Fail), std::nullopt);
}

struct SwitchCase {
    unsigned codePage;
    std::u16string text;
    std::string bytes;
};

TEST_F(CodePageTest, SwitchesTheAnsiCodePage)
{
    // Each pair is checked in both directions. The same 中 is A4 A4 in page 950 and D6 D0 in 936,
    // so a switch without effect would show.
    const SwitchCase cases[] = {
        {1252, u"caf\u00E9 \u20AC", "caf\xE9 \x80"},
        {950, u"中文", "\xA4\xA4\xA4\xE5"},
        {932, u"日本", "\x93\xFA\x96\x7B"},
        {65001, u"中", "\xE4\xB8\xAD"},
        {936, u"中文", "\xD6\xD0\xCE\xC4"},
        {1361, u"한국", "\xD0\x65\x8A\x82"},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.codePage);
        ASSERT_TRUE(SetAnsiCodePage(c.codePage));
        EXPECT_EQ(GetAnsiCodePage(), c.codePage);
        EXPECT_EQ(Utf16ToAnsi(c.text), c.bytes);
        EXPECT_EQ(AnsiToUtf16(c.bytes), c.text);
    }
}

TEST_F(CodePageTest, UnknownCodePageChangesNothing)
{
    // A refused page must leave the earlier one in force.
    EXPECT_FALSE(SetAnsiCodePage(12345));
    EXPECT_FALSE(SetAnsiCodePage(0));
    EXPECT_EQ(GetAnsiCodePage(), 936u);
}

TEST_F(CodePageTest, ThreadsConvertIndependently)
{
    std::vector<std::thread> threads;
    // Each thread counts in its own element and the vector is not resized, so no lock is needed;
    // the counts are read only after every join.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 200; ++i) {
                if (Utf16ToAnsi(u"中文") != std::string("\xD6\xD0\xCE\xC4") ||
                    Utf8ToUtf16("\xE4\xB8\xAD") != std::u16string(u"中"))
                    ++failures[static_cast<size_t>(t)];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
