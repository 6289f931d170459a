// The language switch and the lookup's bounds.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "MeslocTestSupport.h"
#include "mesloc/Mesloc.h"

namespace mesloc::test {
namespace {

// Taken while the program starts, before any test has switched the language.
const std::string g_savingTextAtStart = LoadMultiLanguageString(239);

const std::string kSavingEnglish = "Saving QUIR file...";

// The text was copied during static initialisation, so this holds in whatever order the tests run.
// A lookup made here would show the language of the test before it.
TEST(LanguageSwitch, EnglishBeforeAnySwitch)
{
    EXPECT_EQ(kSavingEnglish, g_savingTextAtStart);
}

struct LanguageCase {
    int value;
    bool english;
};

class LanguageValue : public ::testing::TestWithParam<LanguageCase> {};

// Entry 239 differs between the languages, so its text shows which table answered. The cases other
// than 1 leave Chinese selected, which is why the later tests here set the language first.
TEST_P(LanguageValue, OnlyOneSelectsEnglish)
{
    SetLanguage(GetParam().value);
    const std::string text = LoadMultiLanguageString(239);
    if (GetParam().english)
        EXPECT_EQ(kSavingEnglish, text);
    else
        EXPECT_EQ(Utf8(u8"正在保存成QUIR文件..."), GbkToUtf8(text).value_or("<not GBK>"));
}

INSTANTIATE_TEST_SUITE_P(Values, LanguageValue,
                         ::testing::Values(LanguageCase{1, true}, LanguageCase{0, false}, LanguageCase{2, false},
                                           LanguageCase{-1, false}, LanguageCase{INT_MAX, false},
                                           LanguageCase{INT_MIN, false}));

TEST(LanguageSwitch, SwitchingBackRestoresEnglish)
{
    SetLanguage(0);
    SetLanguage(1);
    EXPECT_EQ(kSavingEnglish, LoadMultiLanguageString(239));
}

struct OutsideCase {
    int language;
    int index;
};

class EmptyEntry : public ::testing::TestWithParam<OutsideCase> {};

// An index outside the table is turned into entry 0, so the result is a real empty string and not
// a null pointer, in either language.
TEST_P(EmptyEntry, GivesTheEmptyText)
{
    SetLanguage(GetParam().language);
    const char* text = LoadMultiLanguageString(GetParam().index);
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("", text);
}

// 639 and -1 are the nearest indexes outside the table at its two ends. The INT_MAX and INT_MIN
// cases would show a bounds check that wraps round.
INSTANTIATE_TEST_SUITE_P(EntryZeroAndOutside, EmptyEntry,
                         ::testing::Values(OutsideCase{1, 0}, OutsideCase{0, 0}, OutsideCase{1, 639},
                                           OutsideCase{0, 639}, OutsideCase{1, -1}, OutsideCase{0, -1},
                                           OutsideCase{1, INT_MAX}, OutsideCase{0, INT_MIN},
                                           OutsideCase{2, 100000}));

// Partner of the 639 cases above: 638 is the highest valid index, and a bound that is one too low
// would give the empty text here.
TEST(LanguageSwitch, LastEntryIsInsideTheTable)
{
    SetLanguage(1);
    EXPECT_STREQ("Analytical job %s failure", LoadMultiLanguageString(638));
}

TEST(LanguageSwitch, TextsStayValidAcrossSwitches)
{
    SetLanguage(1);
    const char* english = LoadMultiLanguageString(254);
    SetLanguage(0);
    const char* chinese = LoadMultiLanguageString(254);
    SetLanguage(1);
    EXPECT_STREQ("Generating page %d", english);
    EXPECT_EQ(Utf8(u8"正在生成第%d页"), GbkToUtf8(chinese).value_or("<not GBK>"));
    // EXPECT_EQ on two char pointers compares addresses, not characters. It shows that the lookup
    // gives back the same stored text after two switches, not a fresh copy.
    EXPECT_EQ(english, LoadMultiLanguageString(254));
}

}  // namespace
}  // namespace mesloc::test
