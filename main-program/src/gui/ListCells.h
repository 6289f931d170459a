#pragma once
// What the in-place editing lists reach of their pages (merge 6050, split
// 6053, task list 6096, the template editor's font list 6123). A page's
// window implements these (the controls find it among their parents), or
// hands the control the object that does.
#include <string>

#include "FieldChecks.h"

class IListCellEditor
{
public:
    virtual ~IListCellEditor() = default;
    // The action of a double-click, with the clicked row (-1: none).
    virtual void EditCell(ListCellAction action, long row) = 0;
};

class IPageCellStore
{
public:
    virtual ~IPageCellStore() = default;
    // The in-place field's text for the cell it was opened on (6052 merge, 6054 split).
    virtual void CommitPageCell(int fieldId, long row, int column, const std::u16string& text) = 0;
};
