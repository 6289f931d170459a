// The table's grid and row checks: sizes, grid counts, group weights and
// rows outside the grid.
#include <gtest/gtest.h>

#include <memory>

#include "model/QuirGraphics.h"
#include "parts/GraphicUnit.h"
#include "storage/BracketList.h"

namespace {

// The first two values go on the row and startGridV goes on the row's single cell, so {1, 0, 2} is
// a row one grid line high whose cell starts at column 2.
struct RowSpec {
    int32_t maxHeight, startGridH, startGridV;
};

// Builds a table with one row of one cell and leaves it unchecked, so each test calls CheckTable
// itself. gridV is the number of columns and gridH the number of rows. When columns is null,
// GridVGroup stays unset, which is how a test asks for a table without weights.
std::unique_ptr<CQuirTable> MakeTable(double width, double height, int32_t gridV, int32_t gridH, RowSpec row,
                                      const char16_t* columns = nullptr)
{
    auto table = std::make_unique<CQuirTable>();
    table->Width = width;
    table->Height = height;
    table->GridV = gridV;
    table->GridH = gridH;
    if (columns) {
        table->GridVGroup = std::make_unique<CBracketList>();
        ParseBracketList(*table->GridVGroup, columns);
    }
    auto r = std::make_unique<CQuirRow>();
    r->MaxHeight = row.maxHeight;
    r->StartGridH = row.startGridH;
    auto cell = std::make_unique<CQuirCell>();
    cell->StartGridV = row.startGridV;
    r->Cell.push_back(std::move(cell));
    table->Row.push_back(std::move(r));
    return table;
}

TEST(TableGrid, SizesGridCountsAndRowsAreChecked)
{
    struct Case {
        const char* name;
        double width, height;
        int32_t gridV, gridH;
        RowSpec row;
        int32_t expected;
    };
    // Sizes that are not positive give 1200, bad grid counts 1201, and a row or cell outside the
    // grid 1202. Starts count from 0, so with GridH 2 a StartGridH of 1 is the last one allowed
    // and 2 is already outside. A row at 1 with MaxHeight 1 ends exactly at 2 and passes.
    const Case cases[] = {
        {"valid", 100, 50, 2, 2, {1, 1, 1}, 0},
        {"row spanning the whole grid", 100, 50, 2, 2, {2, 0, 0}, 0},
        {"width 0", 0, 50, 2, 2, {1, 0, 0}, 1200},
        {"negative height", 100, -1, 2, 2, {1, 0, 0}, 1200},
        {"no columns", 100, 50, 0, 2, {1, 0, 0}, 1201},
        {"no rows", 100, 50, 2, 0, {1, 0, 0}, 1201},
        {"huge grid", 100, 50, 0x7FFFFFFF, 2, {1, 0, 0}, 1201},
        {"MaxHeight 3 of GridH 2", 100, 50, 2, 2, {3, 0, 0}, 1202},
        {"MaxHeight 0", 100, 50, 2, 2, {0, 0, 0}, 1202},
        {"StartGridH 2 of GridH 2", 100, 50, 2, 2, {1, 2, 0}, 1202},
        {"StartGridH -1", 100, 50, 2, 2, {1, -1, 0}, 1202},
        {"StartGridV equal to GridV", 100, 50, 2, 2, {1, 0, 2}, 1202},
        {"StartGridV -1", 100, 50, 2, 2, {1, 0, -1}, 1202},
    };
    for (const Case& c : cases) {
        auto table = MakeTable(c.width, c.height, c.gridV, c.gridH, c.row);
        EXPECT_EQ(CheckTable(*table), c.expected) << c.name;
        EXPECT_EQ(table->Valid, c.expected == 0) << c.name;
        // Only a table whose sizes pass has a grid to draw by.
        EXPECT_EQ(table->ColumnStart.empty(), c.expected == 1200 || c.expected == 1201) << c.name;
    }
}

TEST(TableGrid, ColumnsFollowTheGroupWeightsElseShareTheWidth)
{
    struct Case {
        const char16_t* group;
        std::vector<double> starts;
    };
    // The width is 120. Weights 1, 0.5 and 0.5 add up to 2, so the columns are 60, 30 and 30 wide
    // and start at 0, 60 and 90. In the last case only 1, 1 and 2 count, with a sum of 4, which
    // gives widths 30, 30 and 60.
    const Case cases[] = {
        {u"[1 0.5 0.5]", {0, 60, 90}},
        {nullptr, {0, 40, 80}},
        {u"[1 0.5]", {0, 40, 80}},        // too few weights
        {u"[1 0 0.5]", {0, 40, 80}},      // a weight that is not positive
        {u"[1 x 0.5]", {0, 40, 80}},      // not a number
        {u"[1 1 2 7]", {0, 30, 60}},      // weights past the count are ignored
    };
    for (const Case& c : cases) {
        auto table = MakeTable(120, 30, 3, 1, {1, 0, 0}, c.group);
        // Unusable weights are not an error: the check still returns 0 and the columns become
        // equal.
        ASSERT_EQ(CheckTable(*table), 0);
        ASSERT_EQ(table->ColumnStart.size(), c.starts.size());
        for (size_t i = 0; i < c.starts.size(); ++i)
            EXPECT_DOUBLE_EQ(table->ColumnStart[i], c.starts[i]) << (c.group ? "group" : "none") << " " << i;
        EXPECT_EQ(table->RowStart, std::vector<double>{0.0});
    }
}

}  // namespace
