// The vocabulary registry: tag table, attribute lists, CSS word lists, colours.
#include "EpubTestSupport.h"

#include "kernel/ModuleState.h"
#include "style/Vocabulary.h"

#include <gtest/gtest.h>

#include <string>

using namespace epubtest;

namespace {

// Turns a lookup into one number for the case tables, -1 standing for "not found". The start value
// -99 would show up in a comparison if a lookup reported success without storing a code.
int32_t Css(const char16_t* word, int list)
{
    int32_t code = -99;
    return LookupCssWord(TextRange(word), list, &code) ? code : -1;
}

}  // namespace

// Needs the kernel running, hence the scope object before the first lookup. A prefixed name is an
// entry of its own rather than a variant of the bare one: SVG:Rect gives 101 and rect gives 93.
// Near misses such as "img " with its trailing blank must fail.
TEST(VocabularyTest, TagTableFindsWholeNamesIgnoringAsciiCase)
{
    KernelScope kernel;
    ASSERT_NE(Vocabulary(), nullptr);
    EXPECT_EQ(Vocabulary()->tags.size(), 114u);
    const struct {
        const char16_t* name;
        int32_t id;  // 0: not found
    } cases[] = {
        {u"IMG", 47}, {u"Img", 47}, {u"img", 47}, {u"SVG:Rect", 101}, {u"rect", 93}, {u"a", 2}, {u"rbc", 115},
        {u"svg", 108}, {u"article", 0}, {u"section", 0}, {u"nav", 0}, {u"math:mi", 0}, {u"h", 0},
        {u"h11", 0}, {u"img ", 0}, {u"a:link", 0}, {u"", 0},
    };
    for (const auto& c : cases) {
        const EKTagEntry* entry = FindTagEntry(c.name);
        // A null entry is folded to 0, so the table can state found and unfound names in one
        // column.
        EXPECT_EQ(entry ? entry->tagId : 0, c.id) << U8(c.name);
    }
    EXPECT_EQ(FindTagEntry(nullptr), nullptr);
}

// Selector lookup has one word more than the 114 tags, 115 in total: a:link, which shares code 2
// with the plain a tag. Another pseudo-class such as a:hover is not known here.
TEST(VocabularyTest, SelectorTagsAddALink)
{
    KernelScope kernel;
    EXPECT_EQ(Css(u"a:link", EK_CSS_TAGS), 2);
    EXPECT_EQ(Css(u"A:LINK", EK_CSS_TAGS), 2);
    EXPECT_EQ(Css(u"a:hover", EK_CSS_TAGS), -1);
    EXPECT_EQ(Css(u"svg:svg", EK_CSS_TAGS), 109);
    EXPECT_EQ(Vocabulary()->cssWords[EK_CSS_TAGS].size(), 115u);
    int32_t code = 0;
    // A list number of 32 and an empty range both end in a plain false.
    EXPECT_FALSE(LookupCssWord(TextRange(u"p"), 32, &code));
    EXPECT_FALSE(LookupCssWord(EKCharRange{}, EK_CSS_TAGS, &code));
}

// The code of an attribute depends on the list: width is 6 in lists 2, 3 and 5 but 3 in list 4.
// List 10 maps encoding names to code pages, with Shift_JIS and shift-jis both giving 932, while
// utf-8 is absent from it. Numbers 0 and 11 find nothing for href.
TEST(VocabularyTest, AttributeLists)
{
    KernelScope kernel;
    const struct {
        int list;
        const char16_t* name;
        int32_t code;  // -1: not in the list
    } cases[] = {
        {1, u"href", 5},      {8, u"href", 5},        {2, u"width", 6},     {3, u"width", 6},
        {5, u"width", 6},     {4, u"width", 3},       {4, u"height", 4},    {4, u"xlink:href", 22},
        {5, u"XLINK:HREF", 22}, {5, u"viewbox", 19},  {6, u"absmiddle", 6}, {7, u"_top", 4},
        {9, u"src", 16},      {10, u"GBK", 936},      {10, u"Shift_JIS", 932}, {10, u"shift-jis", 932},
        {10, u"big5", 950},   {10, u"utf-8", -1},     {3, u"href", -1},     {11, u"href", -1},
        {0, u"href", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookupAttributeWord(c.list, c.name).value_or(-1), c.code) << c.list << " " << U8(c.name);
}

// The same word can differ between lists: none is 16 for text-decoration and unknown for float.
// Font weight keywords give the weight itself, bold being 700, while a number such as 550 is not a
// word of the list.
TEST(VocabularyTest, CssWordLists)
{
    KernelScope kernel;
    EXPECT_EQ(Vocabulary()->cssWords[EK_CSS_PROPERTIES].size(), 82u);
    const struct {
        int list;
        const char16_t* word;
        int32_t code;  // -1: not in the list
    } cases[] = {
        {EK_CSS_PROPERTIES, u"FONT-SIZE", 26}, {EK_CSS_PROPERTIES, u"font-size-adjust", -1},
        {EK_CSS_PROPERTIES, u"position", -1}, {EK_CSS_PROPERTIES, u"ruby-align", 82},
        {EK_CSS_PROPERTIES, u"src", 80},
        {EK_CSS_DISPLAY, u"list-item", 5}, {EK_CSS_DISPLAY, u"inline-block", 4},
        {EK_CSS_DISPLAY, u"table-column", 16}, {EK_CSS_DISPLAY, u"list_item", -1},
        {EK_CSS_FONT_WEIGHT, u"550", -1}, {EK_CSS_FONT_WEIGHT, u"normal", 400}, {EK_CSS_FONT_WEIGHT, u"bold", 700},
        {EK_CSS_FONT_WEIGHT, u"bolder", 900}, {EK_CSS_FONT_WEIGHT, u"lighter", 200},
        {EK_CSS_UNITS, u"PX", 4}, {EK_CSS_UNITS, u"%", 6}, {EK_CSS_UNITS, u"vh", -1}, {EK_CSS_UNITS, u"pc", 11},
        {EK_CSS_BORDER_COLLAPSE, u"collapse", 2}, {EK_CSS_TABLE_LAYOUT, u"auto", 1},
        {EK_CSS_AT_RULES, u"@important", 4}, {EK_CSS_AT_RULES, u"@MEDIA", 3},
        {EK_CSS_TEXT_DECORATION, u"none", 16}, {EK_CSS_FLOAT, u"none", -1}, {EK_CSS_FLOAT, u"left", 7},
        {EK_CSS_LIST_STYLE_TYPE, u"lower-alpha", 10}, {EK_CSS_LIST_STYLE_TYPE, u"upper-alpha", 11},
        {EK_CSS_BORDER_WIDTH, u"thin", 2}, {EK_CSS_RUBY_ALIGN, u"line-edge", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Css(c.word, c.list), c.code) << c.list << " " << U8(c.word);
}

// Names match whole and without regard to case, so "whit" fails although "white" is known.
// Spellings outside the 136 entries, grey among them, are not found.
TEST(VocabularyTest, ColourNames)
{
    KernelScope kernel;
    EXPECT_EQ(Vocabulary()->colours.size(), 136u);
    const struct {
        const char16_t* name;
        int r, g, b;  // r -1: not a colour
    } cases[] = {
        {u"white", 255, 255, 255}, {u"Plum", 221, 160, 221}, {u"PLUM", 221, 160, 221},
        {u"burlywood", 222, 184, 135}, {u"beige", 245, 245, 220}, {u"lightblue", 173, 216, 230},
        {u"grey", -1, 0, 0}, {u"yellowgreen", -1, 0, 0}, {u"whit", -1, 0, 0},
    };
    for (const auto& c : cases) {
        const auto colour = LookupColourName(TextRange(c.name));
        if (c.r < 0) {
            EXPECT_FALSE(colour) << U8(c.name);
            // An unknown name has no colour to read, so the channel checks below must be skipped.
            continue;
        }
        // Stops the test on a miss, because the next lines dereference the optional.
        ASSERT_TRUE(colour) << U8(c.name);
        EXPECT_EQ(colour->alpha, 255);
        EXPECT_EQ(colour->red, c.r);
        EXPECT_EQ(colour->green, c.g);
        EXPECT_EQ(colour->blue, c.b);
    }
}

// Without JOV_Initialize nothing is found and nothing crashes.
TEST(VocabularyTest, LookupsBeforeInitialisationFindNothing)
{
    // The outcome rests on a reference count of zero; a kernel still held elsewhere in the process
    // would make the lookups succeed.
    if (EKModule().referenceCount != 0)
        GTEST_SKIP() << "the kernel is initialised";
    EXPECT_EQ(Vocabulary(), nullptr);
    EXPECT_EQ(FindTagEntry(u"p"), nullptr);
    // The same pair gives 5 once the kernel is up, so the miss comes from the absent registry.
    EXPECT_FALSE(LookupAttributeWord(1, u"href"));
    EXPECT_FALSE(LookupColourName(TextRange(u"red")));
    int32_t code = 0;
    EXPECT_FALSE(LookupCssWord(TextRange(u"color"), 0, &code));
}
