#pragma once
// The records of one table while it is laid out: rows, cells and columns
// collected from the piece list, then widths and positions of the columns.
// They live only during CEKLayoutProcessor::LayoutTable.
#include "layout/LayoutProcessor.h"

#include <cstdint>
#include <memory>
#include <vector>

// Columns beyond this many share the last one: a hostile colspan or a row of
// a million cells allocates no more.
inline constexpr int32_t kMaxTableColumns = 1000;

struct TableColumn {
    double percent = 0;
    double demand = 0;
    double x0 = 0, x1 = 0;
};

struct TableCell {
    const EKPiece* start = nullptr;
    const EKPiece* end = nullptr;
    PieceRefs content;
    int32_t column = 0, row = 0;
    int32_t columnSpan = 1, rowSpan = 1;
    int32_t verticalAlign = -1;
    double percent = 0;
    double preferred = 0;  // pixels
    double measured = 0;
    double rowHeight = 0;
    uint8_t done = 0;  // laid out and decorated
    BlockBox box;
    PageCursor cursor;
};

struct TableRow {
    const EKPiece* start = nullptr;
    const EKPiece* end = nullptr;
    int32_t index = 0;
    std::vector<TableCell*> cells;
    std::vector<TableCell*> spanning;  // as it was when the row started
};

struct TableLayout {
    const EKPiece* start = nullptr;
    const EKPiece* end = nullptr;
    TableLayout* enclosing = nullptr;
    std::vector<std::unique_ptr<TableRow>> rows;
    std::vector<std::unique_ptr<TableCell>> cells;  // owns every cell
    std::vector<TableCell*> spanning;
    std::vector<TableCell*> occupant;  // per column: the spanning cell over it
    int32_t columnCount = 0;
    std::vector<TableColumn> columns;
    int32_t currentColumn = 0;
    TableRow* currentRow = nullptr;
    TableCell* currentCell = nullptr;
    uint8_t separate = 0;
    double spacingX = 0, spacingY = 0;
    int32_t rowCount = 0;
};

// Column percentages from the cells' percents and demands (steps without
// positions); exposed for the case tables.
void ComputeColumnPercents(TableLayout* table);
// Left and right paddings of a cell `width` wide, scaled down to 40 % of it together.
void ScaleCellPaddings(double width, double* left, double* right);
// The width a text of `characters` in `fontSize`-pixel type asks of its column.
double TextDemand(int32_t characters, double fontSize);
