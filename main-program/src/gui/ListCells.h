#pragma once
// What the in-place editing lists reach of their pages (merge 6050, split
// 6053, task list 6096, the template editor's font list 6123).
#include <string>

#include "FieldChecks.h"

class IListCellEditor
{
public:
    virtual ~IListCellEditor() = default;
    // The action of a double-click, with the clicked row.
    virtual void EditCell(ListCellAction action, long row) = 0;
};

class IPageCellStore
{
public:
    virtual ~IPageCellStore() = default;
    // The in-place field's text for its cell (6052 merge, 6054 split).
    virtual void StorePageCell(int fieldId, long row, int column, const std::u16string& text) = 0;
};
