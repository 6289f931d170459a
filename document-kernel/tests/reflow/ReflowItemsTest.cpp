// The reflow items: kinds and lengths, merging, line feeds, attribute copies,
// groups that own and flatten their lists, and items built from the page
// objects of text units, pictures and paths.
#include <gtest/gtest.h>

#include <memory>

#include "model/QuirGraphics.h"
#include "model/QuirStructure.h"
#include "reflow/ReflowItems.h"

namespace {

// Checks reflow items first as single objects, then as lists built from page objects. Tests of
// single items set fields directly and look at lengths, merging and copied attributes, with TextOf
// showing an item as its text or as '#'. For built lists, a fixture makes page objects through
// Text, Picture and Path, and Build turns them into items, checks their style, collects their
// texts and destroys them. Item lists hold raw pointers: a group deletes the items it was given,
// whereas a list from BuildItemsFromGraphics has to be released with DestroyReflowItems.
std::u16string TextOf(const CQuirReflowItem* item)
{
    return item->GetKind() == QUIR_REFLOW_TEXT ? std::u16string(static_cast<const CQuirTextPiece*>(item)->text.GetText())
                                               : std::u16string(u"#");
}

TEST(ReflowItemsTest, ItemsAnswerTheirKindsAndLengths)
{
    // The second argument ends up in flag and the third is the piece type, as the checks after the
    // loop show.
    CQuirTextPiece text(CWideString(u"abc"), 1, 9);
    CQuirLineBreakItem lineBreak(1);
    CQuirPageBreakItem pageBreak;
    CQuirPictureItem picture(nullptr, 4);
    const struct {
        const CQuirReflowItem* item;
        int32_t kind, length;
    } cases[] = {{&text, 3, 3}, {&lineBreak, 1, 1}, {&pageBreak, 2, 0}, {&picture, 4, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.item->GetKind(), c.kind);
        EXPECT_EQ(c.item->GetLength(), c.length);
        // Placement 1 and layout value 1000 are the defaults shared by these four kinds.
        EXPECT_EQ(c.item->placement, 1);
        EXPECT_EQ(c.item->layoutValue, 1000);
    }
    EXPECT_EQ(text.GetPieceType(), 9);
    EXPECT_EQ(text.flag, 1);
    EXPECT_EQ(text.scale, 1.0f);
    EXPECT_EQ(picture.pageId, 4);
    EXPECT_FALSE(pageBreak.MergeWith(&lineBreak));
    EXPECT_TRUE(text.AppendLineFeed());
    EXPECT_EQ(TextOf(&text), u"abc\n");
    // Of the two kinds tried here, the text piece takes the line feed into its text and the line
    // break refuses it.
    EXPECT_FALSE(lineBreak.AppendLineFeed());
}

TEST(ReflowItemsTest, GroupsOwnTheirListsAndFlattenThem)
{
    // The group takes over both items, so the test does not delete them; the pointers are kept to
    // compare with the flattened list.
    auto* first = new CQuirLineBreakItem(0);
    auto* second = new CQuirTextPiece(CWideString(u"xy"), 0, 0);
    CQuirFlagGroupItem flagged({first, second}, 2);
    EXPECT_EQ(flagged.GetKind(), 5);
    EXPECT_EQ(flagged.groupFlag, 2);
    // The length is the sum over the children: 1 for the line break and 2 for "xy".
    EXPECT_EQ(flagged.GetLength(), 3);
    CQuirReflowItemList flat;
    flagged.Flatten(flat);
    // Flattening yields the children themselves, not copies, and leaves the group out.
    EXPECT_EQ(flat, (CQuirReflowItemList{first, second}));

    CQuirIntGroupItem counted({new CQuirTextPiece(CWideString(u"q"), 0, 0)}, 5);
    EXPECT_EQ(counted.GetKind(), 6);
    EXPECT_EQ(counted.groupValue, 5);

    auto* base = new CQuirTextPiece(CWideString(u"kan"), 0, 0);
    auto* guide = new CQuirTextPiece(CWideString(u"ji"), 0, 0);
    CQuirRubyItem ruby(3, {base}, {guide}, 1);
    EXPECT_EQ(ruby.GetKind(), 7);
    EXPECT_EQ(ruby.rubyAlignment, 3);
    // The guide text counts as well: 3 for the base and 2 for the guide. Flattening below puts the
    // base first.
    EXPECT_EQ(ruby.GetLength(), 5);
    flat.clear();
    ruby.Flatten(flat);
    EXPECT_EQ(flat, (CQuirReflowItemList{base, guide}));
    flat.clear();
    // An item that is not a group flattens to itself. This one lives on the stack, so the list
    // must not be passed to DestroyReflowItems.
    CQuirPageBreakItem single;
    single.Flatten(flat);
    EXPECT_EQ(flat, (CQuirReflowItemList{&single}));
}

TEST(ReflowItemsTest, TextPiecesMergeOnlyWhenTheirStylesAgree)
{
    CQuirPieceStyle one, two;
    // A missing style on either side is no obstacle, and the merged piece ends up with the one
    // that is set. Two different styles refuse the merge and leave the left piece's text and style
    // untouched.
    const struct {
        CQuirPieceStyle *left, *right;
        bool merged;
        CQuirPieceStyle* after;
    } cases[] = {{nullptr, nullptr, true, nullptr}, {nullptr, &one, true, &one}, {&one, nullptr, true, &one},
                 {&one, &one, true, &one},          {&one, &two, false, &one}};
    for (const auto& c : cases) {
        // New pieces for each case, because a merge changes the left one.
        CQuirTextPiece left(CWideString(u"ab"), 0, 0), right(CWideString(u"cd"), 0, 0);
        left.style = c.left;
        right.style = c.right;
        EXPECT_EQ(left.MergeWith(&right), c.merged);
        EXPECT_EQ(TextOf(&left), c.merged ? u"abcd" : u"ab");
        EXPECT_EQ(left.style, c.after);
    }
    CQuirTextPiece text(CWideString(u"a"), 0, 0);
    CQuirLineBreakItem lineBreak(0);
    EXPECT_FALSE(text.MergeWith(&lineBreak));
}

TEST(ReflowItemsTest, CopyingAttributesTakesTheTextValuesOnlyFromText)
{
    CQuirPieceStyle style;
    CQuirTextPiece source(CWideString(u"s"), 0, 0);
    source.style = &style;
    source.pageId = 7;
    source.fontReference = 3;
    source.drawParamReference = 4;
    source.fontSize = 12.5;
    source.scale = 0.5f;
    CQuirTextPiece target(CWideString(u"t"), 0, 0);
    target.CopyAttributes(&source);
    EXPECT_EQ(target.style, &style);
    EXPECT_EQ(target.pageId, 7);
    EXPECT_EQ(target.fontReference, 3);
    EXPECT_EQ(target.drawParamReference, 4);
    EXPECT_EQ(target.fontSize, 12.5);
    EXPECT_EQ(target.scale, 0.5f);
    CQuirPictureItem picture(nullptr, 1);
    picture.style = &style;
    CQuirTextPiece other(CWideString(u"o"), 0, 0);
    other.CopyAttributes(&picture);
    EXPECT_EQ(other.style, &style);
    // The picture's page ID, 1, is not taken over; its style is, although it is no text.
    EXPECT_EQ(other.pageId, 0);
}

// Page objects placing hand-made units.
class BuildItemsTest : public ::testing::Test {
protected:
    // The boundary follows from the ID, so object 3 spans x from 3 to 13. It is unrelated to the
    // positions of the text codes inside a unit.
    CQuirPageObject* Place(std::unique_ptr<CQuirGraphic> unit, int32_t id)
    {
        auto object = std::make_unique<CQuirPageObject>();
        object->ID = id;
        object->BaseRef = unit->ID;
        // Must be read before the unit is moved into the fixture's list, which then keeps it alive
        // for the object.
        object->Unit = unit.get();
        object->Boundary = CGeoRect(double(id), 0.0, double(id) + 10, 10.0);
        units.push_back(std::move(unit));
        objects.push_back(std::move(object));
        return objects.back().get();
    }
    // Each string becomes a text code of its own, 200 to the right of the one before and at the
    // same y. Unlike a unit with ready-made runs, this one leaves them to be built from its codes.
    CQuirPageObject* Text(std::initializer_list<const char16_t*> runs, int32_t id, double y = 0)
    {
        auto unit = std::make_unique<CQuirTextUnit>();
        unit->ID = id + 100;
        unit->Size = 10;
        unit->Font = 9;
        double x = 0;
        for (const char16_t* run : runs) {
            auto code = std::make_unique<CQuirTextCode>();
            code->x = x;
            code->y = y;
            code->Items.push_back({0, CWideString(run)});
            unit->TextCode.push_back(std::move(code));
            x += 200;
        }
        return Place(std::move(unit), id);
    }
    CQuirPageObject* Picture(int32_t id) { return Place(std::make_unique<CQuirImage>(), id); }
    CQuirPageObject* Path(int32_t id) { return Place(std::make_unique<CQuirPath>(), id); }

    std::vector<std::u16string> Build(const std::vector<CQuirPageObject*>& list, bool merged, bool parenthesise,
                                      std::vector<int32_t>* map = nullptr)
    {
        CQuirReflowItemList items;
        // The style list needs one entry per object; here they all share one style, so the loop
        // below can check that pictures receive it too. The 5 is the page ID.
        EXPECT_EQ(BuildItemsFromGraphics(list, std::vector<CQuirPieceStyle*>(list.size(), &style), 5, merged,
                                         parenthesise, items, map),
                  0);
        std::vector<std::u16string> texts;
        for (CQuirReflowItem* item : items) {
            texts.push_back(TextOf(item));
            EXPECT_EQ(item->style, &style);
        }
        // The texts were copied out above, so the items can be released before returning.
        DestroyReflowItems(items);
        return texts;
    }

    CQuirPieceStyle style;
    std::vector<std::unique_ptr<CQuirGraphic>> units;
    std::vector<std::unique_ptr<CQuirPageObject>> objects;
};

TEST_F(BuildItemsTest, PlainModeGivesOnePiecePerTextUnitAndPicturesSplitTheRun)
{
    // The two codes of the first unit join into one piece, the picture becomes an item of its own,
    // and the path gives nothing.
    std::vector<CQuirPageObject*> list = {Text({u"ab", u"cd"}, 1), Text({u"ef"}, 2), Picture(3), Path(4),
                                          Text({u"gh"}, 5)};
    std::vector<int32_t> map;
    EXPECT_EQ(Build(list, false, false, &map), (std::vector<std::u16string>{u"abcd", u"ef", u"#", u"gh"}));
    // Three values per character, one entry for the picture.
    ASSERT_EQ(map.size(), 3u * 9);
    EXPECT_EQ((std::vector<int32_t>(map.begin(), map.begin() + 3)), (std::vector<int32_t>{1, 0, 0}));
    // Entry 6, at 6 * 3 = 18, follows the four characters of "abcd" and the two of "ef". It
    // belongs to the picture, and its first value is that object's ID, 3.
    EXPECT_EQ((std::vector<int32_t>(map.begin() + 18, map.begin() + 21)), (std::vector<int32_t>{3, 0, 0}));
}

TEST_F(BuildItemsTest, ParenthesesGoOnceAroundTheWholeRun)
{
    std::vector<int32_t> map;
    EXPECT_EQ(Build({Text({u"ab"}, 1), Text({u"cd"}, 2)}, false, true, &map),
              (std::vector<std::u16string>{u"(ab", u"cd)"}));
    // Four letters and two parentheses: the added characters get entries in the map as well.
    EXPECT_EQ(map.size(), 3u * 6);
}

TEST_F(BuildItemsTest, PathsAloneGiveNothing)
{
    // Paths and an empty list both succeed with no items, since Build expects a result of 0.
    EXPECT_TRUE(Build({Path(1), Path(2)}, false, false).empty());
    EXPECT_TRUE(Build({}, true, false).empty());
}

TEST_F(BuildItemsTest, TextPiecesCarryTheUnitsAttributes)
{
    CQuirPageObject* object = Text({u"x"}, 1);
    // The first two matrix values, 3 and 4, give a scale of 5, the square root of 9 + 16, so the
    // unit's size of 10 becomes 50 below.
    object->CTM = CFloatMatrix(3, 4, 0, 1, 0, 0);
    object->DrawParam = 6;
    CQuirReflowItemList items;
    // Neither a style nor a map is needed: null is accepted for both.
    ASSERT_EQ(BuildItemsFromGraphics({object}, {nullptr}, 5, false, false, items, nullptr), 0);
    ASSERT_EQ(items.size(), 1u);
    const auto& piece = static_cast<const CQuirTextPiece&>(*items[0]);
    EXPECT_EQ(piece.pageId, 5);
    EXPECT_EQ(piece.fontReference, 9);
    EXPECT_EQ(piece.drawParamReference, 6);
    EXPECT_DOUBLE_EQ(piece.fontSize, 50.0);
    DestroyReflowItems(items);
}

TEST_F(BuildItemsTest, MergedModeKeepsAPiecePerUnitWithItsChunks)
{
    // The two text units lie 100 apart vertically with the picture between them in the list, and
    // the last unit has two codes 200 apart.
    std::vector<std::u16string> lines =
        Build({Text({u"one"}, 1, 0), Picture(2), Text({u"two", u"three"}, 3, 100)}, true, false);
    ASSERT_EQ(lines.size(), 3u);
    // Compares just the start, because merged mode may add characters after the text; "three" is
    // likewise searched for anywhere in its piece.
    EXPECT_EQ(lines[0].substr(0, 3), u"one");
    EXPECT_EQ(lines[1], u"#");
    EXPECT_EQ(lines[2].substr(0, 3), u"two");
    EXPECT_NE(lines[2].find(u"three"), std::u16string::npos);
}

}  // namespace
