// The reflow assembler over hand-made page objects: lines and their font
// tallies, where paragraphs start (line ends, sizes, colours, rotation),
// repeated text, hyphens and ligatures, objects placed after their nearest
// line, and the font resolver's piece styles and key order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/QuirGraphics.h"
#include "model/QuirRecords.h"
#include "model/QuirStructure.h"
#include "reflow/ReflowAssembler.h"
#include "reflow/ReflowItems.h"
#include "reflow/ReflowParagraph.h"
#include "text/TextUnit.h"

namespace {

// Builds small pages by hand, runs the reflow assembler over them and compares the resulting
// paragraphs as strings. Text and Picture make a unit and pass it to Place, which wraps it in a
// page object and keeps both alive in the fixture. Assemble then feeds the objects to the
// assembler in the order they were placed, flushes it and turns each paragraph into text. The
// paragraphs come back as raw pointers that the fixture must delete, so a test that assembles more
// than once has to clear the objects and paragraphs in between. The font tally and the font
// resolver are also tested on their own, without a page.
struct RunFixture {
    const char16_t* text;
    double box[4];  // left, top, right, bottom
};

class ReflowAssemblerTest : public ::testing::Test {
protected:
    // The paragraphs are raw pointers owned by the fixture. This body runs before the members are
    // destroyed, so the units, page objects and styles still exist while the paragraphs are
    // deleted.
    ~ReflowAssemblerTest() override
    {
        for (IQuirStoryUnit* paragraph : paragraphs)
            delete paragraph;
    }

    // A text unit whose runs are already measured, placed unmoved.
    CQuirPageObject* Text(std::vector<RunFixture> runs, double size = 10, int32_t font = 1, int32_t direction = 0,
                          CQuirDrawParam* drawParam = nullptr)
    {
        auto unit = std::make_unique<CQuirTextUnit>();
        // Unit IDs start at 100 and object IDs at 1, which keeps the two apart on these small
        // pages.
        unit->ID = 100 + static_cast<int32_t>(units.size());
        unit->Size = size;
        unit->Font = font;
        unit->ReadDirection = direction;
        unit->RunsBuilt = true;
        // Points at the owning pointer that receives the next run. Starting at FirstRun keeps the
        // runs in order and needs no special case for the first one or for an empty list.
        std::unique_ptr<TextRun>* tail = &unit->FirstRun;
        for (const RunFixture& run : runs) {
            *tail = std::make_unique<TextRun>();
            (*tail)->text = run.text;
            // The box is copied as given, while each character gets an advance of 1.0, so the
            // advances do not add up to the width of the box.
            std::copy(run.box, run.box + 4, (*tail)->box);
            (*tail)->advances.assign((*tail)->text.size(), 1.0);
            tail = &(*tail)->next;
        }
        unit->RunCount = static_cast<int32_t>(runs.size());
        // The object's boundary is the box of the first run alone; later runs may lie outside it.
        // Without runs there is no boundary.
        return Place(std::move(unit), drawParam, runs.empty() ? nullptr : runs.front().box);
    }

    // Pictures are squares of 20 by 20, so one at x = 10 has its right edge at 30.
    CQuirPageObject* Picture(double x, double y)
    {
        const double box[4] = {x, y, x + 20, y + 20};
        return Place(std::make_unique<CQuirImage>(), nullptr, box);
    }

    CQuirPageObject* Place(std::unique_ptr<CQuirGraphic> unit, CQuirDrawParam* drawParam, const double* box)
    {
        auto object = std::make_unique<CQuirPageObject>();
        object->ID = static_cast<int32_t>(objects.size()) + 1;
        // The object holds a plain pointer. It has to be read before the unit is moved into the
        // fixture's list below; the move leaves the unit at the same address, so the pointer stays
        // valid.
        object->Unit = unit.get();
        object->DrawParamObject = drawParam;
        // With a null box the boundary and its valid flag keep their defaults.
        if (box) {
            object->Boundary = CGeoRect(box[0], box[1], box[2], box[3]);
            object->BoundaryValid = true;
        }
        units.push_back(std::move(unit));
        objects.push_back(std::move(object));
        return objects.back().get();
    }

    // The fixture owns the draw parameter; the returned pointer stays valid while the list grows.
    CQuirDrawParam* Colored(int32_t r, int32_t g, int32_t b)
    {
        auto param = std::make_unique<CQuirDrawParam>();
        param->FillColor = std::make_unique<CQuirColorRef>();
        param->FillColor->Value = std::make_unique<CQuirValueArray>(OpaqueColor(r, g, b));
        params.push_back(std::move(param));
        return params.back().get();
    }

    // The page's paragraphs as texts; pictures as '#'.
    std::vector<std::u16string> Assemble()
    {
        // The last two arguments are the page's number, 1, and its ID, 7; the picture test below
        // reads both back.
        CReflowAssembler assembler(&paragraphs, &resolver, 1, 7);
        for (const auto& object : objects)
            assembler.CollectObject(object.get());
        // Has to follow the last object and come before the paragraphs are read, so that the text
        // collected last is included.
        assembler.Flush();
        std::vector<std::u16string> texts;
        for (IQuirStoryUnit* paragraph : paragraphs) {
            std::u16string text;
            for (const CQuirReflowItem* item : *paragraph->GetItems())
                text += item->GetKind() == QUIR_REFLOW_TEXT
                            ? std::u16string(static_cast<const CQuirTextPiece*>(item)->text.GetText())
                            : std::u16string(u"#");
            texts.push_back(text);
        }
        return texts;
    }

    // Declared before the resolver, which takes its address: members are built in this order and
    // destroyed in reverse, so the table outlives the resolver.
    CQuirStyleTable table;
    CReflowFontResolver resolver{&table};
    std::vector<std::unique_ptr<CQuirGraphic>> units;
    std::vector<std::unique_ptr<CQuirPageObject>> objects;
    std::vector<std::unique_ptr<CQuirDrawParam>> params;
    std::vector<IQuirStoryUnit*> paragraphs;
};

TEST_F(ReflowAssemblerTest, APageOfOnlyAPictureGivesOneParagraphHoldingIt)
{
    Picture(10, 10);
    // A paragraph made of a picture alone gets no line feed, hence a character count of 1 below.
    EXPECT_EQ(Assemble(), std::vector<std::u16string>{u"#"});
    auto* paragraph = static_cast<CReflowParagraph*>(paragraphs.front());
    EXPECT_EQ(paragraph->GetPageNumber(), 1);
    EXPECT_TRUE(paragraph->StartsOnPage(7));
    EXPECT_EQ(paragraph->GetCharCount(), 1);
    EXPECT_DOUBLE_EQ(paragraph->GetPieceBox(0)[2], 30.0);
}

TEST_F(ReflowAssemblerTest, ParagraphsStartWhereLinesEndFarApartOrChangeSizeColourOrDirection)
{
    // The lines are 10 high, so the limit for the right edge is 30: an end at 125 is 25 further on
    // and continues the paragraph, while 131 is 31 further on and starts a new one. For sizes, a
    // difference of 0.9 still continues and a difference of 1 splits.
    const struct {
        const char* name;
        double secondRight;  // the second line's right edge (the first ends at 100)
        double secondSize;
        bool colour;
        int32_t direction;
        size_t paragraphs;
    } cases[] = {
        {"ends within three line heights", 125, 10, false, 0, 1},
        {"ends more than three line heights on", 131, 10, false, 0, 2},
        {"10 and 10.9 points", 100, 10.9, false, 0, 1},
        {"10 and 11 points", 100, 11, false, 0, 2},
        {"another colour", 100, 10, true, 0, 2},
        {"turned 90 degrees", 100, 10, false, 90, 2},
    };
    for (const auto& c : cases) {
        // Empties the page for the next case. The units and draw parameters of earlier cases stay
        // in their lists but are no longer reached through any object.
        objects.clear();
        for (IQuirStoryUnit* paragraph : paragraphs)
            delete paragraph;
        paragraphs.clear();
        // Without the colour flag both lines get a null draw parameter, so each case differs from
        // the first in one value alone.
        Text({{u"first line", {0, 0, 100, 10}}}, 10, 1, 0, c.colour ? Colored(0, 0, 0) : nullptr);
        Text({{u"second line", {0, 20, c.secondRight, 30}}}, c.secondSize, 1, c.direction,
             c.colour ? Colored(255, 0, 0) : nullptr);
        const auto texts = Assemble();
        EXPECT_EQ(texts.size(), c.paragraphs) << c.name;
    }
}

TEST_F(ReflowAssemblerTest, RepeatedTextIsKeptOnceAndHyphensAndLigaturesJoin)
{
    Text({{u"bold", {0, 0, 40, 10}}});
    // The same text at the same size, shifted by 0.3, counts as a repeat and is dropped.
    Text({{u"bold", {0.3, 0, 40.3, 10}}});
    Text({{u"exam-", {0, 12, 50, 22}}, {u"ple \ufb01ne\r\n", {0, 24, 60, 34}}});
    const auto texts = Assemble();
    ASSERT_EQ(texts.size(), 1u);
    // The line after "bold" is joined with a space, the hyphen at the line end disappears without
    // one, U+FB01 becomes the letters "fi", and the carriage return and line feed end as one line
    // feed.
    EXPECT_EQ(texts[0], u"bold example fine\n");
}

TEST_F(ReflowAssemblerTest, ALineKeepsTheFontOfTheUnitThatOpenedItAndPiecesFollowTheirUnits)
{
    Text({{u"Large ", {0, 0, 60, 12}}}, 12, 1);
    Text({{u"small", {60, 2, 110, 12}}}, 6, 2);
    // Sizes 12 and 6 stay in one paragraph because the boxes share a line: the second starts where
    // the first ends, at x = 60, and both have their bottom at 12. The size rule tested above
    // applies between lines.
    ASSERT_EQ(Assemble().size(), 1u);
    const CQuirReflowItemList& items = *paragraphs.front()->GetItems();
    ASSERT_EQ(items.size(), 2u);
    const auto* first = static_cast<const CQuirTextPiece*>(items[0]);
    const auto* second = static_cast<const CQuirTextPiece*>(items[1]);
    EXPECT_EQ(std::u16string(first->text.GetText()), u"Large ");
    // The line feed that closes the paragraph goes to the last piece; the first keeps its text
    // unchanged.
    EXPECT_EQ(std::u16string(second->text.GetText()), u"small\n");
    EXPECT_DOUBLE_EQ(first->fontSize, 12.0);
    EXPECT_DOUBLE_EQ(second->fontSize, 6.0);
    // Both carry the paragraph font's style: the opening unit's size.
    ASSERT_NE(first->style, nullptr);
    EXPECT_EQ(first->style, second->style);
    ASSERT_EQ(first->style->GetFontCount(), 1);
    EXPECT_DOUBLE_EQ(first->style->GetFontEntry(0)->Size, 12.0);
}

TEST_F(ReflowAssemblerTest, PicturesMoveAfterTheirNearestLine)
{
    // Placed first but expected after "two ": its corner (0, 21) is 1 away from that line's corner
    // at (0, 20), against 21 for the first line and 19 for the third.
    Picture(0, 21);  // nearest to the second line, which starts a paragraph
    Text({{u"one", {0, 0, 100, 10}}});
    // Ends 100 further right than the first line, above the limit of 30, and so opens a paragraph.
    // The third line ends 100 short of this one and still continues it.
    Text({{u"two", {0, 20, 200, 30}}});
    Text({{u"three", {0, 40, 100, 50}}});
    // Lines that continue a line get a space (the hyphen join).
    EXPECT_EQ(Assemble(), (std::vector<std::u16string>{u"one \n", u"two #three\n"}));
}

TEST(FontTallyTest, AFourthFontTakesTheLightestSlotOnlyOnceTheOverflowOutweighsIt)
{
    ReflowFontRecord fonts[5];
    for (int32_t i = 0; i < 5; ++i)
        fonts[i].fontId = i + 1;
    FontTally tally;
    // Three fonts fill the three slots with weights 5, 2 and 3. The repeated font adds to its own
    // slot and reaches 6, and the null key adds nothing despite its weight of 9.
    FontTally_Add(tally, &fonts[0], 5, nullptr);
    FontTally_Add(tally, &fonts[1], 2, nullptr);
    FontTally_Add(tally, &fonts[2], 3, nullptr);
    FontTally_Add(tally, &fonts[0], 1, nullptr);
    FontTally_Add(tally, nullptr, 9, nullptr);
    EXPECT_EQ(FontTally_DominantKey(tally), &fonts[0]);
    FontTally_Add(tally, &fonts[3], 2, nullptr);  // overflow 2, not above 2
    EXPECT_EQ(tally.slots[1].key, &fonts[1]);
    FontTally_Add(tally, &fonts[4], 1, nullptr);  // overflow 3 > 2: the fifth font takes slot 1
    EXPECT_EQ(tally.slots[1].key, &fonts[4]);
    // The newcomer starts with its own weight of 1, not with the overflow of 3 that won it the
    // slot, and the overflow starts again at 0.
    EXPECT_EQ(tally.slots[1].weight, 1);
    EXPECT_EQ(tally.overflow, 0);
    FontTally_Add(tally, &fonts[4], 9, nullptr);
    // The slot now weighs 1 + 9 = 10 and beats the 6 of the first font.
    EXPECT_EQ(FontTally_DominantKey(tally), &fonts[4]);
    FontTally empty;
    const ReflowFontRecord* key = &fonts[0];
    ReflowColorSource value = nullptr;
    EXPECT_FALSE(FontTally_Dominant(empty, &key, &value));
    // An empty tally fails and also sets the key to null, so the caller's earlier value does not
    // survive.
    EXPECT_EQ(key, nullptr);
}

TEST(FontResolverTest, EachFontAndColourGetsOneStyleOfTheTable)
{
    CQuirStyleTable table;
    CReflowFontResolver resolver(&table);
    ASSERT_NE(resolver.GetDefaultStyle(), nullptr);
    EXPECT_DOUBLE_EQ(resolver.GetDefaultStyle()->GetFontEntry(0)->Size, 12.0);
    EXPECT_EQ(resolver.Resolve(nullptr, nullptr), resolver.GetDefaultStyle());

    ReflowFontRecord bold;
    bold.fontId = 3;
    bold.faceName = u"Serif";
    bold.size = 9;
    bold.style = 3;
    // A copy at another address: resolving it must return the same style, which shows that records
    // are compared by content, not by pointer.
    ReflowFontRecord same = bold;
    CQuirDrawParam red;
    red.FillColor = std::make_unique<CQuirColorRef>();
    red.FillColor->Value = std::make_unique<CQuirValueArray>(OpaqueColor(255, 0, 0));
    CQuirPieceStyle* style = resolver.Resolve(&bold, nullptr);
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(resolver.Resolve(&same, nullptr), style);
    CQuirPieceStyle* redStyle = resolver.Resolve(&bold, &red);
    // The colour is part of the key, so one font in two colours takes two styles.
    EXPECT_NE(redStyle, style);
    EXPECT_EQ(redStyle->GetColorARGB(), 0xFFFF0000u);
    const CQuirStyleFont* font = style->GetFontEntry(0);
    EXPECT_EQ(std::u16string(font->Name.GetText()), u"Serif");
    EXPECT_DOUBLE_EQ(font->Size, 9.0);
    EXPECT_EQ(font->Style, 1);   // italic
    EXPECT_EQ(font->Weight, 1);  // bold
    // Style 3 gave both italic and bold; 32 gives neither, but still makes a separate style.
    same.style = 32;
    const CQuirStyleFont* plain = resolver.Resolve(&same, nullptr)->GetFontEntry(0);
    EXPECT_EQ(plain->Style, 0);
    EXPECT_EQ(plain->Weight, 0);
    // The default style, the bold one, the red one and the plain one; the repeated lookup added
    // nothing.
    EXPECT_EQ(table.PieceStyle.size(), 4u);

    CReflowFontResolver without(nullptr);
    // Without a table there is nowhere to keep a style, so the result is null.
    EXPECT_EQ(without.Resolve(&bold, nullptr), nullptr);
}

TEST(FontResolverTest, KeysOrderStrictly)
{
    ReflowFontRecord a, b;
    a.size = 10;
    b.size = 10.00005;  // equal within 0.0001
    // The keys point at the records, so a later change to a record also changes how its key sorts.
    // A record must therefore stay as it is while its key sits in an ordered container.
    ReflowFontKey x{&a}, y{&b}, none;
    EXPECT_FALSE(ReflowFontKeyLess(x, y));
    EXPECT_FALSE(ReflowFontKeyLess(y, x));
    b.faceName = u"B";
    // Exactly one direction may be true once the names differ; the test leaves open which.
    EXPECT_NE(ReflowFontKeyLess(x, y), ReflowFontKeyLess(y, x));
    y.color[1] = 9;
    EXPECT_TRUE(ReflowFontKeyLess(y, x));
    EXPECT_FALSE(ReflowFontKeyLess(x, y));
    // The key without a record sorts after one that has a record.
    EXPECT_FALSE(ReflowFontKeyLess(none, x));
    EXPECT_TRUE(ReflowFontKeyLess(x, none));
}

}  // namespace
