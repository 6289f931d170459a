#pragma once
// EKStructureRecords: a book's structure records, kept compact for long books.
// The records lie in blocks (no allocation of their own), their item ids in
// shared chunks; records that come in the order of their ids (as a layout
// makes them) need no index, else the id index holds positions. Records come in insertion
// order; a record's address stays the same for the life of the store.
#include "jov/IJOVPage.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

class EKStructureRecords {
public:
    EKStructureRecords() = default;
    EKStructureRecords(const EKStructureRecords&) = delete;
    EKStructureRecords& operator=(const EKStructureRecords&) = delete;

    // Files a copy of `record` without its item ids; the filed record. A
    // later record of the same id is the one Find answers. Throws std::bad_alloc.
    __EKPIECE* Add(const __EKPIECE& record);
    // Gives a filed record `count` item ids, copied into the store (a record
    // has its ids set once). Throws std::bad_alloc.
    void SetItemIds(__EKPIECE* record, const int32_t* ids, std::size_t count);
    // The record of `id`, or null.
    __EKPIECE* Find(int32_t id);
    void Clear();

    void Reset() { m_cursor = 0; }
    bool Next();
    __EKPIECE* Current();
    int32_t Count() const { return static_cast<int32_t>(m_records.size()); }

private:
    struct IdEntry {
        int32_t id;
        uint32_t position;
    };
    // Room for `count` ids, contiguous.
    int32_t* TakeIds(std::size_t count);

    // Made once a record comes whose id is not above every id before: until
    // then the records themselves lie in the order of their ids.
    void MakeIndex();

    std::deque<__EKPIECE> m_records;
    std::deque<IdEntry> m_index;  // sorted by id; empty while the records are
    bool m_indexed = false;
    std::vector<std::unique_ptr<int32_t[]>> m_chunks;  // shared, kChunkIds each
    std::vector<std::unique_ptr<int32_t[]>> m_large;   // one record's each
    std::size_t m_chunkLeft = 0;  // free ids at the end of the last chunk
    std::size_t m_cursor = 0;
};
