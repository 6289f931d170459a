/*
 * Checks the ends of a CWideString, its raw UTF-16 input, its UTF-8 output and the allocating
 * converter Utf8ToWideAllocN. Text goes in as bytes and is compared unit by unit, with care for
 * odd byte counts, embedded zeros and null sources. Results handed out by the string stay its
 * property, while the converter's result belongs to the caller.
 */
#include "base/TextFormat.h"
#include "base/WideString.h"

#include "WideText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(WideStringEndsTest, Right)
{
    const CWideString s(u"chapter");
    const struct {
        int32_t count;
        std::u16string expected;
    } cases[] = {{0, u""}, {-2, u""}, {3, u"ter"}, {7, u"chapter"}, {40, u"chapter"}};
    for (const auto& c : cases)
        EXPECT_EQ(Text(s.Right(c.count)), c.expected) << "Right(" << c.count << ")";
    // Taking the whole text still yields a block of its own, so later edits to one string cannot
    // reach the other.
    EXPECT_NE(s.Right(7).GetText(), s.GetText());
    EXPECT_EQ(s.Right(0).GetText(), CWideString::EmptyBuffer());
}

TEST(WideStringEndsTest, ReverseFind)
{
    EXPECT_EQ(CWideString(u"a.b.c").ReverseFind(u'.'), 3);
    EXPECT_EQ(CWideString(u"abc").ReverseFind(u'.'), -1);
    EXPECT_EQ(CWideString().ReverseFind(u'.'), -1);
    EXPECT_EQ(CWideString(u".x").ReverseFind(u'.'), 0);
}

TEST(WideStringEndsTest, MakeFragmentRef)
{
    EXPECT_EQ(Text(MakeFragmentRef(CWideString(u"note1"))), u"#note1");
    EXPECT_EQ(Text(MakeFragmentRef(CWideString())), u"#");
}

TEST(WideStringUtfTest, AssignUtf16BytesTakesWholeUnits)
{
    const char16_t source[] = u"abc";
    CWideString s(u"old");
    s.AssignUtf16Bytes(5, source);
    EXPECT_EQ(Text(s), u"ab");
    EXPECT_EQ(s.GetText()[2], 0);

    // Any alignment of the source bytes.
    unsigned char bytes[7] = {0, 'x', 0, 'y', 0, 0, 0};
    // Starting at bytes + 1 gives the pairs 'x', 0 and 'y', 0. Since two neighbouring addresses
    // cannot both be even, code that read char16_t directly could meet a misaligned source.
    s.AssignUtf16Bytes(4, bytes + 1);
    EXPECT_EQ(Text(s), u"xy");

    const char16_t withZero[] = {u'a', 0, u'b'};
    s.AssignUtf16Bytes(6, withZero);
    // The length comes from the byte count, 6 / 2 = 3; a zero unit is data and does not end the
    // text.
    EXPECT_EQ(s.GetLength(), 3);

    for (int32_t count : {1, 0, -4}) {
        s = u"keep";
        s.AssignUtf16Bytes(count, source);
        EXPECT_EQ(s.GetText(), CWideString::EmptyBuffer()) << count;
    }
    s = u"keep";
    s.AssignUtf16Bytes(8, nullptr);
    EXPECT_EQ(s.GetLength(), 0);
}

TEST(WideStringUtfTest, GetUtf8)
{
    CWideString s(u"\u4E2Dx\U0001F600");
    const char* utf8 = s.GetUtf8();
    ASSERT_NE(utf8, nullptr);
    // The emoji is a surrogate pair in UTF-16 and must become one four-byte sequence, not two
    // three-byte ones.
    EXPECT_STREQ(utf8, "\xE4\xB8\xAD" "x\xF0\x9F\x98\x80");
    CWideString empty;
    ASSERT_NE(empty.GetUtf8(), nullptr);
    EXPECT_STREQ(empty.GetUtf8(), "");
    // The ANSI copy and the UTF-8 copy share one cache.
    CWideString both(u"\u4E2D");
    EXPECT_STREQ(both.GetAnsi(), "\xD6\xD0");
    // The cache still holds the ANSI bytes at this point, so it must be refilled, not returned as
    // it is.
    EXPECT_STREQ(both.GetUtf8(), "\xE4\xB8\xAD");
}

TEST(Utf8ToWideAllocNTest, CountsAndTerminators)
{
    struct Case {
        const char* text;
        int32_t count;
        int32_t expected;
        std::u16string value;
    };
    // The count is in bytes and -1 means up to the terminator. Four bytes, a three-byte character
    // and "z", give two units. An empty result is still an allocated, terminated block, so it
    // needs delete[] too.
    const Case cases[] = {
        {"abc", -1, 3, u"abc"},
        {"abc", 3, 3, u"abc"},
        {"abcdef", 2, 2, u"ab"},
        {"", -1, 0, u""},
        {"abc", 0, 0, u""},
        {"\xE4\xB8\xAD" "z", 4, 2, u"\u4E2Dz"},
    };
    for (const Case& c : cases) {
        char16_t* out = nullptr;
        EXPECT_EQ(Utf8ToWideAllocN(c.text, c.count, &out), c.expected) << c.text << " " << c.count;
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::u16string(out), c.value);
        delete[] out;
    }
    // A non-null marker, never dereferenced, so that the check below proves a failed call sets the
    // pointer to null.
    char16_t* out = reinterpret_cast<char16_t*>(1);
    EXPECT_EQ(Utf8ToWideAllocN(nullptr, 3, &out), -1);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<char16_t*>(1);
    EXPECT_EQ(Utf8ToWideAllocN("abc", -2, &out), -1);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
