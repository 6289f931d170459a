// Where the in-place editors go and what a double-click on a list cell opens.
#include <gtest/gtest.h>

#include "FieldChecks.h"
#include "ListCellEditing.h"

namespace {

TEST(ListCellEditing, DoubleClicksByListAndColumnWithStrictBorders)
{
    const int w[4] = {100, 50, 40, 40};
    struct Case {
        int list;
        int x;
        ListCellAction expected;
    } cases[] = {
        // Merge list: the Name column opens nothing, then template, first and last page.
        {6050, 10, ListCellAction::None},
        {6050, 100, ListCellAction::None},
        {6050, 101, ListCellAction::MeldTemplateCell},
        {6050, 150, ListCellAction::None},
        {6050, 151, ListCellAction::MeldPageCellFirst},
        {6050, 189, ListCellAction::MeldPageCellFirst},
        {6050, 190, ListCellAction::MeldPageCellLast},
        {6050, 229, ListCellAction::MeldPageCellLast},
        {6050, 230, ListCellAction::None},
        // Split list: the Name column opens nothing, then first and last page.
        {6053, 50, ListCellAction::None},
        {6053, 120, ListCellAction::SplitPageCellFirst},
        {6053, 150, ListCellAction::SplitPageCellLast},
        {6053, 190, ListCellAction::None},
        // Task list: the file-name column only.
        {6096, 100, ListCellAction::None},
        {6096, 120, ListCellAction::ResultTaskCell},
        {6096, 150, ListCellAction::None},
        // The template editor's font list: anywhere.
        {6123, 0, ListCellAction::TemplateFontToggle},
        {6000, 120, ListCellAction::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitListCell(c.list, c.x, w), c.expected) << c.list << " x " << c.x;
}

TEST(ListCellEditing, EditorBoxLiesOverItsCell)
{
    const std::vector<int> widths = {38, 220, 78, 108};
    struct Case {
        int column, top, height;
        CellBox expected;
    } cases[] = {
        {0, 0, 17, {2, 0, 38, 16}},
        {1, 34, 17, {40, 34, 220, 16}},
        {3, 51, 20, {338, 51, 108, 19}},
        {4, 0, 17, {0, 0, 0, 0}},
        {-1, 0, 17, {0, 0, 0, 0}},
        {2, 5, 0, {260, 5, 78, 0}},
    };
    for (const Case& c : cases) {
        CellBox box = CellEditorBox(widths, c.column, c.top, c.height);
        EXPECT_EQ(box.x, c.expected.x) << c.column;
        EXPECT_EQ(box.y, c.expected.y) << c.column;
        EXPECT_EQ(box.width, c.expected.width) << c.column;
        EXPECT_EQ(box.height, c.expected.height) << c.column;
    }
}

TEST(ListCellEditing, ChooserStartsAtTheCellsTextOrTheFirstEntry)
{
    const std::vector<std::u16string> entries = {u"Default", u"Photo", u"Text"};
    EXPECT_EQ(ChooserSelection(entries, u"Photo"), 1);
    EXPECT_EQ(ChooserSelection(entries, u"Text"), 2);
    EXPECT_EQ(ChooserSelection(entries, u"photo"), 0);  // exact text only
    EXPECT_EQ(ChooserSelection(entries, u""), 0);
    EXPECT_EQ(ChooserSelection({}, u"Photo"), -1);
}

}  // namespace
