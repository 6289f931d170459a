// The "Table" element: grid, parts, content and rows of cells.
#include "base/TextFormat.h"
#include "base/XmlWriter.h"
#include "kernel/FamilyHooks.h"
#include "objects/ObjectXml.h"
#include "objects/TableObjects.h"
#include "qob/QOBReturnCodes.h"

namespace {

// Codes for input the writer refuses, kept apart from QOB_E_FAIL, which here covers failed writer
// calls, missing objects and bad grid values.
constexpr int32_t kBadSize = 4170;
constexpr int32_t kBadGrid = 4171;
constexpr int32_t kNoRow = 4172;
constexpr int32_t kNoCell = 4173;
constexpr int32_t kBadPart = 4174;

// The grid's values: the first is 1, the others at least 0.0001.
int32_t WriteGridGroup(IXmlWriter* writer, const char16_t* name, const CQOBTable::Grid& grid)
{
    // No values were given, only a count; the group attribute is then left out and this counts as
    // success.
    if (grid.values.empty())
        return QOB_OK;
    // The values are relative to the first unit. For example 1, 0.5, 2 is accepted, while 2, 1, 4
    // fails because it does not start with 1.
    if (!NearlyEqual(grid.values[0], 1.0, kTolerance))
        return QOB_E_FAIL;
    for (size_t i = 1; i < grid.values.size(); ++i) {
        if (grid.values[i] < kTolerance)
            return QOB_E_FAIL;
    }
    CWideString text;
    FormatRealArray(text, static_cast<int32_t>(grid.values.size()), grid.values.data());
    return WriteAttributeString(writer, name, text) != 0 ? QOB_E_FAIL : QOB_OK;
}

int32_t WriteInfo(IXmlWriter* writer, const std::array<std::optional<TableInfoPart>, 4>& info)
{
    static const char16_t* const names[] = {u"Header", u"Footer", u"FirstCol", u"LastCol"};
    bool any = false;
    // Looks for a set part first, so that a table without any does not get an empty "TableInfo"
    // element.
    for (const auto& part : info)
        any = any || part.has_value();
    if (!any)
        return QOB_OK;
    if (writer->StartElement(u"TableInfo") != 0)
        return QOB_E_FAIL;
    // The index is the part number from SetTableInfo, so names must stay in the order of those
    // numbers.
    for (size_t i = 0; i < info.size(); ++i) {
        if (!info[i])
            continue;
        const TableInfoPart& part = *info[i];
        // Sizes count grid units and start at 1, positions start at 0: width 2, height 1 at 0, 0
        // passes, while a width of 0 gives kBadPart.
        if (part.width < 1 || part.height < 1 || part.x < 0 || part.y < 0)
            return kBadPart;
        if (writer->StartElement(names[i]) != 0 || WriteAttributeInt(writer, u"Width", part.width) != 0 ||
            WriteAttributeInt(writer, u"Height", part.height) != 0 || WriteAttributeInt(writer, u"X", part.x) != 0 ||
            WriteAttributeInt(writer, u"Y", part.y) != 0 || writer->EndElement(names[i]) != 0)
            return QOB_E_FAIL;
    }
    return writer->EndElement(u"TableInfo") != 0 ? QOB_E_FAIL : QOB_OK;
}

// Used for the table and for each of its cells. A null list fails, so GetContent must have been
// called on every one of them, even where there is nothing to show.
int32_t WriteContent(IXmlWriter* writer, IQOBLayerList* content, int32_t subset, int32_t version)
{
    if (content == nullptr)
        return QOB_E_FAIL;
    if (writer->StartElement(u"Content") != 0)
        return QOB_E_FAIL;
    int32_t code = WriteLayerList(writer, content, subset, version);
    if (code != QOB_OK)
        return code;
    return writer->EndElement(u"Content") != 0 ? QOB_E_FAIL : QOB_OK;
}

// Checks the row and the start columns of its cells against the grid counts. Starts are
// zero-based: with 3 columns and 4 rows, a cell may start at 0 to 2 and a row at 0 to 3, and the
// row's height may be 1 to 4. The defaults of -1 fail here.
bool FitsGrid(const CQOBTableRow& row, int32_t columns, int32_t rows)
{
    if (row.m_maxHeight < 1 || row.m_maxHeight > rows || row.m_startGridH < 0 || row.m_startGridH >= rows)
        return false;
    for (const auto& cell : row.m_cells) {
        if (cell->m_startGridV < 0 || cell->m_startGridV >= columns)
            return false;
    }
    return true;
}

int32_t WriteTableCell(IXmlWriter* writer, const CQOBTableCell& cell, int32_t subset, int32_t version)
{
    if (!cell.m_class.IsEmpty() && WriteAttributeString(writer, u"Class", cell.m_class) != 0)
        return QOB_E_FAIL;
    if (WriteAttributeInt(writer, u"StartGridV", cell.m_startGridV) != 0)
        return QOB_E_FAIL;
    // The "Spans" element holds the main span first and then the extra ones. AddSpanEx accepts
    // extra spans only once a main span is set, so none are lost by testing m_span alone.
    if (cell.m_span) {
        if (writer->StartElement(u"Spans") != 0 || writer->StartElement(u"Span") != 0 ||
            WriteAttributeInt(writer, u"Width", cell.m_span->width) != 0 ||
            WriteAttributeInt(writer, u"Height", cell.m_span->height) != 0 || writer->EndElement(u"Span") != 0)
            return QOB_E_FAIL;
        for (const auto& span : cell.m_spans) {
            if (writer->StartElement(u"SpanEx") != 0 || WriteAttributeInt(writer, u"Width", span->width) != 0 ||
                WriteAttributeInt(writer, u"Height", span->height) != 0 || WriteAttributeInt(writer, u"X", span->x) != 0 ||
                WriteAttributeInt(writer, u"Y", span->y) != 0 || writer->EndElement(u"SpanEx") != 0)
                return QOB_E_FAIL;
        }
        if (writer->EndElement(u"Spans") != 0)
            return QOB_E_FAIL;
    }
    return WriteContent(writer, cell.m_content, subset, version);
}

// Fills an open "Row" element. WriteTableElement calls FitsGrid first, so the positions are
// already checked, and a height below 1 does not get this far.
int32_t WriteTableRow(IXmlWriter* writer, const CQOBTableRow& row, int32_t subset, int32_t version)
{
    if (row.m_maxHeight > 0 && WriteAttributeInt(writer, u"MaxHeight", row.m_maxHeight) != 0)
        return QOB_E_FAIL;
    if (WriteAttributeInt(writer, u"StartGridH", row.m_startGridH) != 0)
        return QOB_E_FAIL;
    // A row must have at least one cell.
    if (row.m_cells.empty())
        return kNoCell;
    for (const auto& cell : row.m_cells) {
        if (writer->StartElement(u"Cell") != 0)
            return QOB_E_FAIL;
        int32_t code = WriteTableCell(writer, *cell, subset, version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"Cell") != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}

}  // namespace

// Fills an open "Table" element. The order matters: attributes of the graphic unit, the size and
// the grids go first, because no attribute can be added once a child element has been started. The
// children then follow as graphic unit, title, description, info, content and rows. Limits are
// checked along the way, so on failure part of the element has already been written.
int32_t WriteTableElement(IXmlWriter* writer, CQOBTable* table, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (table == nullptr || table->GetGraphicPart() == nullptr)
        return QOB_E_FAIL;
    const CQOBTable& t = *table;
    int32_t code = WriteGraphicUnitAttributes(writer, table->GetGraphicPart());
    if (code != QOB_OK)
        return code;
    // Catches a table whose size was not set, as both default to 0.
    if (t.m_width <= 0.0 || t.m_height <= 0.0)
        return kBadSize;
    if (WriteAttrDouble(writer, u"Width", t.m_width) != 0 || WriteAttrDouble(writer, u"Height", t.m_height) != 0)
        return QOB_E_FAIL;
    // Also reached when SetGrid ran out of memory, since it then sets the count to 0.
    if (t.m_gridV.count < 1 || t.m_gridH.count < 1)
        return kBadGrid;
    if (WriteAttributeInt(writer, u"GridV", t.m_gridV.count) != 0 || WriteAttributeInt(writer, u"GridH", t.m_gridH.count) != 0)
        return QOB_E_FAIL;
    // Each step runs only if the one before succeeded; the first failing code is kept and returned
    // below. The grid groups are attributes and so must precede WriteGraphicUnitChildren.
    code = WriteGridGroup(writer, u"GridVGroup", t.m_gridV);
    if (code == QOB_OK)
        code = WriteGridGroup(writer, u"GridHGroup", t.m_gridH);
    if (code == QOB_OK)
        code = WriteGraphicUnitChildren(writer, table->GetGraphicPart(), subset, version);
    if (code != QOB_OK)
        return code;
    if (!t.m_title.IsEmpty() && WriteTextElement(writer, u"Title", t.m_title) != 0)
        return QOB_E_FAIL;
    if (!t.m_description.IsEmpty() && WriteTextElement(writer, u"Description", t.m_description) != 0)
        return QOB_E_FAIL;
    // Same chain as above: content is written only after the info parts succeeded.
    code = WriteInfo(writer, t.m_info);
    if (code == QOB_OK)
        code = WriteContent(writer, t.m_content, subset, version);
    if (code != QOB_OK)
        return code;
    if (t.m_rows.empty())
        return kNoRow;
    for (const auto& row : t.m_rows) {
        if (writer->StartElement(u"Row") != 0)
            return QOB_E_FAIL;
        // Checked row by row, so the rows before a bad one have already been written when kBadGrid
        // is returned.
        if (!FitsGrid(*row, t.m_gridV.count, t.m_gridH.count))
            return kBadGrid;
        code = WriteTableRow(writer, *row, subset, version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"Row") != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}
