// Case tables of table layout: content demands, column percentages and cell
// paddings.
#include "layout/TableLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct CellShape {
    int32_t column, span;
    double percent, preferred;
};

std::vector<double> Percents(int32_t columns, const std::vector<CellShape>& shapes)
{
    TableLayout table;
    table.columnCount = columns;
    table.columns.assign(static_cast<std::size_t>(columns), TableColumn{});
    for (const CellShape& shape : shapes) {
        auto cell = std::make_unique<TableCell>();
        cell->column = shape.column;
        cell->columnSpan = shape.span;
        cell->percent = shape.percent;
        cell->preferred = shape.preferred;
        table.cells.push_back(std::move(cell));
    }
    ComputeColumnPercents(&table);
    std::vector<double> percents;
    for (const TableColumn& column : table.columns)
        percents.push_back(column.percent);
    return percents;
}

void ExpectPercents(const std::vector<double>& actual, const std::vector<double>& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t k = 0; k < actual.size(); ++k)
        EXPECT_NEAR(actual[k], expected[k], 1e-9) << what << " column " << k;
}

}  // namespace

TEST(TableLayoutTest, TextDemands)
{
    EXPECT_DOUBLE_EQ(TextDemand(5, 10), 70);
    EXPECT_DOUBLE_EQ(TextDemand(36, 10), 240);
    EXPECT_DOUBLE_EQ(TextDemand(19, 10), 210);
    EXPECT_DOUBLE_EQ(TextDemand(20, 10), 200);
    EXPECT_DOUBLE_EQ(TextDemand(0, 12), 24);
}

TEST(TableLayoutTest, ColumnPercents)
{
    // Two of three columns at 30 %: the third takes the 40 % left.
    ExpectPercents(Percents(3, {{0, 1, 30, 70}, {1, 1, 30, 70}, {2, 1, 0, 70}}), {30, 30, 40}, "30+30");
    // One percentage among three columns: content widths decide.
    ExpectPercents(Percents(3, {{0, 1, 50, 100}, {1, 1, 0, 100}, {2, 1, 0, 200}}), {25, 25, 50}, "50 alone");
    // Content widths: 70 against 240 px.
    ExpectPercents(Percents(2, {{0, 1, 0, 70}, {1, 1, 0, 240}}), {700.0 / 31, 2400.0 / 31}, "70:240");
    // A column demanding less than a fifteenth of the running total is raised to it.
    ExpectPercents(Percents(2, {{0, 1, 0, 1}, {1, 1, 0, 299}}), {2000.0 / 319, 29900.0 / 319}, "raised");
    // Nothing to measure: equal columns.
    ExpectPercents(Percents(4, {}), {25, 25, 25, 25}, "empty");
    // A spanning cell shares its demand among the columns it spans.
    ExpectPercents(Percents(2, {{0, 2, 0, 200}}), {50, 50}, "colspan");
    // Percentages that fill the table stay as they are.
    ExpectPercents(Percents(2, {{0, 1, 60, 10}, {1, 1, 40, 10}}), {60, 40}, "full");
}

TEST(TableLayoutTest, CellPaddings)
{
    struct Case {
        double width, left, right, expectedLeft, expectedRight;
    };
    // 150 px with 60 + 60: together 40 % of the width.
    for (const Case& c : {Case{150, 60, 60, 30, 30}, Case{150, 10, 10, 10, 10}, Case{5, 2, 2, 0, 0},
                          Case{300, 100, 100, 100, 100}, Case{100, 30, 10, 30, 10}, Case{100, 60, 20, 30, 10}}) {
        double left = c.left, right = c.right;
        ScaleCellPaddings(c.width, &left, &right);
        EXPECT_DOUBLE_EQ(left, c.expectedLeft) << c.width << " " << c.left << " " << c.right;
        EXPECT_DOUBLE_EQ(right, c.expectedRight) << c.width << " " << c.left << " " << c.right;
    }
}
