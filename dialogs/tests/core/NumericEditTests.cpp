/*
 * Exercises the text and number rules of NumericEdit, and two free helpers, without a window. Text
 * goes in as a string and comes back as a value, a new text or a check code. Range, step and unit
 * are set beforehand, while the number of decimals grows with the values formatted.
 */
#include <gtest/gtest.h>

#include "NumericEdit.h"

using dravoui::NumericEdit;

namespace {

NumericEdit Days()
{
    NumericEdit e;
    e.SetRange(1, 30);
    e.SetDelta(1);
    return e;
}

}  // namespace

TEST(NumericEdit, SpinStepsClampAndReadBadTextAsZero)
{
    NumericEdit e = Days();
    EXPECT_EQ(e.ChangeBy(u"5", 1), u"6");
    // Clamped: 30 + 1 would be 31, above the range set by Days.
    EXPECT_EQ(e.ChangeBy(u"30", 1), u"30");
    EXPECT_EQ(e.ChangeBy(u"abc", 1), u"1");
    EXPECT_EQ(e.ChangeBy(u"40", 1), u"1");  // out of range reads as 0
}

TEST(NumericEdit, DecimalsOnlyGrowAndStopAtOne)
{
    NumericEdit e;
    EXPECT_EQ(e.Format(2.5f), u"2.5");
    // The decimal gained from 2.5 is kept, so 3 is shown as 3.0.
    EXPECT_EQ(e.Format(3.0f), u"3.0");
    NumericEdit f;
    EXPECT_EQ(f.Format(0.26f), u"0.3");
    EXPECT_EQ(f.Decimals(), 1);
}

TEST(NumericEdit, UnitTextAndReading)
{
    NumericEdit e;
    e.SetUnit(u"毫米");
    EXPECT_EQ(e.Format(12.5f), u"12.5 毫米");
    EXPECT_FLOAT_EQ(e.GetValue(u"7 毫米"), 7.0f);
    EXPECT_FLOAT_EQ(e.GetValue(u"毫米"), 0.0f);
    NumericEdit d = Days();
    EXPECT_FLOAT_EQ(d.GetValue(u"40"), 0.0f);
    // The codes are 1 for a number out of range, 2 for no number and 0 for acceptable text, even
    // with trailing letters.
    EXPECT_EQ(d.CheckText(u"40"), 1);
    EXPECT_EQ(d.CheckText(u"x"), 2);
    EXPECT_EQ(d.CheckText(u" 12abc"), 0);
    EXPECT_FLOAT_EQ(*dravoui::LeadingNumber(u".5"), 0.5f);
    EXPECT_FLOAT_EQ(*dravoui::LeadingNumber(u"-.5x"), -0.5f);
    EXPECT_FLOAT_EQ(*dravoui::LeadingNumber(u"2e3"), 2000.0f);
    EXPECT_FALSE(dravoui::LeadingNumber(u".").has_value());
    EXPECT_FALSE(dravoui::LeadingNumber(u"-").has_value());
}

TEST(NumericEdit, OutOfRangeValueKeepsText)
{
    NumericEdit d = Days();
    // An empty result tells the caller to leave the shown text alone.
    EXPECT_FALSE(d.Format(31).has_value());
    EXPECT_FALSE(d.Format(0).has_value());
    EXPECT_TRUE(NumericEdit::Discards(u' '));
    EXPECT_FALSE(NumericEdit::Discards(u'5'));
}

TEST(NumericEdit, SpinPositionResetsOnlyNearTheEndsOnClicksUp)
{
    struct Case { int position, delta, expected; };
    // Only 1 and 999 jump back to 500, and only when delta is positive.
    const Case cases[] = {{500, 1, 500}, {1, 1, 500}, {999, 1, 500}, {700, 1, 700},
                          {1, -1, 1}, {999, -1, 999}, {0, -1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(dravoui::SpinPositionAfter(c.position, c.delta), c.expected) << c.position << " " << c.delta;
}
