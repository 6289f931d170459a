/*
 * Writes a table into the start tag its caller opened and checks size, grid and rows while it
 * writes. Attributes go out first, then the common children, the texts, the info spans, the
 * table's own content and last the rows, since the writer takes its output strictly in that order.
 * Some failures are returned at once, while the row and content helpers leave theirs in the shared
 * CQuirXmlOut, whose code is the final result. As checks and output alternate, a result other than
 * 0 can leave part of the table already written.
 */
#include "serializers/TableWriter.h"

#include "base/XmlWriter.h"
#include "model/QuirGraphics.h"
#include "serializers/PageContentWriters.h"
#include "serializers/UnitWriters.h"
#include "serializers/XmlOut.h"
#include "zem/ZemResult.h"

namespace {

constexpr int32_t kTableSize = 1200;
constexpr int32_t kTableGrid = 1201;
constexpr int32_t kTableRow = 1202;
// One code for two cases, the table without rows and the row without cells, so a caller cannot
// tell them apart by it.
constexpr int32_t kNoRowOrCell = 3070;

// `placed` adds the position. A cell's main Span has just a size, while the SpanEx entries and the
// spans of TableInfo also say where they lie.
void WriteSpan(CQuirXmlOut& out, const char16_t* name, const CQuirCellSpan& span, bool placed)
{
    out.Start(name);
    out.Int(u"Width", span.Width);
    out.Int(u"Height", span.Height);
    if (placed) {
        out.Int(u"X", span.X);
        out.Int(u"Y", span.Y);
    }
    out.End(name);
}

// "Content" around the layers of a content block; 1 without one.
void WriteTableContent(CQuirXmlOut& out, const CQuirContent* content, const CQuirFileContext* context,
                       int32_t subset, int32_t version)
{
    if (!content) {
        out.Stop(ZEM_E_FAIL);
        return;
    }
    // The layers are written through the bare writer and not through `out`, so the callback's
    // result is what carries their failure back into it.
    out.Element(u"Content", [&] { return WriteLayers(out.writer, *content, context, subset, version); });
}

// Grid positions count from 0 and heights from 1. With GridH 4, StartGridH may be 0 to 3 and
// MaxHeight 1 to 4; each cell's StartGridV must lie in 0 to GridV - 1. Null cells are passed over,
// as they are when the row is written.
bool RowInGrid(const CQuirRow& row, const CQuirTable& table)
{
    if (row.MaxHeight < 1 || row.MaxHeight > table.GridH || row.StartGridH < 0 || row.StartGridH >= table.GridH)
        return false;
    for (const auto& cell : row.Cell)
        if (cell && (cell->StartGridV < 0 || cell->StartGridV >= table.GridV))
            return false;
    return true;
}

void WriteRow(CQuirXmlOut& out, const CQuirRow& row, const CQuirTable& table, const CQuirFileContext* context,
              int32_t subset, int32_t version)
{
    out.Start(u"Row");
    // Tested only while `out` is good, so that 1202 does not take the place of an earlier failure.
    if (out.Ok() && !RowInGrid(row, table)) {
        out.Stop(kTableRow);
        return;
    }
    if (row.RowNum > 0)
        out.Int(u"RowNum", row.RowNum);
    // A height of 1, the lowest that RowInGrid lets through, is left out and is what a missing
    // MaxHeight means.
    if (row.MaxHeight > 1)
        out.Int(u"MaxHeight", row.MaxHeight);
    out.Int(u"StartGridH", row.StartGridH);
    if (out.Ok() && row.Cell.empty()) {
        out.Stop(kNoRowOrCell);
        return;
    }
    for (const auto& cell : row.Cell) {
        // After a failure the remaining cells are passed over, so the first code is the one that
        // is kept.
        if (!out.Ok() || !cell)
            continue;
        out.Start(u"Cell");
        if (!cell->Class.IsEmpty())
            out.Text(u"Class", cell->Class);
        out.Int(u"StartGridV", cell->StartGridV);
        if (const CQuirSpans* spans = cell->Spans.get(); spans && out.Ok()) {
            out.Start(u"Spans");
            WriteSpan(out, u"Span", spans->Span, false);
            for (const CQuirCellSpan& extra : spans->SpanEx)
                WriteSpan(out, u"SpanEx", extra, true);
            out.End(u"Spans");
        }
        if (out.Ok())
            WriteTableContent(out, cell->Content.get(), context, subset, version);
        out.End(u"Cell");
    }
    out.End(u"Row");
}

}  // namespace

int32_t WriteTableElement(IXmlWriter* writer, const CQuirTable& table, const CQuirFileContext* context,
                          int32_t subset, int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    // Uses the caller's start tag, which is still open, so this call has to come before anything
    // that writes a child element.
    if (int32_t code = WriteGraphicAttributes(writer, table, context); code != 0)
        return code;
    CQuirXmlOut out{writer};
    // The negated comparison also refuses NaN, for which `<= 0` would be false.
    if (!(table.Width > 0) || !(table.Height > 0))
        return kTableSize;
    out.Double(u"Width", table.Width);
    out.Double(u"Height", table.Height);
    // The size attributes are already written here, so a writer failure among them is reported
    // ahead of the grid error.
    if (table.GridV < 1 || table.GridH < 1)
        return out.Ok() ? kTableGrid : out.code;
    out.Int(u"GridV", table.GridV);
    out.Int(u"GridH", table.GridH);
    if (table.GridVGroup && table.GridVGroup->GetText())
        out.Text(u"GridVGroup", CWideString(table.GridVGroup->GetText()));
    if (table.GridHGroup && table.GridHGroup->GetText())
        out.Text(u"GridHGroup", CWideString(table.GridHGroup->GetText()));
    // WriteGraphicChildren works on the bare writer and knows nothing of `out`. Without this
    // return it would go on writing after a failed attribute.
    if (!out.Ok())
        return out.code;
    if (int32_t code = WriteGraphicChildren(writer, table, subset, version); code != 0)
        return code;
    if (!table.Title.IsEmpty())
        out.TextElement(u"Title", table.Title);
    if (!table.Description.IsEmpty())
        out.TextElement(u"Description", table.Description);
    // An info object with none of its four entries would give an empty element, so it is treated
    // like a missing one.
    if (const CQuirTableInfo* info = table.TableInfo.get();
        info && (info->Header || info->Footer || info->FirstCol || info->LastCol)) {
        out.Start(u"TableInfo");
        // The list fixes the order of the elements: Header, Footer, FirstCol, LastCol, with
        // missing ones skipped.
        for (const auto& [name, span] : {std::pair{u"Header", info->Header.get()}, std::pair{u"Footer", info->Footer.get()},
                                         std::pair{u"FirstCol", info->FirstCol.get()},
                                         std::pair{u"LastCol", info->LastCol.get()}})
            if (span && out.Ok())
                WriteSpan(out, name, *span, true);
        out.End(u"TableInfo");
    }
    if (out.Ok())
        WriteTableContent(out, table.Content.get(), context, subset, version);
    // Tested after the content, so a table that lacks both its content and its rows reports the
    // missing content.
    if (out.Ok() && table.Row.empty())
        return kNoRowOrCell;
    for (const auto& row : table.Row)
        if (row && out.Ok())
            WriteRow(out, *row, table, context, subset, version);
    return out.code;
}
