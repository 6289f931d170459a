/*
 * Checks that four words, read as x, y, width and height, become a rectangle of two corners, and
 * that shorter lists are refused.
 */
#include "base/RectList.h"

#include <gtest/gtest.h>

namespace {

TEST(RectListTest, ReadsFourWords)
{
    struct Case {
        const char16_t* text;
        double expected[4];
    };
    // The first row gives 10 + 100 = 110 and 20 + 50 = 70. Units and extra words are ignored, and
    // a word without a number reads as 0.
    const Case cases[] = {
        {u"10 20 100 50", {10, 20, 110, 70}},
        {u"   10  20   100 50 7 8", {10, 20, 110, 70}},
        {u"0 0 100px 50pt", {0, 0, 100, 50}},
        {u"-1.5 +2 1e2 .5", {-1.5, 2, 98.5, 2.5}},
        {u"a 1 2 3", {0, 1, 2, 4}},
    };
    for (const Case& c : cases) {
        double rect[4] = {};
        EXPECT_EQ(ParseRectList(c.text, rect), rect);
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(rect[i], c.expected[i]) << i;
    }
}

TEST(RectListTest, TooFewWordsLeaveTheRectangleAlone)
{
    // Trailing blanks do not count as a fourth word.
    for (const char16_t* text : {u"10 20 100", u"10 20 100   ", u"", u"    "}) {
        double rect[4] = {1, 2, 3, 4};
        EXPECT_EQ(ParseRectList(text, rect), nullptr);
        EXPECT_EQ(rect[0], 1);
        EXPECT_EQ(rect[3], 4);
    }
    double rect[4];
    EXPECT_EQ(ParseRectList(nullptr, rect), nullptr);
}

}  // namespace
