/*
 * Holds a table in memory as rows of cells over a vertical and a horizontal grid, until it is
 * written as XML. Setters mostly store what they are given, and the limits are checked when
 * WriteTableElement runs, so a half-filled table is allowed but cannot be written. Rows come from
 * AddTableRow and cells from AddTableCell; the returned pointers belong to the table. Contents are
 * created on the first GetContent call and can be released before the table itself is destroyed.
 */
#pragma once
// CQOBTable: the table resource (kind 14) with its rows (CQOBTableRow) and
// their cells (CQOBTableCell); the table owns its rows, a row its cells,
// and each of table and cell its content. WriteTableElement fills an open
// "Table" element.
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "base/WideString.h"
#include "objects/GraphicResource.h"
#include "qob/objects/Table.h"

class CQOBTableCell final : public IQOBTableCell
{
public:
    explicit CQOBTableCell(QOBDocumentKey key) : m_documentKey(key) {}
    ~CQOBTableCell() override;
    // The cell destroys m_content in its destructor, so a copy would destroy the same list twice.
    CQOBTableCell(const CQOBTableCell&) = delete;
    CQOBTableCell& operator=(const CQOBTableCell&) = delete;

    void SetClass(const char16_t* className) override;
    void SetStartGridV(int32_t column) override { m_startGridV = column; }
    IQOBLayerList* GetContent() override;
    void SetSpan(const TableSpan* span) override;
    TableSpanEx* AddSpanEx(const TableSpanEx* span) override;

    // Destroys the content (and with it its references on page objects).
    void ReleaseContent();

    QOBDocumentKey m_documentKey;
    CWideString m_class;
    // Zero-based column. The default of -1 is refused by the writer, so each cell needs
    // SetStartGridV.
    int32_t m_startGridV = -1;
    // Without a main span, AddSpanEx returns nullptr and no "Spans" element is written.
    std::optional<TableSpan> m_span;
    std::vector<std::unique_ptr<TableSpanEx>> m_spans;
    IQOBLayerList* m_content = nullptr;
};

class CQOBTableRow final : public IQOBTableRow
{
public:
    explicit CQOBTableRow(QOBDocumentKey key) : m_documentKey(key) {}

    void SetMaxHeight(int32_t height) override { m_maxHeight = height; }
    void SetStartGridH(int32_t row) override { m_startGridH = row; }
    IQOBTableCell* AddTableCell() override;

    QOBDocumentKey m_documentKey;
    // The default of 1 passes the writer's check for any valid grid, while the start row below
    // must be set explicitly because -1 is refused.
    int32_t m_maxHeight = 1;
    int32_t m_startGridH = -1;
    std::vector<std::unique_ptr<CQOBTableCell>> m_cells;
};

class CQOBTable final : public TGraphicResource<IQOBTable>
{
public:
    CQOBTable() : TGraphicResource(QOB_KIND_TABLE) {}
    ~CQOBTable();

    void SetWidth(double width) override { m_width = width; }
    void SetHeight(double height) override { m_height = height; }
    void SetGridV(int32_t count, const double* values) override { SetGrid(m_gridV, count, values); }
    void SetGridH(int32_t count, const double* values) override { SetGrid(m_gridH, count, values); }
    void SetTitle(const char16_t* title) override;
    void SetDescription(const char16_t* description) override;
    void SetTableInfo(int32_t part, const TableInfoPart* info) override;
    IQOBLayerList* GetContent() override;
    IQOBTableRow* AddTableRow() override;
    void GetElementNames(CWideString& group, CWideString& element) override;

    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;
    void GetDependencies(std::vector<int32_t>& ids) override;
    void ReleaseHeldObjects() override;

    // A grid: the number of units and, when given, their values.
    struct Grid {
        // May be above 0 while values is empty; when values are present there are exactly count of
        // them.
        int32_t count = 0;
        std::vector<double> values;
    };

private:
    // The writer reads the private fields directly; rows and cells need no such access, as their
    // fields are public.
    friend int32_t WriteTableElement(IXmlWriter* writer, CQOBTable* table, int32_t subset, int32_t version);
    static void SetGrid(Grid& grid, int32_t count, const double* values);

    // Both sizes must be set above 0 before writing, since the defaults are refused.
    double m_width = 0.0;
    double m_height = 0.0;
    Grid m_gridV;
    Grid m_gridH;
    CWideString m_title;
    CWideString m_description;
    // Indexed by the part number given to SetTableInfo; an empty entry is left out of the XML.
    std::array<std::optional<TableInfoPart>, 4> m_info;
    IQOBLayerList* m_content = nullptr;
    std::vector<std::unique_ptr<CQOBTableRow>> m_rows;
};

int32_t WriteTableElement(IXmlWriter* writer, CQOBTable* table, int32_t subset, int32_t version);
