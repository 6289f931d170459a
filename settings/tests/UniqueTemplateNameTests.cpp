/*
 * Checks how a free template name is proposed: a trailing number in parentheses is dropped, the
 * base is shortened to leave room, and the lowest free number is appended. Taken names come either
 * as a list or as a predicate, and both forms are covered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/UniqueTemplateName.h"

namespace {

std::u16string Repeat(char16_t c, std::size_t n) { return std::u16string(n, c); }

}  // namespace

TEST(UniqueTemplateName, LowestFreeNumberForTheBase)
{
    struct Case {
        std::u16string name;
        std::vector<std::u16string> taken;
        std::u16string proposed;
    };
    // For "A(7)" with only "A(7)" taken, the base is "A" and counting starts at 1, giving "A(1)".
    // A suffix is added even when nothing is taken.
    const std::vector<Case> cases = {
        {u"Best", {u"Best"}, u"Best(1)"},
        {u"A", {u"A", u"A(1)", u"A(2)"}, u"A(3)"},
        {u"A(1)", {u"A", u"A(1)", u"A(2)"}, u"A(3)"},
        {u"A(1)", {u"A(1)"}, u"A(2)"},
        {u"A(7)", {u"A(7)"}, u"A(1)"},                 // numbers are not continued
        {u"Copy (new)", {}, u"Copy (new)(1)"},          // not all digits
        {u"Report()", {}, u"Report()(1)"},              // nothing between
        {u"(12)", {}, u"(1)"},                          // empty base
        {u"x(1)(2)", {}, u"x(1)(1)"},                   // only the last '(' counts
        {u"Set", {u"set(1)", u"SET(2)"}, u"Set(3)"},    // case-blind
        {u"Ａ（1）", {}, u"Ａ（1）(1)"},                // full-width forms are ordinary characters
        {u"a12)", {}, u"a12)(1)"},                      // ')' without '(' keeps its text
        {u"", {u"(1)"}, u"(2)"},
        {u"B", {u"B(1)", u"B(2)", u"B(3)", u"B(4)", u"B(5)", u"B(6)", u"B(7)", u"B(8)", u"B(9)"}, u"B(10)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeUniqueTemplateName(c.name, c.taken), c.proposed)
            << testing::PrintToString(c.name);
}

TEST(UniqueTemplateName, RoomForTheSuffix)
{
    struct Case {
        std::u16string name, base;
    };
    const std::u16string wide60 = Repeat(u'模', 60);
    // Each wide character here weighs half: 28 narrow and 4 wide make 30, over the limit of 29, so
    // two wide ones go and 28 + 1 = 29 remains.
    const std::vector<Case> cases = {
        {Repeat(u'a', 29), Repeat(u'a', 29)},
        {Repeat(u'a', 31), Repeat(u'a', 29)},              // 29 + "(1)" = 32
        {Repeat(u'a', 31) + u"(4)", Repeat(u'a', 29)},
        {Repeat(u'模', 58), Repeat(u'模', 58)},            // weighted 29
        {wide60, Repeat(u'模', 58)},                        // one step takes two
        {Repeat(u'a', 28) + Repeat(u'模', 4), Repeat(u'a', 28) + Repeat(u'模', 2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UniqueTemplateNameBase(c.name), c.base) << c.name.size();
    // A cut never falls between the halves of a surrogate pair.
    std::u16string pairs;
    for (int i = 0; i < 30; ++i)
        pairs += u"\U0001F600";
    std::u16string base = UniqueTemplateNameBase(pairs + u"模");
    ASSERT_LT(base.size(), pairs.size());
    // Every character in pairs takes two code units, so an odd size would mean that a pair was
    // split.
    EXPECT_EQ(base.size() % 2, 0u);
    EXPECT_EQ(base, pairs.substr(0, base.size()));
}

TEST(UniqueTemplateName, OneTestPerCandidateAndNoEndlessLoop)
{
    int asked = 0;
    // The predicate answers true for a taken name. T(1) to T(3) are refused and T(4) is free,
    // hence exactly four calls. An empty function counts as nothing taken.
    auto proposal = MakeUniqueTemplateName(u"T", [&asked](std::u16string_view c) {
        ++asked;
        return c != u"T(4)";
    });
    EXPECT_EQ(proposal, u"T(4)");
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(MakeUniqueTemplateName(u"T", std::function<bool(std::u16string_view)>()), u"T(1)");
}
