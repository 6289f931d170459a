/*
 * Checks the editing side of CWideString: picking words, inserting, deleting, trimming brackets,
 * converting bytes in and out, and searching for a character. Most tests change one string step by
 * step, so each expectation depends on the calls before it.
 */
#include "base/WideString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string Units(const CWideString& s)
{
    return std::u16string(s.GetText(), size_t(s.GetLength()));
}

TEST(WideStringEdit, Words)
{
    CWideString colour(u"R 255 0 0"), out(u"kept");
    // Words are counted from 1 and the return value is a status: 0 when found, -1 when there are
    // too few words, in which case out keeps its old text.
    EXPECT_EQ(colour.GetWord(2, out), 0);
    EXPECT_EQ(Units(out), u"255");
    out = u"kept";
    EXPECT_EQ(colour.GetWord(5, out), -1);
    EXPECT_EQ(Units(out), u"kept");
    CWideString twoBlanks(u"a  b");
    // Every blank ends a word, so two blanks in a row enclose an empty word 2, and "b" is word 3.
    EXPECT_EQ(twoBlanks.GetWord(2, out), 0);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(twoBlanks.GetWord(3, out), 0);
    EXPECT_EQ(Units(out), u"b");
}

TEST(WideStringEdit, InsertDeleteAndTrim)
{
    CWideString s(u"abcdef");
    EXPECT_EQ(s.Insert(6, u"gh"), 8);
    EXPECT_EQ(Units(s), u"abcdefgh");
    // Position 9 is past the length of 8, so nothing is inserted and the unchanged length comes
    // back. Position 6 above equalled the length and appended.
    EXPECT_EQ(s.Insert(9, u"x"), 8);
    // The count is clipped to the six units after position 2; the result is the new length, not
    // the number removed.
    EXPECT_EQ(s.Delete(2, 10), 2);
    EXPECT_EQ(Units(s), u"ab");
    EXPECT_EQ(s.Delete(2, 1), 2);
    CWideString bracketed(u"[[1 2]]");
    bracketed.TrimLeftBracket();
    bracketed.TrimRightBracket();
    EXPECT_EQ(Units(bracketed), u"1 2");
    EXPECT_EQ(bracketed.Right(1), CWideString(u"2"));
    EXPECT_TRUE(bracketed.Right(0).IsEmpty());
    EXPECT_EQ(bracketed.Right(10), bracketed);
    EXPECT_EQ(bracketed.ConcatSpace(), CWideString(u"1 2 "));
}

TEST(WideStringEdit, InputAndOutput)
{
    CWideString s;
    const uint8_t bytes[] = {'a', 0, 'b', 0, 'c'};
    // Five bytes hold two whole little-endian units; the odd last byte is dropped.
    s.AssignUtf16Bytes(5, bytes);
    EXPECT_EQ(Units(s), u"ab");
    s.AssignUtf16Bytes(1, bytes);
    EXPECT_TRUE(s.IsEmpty());
    s.AssignUtf8("\xE4\xB8\xAD");
    EXPECT_EQ(Units(s), u"\u4E2D");
    EXPECT_STREQ(s.GetMultiByte(CWideString::kUtf8Text), "\xE4\xB8\xAD");
    // These bytes are the code page 936 form of the character, so the test relies on that code
    // page being in force.
    EXPECT_STREQ(s.GetMultiByte(CWideString::kAnsiText), "\xD6\xD0");
    s.AppendAnsi("\xB9\xFA");
    EXPECT_EQ(Units(s), u"\u4E2D\u56FD");
    EXPECT_EQ(s.CompareText(u"\u4E2D\u56FD"), 0);
    EXPECT_NE(s.CompareText(u"\u4E2D"), 0);
    s.AssignChar(u'x');
    EXPECT_EQ(Units(s), u"x");
    s.SetLength(3);
    EXPECT_EQ(s.GetLength(), 3);
    // GetAt also gives 0 outside the text, so the length check just before is what shows that
    // index 2 is a real, zeroed unit.
    EXPECT_EQ(s.GetAt(2), 0);
}

TEST(WideStringEdit, FindCharacters)
{
    CWideString s(u"a.b.c");
    EXPECT_EQ(s.FindChar(0, u'.'), 1);
    EXPECT_EQ(s.FindChar(2, u'.'), 3);
    EXPECT_EQ(s.FindChar(5, u'.'), -1);
    EXPECT_EQ(s.FindChar(6, u'a'), -1);
    // Here the character comes first and the start second, the reverse of FindChar.
    EXPECT_EQ(s.FindAnsiChar('c', 0), 4);
}

}  // namespace
