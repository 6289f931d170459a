/*
 * Checks the charset names and the conversions in both directions for code pages 936, 950 and
 * 54936. Unknown names map to 0, unknown pages give nullopt, and bad input is replaced or refused
 * depending on OnInvalid. Replacement is the behaviour when no mode is passed.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

TEST(CodePageCharsetTest, NamesMapToWindowsNumbers)
{
    // Case does not matter in these names, but blanks are not trimmed: "gbk " gives 0.
    const struct {
        const char* name;
        unsigned number;
    } cases[] = {
        {"GBK", 936},       {"gb2312", 936},      {"GB-2312", 936},   {"gb18030", 54936},
        {"Big5", 950},      {"Shift_JIS", 932},   {"EUC-KR", 949},    {"windows-1252", 1252},
        {"ISO-8859-1", 28591}, {"utf-8", 65001},  {"koi8-r", 0},      {"", 0},
        {"gbk ", 0},        {"../gconv/x", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodePageOfCharset(c.name), c.number) << c.name;
}

TEST(CodePageCharsetTest, DecodesChineseCodePages)
{
    // U+4E2D in GBK, in Big5, and U+20000 as a four-byte GB18030 sequence.
    EXPECT_EQ(CodePageToUtf16(936, "\xD6\xD0" "a"), std::u16string(u"\u4E2Da"));
    EXPECT_EQ(CodePageToUtf16(950, "\xA4\xA4"), std::u16string(u"\u4E2D"));
    EXPECT_EQ(CodePageToUtf16(54936, "\x95\x32\x82\x36"), std::u16string(u"\U00020000"));
    EXPECT_EQ(CharsetToUtf16("GB18030", "\x95\x32\x82\x36"), std::u16string(u"\U00020000"));
    EXPECT_EQ(CharsetToUtf16("big5", "\xA4\xA4"), std::u16string(u"\u4E2D"));
    // Empty input is a success with an empty string, not nullopt.
    EXPECT_EQ(CodePageToUtf16(936, ""), std::u16string());
}

TEST(CodePageCharsetTest, UnknownPagesAndInvalidBytes)
{
    EXPECT_EQ(CodePageToUtf16(12345, "abc"), std::nullopt);
    EXPECT_EQ(CharsetToUtf16("koi8-r", "abc"), std::nullopt);
    EXPECT_EQ(CodePageToUtf16(936, "a\xFF", OnInvalid::Fail), std::nullopt);
    EXPECT_EQ(CodePageToUtf16(936, "a\xFF"), std::u16string(u"a\uFFFD"));
}

TEST(CodePageCharsetTest, EncodesChineseCodePages)
{
    // The literal is split because "\xD0a" would be read as one longer hex escape.
    EXPECT_EQ(Utf16ToCodePage(936, u"\u4E2Da"), std::string("\xD6\xD0" "a"));
    EXPECT_EQ(Utf16ToCodePage(950, u"\u4E2D"), std::string("\xA4\xA4"));
    EXPECT_EQ(Utf16ToCodePage(936, u""), std::string());
    EXPECT_EQ(Utf16ToCodePage(12345, u"a"), std::nullopt);
    // U+3042 (Hiragana A) is in GBK but not in Big5; a lone surrogate in neither.
    EXPECT_EQ(Utf16ToCodePage(950, u"\u3042", OnInvalid::Fail), std::nullopt);
    EXPECT_EQ(Utf16ToCodePage(950, u"a\u3042"), std::string("a?"));
    const char16_t lone[] = {0xD800, 0};
    EXPECT_EQ(Utf16ToCodePage(936, lone, OnInvalid::Fail), std::nullopt);
}

}  // namespace
