/*
 * Computes where an in-place editor lies over a list cell and which drop-down entry starts
 * selected.
 */
#include "ListCellEditing.h"

CellBox CellEditorBox(const std::vector<int>& columnWidths, int column, int rowTop, int rowHeight)
{
    CellBox box;
    if (column < 0 || static_cast<std::size_t>(column) >= columnWidths.size())
        return box;
    int left = 0;
    for (int i = 0; i < column; ++i)
        left += columnWidths[static_cast<std::size_t>(i)];
    // With widths {50, 80}, column 1 gives x = 52 and width 80.
    box.x = left + 2;
    box.y = rowTop;
    box.width = columnWidths[static_cast<std::size_t>(column)];
    // A row height of 1 or less gives 0, never a negative height.
    box.height = rowHeight > 1 ? rowHeight - 1 : 0;
    return box;
}

int ChooserSelection(const std::vector<std::u16string>& entries, std::u16string_view current)
{
    if (entries.empty())
        return -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == current)
            return static_cast<int>(i);
    }
    return 0;
}
