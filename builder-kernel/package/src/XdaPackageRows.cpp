// Compact rows of items: made (CXdaEntry::CompactLast, entries read from a
// file), read in place and made records again (ExpandRows).
#include <new>
#include <string_view>
#include <vector>

#include "XdaPackageImpl.h"

// Works in three passes: make records per entry, point the path lists at them, then hand them to
// the entries. Until the last pass the local vectors are their sole owner, so the one failing step
// inside the loop has to free them through drop.
int32_t CXdaPackage::ExpandRows()
{
    if (m_rowCount == 0)
        return XDA_OK;
    // Every record is made first, so that nothing changes when one cannot be.
    std::vector<std::vector<CXdaItemRecord*>> made;
    auto drop = [&made]() {
        for (auto& records : made)
            for (CXdaItemRecord* record : records)
                delete record;
    };
    try {
        made.resize(m_entries.size());
    } catch (const std::bad_alloc&) {
        return XDA_E_NO_MEMORY;
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->RowCount() == 0)
            continue;
        if (m_entries[i]->MakeRowRecords(made[i]) != XDA_OK) {
            drop();
            return XDA_E_NO_MEMORY;
        }
    }
    // A row list names its entry by its place in m_entries (OpenImpl, CompactStreamed).
    for (auto& [path, list] : m_pathMap) {
        if (!list.IsRow())
            continue;
        const uint32_t entry = list.RowEntry(), row = list.RowIndex();
        // A list whose entry or row number lies outside what was made becomes an empty list, so it
        // cannot point at a record that does not exist.
        if (entry < made.size() && row < made[entry].size())
            list.ResolveRow(made[entry][row]);
        else
            list = XdaRecordList();
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->RowCount() != 0)
            m_entries[i]->TakeRowRecords(made[i]);
    }
    m_rowCount = 0;
    return XDA_OK;
}

int32_t CXdaPackage::ExpandRowOf(const CWideString& normal, XdaPathMap::iterator& found)
{
    found = m_pathMap.find(normal);
    if (found == m_pathMap.end() || !found->second.IsRow())
        return XDA_OK;
    // Expansion covers the whole package, not just this path. The lookup is repeated so that the
    // caller gets an iterator taken after the change, even when expansion failed.
    int32_t code = ExpandRows();
    found = m_pathMap.find(normal);
    return code;
}

void CXdaPackage::CompactStreamed(CXdaEntry* entry, CXdaItemRecord* record, XdaRecordList* list)
{
    const int32_t index = entry->GetIndex();
    // The schema item stays a record: the schema state reads it.
    if (!entry->IsStreaming() || index < 0 || static_cast<size_t>(index) >= m_entries.size() ||
        m_entries[static_cast<size_t>(index)] != entry ||
        record->path.Compare(std::u16string_view(kXdaSchemaItemPath)) == 0)
        return;
    // SetRow stands for the whole list, so a list with older records behind this one must keep
    // them. The list is null when RegisterRecord kept nothing.
    if (!list || !list->IsSingle() || list->front() != record)
        return;
    uint32_t row = 0;
    // On refusal the record and its list stay as they were, and the row count is not raised.
    if (!entry->CompactLast(record, row))
        return;
    list->SetRow(static_cast<uint32_t>(index), row);
    ++m_rowCount;
}

const XdaCompactRow* CXdaPackage::RowOf(const XdaRecordList& list) const
{
    const uint32_t entry = list.RowEntry();
    return list.IsRow() && entry < m_entries.size() ? m_entries[entry]->RowAt(list.RowIndex()) : nullptr;
}

// A row is judged by its kind alone, which spares making a record for it.
bool CXdaPackage::NewestHasContent(const XdaRecordList& list) const
{
    if (list.IsRow()) {
        const XdaCompactRow* row = RowOf(list);
        return row && row->kind >= XDA_RECORD_ADDED && row->kind <= XDA_RECORD_REPLACED;
    }
    return !list.empty() && list.back()->HasContent();
}

bool CXdaPackage::IsLiveItem(const XdaRecordList& list) const
{
    // A row's record is in use.
    return list.IsRow() ? NewestHasContent(list) : !list.empty() && list.back()->inUse && list.back()->HasContent();
}

// The result belongs to m_rowRecord and lives until the next call or the next save, so callers
// must not keep or delete it. It is null for a list that is no row, for a row out of range and
// when memory runs out.
CXdaItemRecord* CXdaPackage::RowRecord(const XdaRecordList& list)
{
    m_rowRecord.reset();
    const XdaCompactRow* row = RowOf(list);
    if (!row)
        return nullptr;
    m_rowRecord.reset(new (std::nothrow) CXdaItemRecord);
    if (m_rowRecord)
        m_entries[list.RowEntry()]->MakeRowRecord(*row, *m_rowRecord);
    return m_rowRecord.get();
}

void CXdaPackage::KeepRowLayout(const XdaRecordList& list, const CXdaItemRecord& record)
{
    if (list.IsRow() && list.RowEntry() < m_entries.size())
        m_entries[list.RowEntry()]->KeepRowLayout(list.RowIndex(), record);
}
