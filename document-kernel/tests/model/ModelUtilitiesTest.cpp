/*
 * Checks the free helpers for geometry, byte clamping and vector edits, then the property list of
 * a custom object and the cell positions of a table grid. The list helpers answer 0 when done and
 * 5 for a refused position, and MoveListItem answers 1 for a null list. The ID helpers work as a
 * pair: SortByObjectID builds the index that FindByObjectID searches.
 */
#include "model/ModelUtilities.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CGeoRect Rect(double l, double t, double r, double b)
{
    CGeoRect rect;
    rect.left = l;
    rect.top = t;
    rect.right = r;
    rect.bottom = b;
    return rect;
}

TEST(ModelUtilities, Comparisons)
{
    // Rectangles that share only a corner count as intersecting, while a gap of 0.0001 is enough
    // to separate them.
    EXPECT_TRUE(RectsIntersect(Rect(0, 0, 10, 10), Rect(10, 10, 20, 20)));
    EXPECT_FALSE(RectsIntersect(Rect(0, 0, 10, 10), Rect(10.0001, 0, 20, 10)));
    CGeoPoint inside;
    inside.x = 10;
    inside.y = 0;
    EXPECT_TRUE(PointInRect(inside, Rect(0, 0, 10, 10)));
    // The comparison has a tolerance: a difference of 0.00005 passes and one of 0.001 does not.
    CFloatMatrix m(1, 0, 0, 1, 5, 5), near(1, 0, 0, 1, 5.00005f, 5), far(1, 0, 0, 1, 5.001f, 5);
    EXPECT_TRUE(MatricesEqual(m, m));
    EXPECT_TRUE(MatricesEqual(m, near));
    EXPECT_FALSE(MatricesEqual(m, far));
}

TEST(ModelUtilities, Clamps)
{
    EXPECT_EQ(ClampByte(-3), 0);
    EXPECT_EQ(ClampByte(300), 255);
    EXPECT_EQ(ClampByte(17), 17);
    // The fraction is cut off and not rounded, so 254.9 gives 254.
    EXPECT_EQ(ClampFloatToByte(254.9f), 254);
    EXPECT_EQ(ClampFloatToByte(-0.5f), 0);
    EXPECT_EQ(ClampFloatToByte(1e9f), 255);
}

TEST(ModelUtilities, ListEdits)
{
    struct Case {
        size_t from, to;
        int32_t result;
        std::string after;
    };
    const Case cases[] = {
        {0, 2, 0, "BCAD"}, {3, 0, 0, "DABC"}, {1, 1, 5, "ABCD"}, {4, 0, 5, "ABCD"}, {0, 4, 5, "ABCD"},
    };
    for (const Case& c : cases) {
        std::vector<char> list{'A', 'B', 'C', 'D'};
        EXPECT_EQ(MoveListItem(&list, c.from, c.to), c.result);
        EXPECT_EQ(std::string(list.begin(), list.end()), c.after) << c.from << "->" << c.to;
    }
    EXPECT_EQ(MoveListItem<char>(nullptr, 0, 1), 1);

    std::vector<char> list{'A', 'B', 'C'};
    // Inserting clamps a far position to the end, while setting and removing refuse one with 5.
    EXPECT_EQ(InsertListItem(list, 1000, 'Z'), 0);
    EXPECT_EQ(std::string(list.begin(), list.end()), "ABCZ");
    EXPECT_EQ(SetListItem(list, 4, 'Q'), 5);
    EXPECT_EQ(SetListItem(list, 0, 'Q'), 0);
    EXPECT_EQ(RemoveListItem(list, 4), 5);
    EXPECT_EQ(RemoveListItem(list, 1), 0);
    EXPECT_EQ(std::string(list.begin(), list.end()), "QCZ");
}

TEST(ModelUtilities, ObjectIdIndex)
{
    struct Item {
        int32_t id;
    };
    std::vector<std::unique_ptr<Item>> items;
    auto idOf = [](const Item& item) { return item.id; };
    EXPECT_EQ(FindByObjectID(SortByObjectID(items, idOf), 0, idOf), nullptr);
    for (int32_t id : {30, 10, 20})
        items.push_back(std::make_unique<Item>(Item{id}));
    auto index = SortByObjectID(items, idOf);
    // Sorting builds a separate index and leaves items in its own order, so ID 20 is still the
    // third element.
    EXPECT_EQ(FindByObjectID(index, 20, idOf), items[2].get());
    EXPECT_EQ(FindByObjectID(index, 15, idOf), nullptr);
}

}  // namespace

#include "model/QuirRecords.h"

namespace {

TEST(CustomObjects, Properties)
{
    CQuirCustomObject object(u"App", u"2.0");
    EXPECT_EQ(object.GetPropertyCount(), 0);
    EXPECT_EQ(object.Write(nullptr), 5);
    const CWideString* data = nullptr;
    EXPECT_EQ(object.FindProperty(u"color", data), 1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(object.SetProperty(u"color", u"red"), 0);
    EXPECT_EQ(object.SetProperty(u"color", u"blue"), 0);
    EXPECT_EQ(object.SetProperty(u"size", u"2"), 0);
    // Names are compared with case, so this adds a third property, whereas the second call for
    // color replaced its value.
    EXPECT_EQ(object.SetProperty(u"Color", u"x"), 0);
    ASSERT_EQ(object.GetPropertyCount(), 3);
    ASSERT_EQ(object.FindProperty(u"color", data), 0);
    EXPECT_EQ(std::u16string(data->GetText()), u"blue");
    const CWideString* type = nullptr;
    EXPECT_EQ(object.GetProperty(3, type, data), 1);
    EXPECT_EQ(object.GetProperty(1, type, data), 0);
    EXPECT_EQ(std::u16string(type->GetText()), u"size");
    // SetProperty would overwrite the existing entry, so the duplicate is pushed in directly. One
    // RemoveProperty call must take out both, bringing four entries down to two.
    object.Property.push_back(std::make_unique<CQuirNameValue>());
    object.Property.back()->First.AssignText(u"size");
    EXPECT_EQ(object.RemoveProperty(u"size"), 0);
    EXPECT_EQ(object.RemoveProperty(u"size"), 1);
    EXPECT_EQ(object.GetPropertyCount(), 2);
}

TEST(TableGrid, PositionsFromWeights)
{
    CQuirTableGrid grid;
    // Without column weights the width is split evenly, 90 / 3 = 30. Row weights 1 and 3 split 40
    // into 10 and 30. Only the starting positions are kept, hence 0 and 10.
    grid.Build(3, 2, {}, {1, 3}, 90, 40);
    EXPECT_THAT(grid.Columns, ::testing::ElementsAre(0.0f, 30.0f, 60.0f));
    EXPECT_THAT(grid.Rows, ::testing::ElementsAre(0.0f, 10.0f));
    CFloatMatrix cell;
    EXPECT_EQ(grid.CellTransform(cell, 2, 1), 0);
    EXPECT_FLOAT_EQ(cell.e, 60.0f);
    EXPECT_FLOAT_EQ(cell.f, 10.0f);
    EXPECT_EQ(grid.CellTransform(cell, 3, 0), 5);
    // Weights that add up to zero cannot be divided by, so the columns fall back to equal shares
    // of 10 / 2 = 5. Building again replaces the earlier positions.
    grid.Build(2, 1, {0, 0}, {}, 10, 5);
    EXPECT_THAT(grid.Columns, ::testing::ElementsAre(0.0f, 5.0f));
}

}  // namespace
