// CQuirWidthTable: the width and vertical-metric texts, read and written back.
#include <gtest/gtest.h>

#include <string>

#include "model/QuirGraphics.h"
#include "platform/CodePage.h"
#include "storage/BracketList.h"

namespace {

// Null text becomes an empty string, and text that cannot be converted becomes a question mark, so
// a mismatch shows in the test output.
std::string U8(const CWideString& text)
{
    return text.GetText() ? platform::Utf16ToUtf8(text.GetText()).value_or("?") : "";
}

std::unique_ptr<CWideString> Text(const char16_t* text)
{
    return std::make_unique<CWideString>(text);
}

TEST(WidthTable, WidthsRoundTrip)
{
    // A code followed by a list gives widths to consecutive codes; three plain numbers give one
    // width to a range. Writing back regroups them: equal neighbours become a range, so 1 [5 5 7
    // 7] turns into 1 2 5 and 3 4 7, and single widths stay in lists.
    const struct {
        const char16_t* in;
        const char* out;
    } cases[] = {
        {u"[32 [250] 33 35 300 40 [500] ]", "[32 [250] 33 35 300 40 [500] ]"},
        {u"[32 [250 300 300 300] 40 [500]]", "[32 [250] 33 35 300 40 [500] ]"},
        {u"[10 [500 600] 20 25 1000]", "[10 [500 600] 20 25 1000 ]"},
        {u"[7 [100]]", "[7 [100] ]"},
        {u"[1 [5 5 7 7]]", "[1 2 5 3 4 7 ]"},
        {u"[1 [5 [9] 6]]", "[1 [5] 3 [6] ]"},  // a nested list keeps its position
        {u"[]", ""},
    };
    for (const auto& c : cases) {
        CQuirWidthTable table;
        table.Widths = Text(c.in);
        ASSERT_EQ(table.CheckComplete(), 0);
        EXPECT_EQ(U8(table.WidthsText()), c.out) << U8(CWideString(c.in));
        EXPECT_EQ(table.Widths, nullptr) << "the text is released once parsed";
    }
}

TEST(WidthTable, MalformedWidthsDropEveryException)
{
    // Among these are a negative code, a reversed range, an incomplete triple, and codes past
    // 1114111. The list starting at 1114111 is refused because its second width would fall on
    // 1114112.
    for (const char16_t* text : {u"[-1 [500]]", u"[20 10 300]", u"[[1] 2 3]", u"[5 6]", u"[5 6 x]",
                                 u"[0 4294967296 1]", u"[1114111 [1 2]]", u"[0 1114112 7]", u"not a list"}) {
        CQuirWidthTable table;
        table.Widths = Text(text);
        table.CheckComplete();
        // One bad item voids the whole text, so code 5 gets the default width of 1000: 1000 * 12 /
        // 1000 = 12.
        EXPECT_DOUBLE_EQ(table.GetWidth(5, 12), 12.0) << U8(CWideString(text));
        EXPECT_EQ(table.WidthMap, nullptr) << U8(CWideString(text));
        EXPECT_EQ(U8(table.WidthsText()), "");
    }
    // The whole code space in one range is accepted.
    CQuirWidthTable full;
    full.Widths = Text(u"[0 1114111 600]");
    EXPECT_DOUBLE_EQ(full.GetWidth(0x10FFFF, 10), 6.0);
    EXPECT_EQ(U8(full.WidthsText()), "[0 1114111 600 ]");
}

TEST(WidthTable, QueriesScaleByTheFontSize)
{
    CQuirWidthTable table;
    table.Widths = Text(u"[10 [500 600] 20 25 1000]");
    table.VMetrics = Text(u"[5 [1000 500 -880 900 500 -880] 8 9 800 400 -700]");
    ASSERT_EQ(table.CheckComplete(), 0);
    // Code 11 is second in the list that starts at 10: 600 * 12 / 1000 = 7.2.
    EXPECT_DOUBLE_EQ(table.GetWidth(11, 12), 7.2);
    EXPECT_DOUBLE_EQ(table.GetWidth(22, 10), 10.0);
    EXPECT_DOUBLE_EQ(table.GetWidth(99, 12), 12.0);
    double a = 0, x = 0, y = 0;
    // Code 6 takes the second triple after 5, 900 500 -880, scaled by 10 / 1000.
    table.GetVMetrics(6, 10, a, x, y);
    EXPECT_DOUBLE_EQ(a, 9.0);
    EXPECT_DOUBLE_EQ(x, 5.0);
    EXPECT_DOUBLE_EQ(y, -8.8);
    table.GetVMetrics(9, 10, a, x, y);
    EXPECT_DOUBLE_EQ(a, 8.0);
    // No entry covers 100, and at size 1000 the defaults come out unscaled.
    table.GetVMetrics(100, 1000, a, x, y);
    EXPECT_DOUBLE_EQ(a, 1000.0);
    EXPECT_DOUBLE_EQ(x, 500.0);
    EXPECT_DOUBLE_EQ(y, -880.0);
    EXPECT_EQ(U8(table.VMetricsText()), "[5 [1000 500 -880 900 500 -880] 8 9 800 400 -700 ]");
}

TEST(WidthTable, DefaultsAreCheckedOnLoad)
{
    CQuirWidthTable zero;
    zero.DefaultWidth = 0;
    EXPECT_EQ(zero.CheckComplete(), 1053);

    CQuirWidthTable table;
    table.DefaultVMetrics = std::make_unique<CBracketList>();
    ASSERT_NE(ParseBracketList(*table.DefaultVMetrics, u"[-900 1100]"), nullptr);
    ASSERT_EQ(table.CheckComplete(), 0);
    // The second number of the list goes to slot 0 and the first to slot 2. The 500 between them
    // is not in the text; it is the default that stays.
    EXPECT_EQ(table.DefaultVMetricsValues[0], 1100);
    EXPECT_EQ(table.DefaultVMetricsValues[1], 500);
    EXPECT_EQ(table.DefaultVMetricsValues[2], -900);
    EXPECT_NE(table.DefaultVMetrics, nullptr) << "kept for writing the table back";
    EXPECT_EQ(U8(table.DefaultVMetricsText()), "[-900 1100]");

    CQuirWidthTable flat;
    flat.DefaultVMetrics = std::make_unique<CBracketList>();
    // A zero second number is refused with the same code as a zero default width.
    ASSERT_NE(ParseBracketList(*flat.DefaultVMetrics, u"[-900 0]"), nullptr);
    EXPECT_EQ(flat.CheckComplete(), 1053);
}

TEST(WidthTable, RemapMovesEntriesToFreeCodes)
{
    CQuirWidthTable table;
    table.Widths = Text(u"[1 [100 200]]");
    table.VMetrics = Text(u"[1 [900 500 -880]]");
    table.CheckComplete();
    // Nothing is listed for 50, so there is nothing to move.
    EXPECT_FALSE(table.RemapCode(50, 60));
    // Widths and metrics are handled separately. Code 2 has a width, so the 100 of code 1 is
    // dropped; it has no metrics, so those of code 1 move there.
    EXPECT_TRUE(table.RemapCode(1, 2));  // code 2 keeps its own width
    EXPECT_EQ(U8(table.WidthsText()), "[2 [200] ]");
    EXPECT_EQ(U8(table.VMetricsText()), "[2 [900 500 -880] ]");
    // Code 7 is free, so the width moves unchanged.
    EXPECT_TRUE(table.RemapCode(2, 7));
    EXPECT_EQ(U8(table.WidthsText()), "[7 [200] ]");
}

}  // namespace
