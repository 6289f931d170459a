// The table resource with its rows and cells.
#include <new>

#include "kernel/FamilyHooks.h"
#include "objects/ContentReferences.h"
#include "objects/TableObjects.h"

namespace {

// Creates an item at the end of the list and returns a pointer that the list still owns. The items
// live on the heap, so the pointer stays valid when the vector grows. Failure of either allocation
// gives nullptr; if push_back throws, the list is unchanged and item frees the new object.
template <class T, class... Args>
T* Append(std::vector<std::unique_ptr<T>>& list, Args... args)
{
    std::unique_ptr<T> item(new (std::nothrow) T(args...));
    if (item == nullptr)
        return nullptr;
    try {
        list.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return list.back().get();
}

void AssignText(CWideString& target, const char16_t* text)
{
    if (text == nullptr)
        target.Empty();
    else
        target = text;
}

}  // namespace

CQOBTableCell::~CQOBTableCell()
{
    ReleaseContent();
}

// Resetting the pointer lets the destructor run this again after CQOBTable::ReleaseHeldObjects has
// already done so.
void CQOBTableCell::ReleaseContent()
{
    DestroyLayerList(m_content);
    m_content = nullptr;
}

void CQOBTableCell::SetClass(const char16_t* className)
{
    AssignText(m_class, className);
}

// Creates the layer list on first use. WriteContent refuses a null list, so this has to be called
// for a cell before the table is written, even if the cell stays empty.
IQOBLayerList* CQOBTableCell::GetContent()
{
    if (m_content == nullptr)
        m_content = CreateLayerList(m_documentKey);
    return m_content;
}

// A new main span drops the extra spans added for the previous one, so AddSpanEx calls must come
// after this.
void CQOBTableCell::SetSpan(const TableSpan* span)
{
    if (span == nullptr)
        return;
    m_span = *span;
    m_spans.clear();
}

TableSpanEx* CQOBTableCell::AddSpanEx(const TableSpanEx* span)
{
    if (span == nullptr || !m_span)
        return nullptr;
    return Append(m_spans, *span);
}

IQOBTableCell* CQOBTableRow::AddTableCell()
{
    return Append(m_cells, m_documentKey);
}

CQOBTable::~CQOBTable()
{
    ReleaseHeldObjects();
}

// Frees the contents of the table and its cells but keeps the rows and cells themselves, so
// pointers handed out for those stay valid.
void CQOBTable::ReleaseHeldObjects()
{
    DestroyLayerList(m_content);
    m_content = nullptr;
    for (const auto& row : m_rows) {
        for (const auto& cell : row->m_cells)
            cell->ReleaseContent();
    }
}

// A count of 0 or less leaves the old grid in place. Null values with a count of 3 give a grid of
// 3 units with no values. If the copy runs out of memory, count becomes 0, which WriteTableElement
// later reports as kBadGrid.
void CQOBTable::SetGrid(Grid& grid, int32_t count, const double* values)
{
    if (count <= 0)
        return;
    grid.values.clear();
    grid.count = count;
    if (values == nullptr)
        return;
    try {
        grid.values.assign(values, values + count);
    } catch (const std::bad_alloc&) {
        grid.count = 0;
    }
}

void CQOBTable::SetTitle(const char16_t* title)
{
    AssignText(m_title, title);
}

void CQOBTable::SetDescription(const char16_t* description)
{
    AssignText(m_description, description);
}

// part is used directly as the index into m_info, so the range check also guards the array.
void CQOBTable::SetTableInfo(int32_t part, const TableInfoPart* info)
{
    if (info == nullptr || part < QOB_TABLE_HEADER || part > QOB_TABLE_LAST_COLUMN)
        return;
    m_info[part] = *info;
}

IQOBLayerList* CQOBTable::GetContent()
{
    if (m_content == nullptr)
        m_content = CreateLayerList(GetDocumentKey());
    return m_content;
}

IQOBTableRow* CQOBTable::AddTableRow()
{
    return Append(m_rows, GetDocumentKey());
}

void CQOBTable::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"Tables";
    element = u"Table";
}

int32_t CQOBTable::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteTableElement(writer, this, subset, version);
}

void CQOBTable::GetDependencies(std::vector<int32_t>& ids)
{
    CollectPlacedUnitIds(m_content, ids);
    for (const auto& row : m_rows) {
        for (const auto& cell : row->m_cells)
            CollectPlacedUnitIds(cell->m_content, ids);
    }
}
