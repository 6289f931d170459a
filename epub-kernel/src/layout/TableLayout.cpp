// Tables: collected into rows and cells, columns sized from percentages or
// content demands, rows laid out on the page cursor (cells measured, the row
// given its tallest cell's height, cells laid out with their vertical
// alignment), cell borders and backgrounds emitted. Tables nested in cells
// follow their parent.
#include "layout/TableLayout.h"

#include "layout/ImageSizing.h"
#include "package/PageDocument.h"
#include "page/SvgContent.h"
#include "style/Lengths.h"
#include "style/StyleRecord.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int32_t kTagTr = 87, kTagTd = 81, kTagTh = 84;
constexpr int32_t kUnitPercent = 6;
// Any other vertical alignment is treated as centred by FinishCell.
constexpr int32_t kAlignTop = 2, kAlignBottom = 4;

// A cell's spans from its record, within the column cap.
void ReadSpans(TableCell* cell, const EKPiece* piece)
{
    if (const auto* record = dynamic_cast<const EKCellRecord*>(piece->payload.get())) {
        // A colspan of 0 or less counts as 1. A piece without a cell record keeps the cell's
        // default spans.
        cell->columnSpan = std::clamp(record->colspan, 1, kMaxTableColumns);
        cell->rowSpan = std::max(record->rowspan, 1);
    }
}

// Moves `column` right past the spanning cells over it.
int32_t FreeColumn(const TableLayout& table, int32_t column)
{
    while (column < kMaxTableColumns) {
        const TableCell* over = table.occupant[static_cast<std::size_t>(column)];
        if (!over)
            break;
        // Jumps past the whole spanning cell: one at column 1 that is 3 wide gives column 4. The
        // result can reach the cap, which the caller must handle.
        column = over->column + over->columnSpan;
    }
    return column;
}

// The width in pixels that a piece would like, used to share the table's width among columns.
// Pieces without a measurable width count as 0.
double PieceDemand(const EKLayoutContext& context, CJOVBookCallBack* callback, const EKPiece* piece)
{
    // Ten times the whole-pixel base font size: 16.5 pixels give 160. It stands in for images and
    // drawings whose width comes out at 1 or less.
    const double fallback = 10 * std::trunc(PointsToPixels(context, context.baseFontSize * context.fontScale));
    switch (piece->kind) {
    case EK_PIECE_TEXT:
        if (const auto* content = dynamic_cast<const EKRunContent*>(piece->payload.get()))
            return TextDemand(content->text.GetLength(), FontSizePixels(context, piece->style));
        return 0;
    case EK_PIECE_IMAGE: {
        const auto* content = dynamic_cast<const EKRunContent*>(piece->payload.get());
        if (!content || !content->image)
            return 0;
        const EKImageSize size = ImageSize(context, callback, content->image.get(), piece->style, 0, 0);
        if (!size.known)
            return 0;
        return size.width <= 1 ? fallback : size.width;
    }
    case EK_PIECE_SVG: {
        const auto* drawing = dynamic_cast<const EKSvgContext*>(piece->payload.get());
        // No column width exists yet, so 0 is passed as the base for relative widths.
        const double width = drawing ? ResolveLength(context, piece->style, 0, drawing->width) : 0;
        return width <= 1 ? fallback : width;
    }
    default:
        return 0;
    }
}

}  // namespace

// Grows linearly for short text and with the square root beyond 20 characters, so long paragraphs
// do not take the whole table. At 16 pixels, 10 characters ask for 192 and 120 characters for 480.
double TextDemand(int32_t characters, double fontSize)
{
    if (characters < 20)
        return fontSize * (characters + 2);
    return fontSize * (20 + std::sqrt(static_cast<double>(characters - 20)));
}

void ScaleCellPaddings(double width, double* left, double* right)
{
    if (width <= 5) {
        *left = *right = 0;
        return;
    }
    if (width < 200) {
        // Keeps both paddings together within 40 percent of a narrow cell. With a width of 100 and
        // 40 on each side, g is 2 and each becomes 20. Cells of 200 or more are left alone.
        const double g = (*left + *right) * 2.5 / width;
        if (g >= 1) {
            *left /= g;
            *right /= g;
        }
    }
}

// Gives each column its share of the width. Stated percentages are used when enough columns have
// them and they add up sensibly; otherwise the shares follow the content demands.
void ComputeColumnPercents(TableLayout* table)
{
    const int32_t n = table->columnCount;
    if (n < 1)
        return;
    std::vector<TableColumn>& columns = table->columns;
    int32_t raised = 0;
    double total = 0, demand = 0;
    for (const auto& cell : table->cells) {
        const int32_t c = cell->column;
        if (c < 0 || c >= n)
            continue;
        if (cell->percent > columns[static_cast<std::size_t>(c)].percent) {
            columns[static_cast<std::size_t>(c)].percent = cell->percent;
            ++raised;
            // A spanning cell's percentage is noted on its first column but left out of the total.
            if (cell->columnSpan < 2)
                total += cell->percent;
        }
        // A cell that spans rows weighs more, in proportion to the rows it covers.
        const double d = cell->preferred * cell->rowSpan;
        demand += d;
        if (cell->columnSpan < 2) {
            columns[static_cast<std::size_t>(c)].demand += d;
        } else {
            // The demand is split evenly over the spanned columns: 300 over three columns adds 100
            // to each.
            const int32_t last = std::min(c + cell->columnSpan, n);
            for (int32_t k = c; k < last; ++k)
                columns[static_cast<std::size_t>(k)].demand += d / cell->columnSpan;
        }
    }
    // Percentages count only if at least half as many raises as columns were seen and the total
    // lies between 3 and 100.
    if (2 * raised >= n && total >= 3 && total <= 100) {
        int32_t m = n;
        double rest = 100;
        for (const TableColumn& column : columns)
            if (column.percent > 3) {
                --m;
                rest -= column.percent;
            }
        if (m == 0 || rest > 97)
            return;
        // The remainder is shared by the columns without a real percentage, if each gets more than
        // 3. Four columns, two of them at 40 and 20, leave 40, so the others get 20 each.
        // Otherwise the demands below decide.
        if (rest > 3.0 * m) {
            for (TableColumn& column : columns)
                if (column.percent <= 3)
                    column.percent = rest / m;
            return;
        }
    }
    for (TableColumn& column : columns) {
        // No column starts below a fifteenth of the total. With demands 10 and 290, the first is
        // raised to 20 and the total to 310, giving about 6.5 and 93.5 percent.
        if (column.demand * 15 < demand) {
            const double least = demand / 15;
            demand += least - column.demand;
            column.demand = least;
        }
    }
    for (TableColumn& column : columns)
        column.percent = demand > 3 ? column.demand * 100 / demand : 100.0 / n;
}

// Reads pieces from a table's start and returns the index of the outermost table's end piece, or
// the piece count if it never closes. Nested tables are appended after their parent, and layout
// follows that order.
std::size_t CEKLayoutProcessor::CollectTable(const PieceRefs& pieces, std::size_t index,
                                             std::vector<std::unique_ptr<TableLayout>>* tables)
{
    const EKLayoutContext& context = *m_context;
    TableLayout* table = nullptr;
    for (; index < pieces.size(); ++index) {
        EKPiece* piece = pieces[index];
        const int32_t kind = piece->kind;
        if (kind == EK_PIECE_TABLE) {
            auto made = std::make_unique<TableLayout>();
            made->start = piece;
            made->enclosing = table;
            made->occupant.assign(kMaxTableColumns, nullptr);
            const EKStyleRecord* style = piece->style;
            if (style && style->table && style->table->collapse == 1) {
                made->separate = 1;
                made->spacingX = std::max(ResolveLength(context, style, 1, style->table->spacingX), 0.0);
                made->spacingY = std::max(ResolveLength(context, style, 1, style->table->spacingY), 0.0);
            }
            // The raw pointer stays valid as the vector grows, because the table itself lives on
            // the heap.
            table = made.get();
            tables->push_back(std::move(made));
        } else if (!table) {
            break;
        } else if (kind == EK_PIECE_TABLE + 1) {
            // A kind one above the opening kind marks the closing piece.
            table->end = piece;
            if (!table->enclosing)
                return index;
            // Collecting goes on in the parent, whose current row and cell are still open.
            table = table->enclosing;
        } else if (kind == EK_PIECE_TABLE_PART && piece->tag == kTagTr) {
            auto row = std::make_unique<TableRow>();
            row->start = piece;
            row->index = table->rowCount;
            // Copied before this row's own cells are read, so it holds only cells reaching down
            // from earlier rows.
            row->spanning = table->spanning;
            table->currentRow = row.get();
            table->currentColumn = 0;
            table->currentCell = nullptr;
            table->rows.push_back(std::move(row));
        } else if (kind == EK_PIECE_TABLE_PART && (piece->tag == kTagTd || piece->tag == kTagTh) &&
                   table->currentRow) {
            auto cell = std::make_unique<TableCell>();
            cell->start = piece;
            cell->row = table->currentRow->index;
            ReadSpans(cell.get(), piece);
            // Cells beyond the cap share the last column and span no rows.
            cell->column = FreeColumn(*table, table->currentColumn);
            if (cell->column >= kMaxTableColumns) {
                cell->column = kMaxTableColumns - 1;
                cell->rowSpan = 1;
            }
            // Trims the span at the cap, so the occupant slots written below stay in range.
            cell->columnSpan = std::min(cell->columnSpan, kMaxTableColumns - cell->column);
            table->columnCount = std::max(table->columnCount, cell->column + cell->columnSpan);
            // Stays at the cell's first column until its closing piece adds the span.
            table->currentColumn = cell->column;
            if (const EKStyleRecord* style = piece->style; style && style->box) {
                if (style->box->width.unit == kUnitPercent && style->box->width.value > 0)
                    cell->percent = style->box->width.value;
                cell->verticalAlign = style->box->verticalAlign;
            }
            // Only cells that span rows block columns for later rows; within a row currentColumn
            // is enough.
            if (cell->rowSpan > 1) {
                table->spanning.push_back(cell.get());
                for (int32_t k = 0; k < cell->columnSpan; ++k)
                    table->occupant[static_cast<std::size_t>(cell->column + k)] = cell.get();
            }
            table->currentCell = cell.get();
            table->currentRow->cells.push_back(cell.get());
            table->cells.push_back(std::move(cell));
        } else if (kind == EK_PIECE_TABLE_PART + 1 && (piece->tag == kTagTd || piece->tag == kTagTh)) {
            if (TableCell* cell = table->currentCell) {
                cell->end = piece;
                table->currentColumn += std::max(cell->columnSpan, 1);
            } else {
                table->currentColumn += 1;
            }
            table->currentColumn = std::min(table->currentColumn, kMaxTableColumns);
            table->currentCell = nullptr;
        } else if (kind == EK_PIECE_TABLE_PART + 1 && piece->tag == kTagTr) {
            const int32_t row = table->rowCount;
            auto& spanning = table->spanning;
            for (auto it = spanning.begin(); it != spanning.end();) {
                TableCell* cell = *it;
                // A cell in row 2 with a row span of 3 is released when row 4 closes, since 2 + 3
                // <= 4 + 1.
                if (cell->row + cell->rowSpan <= row + 1) {
                    for (int32_t k = 0; k < cell->columnSpan; ++k)
                        if (table->occupant[static_cast<std::size_t>(cell->column + k)] == cell)
                            table->occupant[static_cast<std::size_t>(cell->column + k)] = nullptr;
                    it = spanning.erase(it);
                } else {
                    ++it;
                }
            }
            if (table->currentRow)
                table->currentRow->end = piece;
            table->currentRow = nullptr;
            table->currentCell = nullptr;
            // Counts closed rows, so a row's index is the number of rows closed before it.
            ++table->rowCount;
            table->currentColumn = 0;
        } else if (kind != EK_PIECE_TABLE_PART && kind != EK_PIECE_TABLE_PART + 1 && table->currentCell) {
            // Content goes to the innermost open table, so pieces of a nested table are not added
            // to the parent's cell.
            TableCell* cell = table->currentCell;
            cell->content.push_back(piece);
            // The widest single piece decides the demand; widths are not added up.
            cell->preferred = std::max(cell->preferred, PieceDemand(context, context.callback, piece));
        }
    }
    return index;
}

void CEKLayoutProcessor::ComputeColumnWidths(TableLayout* table)
{
    const int32_t n = table->columnCount;
    table->columns.assign(static_cast<std::size_t>(std::max(n, 0)), TableColumn{});
    ComputeColumnPercents(table);
    PageCursor* page = m_cursor;
    double x = 0, width = 0;
    // Inside an open block the table fills that block's content area, otherwise the page between
    // its margins.
    if (!page->openBlocks.empty()) {
        const BlockBox& block = *page->openBlocks.back();
        x = block.left + block.padding[0];
        width = block.right - x - block.padding[2];
    } else {
        x = page->pageX0 + page->leftMargin;
        width = std::fabs(page->pageX1 - page->pageX0) - page->leftMargin - page->rightMargin;
    }
    if (table->separate)
        width -= (n + 1) * table->spacingX;
    for (TableColumn& column : table->columns) {
        if (table->separate)
            x += table->spacingX;
        column.x0 = x;
        x += width * column.percent / 100;
        column.x1 = x;
    }
}

// Sets the cell's box from its columns and prepares its cursor for measuring. The column edges
// must be computed first, and there must be at least one column.
void CEKLayoutProcessor::PlaceCell(TableLayout* table, TableCell* cell)
{
    const std::size_t first = static_cast<std::size_t>(cell->column);
    // Index of the last column covered, inclusive.
    const std::size_t last = std::min(first + static_cast<std::size_t>(cell->columnSpan), table->columns.size()) - 1;
    const double x0 = table->columns[first].x0, x1 = table->columns[last].x1;
    BlockBox& box = cell->box;
    box.piece = cell->start;
    box.style = cell->start->style;
    box.left = x0;
    box.right = x1;
    const double w = x1 - x0;
    if (const EKStyleRecord* style = box.style; style && style->padding) {
        box.padding[0] = ResolveLength(*m_context, style, w, style->padding->left);
        box.padding[1] = ResolveLength(*m_context, style, w, style->padding->top);
        box.padding[2] = ResolveLength(*m_context, style, w, style->padding->right);
        box.padding[3] = ResolveLength(*m_context, style, w, style->padding->bottom);
        // Each padding is held between 0 and the page's content height, or 1 if that is smaller.
        for (double& p : box.padding)
            p = std::clamp(p, 0.0, std::max(m_cursor->contentHeight, 1.0));
    }
    // Comes after resolving the lengths and before the cursor edges are derived from the paddings.
    ScaleCellPaddings(w, &box.padding[0], &box.padding[2]);
    PageCursor& cursor = cell->cursor;
    CopyPageGeometry(&cursor, *m_cursor);
    cursor.left = x0 + box.padding[0];
    cursor.right = x1 - box.padding[2];
    // Starting from 0 makes y equal to the content's height once the cell has been measured.
    cursor.y = 0;
    cursor.pendingMargin = 0;
}

// Lays out a measured cell for real and moves the row's end down if the cell reaches further.
// Expects the cursor at the row's top plus the cell's top padding.
void CEKLayoutProcessor::FinishCell(TableCell* cell, int32_t* page, double* bottom)
{
    PageCursor& cursor = cell->cursor;
    // Space left for vertical alignment. A row height of 100, paddings of 5 and 5 and content of
    // 30 leave 60: bottom alignment moves by 60, centring by 30.
    const double free = std::max(cell->rowHeight - cell->box.padding[1] - cell->box.padding[3] - cell->measured, 0.0);
    if (cell->verticalAlign == kAlignBottom)
        cursor.y += free;
    else if (cell->verticalAlign != kAlignTop)
        cursor.y += free / 2;
    cursor.openBlocks.clear();
    int32_t index = 0;
    LayoutPieces(&cell->box, cell->content, &cursor, &index, false);
    NormalizeCursor(&cursor);
    // Pages are compared first, since a small y on a later page still lies further down.
    if (cursor.page > *page || (cursor.page == *page && cursor.y > *bottom)) {
        *page = cursor.page;
        *bottom = cursor.y;
    }
}

// Each row is handled in two passes: its cells are measured to find the height, then those ending
// in the row are placed and their boxes emitted. A cell spanning rows waits until its last row.
void CEKLayoutProcessor::LayoutTableRows(TableLayout* table)
{
    PageCursor* page = m_cursor;
    if (table->columns.empty())
        return;
    const std::size_t rowCount = table->rows.size();
    for (std::size_t r = 0; r < rowCount; ++r) {
        TableRow& row = *table->rows[r];
        page->y += table->spacingY;
        NormalizeCursor(page);
        double height = 0;
        for (TableCell* cell : row.cells) {
            PlaceCell(table, cell);
            int32_t index = 0;
            LayoutPieces(&cell->box, cell->content, &cell->cursor, &index, true);
            cell->measured = cell->cursor.y;
            // Cells that span rows do not stretch their first row here; they count in the row
            // where they end.
            if (cell->rowSpan == 1)
                height = std::max(height, cell->box.padding[1] + cell->measured + cell->box.padding[3]);
            // Measuring moved the cursor and may have left blocks and pieces on it, so it is reset
            // to the cell's real place on the page.
            PageCursor& cursor = cell->cursor;
            cursor.openBlocks.clear();
            cursor.pendingPieces.clear();
            cursor.page = page->page;
            cursor.left = cell->box.left + cell->box.padding[0];
            cursor.right = cell->box.right - cell->box.padding[2];
            cursor.y = cell->box.padding[1] + page->y;
            cursor.pendingMargin = 0;
            cell->box.firstPage = page->page;
            cell->box.top = page->topMargin + page->y;
        }
        // Cells still spanning at the last row end there, so that their text is laid out.
        const bool lastRow = r + 1 == rowCount;
        const auto endsHere = [&](const TableCell* cell) {
            // A cell in row 1 with a row span of 3 ends in row 3.
            return lastRow || cell->row + cell->rowSpan - 1 <= row.index;
        };
        // Cells from earlier rows. Those starting in this row join only if it is the last, as no
        // later row would finish them.
        std::vector<TableCell*> spanning = row.spanning;
        if (lastRow)
            for (TableCell* cell : row.cells)
                if (cell->rowSpan > 1)
                    spanning.push_back(cell);
        for (const TableCell* cell : spanning)
            if (endsHere(cell))
                height = std::max(height, cell->box.padding[1] + cell->measured + cell->box.padding[3]);
        int32_t bottomPage = page->page;
        double bottom = page->y + height;
        // Folds a bottom beyond the page onto later pages. With a content height of 800 and a top
        // margin of 50, 1700 becomes 100 two pages on. The check on the content height keeps the
        // loop from running forever.
        if (page->contentHeight > kLayoutTolerance)
            while (bottom > page->contentHeight + page->topMargin + kLayoutTolerance) {
                bottom -= page->contentHeight;
                ++bottomPage;
            }
        std::vector<TableCell*> finished;
        for (TableCell* cell : row.cells)
            if (cell->rowSpan == 1) {
                cell->rowHeight = height;
                finished.push_back(cell);
            } else if (!lastRow) {
                // Starts the sum for a spanning cell; the rows below add to it.
                cell->rowHeight = height;
            }
        for (TableCell* cell : spanning) {
            if (cell->done)
                continue;
            // Adds the spacing and this row: 40 so far, a spacing of 5 and a row of 30 give 75.
            cell->rowHeight = cell->row == row.index ? height : cell->rowHeight + table->spacingY + height;
            if (endsHere(cell))
                finished.push_back(cell);
        }
        for (std::size_t k = 0; k < finished.size(); ++k) {
            finished[k]->done = 1;
            // Passes a break mark to the first structure record opened in this row's finished
            // cells.
            if (k == 0)
                finished[k]->cursor.breakMark = 1;
            FinishCell(finished[k], &bottomPage, &bottom);
        }
        // Boxes wait until all cells are laid out, because FinishCell may still move the shared
        // bottom down.
        for (TableCell* cell : finished) {
            cell->box.lastPage = bottomPage;
            cell->box.bottom = page->topMargin + bottom;
            EmitBox(DecorationBox{cell->box.left, cell->box.right, cell->box.firstPage, cell->box.lastPage,
                                  cell->box.top, cell->box.bottom},
                    page, cell->box.style, 0);
        }
        // The next row starts below the tallest finished cell, on the page where it ended.
        page->y = bottom + table->spacingY;
        page->page = bottomPage;
        NormalizeCursor(page);
    }
}

int32_t CEKLayoutProcessor::LayoutTable(const PieceRefs& pieces, std::size_t start)
{
    std::vector<std::unique_ptr<TableLayout>> tables;
    // If collecting runs out of memory this value stays, and the flow skips to the last piece.
    std::size_t end = pieces.size();
    try {
        end = CollectTable(pieces, start, &tables);
        // Parents come before the tables nested in them, and each starts where the previous one
        // left the page cursor.
        for (const auto& table : tables) {
            NormalizeCursor(m_cursor);
            ComputeColumnWidths(table.get());
            LayoutTableRows(table.get());
        }
    } catch (const std::bad_alloc&) {
    }
    // The flow meets the table's end piece next and closes its block.
    return static_cast<int32_t>(std::min(end, pieces.size())) - 1;
}
