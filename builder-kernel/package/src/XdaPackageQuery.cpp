// Queries: path kinds, listings, nodes, item information and locations, check bytes.
#include <new>

#include "XdaPackageImpl.h"
#include "XdaSaveRecords.h"
#include "base/EosStream.h"

// Answers questions about a loaded package from the path map, the node tree and the entries. Paths
// looked up in the map are normalized first, since its keys are in that form. Calls that only look
// things up take the shared lock; those that need full records take the exclusive one, because
// ExpandRows and LocateRecordData change the package. Where an item has several records they run
// from oldest to newest, so the mark is taken from the last and the location from the first.
uint8_t CXdaPackage::GetItemMark(const char16_t* path)
{
    RWLockScope lock(m_lock, RWLockShared);
    if (!m_header || m_header->version != 0x101)
        return 0;
    CWideString normal;
    if (NormalizeItemPath(path, normal) != XDA_OK)
        return 0;
    auto found = m_pathMap.find(normal);
    if (found == m_pathMap.end())
        return 0;
    if (found->second.IsRow()) {
        const XdaCompactRow* row = RowOf(found->second);
        return row ? row->mark : 0;
    }
    if (found->second.empty())
        return 0;
    return found->second.back()->mark;
}

// Returns 0 for nothing found, 1 for a folder and 2 for an item. The node tree answers unless the
// package is flat; then the sorted map has to do.
int32_t CXdaPackage::GetPathKind(const char16_t* path)
{
    RWLockScope lock(m_lock, RWLockShared);
    CWideString normal;
    if (NormalizeItemPath(path, normal) != XDA_OK)
        return 0;
    if (!m_flat) {
        CXdaPathNode* node = FindNodeImpl(normal.GetText());
        if (!node)
            return 0;
        return node->IsFolder() ? 1 : 2;
    }
    // The first key not below the path decides. With only "/doc/a.xml" stored, "/doc/a.xml"
    // matches in full length and gives 2, "/doc/" is a prefix ending in a slash and gives 1, and
    // "/doc" is a prefix without the slash and gives 0.
    auto found = m_pathMap.lower_bound(normal);
    if (found == m_pathMap.end())
        return 0;
    const XdaPath& stored = found->first;
    if (!stored.StartsWith(normal))
        return 0;
    if (stored.GetLength() == normal.GetLength())
        return 2;
    return normal.GetAt(normal.GetLength() - 1) == u'/' ? 1 : 0;
}

int32_t CXdaPackage::ListItems(const char16_t* folder, std::vector<CWideString>& items)
{
    RWLockScope lock(m_lock, RWLockShared);
    CWideString normal;
    // Only a path ending in a slash names a folder here. On failure the caller's list keeps its
    // old content, as it is cleared further down.
    if (NormalizeItemPath(folder, normal) != XDA_OK || normal.GetAt(normal.GetLength() - 1) != u'/')
        return XDA_E_FAIL;
    items.clear();
    bool all = normal.GetLength() == 1;
    // Keys sharing a prefix are neighbours in the sorted map, so the walk starts at the folder's
    // lower bound and stops at the first key outside it. The root, a lone slash, takes the whole
    // map. Items in subfolders are listed too.
    for (auto it = all ? m_pathMap.begin() : m_pathMap.lower_bound(normal); it != m_pathMap.end(); ++it) {
        const XdaPath& stored = it->first;
        if (!all && !stored.StartsWith(normal))
            break;
        if (IsLiveItem(it->second))
            items.push_back(stored.ToWide());
    }
    return XDA_OK;
}

// Pages through the live items: pass the last path of one page to get the next, or null or an
// empty string to start. The path need not exist, since the walk resumes at the next greater key.
// Items that are not live are skipped without using up the count.
int32_t CXdaPackage::ListItemsAfter(const char16_t* after, uint32_t count, std::vector<CWideString>& items)
{
    RWLockScope lock(m_lock, RWLockShared);
    items.clear();
    auto it = m_pathMap.begin();
    if (after && *after) {
        CWideString normal;
        if (NormalizeItemPath(after, normal) != XDA_OK)
            return XDA_E_FAIL;
        it = m_pathMap.lower_bound(normal);
        if (it != m_pathMap.end() && it->first.Compare(normal) == 0)
            ++it;
    }
    try {
        for (; it != m_pathMap.end() && items.size() < count; ++it) {
            if (IsLiveItem(it->second))
                items.push_back(it->first.ToWide());
        }
    } catch (const std::bad_alloc&) {
        items.clear();
        return XDA_E_NO_MEMORY;
    }
    return XDA_OK;
}

CXdaPathNode* CXdaPackage::FindNode(const char16_t* path)
{
    RWLockScope lock(m_lock, RWLockShared);
    return FindNodeImpl(path);
}

int32_t CXdaPackage::GetItemInfoByPath(XdaItemInfo& info, const char16_t* path, uint32_t entryLimit)
{
    if (m_flat)
        return XDA_E_FAIL;
    CXdaPathNode* node = FindNode(path);
    if (!node)
        return XDA_E_FAIL;
    return GetItemInfo(info, node, entryLimit);
}

// The exclusive lock is needed although this is a query: ExpandRows replaces rows by records, and
// the walk below indexes into records.
int32_t CXdaPackage::GetItemInfo(XdaItemInfo& info, CXdaPathNode* node, uint32_t entryLimit)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    if (int32_t expanded = ExpandRows(); expanded != XDA_OK)
        return expanded;
    return GetItemInfoImpl(info, node, entryLimit);
}

int32_t CXdaPackage::GetItemInfoImpl(XdaItemInfo& info, CXdaPathNode* node, uint32_t entryLimit)
{
    if (m_flat)
        return XDA_E_FAIL;
    if (!node)
        return XDA_E_INVALID_INPUT;
    info.name = node->GetName();
    info.isFolder = node->IsFolder();
    node->GetFullPath(info.fullPath);
    info.isDeleted = 0;
    info.dataOffset = info.contentSize = info.storedSize = 0;
    info.entryIndexes.clear();
    info.ecsCount = 0;
    info.mark = 0;
    if (info.isFolder)
        return XDA_OK;
    auto found = m_pathMap.find(info.fullPath);
    if (found == m_pathMap.end())
        return XDA_OK;
    bool fullSeen = false;
    const XdaRecordList& list = found->second;
    // The walk goes from the newest record to the oldest, so the first full record met is the
    // newest one.
    for (size_t i = list.size(); i-- > 0;) {
        CXdaItemRecord* record = list[i];
        if (!record)
            return XDA_E_FAIL;
        if (!record->inUse)
            continue;
        // Comparing with the last index is enough to drop repeats from neighbouring records of one
        // entry. The index is noted before the limit is applied, so the list also names entries
        // beyond the limit.
        if (info.entryIndexes.empty() || info.entryIndexes.back() != record->entryIndex)
            info.entryIndexes.push_back(record->entryIndex);
        // Entry indexes start at 0, so a limit of 2 admits entries 0 and 1.
        if (entryLimit != 0 && static_cast<uint32_t>(record->entryIndex) >= entryLimit)
            continue;
        if (record->kind < XDA_RECORD_ADDED || record->kind > XDA_RECORD_DELETED)
            continue;
        if (record->kind == XDA_RECORD_DELETED) {
            info.isDeleted = 1;
            continue;
        }
        if (!record->data) {
            if (record->entryIndex < 0 || static_cast<size_t>(record->entryIndex) >= m_entries.size())
                return XDA_E_FAIL;
            // Record data is located on first use, and the entry index is checked beforehand
            // because it subscripts m_entries.
            int32_t code = LocateRecordData(record);
            if (code != XDA_OK)
                return code;
        }
        CXdaEntry* entry = m_entries[record->entryIndex];
        int64_t stored = record->data ? record->data->GetSize() : 0;
        info.dataOffset = entry->GetBitStreamOffset() + record->dataOffset;
        info.isDeleted = 0;
        info.storedSize += stored > 0 ? stored : 0;
        // The sizes differ in scope: storedSize adds up the admitted content records, while
        // contentSize, the mark and the ecs kinds come from the newest full record alone.
        if (!fullSeen && record->IsFull()) {
            fullSeen = true;
            for (uint32_t k = 0; k < kXdaMaxEcsKinds; ++k)
                info.ecsKinds[k] = record->ecsKinds[k];
            info.ecsCount = record->ecsCount;
            info.mark = record->mark;
            info.contentSize = stored;
        }
    }
    return XDA_OK;
}

// Gives the place of the item's oldest record as an offset counted from the entry's bit stream
// offset. Both outputs are written only on success.
int32_t CXdaPackage::GetItemLocation(const char16_t* path, int64_t* offset, int64_t* size)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    if (int32_t expanded = ExpandRows(); expanded != XDA_OK)
        return expanded;
    if (!offset || !size)
        return XDA_E_INVALID_OUTPUT;
    CWideString normal;
    int32_t code = NormalizeItemPath(path, normal);
    if (code != XDA_OK)
        return code;
    auto found = m_pathMap.find(normal);
    if (found == m_pathMap.end())
        return XDA_E_NO_DATA;
    if (found->second.empty())
        return XDA_E_FAIL;
    CXdaItemRecord* first = found->second.front();
    if (!first || first->kind == XDA_RECORD_DELETED)
        return XDA_E_FAIL;
    if (first->entryIndex < 0 || static_cast<size_t>(first->entryIndex) >= m_entries.size())
        return XDA_E_FAIL;
    if (!first->data && LocateRecordData(first) != XDA_OK)
        return XDA_E_FAIL;
    *offset = m_entries[first->entryIndex]->GetBitStreamOffset() + first->dataOffset;
    *size = first->data ? first->data->GetSize() : 0;
    return XDA_OK;
}

int32_t CXdaPackage::CheckItems(uint8_t all)
{
    RWLockScope lock(m_lock, RWLockExclusive);
    if (int32_t expanded = ExpandRows(); expanded != XDA_OK)
        return expanded;
    // Staged data is settled first, so the check runs over settled records.
    if (SettleStagedData() != XDA_OK)
        return XDA_E_TEMP_FILE;
    return VerifyItemCheckBytes(this, m_pathMap, all != 0);
}
