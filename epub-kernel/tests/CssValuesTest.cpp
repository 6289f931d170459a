// The CSS value readers and parsers, and declarations read into style records.
#include "StyleTestSupport.h"

#include "style/CssValues.h"
#include "style/Vocabulary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

using namespace epubtest;

namespace {

// The range borrows the string's buffer, with the end one past the last character. The string has
// to outlive it, which is why the tests first put their text into a named variable.
EKCharRange R(const std::u16string& text)
{
    return {text.data(), text.data() + text.size()};
}

// Writes a length as unit:value, or "-" when the unit is 0, meaning not set. %g drops trailing
// zeros and keeps six significant digits, so 10.0 reads "10" and 1/1.44 reads "0.694444".
std::string L(const EKLength& length)
{
    if (length.unit == 0)
        return "-";
    char text[48];
    std::snprintf(text, sizeof text, "%d:%g", length.unit, length.value);
    return text;
}

// Keeps the CSS order: top, right, bottom, left.
std::string Edges(const EKBoxEdges& e)
{
    return L(e.top) + " " + L(e.right) + " " + L(e.bottom) + " " + L(e.left);
}

// Alpha is not part of the text, so a test that cares about it has to look at the field itself.
std::string C(const EKColor& c)
{
    return c.kind == 0 ? "-" : std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

// Joins width word, width, style and colour with slashes: 2px solid red gives "1/4:2/5/255,0,0",
// and thick dashed gives "4/-/4/-", where the width is a word and no length is set.
std::string Side(const EKBorderSide& s)
{
    return std::to_string(s.widthWord) + "/" + L(s.width) + "/" + std::to_string(s.style) + "/" + C(s.color);
}

}  // namespace

TEST(CssValuesTest, Lengths)
{
    KernelScope kernel;
    // Units match in either case (1.5PX is 4:1.5) and exponents are read (1e2px is 4:100). A
    // number with no unit or an unlisted one such as vh becomes a plain number with unit 2. A
    // leading minus is accepted, a leading plus is not, and a lone sign or an empty text fails.
    const struct {
        const char16_t* text;
        const char* length;  // "fail" when not a length
    } cases[] = {
        {u"10px", "4:10"}, {u".5em", "3:0.5"}, {u"-.5em", "3:-0.5"}, {u"-2pt", "7:-2"}, {u"10", "2:10"},
        {u"50%", "6:50"}, {u"1.5PX", "4:1.5"}, {u"3vh", "2:3"}, {u"0", "2:0"}, {u"+5px", "fail"},
        {u"auto", "fail"}, {u"*2", "fail"}, {u"-", "fail"}, {u"", "fail"}, {u"1e2px", "4:100"},
        {u"2.54cm", "9:2.54"}, {u"1in", "8:1"}, {u"12pc", "11:12"}, {u"3mm", "10:3"}, {u"2ex", "5:2"},
    };
    for (const auto& c : cases) {
        const std::u16string text(c.text);
        EKLength length;
        const bool ok = ReadLength(R(text), length);
        EXPECT_EQ(ok ? L(length) : "fail", c.length) << U8(c.text);
    }
}

TEST(CssValuesTest, SplittingAndTrimming)
{
    const std::u16string value(u" a  b(c d) ,e\tf ");
    // A tab splits like a blank, runs of blanks give no empty pieces, and the blank inside b(c d)
    // doesn't split because it stands in parentheses. The comma is ordinary text here, so ",e"
    // stays whole.
    const std::vector<EKCharRange> blanks = SplitValue(R(value), u' ', true);
    std::vector<std::string> pieces;
    for (const EKCharRange& piece : blanks)
        pieces.push_back(U8(std::u16string(piece.begin, piece.end).c_str()));
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b(c d)", ",e", "f"}));
    // A separator at the start of a piece is taken as part of it. In ",a,,b" the first comma
    // therefore stays with a, the second one splits, and the third opens the next piece, giving
    // ",a" and ",b".
    const std::u16string commas(u",a,,b");
    pieces.clear();
    for (const EKCharRange& piece : SplitValue(R(commas), u',', false))
        pieces.push_back(U8(std::u16string(piece.begin, piece.end).c_str()));
    EXPECT_EQ(pieces, (std::vector<std::string>{",a", ",b"}));
    // Two quotes in front and one behind: all are removed, not just one matching pair, and the
    // single x is left.
    std::u16string quoted(u"\"\"x\"");
    EKCharRange range = R(quoted);
    EXPECT_TRUE(TrimChar(range, u'"'));
    EXPECT_EQ(range.end - range.begin, 1);
    // A range of nothing but white space has nothing left after trimming, which is reported as
    // false.
    std::u16string blank(u" \t ");
    range = R(blank);
    EXPECT_FALSE(TrimRange(range));
}

TEST(CssValuesTest, BoxShorthand)
{
    KernelScope kernel;
    // Missing edges are filled from the opposite side: with three values left copies right, with
    // two bottom also copies top, and one value serves all four. A fifth value is ignored. The
    // word auto leaves its edge unset yet doesn't make the parse fail, so "0 auto" sets just top
    // and bottom.
    const struct {
        const char16_t* value;
        const char* edges;  // top right bottom left
    } cases[] = {
        {u"10px", "4:10 4:10 4:10 4:10"},
        {u"1px 2px", "4:1 4:2 4:1 4:2"},
        {u"1px 2px 3px", "4:1 4:2 4:3 4:2"},
        {u"1px 2px 3px 4px 5px", "4:1 4:2 4:3 4:4"},
        {u"0 auto", "2:0 - 2:0 -"},
        {u"auto", "- - - -"},
    };
    for (const auto& c : cases) {
        EKBoxEdges edges;
        const std::u16string value(c.value);
        EXPECT_TRUE(ParseBoxShorthand(edges, R(value)));
        EXPECT_EQ(Edges(edges), c.edges) << U8(c.value);
    }
    // Only an empty range is shown to fail, in contrast to auto above, which succeeds without
    // setting an edge.
    EKBoxEdges edges;
    EXPECT_FALSE(ParseBoxShorthand(edges, EKCharRange{}));
}

TEST(CssValuesTest, Colours)
{
    KernelScope kernel;
    // In the short hex form each digit is doubled, so #Ab0 is AA, BB, 00, or 170,187,0.
    // Percentages are scaled to 255 and cut off, not rounded: 50% is 127.5 and gives 127. Names
    // are found as red, Red and RED, but the function name has to be lower case. Blanks around a
    // middle number are fine, while one straight after the opening parenthesis fails. 4294967297
    // is 2^32 + 1, which would pass as 1 if it wrapped in 32 bits.
    const struct {
        const char16_t* token;
        const char* colour;  // "fail" for false
    } cases[] = {
        {u"red", "255,0,0"}, {u"Red", "255,0,0"}, {u"RED", "255,0,0"}, {u"#F00", "255,0,0"},
        {u"#ff0000", "255,0,0"}, {u"#Ab0", "170,187,0"}, {u"#ff00", "fail"}, {u"#gg0000", "fail"},
        {u"rgb(255,0,0)", "255,0,0"}, {u"rgb(100%,0%,0%)", "255,0,0"}, {u"rgb(50%,0%,100%)", "127,0,255"},
        {u"rgb(0, 128 ,7)", "0,128,7"}, {u"RGB(255,0,0)", "fail"}, {u"rgb(256,0,0)", "fail"},
        {u"rgb(101%,0%,0%)", "fail"}, {u"rgb( 255,0,0)", "fail"}, {u"rgb(1,2)", "fail"},
        {u"rgb(1,2,3,4)", "fail"}, {u"rgba(1,2,3)", "1,2,3"},
        // Digits only: signs, points and other characters fail, and nothing overflows.
        {u"rgb(-1,0,0)", "fail"}, {u"rgb(1.5,0,0)", "fail"}, {u"rgb(2a,0,0)", "fail"},
        {u"rgb(99999999999999999999,0,0)", "fail"}, {u"rgb(0,0,4294967297)", "fail"},
        {u"rgb(0,0,00255)", "0,0,255"}, {u"grey", "fail"}, {u"transparent", "fail"},
    };
    for (const auto& c : cases) {
        EKColor colour;
        const std::u16string token(c.token);
        const bool ok = ParseColour(R(token), Vocabulary(), colour);
        EXPECT_EQ(ok ? C(colour) : "fail", c.colour) << U8(c.token);
        // The text form leaves these two out, so they are checked here: a parsed colour has kind 2
        // and is fully opaque.
        if (ok) {
            EXPECT_EQ(colour.kind, 2);
            EXPECT_EQ(colour.alpha, 255);
        }
    }
    // A failed parse leaves the caller's colour as it was; kind starts at 2 so that a reset to 0
    // would show.
    EKColor untouched{2, 255, 1, 2, 3};
    EXPECT_FALSE(ParseColour(EKCharRange{}, Vocabulary(), untouched));
    EXPECT_EQ(untouched.kind, 2);
    // The digits may differ in case: f and E give 15 * 16 + 14 = 254.
    int32_t byte = 0;
    EXPECT_TRUE(ParseHexPair(u'f', u'E', &byte));
    EXPECT_EQ(byte, 254);
    EXPECT_FALSE(ParseHexPair(u'g', u'0', &byte));
}

TEST(CssValuesTest, BorderSidesAndShorthands)
{
    KernelScope kernel;
    // Width, style and colour may come in any order. When two widths are given, the first one
    // stands, so "2px 3px" keeps 4:2.
    const struct {
        const char16_t* value;
        const char* side;
    } sides[] = {
        {u"red 2px solid", "1/4:2/5/255,0,0"}, {u"solid 2px red", "1/4:2/5/255,0,0"},
        {u"2px 3px", "1/4:2/0/-"}, {u"thick dashed", "4/-/4/-"}, {u"1px inset", "1/4:1/9/-"},
    };
    for (const auto& c : sides) {
        EKBorderSide side;
        const std::u16string value(c.value);
        EXPECT_TRUE(ParseBorderSide(side, R(value)));
        EXPECT_EQ(Side(side), c.side) << U8(c.value);
    }
    // The shorthand resets the parts it doesn't name: the red set beforehand is gone after a value
    // without a colour.
    EKBorderSide coloured;
    coloured.color = {2, 255, 255, 0, 0};
    const std::u16string noColour(u"2px solid");
    ParseBorderSide(coloured, R(noColour));
    EXPECT_EQ(coloured.color.kind, 0);

    // The steps below share this one group, and each checks that the parts set earlier survive.
    // The last argument selects which part of the sides is written: 47 changes the width here and
    // leaves the red of the left side alone.
    EKBorderGroup group;
    group.left.color = {2, 255, 255, 0, 0};
    const std::u16string thick(u"thick"), styles(u"solid dashed"), colours(u"red blue");
    EXPECT_TRUE(ParseBorderShorthand(R(thick), &group, 47));
    EXPECT_EQ(Side(group.left), "4/-/0/255,0,0");
    // Two values follow the box rule: solid goes to top and bottom (5), dashed to left and right
    // (4).
    EXPECT_TRUE(ParseBorderShorthand(R(styles), &group, 48));
    EXPECT_EQ(group.top.style, 5);
    EXPECT_EQ(group.bottom.style, 5);
    EXPECT_EQ(group.left.style, 4);
    EXPECT_EQ(group.right.style, 4);
    EXPECT_TRUE(ParseBorderShorthand(R(colours), &group, 46));
    EXPECT_EQ(C(group.top.color), "255,0,0");
    EXPECT_EQ(C(group.right.color), "0,0,255");
    // The width from the first call is still there after the style and colour calls.
    EXPECT_EQ(group.right.widthWord, 4);
    // A selector that isn't one of the three used above is refused, and so is a null group.
    EXPECT_FALSE(ParseBorderShorthand(R(colours), &group, 45));
    EXPECT_FALSE(ParseBorderShorthand(R(colours), nullptr, 46));
}

TEST(CssValuesTest, FontFamilyLists)
{
    // Double quotes are taken off while single ones stay in the name. Empty entries between commas
    // are dropped, and a comma inside parentheses doesn't split. A blank value still succeeds and
    // leaves an empty list.
    const struct {
        const char16_t* value;
        std::vector<std::string> names;
    } cases[] = {
        {u"\"Times New Roman\", serif", {"Times New Roman", "serif"}},
        {u"'Arial'", {"'Arial'"}},
        {u"a,,b", {"a", "b"}},
        {u"  ", {}},
        {u"f(a, b), c", {"f(a, b)", "c"}},
    };
    for (const auto& c : cases) {
        // The list starts with an entry so that the test shows it being replaced, not added to.
        std::vector<CWideString> list{CWideString(u"old")};
        const std::u16string value(c.value);
        EXPECT_TRUE(ParseFontFamilyList(list, R(value)));
        std::vector<std::string> names;
        for (const CWideString& name : list)
            names.push_back(U8(name.GetText()));
        EXPECT_EQ(names, c.names) << U8(c.value);
    }
}

TEST(CssValuesTest, FontSizeKeywords)
{
    KernelScope kernel;
    // The 1.2 passed to ReadFontSize is the step between sizes. The relative words give an em
    // length (unit 3) of one step up or down. The absolute words count steps from medium: x-small
    // is two down, 1/1.2^2 = 1/1.44, and xx-large three up, 1.2^3 = 1.728. A plain length such as
    // 12pt isn't scaled.
    const struct {
        const char16_t* value;
        int unit;
        double factor;
    } cases[] = {
        {u"larger", 3, 1.2}, {u"smaller", 3, 1 / 1.2}, {u"x-small", 12, 1 / 1.44}, {u"medium", 12, 1},
        {u"xx-large", 12, 1.728}, {u"12pt", 7, 12},
    };
    for (const auto& c : cases) {
        EKLength length;
        const std::u16string value(c.value);
        ASSERT_TRUE(ReadFontSize(length, 1.2, R(value))) << U8(c.value);
        EXPECT_EQ(length.unit, c.unit);
        // Powers and quotients of 1.2 aren't exact in binary, so the factors are compared with a
        // tolerance.
        EXPECT_NEAR(length.value, c.factor, 1e-9);
    }
}

// Declarations read into the groups of one rule's block.
TEST(CssValuesTest, Declarations)
{
    // Each field function follows a group pointer of the record, so the declarations of a case
    // have to fill that group. A value that can't be read leaves its field unset: with
    // margin-left: +5px only the top margin shows.
    const struct {
        const char16_t* declarations;
        std::function<std::string(const EKStyleRecord&)> field;
        const char* expected;
    } cases[] = {
        {u"font-size: larger", [](const EKStyleRecord& r) { return L(r.font->size); }, "3:1.2"},
        {u"font-size: x-small", [](const EKStyleRecord& r) { return L(r.font->size); }, "12:0.694444"},
        {u"margin-left: +5px; margin-top: .5em", [](const EKStyleRecord& r) { return Edges(*r.margin); },
         "3:0.5 - - -"},
        {u"width: 10", [](const EKStyleRecord& r) { return L(r.box->width); }, "2:10"},
        {u"letter-spacing: normal", [](const EKStyleRecord& r) { return L(r.text->letterSpacing); }, "2:0"},
        {u"line-height: normal", [](const EKStyleRecord& r) { return L(r.font->lineHeight); }, "-"},
        {u"text-decoration: underline overline",
         [](const EKStyleRecord& r) { return std::to_string(r.text->decoration); }, "5"},
        {u"border: 1px solid red; border-left: thick dotted",
         [](const EKStyleRecord& r) {
             // The later border-left replaces the whole left side, including the red from border,
             // since thick dotted names no colour. The other three sides keep 1px solid red.
             return Side(r.border->top) + " " + Side(r.border->right) + " " + Side(r.border->bottom) + " " +
                    Side(r.border->left);
         },
         "1/4:1/5/255,0,0 1/4:1/5/255,0,0 1/4:1/5/255,0,0 4/4:1/3/-"},
        {u"border-top-color: red; border-top: 2px solid", [](const EKStyleRecord& r) { return Side(r.border->top); },
         "1/4:2/5/-"},
        {u"background-position: top",
         [](const EKStyleRecord& r) { return L(r.background->positionX) + " " + L(r.background->positionY); },
         "6:50 6:0"},
        {u"background-position: 10px 20px",
         [](const EKStyleRecord& r) { return L(r.background->positionX) + " " + L(r.background->positionY); },
         "4:10 4:20"},
        // A unit outside the units list reads as a plain number (5x is 5); auto is no length.
        {u"background-position: left 5x",
         [](const EKStyleRecord& r) { return L(r.background->positionX) + " " + L(r.background->positionY); },
         "6:0 2:5"},
        {u"background-position: left auto",
         [](const EKStyleRecord& r) { return L(r.background->positionX) + " " + L(r.background->positionY); },
         "6:0 -"},
        {u"background: #fff url(a.png) no-repeat",
         [](const EKStyleRecord& r) {
             // The image address is resolved against the folder of the sheet, hence OEBPS/a.png.
             // The colour is read here because it comes first; in the next case, where no-repeat
             // comes before it, it stays unset.
             return C(r.background->color) + " " + U8(r.background->image.GetText()) + " " +
                    std::to_string(r.background->repeat);
         },
         "255,255,255 OEBPS/a.png 2"},
        {u"background: no-repeat #fff",
         [](const EKStyleRecord& r) { return C(r.background->color) + " " + std::to_string(r.background->repeat); },
         "- 2"},
        {u"font-family: a; font-family: b",
         [](const EKStyleRecord& r) {
             // The families of a later declaration go in front of the earlier ones, so b comes
             // before a, and a remains as a fallback. ParseFontFamilyList on its own replaces its
             // list.
             return U8(r.font->families.at(0).GetText()) + "," + U8(r.font->families.at(1).GetText());
         },
         "b,a"},
        {u"font: bold 12px serif",
         [](const EKStyleRecord& r) {
             // The word bold is stored as the number 700.
             return std::to_string(r.font->weight) + " " + L(r.font->size) + " " +
                    U8(r.font->families.at(0).GetText());
         },
         "700 4:12 serif"},
        {u"font: italic small-caps 600 10pt/1.5 \"Times New Roman\", serif",
         [](const EKStyleRecord& r) {
             // The first two digits are separate fields, style 2 and variant 2. The part after the
             // slash is the line height, here a plain number (unit 2), and what follows the size
             // is the family list, with the quotes removed.
             return std::to_string(r.font->style) + std::to_string(r.font->variant) + " " +
                    std::to_string(r.font->weight) + " " + L(r.font->size) + " " + L(r.font->lineHeight) + " " +
                    U8(r.font->families.at(0).GetText()) + "|" + U8(r.font->families.at(1).GetText());
         },
         "22 600 7:10 2:1.5 Times New Roman|serif"},
        {u"font: 12px Georgia, serif",
         [](const EKStyleRecord& r) { return std::to_string(r.font->families.size()) + L(r.font->size); }, "24:12"},
        {u"font: small serif", [](const EKStyleRecord& r) { return L(r.font->size); }, "-"},
        {u"display: list-item", [](const EKStyleRecord& r) { return std::to_string(r.box->display); }, "5"},
        {u"display: inline-block", [](const EKStyleRecord& r) { return std::to_string(r.box->display); }, "4"},
        {u"display: table-row", [](const EKStyleRecord& r) { return std::to_string(r.box->display); }, "14"},
        {u"vertical-align: -2px",
         [](const EKStyleRecord& r) { return std::to_string(r.box->verticalAlign) + " " + L(r.box->verticalOffset); },
         "0 4:-2"},
        {u"vertical-align: inherit",
         [](const EKStyleRecord& r) { return std::to_string(r.box->verticalAlign); }, "-1"},
        {u"list-style: square inside",
         [](const EKStyleRecord& r) { return std::to_string(r.list->type) + std::to_string(r.list->position); },
         "41"},
        {u"list-style: inside url(dot.png)",
         [](const EKStyleRecord& r) { return std::to_string(r.list->position) + U8(r.list->image.GetText()); },
         "1OEBPS/dot.png"},
        {u"list-style: decimal outside",
         [](const EKStyleRecord& r) { return std::to_string(r.list->type) + std::to_string(r.list->position); },
         "52"},
        // After a url() the type is no longer tried.
        {u"list-style: url(dot.png) disc",
         [](const EKStyleRecord& r) { return std::to_string(r.list->type) + U8(r.list->image.GetText()); },
         "0OEBPS/dot.png"},
        {u"padding: 1px 2px; padding-left: 3%",
         [](const EKStyleRecord& r) { return Edges(*r.padding); }, "4:1 4:2 4:1 6:3"},
        {u"background: red url(\"bg.png\") repeat-y fixed right 10%",
         [](const EKStyleRecord& r) {
             // The "42" in the expected text is repeat 4 followed by attachment 2. The word right
             // becomes 100% across, and 10% is then the vertical position.
             return C(r.background->color) + " " + U8(r.background->image.GetText()) + " " +
                    std::to_string(r.background->repeat) + std::to_string(r.background->attachment) + " " +
                    L(r.background->positionX) + " " + L(r.background->positionY);
         },
         "255,0,0 OEBPS/bg.png 42 6:100 6:10"},
        {u"border-spacing: 2px 3px",
         [](const EKStyleRecord& r) { return L(r.table->spacingX) + " " + L(r.table->spacingY); }, "4:2 4:3"},
        {u"border-spacing: 2px",
         [](const EKStyleRecord& r) { return L(r.table->spacingX) + " " + L(r.table->spacingY); }, "4:2 4:2"},
        {u"page-break-after: always; page-break-inside: avoid",
         [](const EKStyleRecord& r) { return std::to_string(r.pageBreak->after) + std::to_string(r.pageBreak->inside); },
         "23"},
        {u"outline: 2px dashed blue; outline-offset: 1px",
         [](const EKStyleRecord& r) { return Side(r.outline->side) + " " + L(r.outline->offset); },
         "1/4:2/4/0,0,255 4:1"},
        {u"float: none", [](const EKStyleRecord& r) { return std::to_string(r.box->floating); }, "0"},
        {u"ruby-align: distribute-space", [](const EKStyleRecord& r) { return std::to_string(r.ruby->align); }, "6"},
        {u"color: #123456", [](const EKStyleRecord& r) { return C(r.font->color); }, "18,52,86"},
    };
    // A fresh book for each case keeps the rules of one case from reaching the next.
    for (const auto& c : cases) {
        StyleBook f;
        const EKStyleRecord* block = f.Block(c.declarations);
        // Has to be fatal, because the field function below dereferences the block.
        ASSERT_NE(block, nullptr) << U8(c.declarations);
        EXPECT_EQ(c.field(*block), c.expected) << U8(c.declarations);
    }
}

TEST(CssValuesTest, UnknownPropertiesFillNothing)
{
    // None of these three declarations fills a group, so the rule ends up with no block at all,
    // not with an empty one.
    StyleBook f;
    EXPECT_EQ(f.Block(u"position: absolute; src: url(a.ttf); zoom: 2"), nullptr);
}
