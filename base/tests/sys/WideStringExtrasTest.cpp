// The members of the main program's text work.
#include <gtest/gtest.h>

#include <cstring>

#include "base/FileHelpers.h"
#include "base/WideString.h"
#include "base/WideText.h"

namespace {

// Uses the stored length rather than a terminator, so a wrong length shows up in the comparison.
std::u16string Text(const CWideString& s) { return std::u16string(s.GetText(), size_t(s.GetLength())); }

TEST(WideStringExtras, NarrowCopiesAndAppends)
{
    CWideString empty;
    // An empty string still yields a readable empty text, not null, for both encoding arguments.
    ASSERT_NE(empty.GetMultiByte(0), nullptr);
    EXPECT_STREQ(empty.GetMultiByte(0), "");
    EXPECT_STREQ(empty.GetMultiByte(1), "");
    CWideString abc(u"abc");
    abc += "\xD6\xD0\xCE\xC4";  // two GBK characters
    // The four GBK bytes become two characters, so the length is 3 + 2 = 5.
    EXPECT_EQ(abc.GetLength(), 5);
    EXPECT_EQ(abc.GetAt(4), u'\u6587');
    abc += '!';
    EXPECT_EQ(Text(abc), u"abc\u4e2d\u6587!");
    // The second argument selects how the bytes are read: 1 takes them as UTF-8, 0 as GBK. Both
    // lines give the same character.
    EXPECT_EQ(Text(CWideString("\xE4\xB8\xAD", 1)), u"\u4e2d");
    EXPECT_EQ(Text(CWideString("\xD6\xD0", 0)), u"\u4e2d");
    EXPECT_TRUE(CWideString(nullptr, 0).IsEmpty());
    EXPECT_EQ(Text(CWideString(u"a") + "b" + u'c'), u"abc");
    CWideString f;
    f.FormatAnsi("%s %d %.1f", "\xD2\xB3", 3, 2.5);
    EXPECT_EQ(Text(f), u"\u9875 3 2.5");
    EXPECT_EQ(f.GetLength(), 7);
}

TEST(WideStringExtras, SearchesAndComparisons)
{
    CWideString font(u"Times New Roman");
    // Each pass overwrites the blank it found, so searching again from 0 reaches the next one and
    // the loop ends at -1.
    for (int32_t at = font.Find(' ', 0u); at != -1; at = font.Find(' ', 0u))
        font.SetAt(at, '-');
    EXPECT_EQ(Text(font), u"Times-New-Roman");
    EXPECT_EQ(font.GetLength(), 15);
    EXPECT_EQ(CWideString().Find(' ', 0u), -1);
    CWideString abc(u"ab c");
    // The text has four units, so a start at 4 or beyond finds nothing.
    EXPECT_EQ(abc.Find(' ', 4u), -1);
    EXPECT_EQ(abc.Find(' ', 5u), -1);
    // An empty search text matches right at the start index.
    EXPECT_EQ(CWideString(u"abc").Find("", 1u), 1);
    EXPECT_EQ(CWideString(u"abcabc").Find("ca", 0u), 2);
    EXPECT_EQ(CWideString(u"abcabc").Find(u'c', 3u), 5);
    EXPECT_EQ(CWideString(u"a.b.c").ReverseFind('.'), 3);
    EXPECT_EQ(CWideString(u"abc").Compare(u"abd"), -1);
    EXPECT_EQ(CWideString(u"abc").Compare(u"ab"), 1);
    EXPECT_EQ(CWideString(u"ab").Compare(u"abc"), -1);
    EXPECT_EQ(CWideString(u"abc").Compare(u"abc"), 0);
    // Units compare as unsigned values; a signed comparison would put U+FFFF below 'a'.
    EXPECT_EQ(CWideString(u"\uFFFF").Compare(u"a"), 1);
    EXPECT_EQ(CWideString(u"Hello").CompareNoCase(u"hELLO"), 0);
    EXPECT_LT(CWideString(u"apple").CompareNoCase(u"Banana"), 0);
    EXPECT_TRUE(CWideString(u"a") != u"b");
    EXPECT_FALSE(CWideString() != nullptr);
    const char16_t path[] = u"/a/b/c.pdf";
    EXPECT_EQ(FindLastChar(path, u'/'), path + 4);
    EXPECT_EQ(FindLastChar(path, u'?'), nullptr);
}

TEST(WideStringExtras, ChangesInPlace)
{
    CWideString s(u"abcdef");
    // Delete returns the length that remains. The count of 100 is cut to the three units after
    // index 3.
    EXPECT_EQ(s.Delete(3, 100), 3);
    EXPECT_EQ(Text(s), u"abc");
    s = u"abcdef";
    // Index 6 is the end of the text, so nothing is removed and the length stays 6.
    EXPECT_EQ(s.Delete(6, 1), 6);
    EXPECT_EQ(s.Delete(0, 1), 5);
    EXPECT_EQ(Text(s), u"bcdef");
    s = u"a-b-c";
    const char16_t* before = s.c_str();
    s.RemoveChar('-');
    EXPECT_EQ(Text(s), u"abc");
    // An unchanged pointer shows that the removal worked within the existing buffer.
    EXPECT_EQ(s.c_str(), before);
    s = u" \t x y \n";
    s.TrimLeft();
    EXPECT_EQ(Text(s), u"x y \n");
    s.TrimRight();
    EXPECT_EQ(Text(s), u"x y");
    CWideString empty;
    empty.TrimLeft();
    empty.TrimRight();
    empty.MakeUpper();
    empty.RemoveChar(u'a');
    EXPECT_TRUE(empty.IsEmpty());
    s = u"abc\u00e9";
    s.MakeUpper();
    EXPECT_EQ(Text(s), u"ABC\u00c9");
    s.GetBuffer()[0] = u'Z';
    EXPECT_EQ(Text(s), u"ZBC\u00c9");
}

TEST(WideStringExtras, TextConversionsAndTheTemporaryFolder)
{
    char* gbk = WideToMultiByte(u"\u4e2d", 0);
    ASSERT_NE(gbk, nullptr);
    EXPECT_STREQ(gbk, "\xD6\xD0");
    // The converted text belongs to the caller and is freed with delete[].
    delete[] gbk;
    EXPECT_EQ(WideToMultiByte(nullptr, 0), nullptr);
    char16_t* wide = GbkToUnicode("\xD6\xD0");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide), u"\u4e2d");
    delete[] wide;
    char16_t small[2];
    // When the buffer is too small, the result is the size needed including the terminator. On
    // success it is the length without it, hence needed - 1 below, and index needed - 2 is the
    // last character.
    uint32_t needed = GetTempFolderPath(2, small);
    ASSERT_GT(needed, 2u);
    std::u16string buffer(needed, u'\0');
    EXPECT_EQ(GetTempFolderPath(needed, buffer.data()), needed - 1);
    EXPECT_EQ(buffer[needed - 2], u'/');
    EXPECT_TRUE(FileExists(buffer.c_str()));
    EXPECT_FALSE(FileExists(u""));
    EXPECT_FALSE(FileExists(nullptr));
}

}  // namespace
