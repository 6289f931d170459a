/*
 * Checks the core of CWideString: ownership of its text block, assignment and joining, slicing,
 * searching, comparison and conversion to and from ANSI bytes. One rule runs through it: a string
 * without text points at one shared static buffer, so emptiness can be checked by pointer as well
 * as by length. Another is that source text may lie inside the string being changed. The ANSI
 * tests depend on a process-wide code page, which their fixture sets and resets.
 */
#include "base/WideString.h"

#include "platform/CodePage.h"

#include "WideText.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Comparing the pointer matters: a separately allocated empty block would pass the length check
// but break the shared buffer rule.
void ExpectSharedEmpty(const CWideString& s)
{
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetText(), CWideString::EmptyBuffer());
}

TEST(WideStringTest, SelfAndEmptyAssignmentChangeNothing)
{
    CWideString text(u"abc");
    const char16_t* block = text.GetText();
    CWideString& alias = text;
    text = alias;
    // The pointer must stay the same, which shows that self-assignment neither frees nor
    // reallocates the block. Assigning the string's own text pointer has to be caught as well.
    EXPECT_EQ(text.GetText(), block);
    text.AssignText(text.GetText());
    EXPECT_EQ(text.GetText(), block);
    EXPECT_EQ(Text(text), u"abc");

    CWideString left, right;
    left = right;
    ExpectSharedEmpty(left);
}

TEST(WideStringTest, CopiesOwnTheirBlocks)
{
    CWideString original(u"value");
    CWideString copy(original);
    EXPECT_NE(copy.GetText(), original.GetText());
    original.AppendChar(u'!');
    EXPECT_EQ(Text(copy), u"value");

    CWideString assigned;
    assigned = original;
    EXPECT_EQ(Text(assigned), u"value!");

    CWideString moved(std::move(assigned));
    EXPECT_EQ(Text(moved), u"value!");
    // A moved-from string must be a usable empty string, not one holding a null pointer or the
    // block it gave away.
    ExpectSharedEmpty(assigned);
}

// Every way of producing an empty text ends on the shared buffer.
TEST(WideStringTest, EmptyResultsUseTheSharedBuffer)
{
    CWideString source(u"text");
    ExpectSharedEmpty(CWideString(nullptr));
    ExpectSharedEmpty(CWideString(u""));
    ExpectSharedEmpty(source.Left(0));
    ExpectSharedEmpty(source.Mid(1, 0));
    // Start 4 equals the length of "text", so nothing is left to take.
    ExpectSharedEmpty(source.Mid(4, 1));
    ExpectSharedEmpty(CWideString(CWideString()));
    ExpectSharedEmpty(ConcatTextString(nullptr, CWideString()));

    CWideString s(u"abc");
    s.AssignText(nullptr);
    ExpectSharedEmpty(s);
    s = u"abc";
    s.SetText(u"");
    ExpectSharedEmpty(s);
    s = u"abc";
    s.AssignAnsi(nullptr);
    ExpectSharedEmpty(s);
    s = u"000";
    s.TrimRight(u"0");
    ExpectSharedEmpty(s);
    s = u"abc";
    EXPECT_TRUE(s.SetMultiByte(CWideString::kUtf8Text, ""));
    ExpectSharedEmpty(s);
    s = u"abc";
    s.Empty();
    ExpectSharedEmpty(s);
}

TEST(WideStringTest, AppendsAndConcatenates)
{
    CWideString s(u"ab");
    s.Append(nullptr);
    s.Append(u"");
    EXPECT_EQ(Text(s), u"ab");
    // Source and target are the same block here, so the old text must still be readable while the
    // longer one is built. The next append goes further and passes a pointer into the block:
    // offset 3 of "abab" is the final "b".
    s += s;
    EXPECT_EQ(Text(s), u"abab");
    s.Append(s.GetText() + 3);
    EXPECT_EQ(Text(s), u"ababb");
    s += u'c';
    EXPECT_EQ(Text(s), u"ababbc");

    const CWideString left(u"L"), right(u"R");
    EXPECT_EQ(Text(ConcatStrings(left, right)), u"LR");
    EXPECT_EQ(Text(ConcatStringText(left, u"x")), u"Lx");
    EXPECT_EQ(Text(ConcatStringText(left, nullptr)), u"L");
    EXPECT_EQ(Text(ConcatTextString(u"x", right)), u"xR");
    EXPECT_EQ(Text(u"(" + left + u")"), u"(L)");
}

TEST(WideStringTest, AssigningAnInteriorPointerOfItself)
{
    CWideString s(u"prefix-tail");
    // Offset 7 skips "prefix-" and points into the block being replaced. Freeing or overwriting
    // that block before the tail is copied would lose the text.
    s.AssignText(s.GetText() + 7);
    EXPECT_EQ(Text(s), u"tail");
}

TEST(WideStringTest, GetAtIsZeroOutsideTheText)
{
    const CWideString s(u"ab");
    EXPECT_EQ(s.GetAt(0), u'a');
    EXPECT_EQ(s.GetAt(1), u'b');
    // Index 2 is where the terminator sits, so the length itself is already outside the text.
    EXPECT_EQ(s.GetAt(2), 0);
    EXPECT_EQ(s.GetAt(-1), 0);
}

// Shared by both tables in the test below; Left ignores start.
struct SliceCase {
    int32_t start;
    int32_t count;
    const char16_t* expected;
};

TEST(WideStringTest, LeftAndMid)
{
    const CWideString s(u"hello");
    const SliceCase left[] = {{0, 0, u""}, {0, 2, u"he"}, {0, 5, u"hello"}, {0, 9, u"hello"}, {0, -1, u""}};
    for (const SliceCase& c : left)
        EXPECT_EQ(Text(s.Left(c.count)), c.expected) << "Left(" << c.count << ")";
    // A count that runs past the end is clipped, as in {3, 10}, which gives "lo". A negative start
    // gives an empty result instead of being moved up to 0, so {-1, 2} does not yield "h".
    const SliceCase mid[] = {
        {1, 0, u""},     {1, 3, u"ell"}, {5, 1, u""}, {3, 10, u"lo"},
        {0, 5, u"hello"}, {9, 1, u""},   {-1, 2, u""}, {2, -3, u""},
    };
    for (const SliceCase& c : mid)
        EXPECT_EQ(Text(s.Mid(c.start, c.count)), c.expected) << "Mid(" << c.start << ", " << c.count << ")";
}

struct FindCase {
    int32_t start;
    const char16_t* pattern;
    int32_t expected;
};

TEST(WideStringTest, Find)
{
    const CWideString s(u"abcabc");
    // An empty pattern matches at its start position, up to and including the length, so start 6
    // gives 6 but start 7 gives -1. A null pattern is never found, unlike an empty one. The last
    // case is longer than the text and must not be compared past its end.
    const FindCase cases[] = {
        {0, u"bc", 1}, {2, u"bc", 4}, {5, u"bc", -1}, {0, u"x", -1}, {6, u"", 6},
        {6, u"c", -1}, {7, u"", -1},  {-1, u"a", -1}, {0, nullptr, -1}, {0, u"abcabcd", -1},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(s.Find(c.start, c.pattern), c.expected) << "start " << c.start;
    EXPECT_EQ(CWideString().Find(0, u""), 0);
}

struct TrimCase {
    const char16_t* text;
    const char16_t* set;
    const char16_t* expected;
};

TEST(WideStringTest, TrimRight)
{
    // The set lists single characters, not a suffix, and trimming stops at the first character
    // outside it: "x0y0" loses the last zero but keeps the inner one. An empty or null set removes
    // nothing.
    const TrimCase cases[] = {
        {u"1.500", u"0", u"1.5"}, {u"000", u"0", u""},   {u"1.5", u"0", u"1.5"},  {u"a b \t ", u" \t", u"a b"},
        {u"x0y0", u"0", u"x0y"},  {u"", u"0", u""},       {u"abc", u"", u"abc"},    {u"abc", nullptr, u"abc"},
    };
    for (const TrimCase& c : cases) {
        CWideString s(c.text);
        s.TrimRight(c.set);
        EXPECT_EQ(Text(s), c.expected);
        // Trimming shortens the text, so the terminator has to move to the new end or C-style
        // readers would still see the removed part.
        EXPECT_EQ(s.GetText()[s.GetLength()], 0);
    }
}

TEST(WideStringTest, EqualityAgainstStringsAndCStrings)
{
    const CWideString empty, a(u"a"), a2(u"a"), ab(u"ab");
    // Null compares equal to an empty string, but not to a string with text.
    EXPECT_TRUE(empty.IsEqualTo(nullptr));
    EXPECT_TRUE(empty.IsEqualTo(u""));
    EXPECT_FALSE(a.IsEqualTo(u""));
    EXPECT_FALSE(a.IsEqualTo(nullptr));
    EXPECT_TRUE(a.IsEqualTo(u"a"));
    EXPECT_FALSE(a.IsEqualTo(u"ab"));
    EXPECT_TRUE(a == a2);
    EXPECT_FALSE(a == ab);
    EXPECT_FALSE(empty == a);
    EXPECT_TRUE(empty == CWideString(u""));
    EXPECT_TRUE(a.IsNotEqual(ab));
    EXPECT_TRUE(a == u"a");
    EXPECT_TRUE(a != u"b");
}

TEST(WideStringTest, OrderIsByUnitsWithoutCaseOrLocale)
{
    // Sorted by unit value: B is 0x42 and a is 0x61, so capitals come first, and a prefix sorts
    // before the longer text. The map below takes the keys unsorted and has to deliver this order.
    const std::u16string expected[] = {u"", u"B", u"a", u"ab", u"b", u"\u00E9", u"\uFFFF"};
    std::map<CWideString, int> map;
    for (const char16_t* key : {u"b", u"\uFFFF", u"ab", u"", u"a", u"\u00E9", u"B"})
        map[CWideString(key)] = 0;
    std::size_t i = 0;
    for (const auto& [key, value] : map)
        EXPECT_EQ(Text(key), expected[i++]);

    EXPECT_TRUE(WideTextLess(u"a", u"ab"));
    EXPECT_FALSE(WideTextLess(u"ab", u"a"));
    EXPECT_FALSE(WideTextLess(u"a", u"a"));
    // Null is ordered like empty text: before "a", and never after it.
    EXPECT_TRUE(WideTextLess(nullptr, u"a"));
    EXPECT_FALSE(WideTextLess(u"a", nullptr));
    EXPECT_FALSE(CWideString(u"a").IsLess(CWideString(u"a")));
}

// Tests that read or write ANSI text pin the code page and restore the default.
class WideStringAnsiTest : public testing::Test
{
protected:
    // A failed assertion here skips the test body, but TearDown still runs and restores the
    // default.
    void SetUp() override { ASSERT_TRUE(platform::SetAnsiCodePage(936)); }
    void TearDown() override { platform::SetAnsiCodePage(platform::kDefaultAnsiCodePage); }
};

// The selector says how bytes is decoded; expected is the decoded text.
struct MultiByteCase {
    int selector;
    const char* bytes;
    const char16_t* expected;
};

TEST_F(WideStringAnsiTest, SetMultiByteChoosesUtf8OnlyForSelectorOne)
{
    // Selectors 0, 7 and -1 read ANSI, so an unknown value is not an error. A byte that is invalid
    // in UTF-8 becomes U+FFFD and the conversion still succeeds. The literal is split after \xFF
    // because the hex escape would otherwise take in the following b.
    const MultiByteCase cases[] = {
        {1, "\xE4\xB8\xAD\xE6\x96\x87", u"中文"},
        {0, "\xD6\xD0\xCE\xC4", u"中文"},
        {7, "\xD6\xD0\xCE\xC4", u"中文"},
        {-1, "plain", u"plain"},
        {1, "a\xFF" "b", u"a\uFFFDb"},
    };
    for (const MultiByteCase& c : cases) {
        CWideString s(u"old");
        EXPECT_TRUE(s.SetMultiByte(c.selector, c.bytes));
        EXPECT_EQ(Text(s), c.expected) << "selector " << c.selector;
    }
    CWideString s(u"old");
    EXPECT_TRUE(s.SetMultiByte(1, nullptr));
    ExpectSharedEmpty(s);
}

TEST_F(WideStringAnsiTest, GetAnsiMakesAFreshCopy)
{
    CWideString s(u"中文");
    EXPECT_STREQ(s.GetAnsi(), "\xD6\xD0\xCE\xC4");
    s.Append(u"x");
    // The bytes returned before the append are out of date, so they have to be made again from the
    // current text.
    EXPECT_STREQ(s.GetAnsi(), "\xD6\xD0\xCE\xC4x");
    EXPECT_STREQ(CWideString().GetAnsi(), "");
    // This character has no form in code page 936. It takes two UTF-16 units, yet one question
    // mark stands for the pair.
    EXPECT_STREQ(CWideString(u"\U0001F600").GetAnsi(), "?");

    CWideString back;
    back.AssignAnsi(s.GetAnsi());
    EXPECT_EQ(Text(back), u"中文x");
    // The source bytes belong to the string being assigned, so they must be converted before its
    // ANSI copy is released.
    s.AssignAnsi(s.GetAnsi());
    EXPECT_EQ(Text(s), u"中文x");
}

TEST_F(WideStringAnsiTest, AnsiFollowsTheCodePageSetting)
{
    // Replaces the 936 set by the fixture. In code page 1252 the single byte E9 is a full
    // character, while in 936 it would start a two-byte one.
    ASSERT_TRUE(platform::SetAnsiCodePage(1252));
    CWideString s;
    s.AssignAnsi("caf\xE9");
    EXPECT_EQ(Text(s), u"caf\u00E9");
    EXPECT_STREQ(s.GetAnsi(), "caf\xE9");
}

}  // namespace
