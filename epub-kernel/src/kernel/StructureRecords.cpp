/*
 * Files records in arrival order and finds them by binary search. The search runs over the records
 * themselves while their ids rise, and over a separate index from the first id that does not. Item
 * ids are copied into shared chunks, and a cursor walks the records in filing order.
 */
#include "kernel/StructureRecords.h"

#include <algorithm>
#include <cstring>

namespace {

// Ids a chunk holds: 64 KB, a record with more ids takes a chunk of its own.
constexpr std::size_t kChunkIds = 16384;

}  // namespace

__EKPIECE* EKStructureRecords::Add(const __EKPIECE& record)
{
    const auto position = static_cast<uint32_t>(m_records.size());
    m_records.push_back(record);
    __EKPIECE* filed = &m_records.back();
    // The caller's id array is not taken over; SetItemIds attaches a copy later.
    filed->itemIds = nullptr;
    filed->itemIdCount = 0;
    try {
        if (!m_indexed) {
            // Ids 3, 5, 9 need no index. A following 7 makes one of those three, and the code
            // below then inserts 7 before 9.
            if (position == 0 || m_records[position - 1].id < record.id)
                return filed;
            MakeIndex();
        }
        // Ids come from one rising counter: the index mostly grows at its end.
        if (m_index.empty() || m_index.back().id < record.id) {
            m_index.push_back(IdEntry{record.id, position});
        } else {
            const auto at = std::lower_bound(m_index.begin(), m_index.end(), record.id,
                                             [](const IdEntry& entry, int32_t key) { return entry.id < key; });
            // The entry moves on to the newer record; the older one stays in m_records and is
            // still met when walking.
            if (at != m_index.end() && at->id == record.id)
                at->position = position;
            else
                m_index.insert(at, IdEntry{record.id, position});
        }
    } catch (...) {
        // Without its index entry the new record could not be found, so it is taken out again and
        // the store is as before the call.
        m_records.pop_back();
        throw;
    }
    return filed;
}

void EKStructureRecords::MakeIndex()
{
    // Every record but the newest, which the caller files.
    try {
        for (uint32_t position = 0; position + 1 < m_records.size(); ++position)
            m_index.push_back(IdEntry{m_records[position].id, position});
    } catch (...) {
        // Emptying the index lets a later attempt start afresh, as m_indexed is still false.
        m_index.clear();
        throw;
    }
    m_indexed = true;
}

int32_t* EKStructureRecords::TakeIds(std::size_t count)
{
    // A large request leaves m_chunkLeft alone, so the current chunk goes on being filled
    // afterwards.
    if (count > kChunkIds) {
        std::unique_ptr<int32_t[]> own(new int32_t[count]);
        m_large.push_back(std::move(own));
        return m_large.back().get();
    }
    // Ids of one record must be contiguous, so a chunk's rest may go unused: after 10000 ids, 6384
    // are free and a request for 7000 starts a new chunk.
    if (count > m_chunkLeft) {
        std::unique_ptr<int32_t[]> chunk(new int32_t[kChunkIds]);
        m_chunks.push_back(std::move(chunk));
        m_chunkLeft = kChunkIds;
    }
    int32_t* ids = m_chunks.back().get() + (kChunkIds - m_chunkLeft);
    m_chunkLeft -= count;
    return ids;
}

void EKStructureRecords::SetItemIds(__EKPIECE* record, const int32_t* ids, std::size_t count)
{
    if (!record || count == 0)
        return;
    int32_t* room = TakeIds(count);
    std::memcpy(room, ids, count * sizeof(int32_t));
    record->itemIds = room;
    record->itemIdCount = static_cast<int32_t>(count);
}

__EKPIECE* EKStructureRecords::Find(int32_t id)
{
    if (!m_indexed) {
        const auto found = std::lower_bound(m_records.begin(), m_records.end(), id,
                                            [](const __EKPIECE& record, int32_t key) { return record.id < key; });
        return found != m_records.end() && found->id == id ? &*found : nullptr;
    }
    const auto found = std::lower_bound(m_index.begin(), m_index.end(), id,
                                        [](const IdEntry& entry, int32_t key) { return entry.id < key; });
    return found != m_index.end() && found->id == id ? &m_records[found->position] : nullptr;
}

// Every record and id array handed out before becomes invalid here.
void EKStructureRecords::Clear()
{
    m_records.clear();
    m_index.clear();
    m_indexed = false;
    m_chunks.clear();
    m_large.clear();
    m_chunkLeft = 0;
    m_cursor = 0;
}

bool EKStructureRecords::Next()
{
    if (m_cursor >= m_records.size())
        return false;
    ++m_cursor;
    return true;
}

// Position 0 lies before the first record, so Current gives null until Next has been called.
__EKPIECE* EKStructureRecords::Current()
{
    return m_cursor >= 1 && m_cursor <= m_records.size() ? &m_records[m_cursor - 1] : nullptr;
}
