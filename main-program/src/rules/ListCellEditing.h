#pragma once
// Where a page puts an in-place editor over a list cell, and which entry of
// an in-place drop-down starts selected. The pages' windows place the
// controls of TovikControls.h by these.
#include <string>
#include <string_view>
#include <vector>

struct CellBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The editor's box over a cell: x = the widths of the columns left of the
// cell + 2, y = the row's top, the column's width, the row's height - 1.
// A column outside the widths gives an empty box.
CellBox CellEditorBox(const std::vector<int>& columnWidths, int column, int rowTop, int rowHeight);

// The entry equal to the cell's text, else the first; -1 without entries.
int ChooserSelection(const std::vector<std::u16string>& entries, std::u16string_view current);
