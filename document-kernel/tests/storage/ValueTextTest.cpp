/*
 * Checks the conversions between attribute text and values: points, boxes, booleans, integer
 * lists, dash patterns, times, escapes, hex bytes and short numbers, and then the nested
 * bracket-list parser. Most parsers return a null pointer on failure and write the value through a
 * reference, so the tests look at both, including what a failed parse leaves behind. Dash patterns
 * and durations are also formatted and parsed back, and short numbers are compared with the output
 * of python3, which has to be installed.
 */
#include "storage/ValueText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/FloatMatrix.h"
#include "platform/CodePage.h"
#include "storage/BracketList.h"

namespace {

// Text that cannot be converted shows up as "?", so a comparison fails visibly instead of
// throwing.
std::string Utf8(const CWideString& text)
{
    return platform::Utf16ToUtf8(text.GetText()).value_or("?");
}

TEST(ValueText, Points)
{
    CGeoPoint p;
    ASSERT_NE(ParsePointW(u"1 2", p), nullptr);
    EXPECT_EQ(p, CGeoPoint(1, 2));
    ASSERT_NE(ParsePointW(u"1   2", p), nullptr);
    EXPECT_EQ(p, CGeoPoint(1, 2));
    EXPECT_EQ(ParsePointW(u"1,2", p), nullptr);
    EXPECT_EQ(ParsePointW(u"7", p), nullptr);
    EXPECT_DOUBLE_EQ(p.x, 7);  // x is stored before the missing y fails
    EXPECT_EQ(ParsePointW(u"", p), nullptr);
    EXPECT_EQ(ParsePointW(nullptr, p), nullptr);
    // Points are written with three fixed decimals, unlike boxes, whose trailing zeros are
    // trimmed.
    EXPECT_EQ(Utf8(FormatPoint(CGeoPoint(1.5, -2))), "1.500 -2.000");
}

TEST(ValueText, Boxes)
{
    CGeoRect box;
    // The text holds x, y, width and height, but the rectangle stores edges: 10 + 30 gives right
    // 40 and 20 + 40 gives bottom 60. FormatBox goes back the same way, so edges 0.5 and 2 are
    // written as width 1.5.
    ASSERT_NE(ParseBoxW(u"10 20 30 40", box), nullptr);
    EXPECT_EQ(box, CGeoRect(10, 20, 40, 60));
    // Unlike a point, a box is stored only when all four numbers were read, so a failed parse
    // leaves the old value whole.
    CGeoRect kept(1, 1, 1, 1);
    EXPECT_EQ(ParseBoxW(u"10 20 30", kept), nullptr);
    EXPECT_EQ(kept, CGeoRect(1, 1, 1, 1));
    CWideString text;
    FormatBox(CGeoRect(0.5, 0, 2, 1), text);
    EXPECT_EQ(Utf8(text), "0.5 0 1.5 1");
    FormatBox(CGeoRect(10, 20, 40, 60), text);
    EXPECT_EQ(Utf8(text), "10 20 30 40");
}

TEST(ValueText, BooleansAndIntegerLists)
{
    EXPECT_TRUE(ParseBoolW(u"  true"));
    EXPECT_TRUE(ParseBoolW(u"T"));
    EXPECT_FALSE(ParseBoolW(u"false"));
    EXPECT_FALSE(ParseBoolW(u"   "));
    EXPECT_FALSE(ParseBoolW(nullptr));
    CWideString text;
    SetBoolString(text, true);
    EXPECT_EQ(Utf8(text), "true");
    // The old entry shows that the list is replaced and not extended. Text without a number, such
    // as "[[[", leaves it empty.
    std::vector<int32_t> list{9};
    ParseIntArray(u"[1 2 3]", list);
    EXPECT_EQ(list, (std::vector<int32_t>{1, 2, 3}));
    ParseIntArray(u"[[[", list);
    EXPECT_TRUE(list.empty());
    ParseIntArray(u" 4  -5 ", list);
    EXPECT_EQ(list, (std::vector<int32_t>{4, -5}));
}

// One dash text with the expected outcome; phase and lengths are checked for refused texts too.
struct DashCase {
    const char16_t* text;
    bool ok;
    double phase;
    std::vector<double> lengths;
};

TEST(ValueText, DashPatterns)
{
    // A flat list holds only lengths, while a number before an inner list is the phase: "[1 [4
    // 2]]" is phase 1 with lengths 4 and 2. A single length is refused in the flat form, but in
    // the nested form it is accepted and leaves no lengths, so "[5 [3]]" keeps just its phase.
    // Negative lengths, missing brackets and a list in front of the number are refused.
    const DashCase cases[] = {
        {u"[]", true, 0, {}},           {u"[3]", false, 0, {}},        {u"[3 2]", true, 0, {3, 2}},
        {u"[1 [4 2]]", true, 1, {4, 2}}, {u"[5 [3]]", true, 5, {}},     {u"[2 -1]", false, 0, {}},
        {u"[[1] 2]", false, 0, {}},      {u"3 2", false, 0, {}},        {u"[1 [2 3", false, 0, {}},
    };
    for (const DashCase& c : cases) {
        DashPattern dash;
        // A value that no case expects, so the check below proves that the phase is overwritten
        // even when the parse fails.
        dash.phase = 9;
        bool ok = ParseDashPattern(dash, c.text) != nullptr;
        EXPECT_EQ(ok, c.ok) << Utf8(CWideString(c.text));
        EXPECT_DOUBLE_EQ(dash.phase, c.phase);
        // Has to stop the test on a mismatch, since the loop below uses the parsed count to index
        // the expected lengths.
        ASSERT_EQ(dash.count, int32_t(c.lengths.size()));
        for (int32_t i = 0; i < dash.count; ++i)
            EXPECT_DOUBLE_EQ(dash.lengths[i], c.lengths[size_t(i)]);
    }
}

TEST(ValueText, DashPatternsReadTheWritersForms)
{
    const double lengths[] = {4, 2.5};
    for (double phase : {0.0, 1.5}) {
        CWideString text;
        FormatDashArray(text, lengths, 2, phase);
        DashPattern dash;
        ASSERT_NE(ParseDashPattern(dash, text.GetText()), nullptr);
        EXPECT_DOUBLE_EQ(dash.phase, phase);
        ASSERT_EQ(dash.count, 2);
        EXPECT_DOUBLE_EQ(dash.lengths[1], 2.5);
    }
}

TEST(ValueText, TimeValues)
{
    // Values are in milliseconds, and a number without a unit counts as seconds: "1.5s" gives
    // 1500, "2" gives 2000 and "250ms" stays 250. The word has to match to its end, so
    // "indefinitely" is refused.
    const struct {
        const char16_t* text;
        bool ok;
        double value;
        bool indefinite;
    } cases[] = {
        {u"indefinite", true, 0, true}, {u"  indefinite", true, 0, true}, {u"indefinitely", false, 0, false},
        {u"1.5s", true, 1500, false},   {u"2", true, 2000, false},        {u"250ms", true, 250, false},
        {u"-1ms", true, -1000, false},  {u"", false, 0, false},
    };
    for (const auto& c : cases) {
        TimeValue time;
        bool ok = ParseTimeValue(c.text, time) != nullptr;
        ASSERT_EQ(ok, c.ok) << Utf8(CWideString(c.text));
        if (ok) {
            EXPECT_DOUBLE_EQ(time.value, c.value);
            EXPECT_EQ(time.indefinite, c.indefinite);
        }
    }
    TimeValue number;
    // This parser does not scale: 2.5 stays 2.5, where ParseTimeValue reads a bare number as
    // seconds.
    ASSERT_NE(ParseNumberOrIndefinite(u" 2.5", number), nullptr);
    EXPECT_DOUBLE_EQ(number.value, 2.5);
    EXPECT_EQ(ParseNumberOrIndefinite(u"never", number), nullptr);
}

TEST(ValueText, TimeValuesReadTheWritersForms)
{
    // Whatever unit the writer picks for a duration, reading it back must give the same number of
    // milliseconds.
    for (double ms : {50.0, 2000.0, 1500.0}) {
        CWideString text;
        FormatDuration(TimeValue{ms, false}, text);
        TimeValue time;
        ASSERT_NE(ParseTimeValue(text.GetText(), time), nullptr);
        EXPECT_DOUBLE_EQ(time.value, ms) << Utf8(text);
    }
}

TEST(ValueText, Unescape)
{
    // A backslash takes four hex digits as one character code, so \000A becomes a newline, and a
    // doubled backslash becomes a single one. An escape cut off by the end of the text is dropped
    // together with its digits: "ab\12" leaves "ab".
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"a\\000Ab", u"a\nb"}, {u"\\\\x", u"\\x"}, {u"ab\\", u"ab"}, {u"ab\\12", u"ab"}, {u"\\zz00", u"\u0000"},
    };
    for (const auto& c : cases) {
        CWideString text(c.in);
        UnescapeText(text);
        EXPECT_TRUE(text == c.out) << Utf8(text);
    }
}

TEST(ValueText, Hex16)
{
    uint8_t bytes[16];
    // Multiples of 17 run 0x00, 0x11 up to 0xFF, so every hex digit occurs and the largest, 15 *
    // 17 = 255, still fits a byte.
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(i * 17);
    CWideString text;
    FormatHex16(bytes, text);
    EXPECT_EQ(Utf8(text), "00112233445566778899AABBCCDDEEFF");
    uint8_t back[16];
    ParseHex16(text, back);
    EXPECT_EQ(std::memcmp(bytes, back, 16), 0);
    // Both letter cases are read. The "z" ends the useful digits after 0xAB, and the next byte
    // becomes 0 instead of keeping the 0x11 from the parse before.
    ParseHex16(CWideString(u"aBz"), back);
    EXPECT_EQ(back[0], 0xAB);
    EXPECT_EQ(back[1], 0);
    FormatHex16(nullptr, text);
    EXPECT_TRUE(text.IsEmpty());
}

// The short number form against python's '%.3f' with zeros and point trimmed.
TEST(ValueText, NumbersMatchPythonsTrimmedForm)
{
    const double values[] = {0, 1.5, 2, -0.25, 0.0004, 0.0005, 123456.789, -7.1234, 1e-7, 99.9999, 1234567890.125};
    // The script prints one line per argument. Zeros are stripped only when there is a point, so 2
    // goes from "2.000" to "2" while a whole number's own zeros would survive.
    std::string command = "python3 -c \"import sys\nfor v in sys.argv[1:]:\n s='%.3f' % float(v)\n s=s.rstrip('0').rstrip('.') if '.' in s else s\n print(s)\"";
    for (double v : values) {
        char arg[64];
        // Seventeen significant digits let python read back exactly the same double, so both sides
        // round the same value. The leading space separates the arguments.
        std::snprintf(arg, sizeof arg, " %.17g", v);
        command += arg;
    }
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[128];
    for (double v : values) {
        ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
        std::string expected(line);
        // Removes the newline that fgets keeps.
        expected.pop_back();
        // Python keeps the sign of a negative number that rounds to zero, so -0.0004 would print
        // as "-0"; the form expected here has no sign.
        if (expected == "-0")
            expected = "0";
        CWideString text;
        FormatShortReal(text, v);
        EXPECT_EQ(Utf8(text), expected) << v;
    }
    pclose(pipe);
}

TEST(BracketList, NestedLists)
{
    CBracketList list;
    ASSERT_NE(ParseBracketList(list, u"[1 [2 3] 4]"), nullptr);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetChild(0).GetKind(), CBracketList::kValue);
    EXPECT_TRUE(CWideString(list.GetChild(0).GetText()) == u"1");
    const CBracketList& inner = list.GetChild(1);
    EXPECT_EQ(inner.GetKind(), CBracketList::kList);
    ASSERT_EQ(inner.GetCount(), 2);
    EXPECT_TRUE(CWideString(inner.GetChild(1).GetText()) == u"3");
    // An index outside the list, on either side, gives an absent node instead of failing, so
    // callers can test the kind without checking the count first.
    EXPECT_EQ(list.GetChild(3).GetKind(), CBracketList::kAbsent);
    EXPECT_EQ(list.GetChild(-1).GetKind(), CBracketList::kAbsent);
}

TEST(BracketList, RefusedTexts)
{
    CBracketList list;
    EXPECT_EQ(ParseBracketList(list, u"[1 2"), nullptr);
    // Only spaces may stand before the opening bracket, while text after the closing one is
    // ignored, as "  [a]b" shows.
    EXPECT_EQ(ParseBracketList(list, u"a[1]"), nullptr);
    EXPECT_EQ(ParseBracketList(list, nullptr), nullptr);
    EXPECT_NE(ParseBracketList(list, u"  [a]b"), nullptr);
}

TEST(BracketList, DeepNestingFailsWithoutOverflow)
{
    std::u16string deep(100000, u'[');
    deep += std::u16string(100000, u']');
    CBracketList list;
    list.Init(deep.c_str(), false);
    // Nesting far beyond the limit has to come back as an error and not use up the call stack.
    EXPECT_EQ(list.Parse(0), -1);
    std::u16string allowed(CBracketList::kMaxDepth, u'[');
    allowed += std::u16string(CBracketList::kMaxDepth, u']');
    list.Init(allowed.c_str(), false);
    // Nesting of exactly kMaxDepth is still accepted. The result is the index of the last closing
    // bracket: a depth of 2, "[[]]", would give 3.
    EXPECT_EQ(list.Parse(0), CBracketList::kMaxDepth * 2 - 1);
}

}  // namespace
