#pragma once
// IQOBTable: a table resource (kind 14): a grid of columns (grid v) and rows
// (grid h) inside a width and height, with an optional title and
// description, up to four marked parts (header, footer, first and last
// column), background content and rows of cells. IQOBTableRow and
// IQOBTableCell belong to their table (a row owns its cells); each cell has
// its own content and may span several grid units. Written as a "Table"
// element of the group "Tables", in subsets other than A from version 1.1
// on, after every pattern, composite graphic unit and table its content
// places.
//
// Made and owned by the document's object factory. Setters store what they
// get; a save checks the values.
#include <cstdint>

#include "qob/objects/GraphicUnit.h"

// A marked part of a table: size and position in grid units.
struct TableInfoPart {
    int32_t width;
    int32_t height;
    int32_t x;
    int32_t y;
};

// Parts of IQOBTable::SetTableInfo.
enum QOBTablePart : int32_t {
    QOB_TABLE_HEADER = 0,
    QOB_TABLE_FOOTER = 1,
    QOB_TABLE_FIRST_COLUMN = 2,
    QOB_TABLE_LAST_COLUMN = 3,
};

// The grid units a cell spans.
struct TableSpan {
    int32_t width;
    int32_t height;
};

// A further span of a cell, with its position.
struct TableSpanEx {
    int32_t width;
    int32_t height;
    int32_t x;
    int32_t y;
};

class IQOBTableCell
{
public:
    virtual ~IQOBTableCell() = default;
    // Null empties the class.
    virtual void SetClass(const char16_t* className) = 0;
    // The first grid column, from 0; a save requires one inside the grid.
    virtual void SetStartGridV(int32_t column) = 0;
    // The cell's content, made on first call; a save requires it.
    virtual IQOBLayerList* GetContent() = 0;
    // Sets the span (made on first call) and drops the further spans; null
    // is ignored.
    virtual void SetSpan(const TableSpan* span) = 0;
    // Appends a copy of a further span and returns it; null for a null
    // span, before SetSpan or when memory runs out.
    virtual TableSpanEx* AddSpanEx(const TableSpanEx* span) = 0;
};

class IQOBTableRow
{
public:
    // Grid rows spanned, 1 by default.
    virtual void SetMaxHeight(int32_t height) = 0;
    // The first grid row, from 0; a save requires one inside the grid.
    virtual void SetStartGridH(int32_t row) = 0;
    // A new cell appended; null when memory runs out. A save requires one.
    virtual IQOBTableCell* AddTableCell() = 0;
    virtual ~IQOBTableRow() = default;
};

class IQOBTable : public IQOBGraphicUnit
{
public:
    // Positive.
    virtual void SetWidth(double width) = 0;
    virtual void SetHeight(double height) = 0;
    // Number of columns and, optionally, their relative widths: the first
    // must be 1, the others at least 0.0001. A count below 1 is ignored.
    virtual void SetGridV(int32_t count, const double* values) = 0;
    // The same for the rows.
    virtual void SetGridH(int32_t count, const double* values) = 0;
    // Null empties the text.
    virtual void SetTitle(const char16_t* title) = 0;
    virtual void SetDescription(const char16_t* description) = 0;
    // Marks a part (QOBTablePart); other part numbers and null are ignored.
    virtual void SetTableInfo(int32_t part, const TableInfoPart* info) = 0;
    // The table's background content, made on first call; a save requires it.
    virtual IQOBLayerList* GetContent() = 0;
    // A new row appended; null when memory runs out. A save requires one.
    virtual IQOBTableRow* AddTableRow() = 0;
    // Group "Tables", element "Table".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};
