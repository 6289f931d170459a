// The option pages' rules without a window: version list positions by kind,
// the structure check boxes, image list positions, paper sizes, length texts,
// margin and indent texts, font sizes and line spacing.
#include <gtest/gtest.h>

#include "OptionPageRules.h"

namespace {

using namespace tpleditor;

TEST(OptionPageRules, VersionPositionsAndTheReadingGroup)
{
    struct Case {
        int kind, version, position, saved;
    };
    // Kinds 1 and 3 list 1.1 and 1.2: 1.0 (and a negative version, read as 1.2) move up.
    const Case cases[] = {{1, 0, 0, 1}, {1, 1, 0, 1}, {1, 2, 1, 2}, {1, -1, 1, 2}, {3, 2, 1, 2},
                          {2, 0, 0, 0}, {2, 2, 2, 2}, {4, 1, 1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(VersionPosition(c.kind, c.version), c.position) << c.kind << "/" << c.version;
        EXPECT_EQ(VersionFromPosition(c.kind, c.position), c.saved) << c.kind << "/" << c.version;
    }
    EXPECT_TRUE(ShowsReadingGroup(1, 2));
    EXPECT_TRUE(ShowsReadingGroup(3, 2));
    EXPECT_FALSE(ShowsReadingGroup(1, 1));
    EXPECT_FALSE(ShowsReadingGroup(2, 2));
}

StructureChecks Checks(std::initializer_list<StructureChecks::Box> on)
{
    StructureChecks s;
    for (auto b : on)
        s.checked[b] = true;
    return s;
}

TEST(OptionPageRules, StructureCheckBoxes)
{
    using B = StructureChecks;
    // The master on: content box and paragraph on, the rest off, all enabled.
    StructureChecks s = Checks({B::Master, B::Table, B::Vertical});
    s.enabled.fill(false);
    s.Clicked(B::Master);
    EXPECT_EQ(s.checked, (std::array<bool, 6>{true, true, true, false, false, false}));
    EXPECT_EQ(s.enabled, (std::array<bool, 6>{false, true, true, true, true, true}));
    // The master off: all five off and disabled.
    s.checked[B::Master] = false;
    s.Clicked(B::Master);
    EXPECT_EQ(s.checked, (std::array<bool, 6>{}));
    EXPECT_EQ(s.enabled, (std::array<bool, 6>{false, false, false, false, false, false}));

    // Contents on while paragraph is off turns paragraph on.
    s = Checks({B::Master, B::ContentBox, B::Contents});
    s.Clicked(B::Contents);
    EXPECT_TRUE(s.checked[B::Paragraph]);
    // Paragraph off clears table, contents and vertical layout.
    s = Checks({B::Master, B::ContentBox, B::Table, B::Contents, B::Vertical});
    s.Clicked(B::Paragraph);
    EXPECT_EQ(s.checked, (std::array<bool, 6>{true, true, false, false, false, false}));
    // The last option off through table, contents or vertical: the master
    // goes off, contents and vertical stay enabled.
    s = Checks({B::Master});
    s.Clicked(B::Vertical);
    EXPECT_FALSE(s.checked[B::Master]);
    EXPECT_EQ(s.enabled, (std::array<bool, 6>{true, false, false, false, true, true}));
    // ... through content box or paragraph: all five disabled.
    s = Checks({B::Master});
    s.Clicked(B::ContentBox);
    EXPECT_FALSE(s.checked[B::Master]);
    EXPECT_EQ(s.enabled, (std::array<bool, 6>{true, false, false, false, false, false}));
    // Without the master nothing is switched off.
    s = Checks({});
    s.Clicked(B::ContentBox);
    EXPECT_EQ(s.enabled, (std::array<bool, 6>{true, true, true, true, true, true}));
}

TEST(OptionPageRules, ImageTypePositions)
{
    EXPECT_EQ(ImageTypePosition(2, 4), 1);  // QUIR/A lists PNG and BMP only
    EXPECT_EQ(ImageTypeFromPosition(2, 0), 3);
    EXPECT_EQ(ImageTypePosition(1, 4), 4);
    EXPECT_EQ(ImageTypeFromPosition(3, 1), 1);
}

TEST(OptionPageRules, PaperSizesAndLengths)
{
    const auto& english = PageSizeTable(true);
    ASSERT_EQ(english.size(), 11u);
    EXPECT_EQ(std::u16string(english[0].name), u"Custom");
    EXPECT_EQ(std::u16string(PageSizeTable(false)[0].name), u"\u81ea\u5b9a\u4e49");
    EXPECT_EQ(std::u16string(english[3].name), u"A5");
    EXPECT_EQ(english[3].width, 148);
    EXPECT_EQ(english[8].height, 514);  // B3
    EXPECT_EQ(LengthText(148, u" mm"), u"148 mm");
    EXPECT_EQ(LengthText(2.5, u" mm"), u"2.5 mm");
    EXPECT_EQ(LengthText(-3.5, u" mm"), u"-3.5 mm");
    EXPECT_EQ(LengthText(148.04, u" mm"), u"148 mm");
    EXPECT_EQ(LengthText(-0.01, u""), u"0");
    EXPECT_EQ(LeadingNumber(u"148.00005 mm"), 148.00005);
    EXPECT_EQ(LeadingNumber(u"mm"), 0);
}

TEST(OptionPageRules, MarginTexts)
{
    struct Case {
        const char16_t* text;
        const char16_t* unit;
        bool accepted;
    };
    const Case cases[] = {
        {u"-3.5 mm", u" mm", true},  {u"12", u" mm", true},        {u"-", u" mm", true},
        {u"12 mm and more", u" mm", true},  // what follows the unit is not looked at
        {u"1.2.3", u" mm", false},   {u".5", u" mm", false},       {u"12mm", u" mm", false},
        {u"", u" mm", false},        {u" mm", u" mm", false},      {u"1a", u" mm", false},
        {u"5 mm", u" \u6beb\u7c73", false},  // the Chinese unit: the English one is not found
        {u"5 \u6beb\u7c73", u" \u6beb\u7c73", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsMarginText(c.text, c.unit), c.accepted) << std::string(c.text, c.text + 3).size();
}

TEST(OptionPageRules, IndentTextsFontSizesAndSpacing)
{
    struct Case {
        const char16_t* text;
        bool valid;
    };
    const char16_t* characters = u"\u5b57\u7b26";
    const Case cases[] = {{u"2", true},     {u"2.5", true},  {u".5", true},   {u"10.0", true},
                          {u"", true},      {u"2.0 \u5b57\u7b26", true},       {u"2.3", false},
                          {u"2.55", false}, {u"1,5", false}, {u"a", false},   {u"1.5.", false}};
    for (const Case& c : cases)
        EXPECT_EQ(ValidateNumberText(c.text, characters), c.valid);
    EXPECT_EQ(IndentText(2, characters), u"2.0 \u5b57\u7b26");
    EXPECT_EQ(OneDecimal(13), u"13.0");

    const auto chinese = FontSizeNames(false);
    const auto english = FontSizeNames(true);
    ASSERT_EQ(chinese.size(), 37u);
    ASSERT_EQ(english.size(), 21u);
    EXPECT_EQ(chinese[10], u"\u4e94\u53f7");  // 10.5 points
    EXPECT_EQ(english[0], u"5");
    EXPECT_EQ(english[7], u"10.5");
    EXPECT_EQ(english[20], u"72");
    EXPECT_EQ(chinese[16], u"5");

    EXPECT_EQ(LineSpacingPosition(0), 0);
    EXPECT_EQ(LineSpacingPosition(0.5), 1);
    EXPECT_EQ(LineSpacingPosition(2.00005), 4);
    EXPECT_EQ(LineSpacingPosition(0.75), -1);
}

}  // namespace
