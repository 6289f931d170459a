// The style table's ID index, editing and font-size limit, and the exact text
// of its CSS style sheet.
#include <gtest/gtest.h>

#include "model/QuirStructure.h"
#include "reflow/StyleSheet.h"

#include <string>

namespace {

// Builds style tables by hand and compares the CSS they produce character by character, spaces
// included. AddStyle appends a style under a chosen ID, Paragraph makes its text settings, and Css
// returns the whole sheet as a string. The ID serves both as the class name in the sheet and as
// the key of the table's index, which has to stay in step with insertions and removals. The
// remaining tests cover that index and the font-size limit.
std::u16string Css(const CQuirStyleTable& table, double unit = 0.1)
{
    CWideString out;
    EXPECT_EQ(table.BuildCSS(out, unit), 0);
    return std::u16string(out.GetText(), static_cast<size_t>(out.GetLength()));
}

// Inserting at the current count appends. The table owns the style; the caller gets a pointer for
// filling it in.
CQuirPieceStyle* AddStyle(CQuirStyleTable& table, int32_t id)
{
    CQuirPieceStyle* style = nullptr;
    EXPECT_EQ(table.InsertNewStyle(table.PieceStyle.size(), id, &style), 0);
    return style;
}

std::unique_ptr<CQuirStyleText> Paragraph(int32_t align, double indent, double lineGap, double spacing)
{
    auto text = std::make_unique<CQuirStyleText>();
    text->Align = align;
    text->Indent = indent;
    text->LineGap = lineGap;
    text->ParaSpacing = spacing;
    return text;
}

TEST(StyleSheetTest, RuleOfAFullStyle)
{
    CQuirStyleTable table;
    CQuirPieceStyle* style = AddStyle(table, 7);
    // Alignment 2 is centred. With no paragraph spacing set, the gap between paragraphs comes from
    // the line gap: 1.5 - 1 = 0.5em in the second rule.
    style->Text = Paragraph(2, 2.0, 1.5, 0.0);
    auto font = std::make_unique<CQuirStyleFont>();
    font->Name = u"SimSun";
    font->Size = 10.5;
    font->Weight = 1;
    style->Font.push_back(std::move(font));
    style->Margin = std::make_unique<CQuirMargin>();
    // The margin is multiplied by the unit: 25 * 0.1 = 2.5mm. Once a margin exists, its other
    // three sides are written too, as 0.0mm.
    style->Margin->Left = 25;
    EXPECT_EQ(Css(table),
              u".style7 { color: #000000; text-align: center; text-indent: 2.0em; line-height: 1.5em;"
              u"font-family: \"SimSun\"; font-size: 10.5pt;  font-weight: bold;"
              u"margin-left: 2.5mm; margin-right: 0.0mm; margin-top: 0.0mm; margin-bottom: 0.0mm; }\n"
              u"p + p.style7 { margin-top: 0.5em; }\n");
}

TEST(StyleSheetTest, PiecesOfPartialStyles)
{
    struct Case {
        const char* name;
        std::unique_ptr<CQuirStyleText> text;
        std::u16string family;
        bool withFont;
        std::u16string expected;
    };
    // Colour and the other text properties appear only with a text part. Alignment 9 is left out
    // but its space stays. A second rule needs a spacing of at least a tenth, so 0.05 gives none,
    // while a line gap of 2.5 gives 2.5 - 1 = 1.5em. In a family name the quote and backslash are
    // escaped and the control characters, 0x7F included, are dropped; the literal is split so that
    // the "e" is not read as part of the hex escape.
    Case cases[] = {
        {"bare style", nullptr, u"", false, u".style3 { }\n"},
        {"alignment out of range", Paragraph(9, 0.0, 1.0, 0.0), u"", false,
         u".style3 { color: #000000;  text-indent: 0.0em; line-height: 1.0em;}\n"},
        {"spacing below a tenth", Paragraph(0, 0.0, 1.0, 0.05), u"", false,
         u".style3 { color: #000000; text-align: left; text-indent: 0.0em; line-height: 1.0em;}\n"},
        {"line gap gives the spacing", Paragraph(3, 0.0, 2.5, 0.0), u"", false,
         u".style3 { color: #000000; text-align: justify; text-indent: 0.0em; line-height: 2.5em;}\n"
         u"p + p.style3 { margin-top: 1.5em; }\n"},
        {"spacing of a tenth", Paragraph(1, 0.0, 1.0, 0.1), u"", false,
         u".style3 { color: #000000; text-align: right; text-indent: 0.0em; line-height: 1.0em;}\n"
         u"p + p.style3 { margin-top: 0.1em; }\n"},
        {"empty family", nullptr, u"", true, u".style3 {  font-size: 10.0pt;  }\n"},
        {"family escaped", nullptr, u"A\"b\\c\nd\x1F\x7F" u"e", true,
         u".style3 { font-family: \"A\\\"b\\\\cde\"; font-size: 10.0pt;  }\n"},
    };
    // Not const, because each case's text part is moved into the table.
    for (Case& c : cases) {
        CQuirStyleTable table;
        CQuirPieceStyle* style = AddStyle(table, 3);
        style->Text = std::move(c.text);
        if (c.withFont) {
            auto font = std::make_unique<CQuirStyleFont>();
            font->Name = c.family.c_str();
            style->Font.push_back(std::move(font));
        }
        EXPECT_EQ(Css(table), c.expected) << c.name;
    }
}

TEST(StyleSheetTest, ColourAndItalicAndMarginUnit)
{
    CQuirStyleTable table;
    CQuirPieceStyle* style = AddStyle(table, 4);
    style->Text = Paragraph(0, 1.0, 1.0, 0.0);
    style->Text->Color = OpaqueColor(0x12, 0xAB, 0xF0);
    auto font = std::make_unique<CQuirStyleFont>();
    font->Style = 1;
    style->Font.push_back(std::move(font));
    style->Margin = std::make_unique<CQuirMargin>();
    style->Margin->Bottom = 3;
    std::u16string css = Css(table, 0.0);  // a unit of zero stands for 0.1
    EXPECT_NE(css.find(u"color: #12ABF0;"), std::u16string::npos);
    // The family is empty and the weight is not set, so neither property shows up around the size
    // and the italic style.
    EXPECT_NE(css.find(u"font-size: 10.0pt; font-style: italic; margin-left: 0.0mm;"), std::u16string::npos)
        << std::string(css.begin(), css.end());
    // 3 * 0.1 = 0.3mm, the same as with the default unit.
    EXPECT_NE(css.find(u"margin-bottom: 0.3mm; }"), std::u16string::npos);
}

TEST(StyleSheetTest, EmptyTableLeavesTheOutputAlone)
{
    CQuirStyleTable table;
    CWideString out(u"kept");
    // An empty table returns 1 and does not write to the output. GetCSS below returns 0 instead
    // and hands out an empty string.
    EXPECT_EQ(table.BuildCSS(out, 0.1), 1);
    EXPECT_TRUE(out.IsEqualTo(u"kept"));
    char16_t* text = nullptr;
    ASSERT_EQ(table.GetCSS(&text, 0.1), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], 0);
    // The caller owns the array, even when the text is empty, and has to free it before the
    // pointer is used again.
    delete[] text;

    AddStyle(table, 2);
    ASSERT_EQ(table.GetCSS(&text, 0.1), 0);
    EXPECT_EQ(std::u16string(text), u".style2 { }\n");
    delete[] text;
}

TEST(StyleSheetTest, IndexFollowsInsertionsAndRemovals)
{
    CQuirStyleTable table;
    EXPECT_EQ(FindListItemByID(5, &table), nullptr);
    // Both removals report 5 when there is nothing to remove.
    EXPECT_EQ(table.RemoveAll(), 5);
    EXPECT_EQ(table.RemoveAt(0), 5);
    CQuirPieceStyle* nine = AddStyle(table, 9);
    CQuirPieceStyle* two = nullptr;
    // Inserting at 0 moves style 9 to position 1. With the next insertion the order is 2, 9, 5,
    // which is not the order of the IDs.
    ASSERT_EQ(table.InsertNewStyle(0, 2, &two), 0);
    CQuirPieceStyle* five = nullptr;
    ASSERT_EQ(table.InsertNewStyle(100, 5, &five), 0);  // beyond the count: appended
    EXPECT_EQ(table.GetStyleAt(0), two);
    EXPECT_EQ(table.GetStyleAt(2), five);
    EXPECT_EQ(table.GetStyleAt(3), nullptr);
    EXPECT_EQ(table.GetStyleAt(-1), nullptr);
    EXPECT_EQ(FindListItemByID(9, &table), nine);
    EXPECT_EQ(FindListItemByID(5, &table), five);
    // 0, 6 and 10 lie below, between and above the IDs held (2, 5 and 9), so the search is tried
    // at both ends and in a gap.
    EXPECT_EQ(FindListItemByID(0, &table), nullptr);
    EXPECT_EQ(FindListItemByID(6, &table), nullptr);
    EXPECT_EQ(FindListItemByID(10, &table), nullptr);

    CQuirPieceStyle* added = nullptr;
    ASSERT_EQ(AddNewListItem72(&table, &added), 0);
    // The new style is appended with the highest ID plus one: 9 + 1 = 10.
    EXPECT_EQ(added->ID, 10);
    EXPECT_EQ(table.GetStyleAt(3), added);

    // Four styles occupy positions 0 to 3, so 4 is out of range and nothing is removed.
    EXPECT_EQ(table.RemoveAt(4), 5);
    EXPECT_EQ(table.RemoveAt(1), 0);  // style 9
    EXPECT_EQ(FindListItemByID(9, &table), nullptr);
    // Style 10 has moved from position 3 to 2 and must still be found by its ID.
    EXPECT_EQ(FindListItemByID(10, &table), added);
    EXPECT_EQ(table.IdIndex.size(), 3u);
    EXPECT_EQ(table.RemoveAll(), 0);
    EXPECT_TRUE(table.IdIndex.empty());
    EXPECT_EQ(FindListItemByID(2, &table), nullptr);
}

TEST(StyleSheetTest, FontSizeLimit)
{
    CQuirStyleTable table;
    double size = 0;
    EXPECT_FALSE(table.GetFontSizeLimit(&size));
    // A negative limit is not taken, even with the flag set to true.
    table.SetFontSizeLimit(-1, true);
    EXPECT_FALSE(table.GetFontSizeLimit(&size));
    table.SetFontSizeLimit(12, true);
    ASSERT_TRUE(table.GetFontSizeLimit(&size));
    EXPECT_EQ(size, 12);
    double big = 20, small = 8;
    table.ClampFontSize(big);
    table.ClampFontSize(small);
    EXPECT_EQ(big, 12);
    EXPECT_EQ(small, 8);
    table.SetFontSizeLimit(14, false);
    EXPECT_FALSE(table.GetFontSizeLimit(&size));
    // The assignment sets big back to 20 and passes the variable itself, so the check below sees
    // what the call did to it.
    table.ClampFontSize(big = 20);
    EXPECT_EQ(big, 20);
    // Switching the limit off does not store the 14; the earlier 12 stays in the field.
    EXPECT_EQ(table.FontSizeLimit, 12);
}

}  // namespace
