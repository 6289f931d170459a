#pragma once
// XdaRecordList: the records of one item path, oldest first. Most items have
// a single record, which is held in place: the list is one pointer wide.
// Longer lists go to the heap, tagged by the pointer's low bit (records and
// the heap part are aligned, so the bit is free). An item read from a file or
// streamed into a new package may be held as a compact row of its entry
// instead (tag 2: the entry's place and the row's index); such a list holds no
// record (the package reads the row, or makes it a record: ExpandRows).
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

class CXdaItemRecord;

static_assert(sizeof(uintptr_t) == 8, "a row list keeps an entry and a row index in one pointer");

class XdaRecordList
{
public:
    XdaRecordList() = default;
    ~XdaRecordList() { delete Heap(); }
    XdaRecordList(const XdaRecordList&) = delete;
    XdaRecordList& operator=(const XdaRecordList&) = delete;
    // The other list is left empty.
    XdaRecordList(XdaRecordList&& other) noexcept : m_one(other.m_one) { other.m_one = nullptr; }
    XdaRecordList& operator=(XdaRecordList&& other) noexcept
    {
        if (this != &other) {
            delete Heap();
            m_one = other.m_one;
            other.m_one = nullptr;
        }
        return *this;
    }

    size_t size() const
    {
        assert(!IsRow());
        const Many* many = Heap();
        return many ? many->size : m_one && !IsRow() ? 1 : 0;
    }
    bool empty() const { return size() == 0; }
    CXdaItemRecord** begin() { return Items(); }
    CXdaItemRecord** end() { return Items() + size(); }
    CXdaItemRecord* const* begin() const { return Items(); }
    CXdaItemRecord* const* end() const { return Items() + size(); }
    CXdaItemRecord*& operator[](size_t i) { return Items()[i]; }
    CXdaItemRecord* operator[](size_t i) const { return Items()[i]; }
    CXdaItemRecord*& front() { return Items()[0]; }
    CXdaItemRecord* front() const { return Items()[0]; }
    CXdaItemRecord*& back() { return Items()[size() - 1]; }
    CXdaItemRecord* back() const { return Items()[size() - 1]; }
    void pop_back()
    {
        if (Many* many = Heap())
            --many->size;
        else
            m_one = nullptr;
    }

    // One record held in place.
    bool IsSingle() const { return m_one && (reinterpret_cast<uintptr_t>(m_one) & 3u) == 0; }
    // A compact row: the list holds no record (see above).
    bool IsRow() const { return (reinterpret_cast<uintptr_t>(m_one) & 3u) == kRowTag; }
    uint32_t RowEntry() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_one) >> 32); }
    uint32_t RowIndex() const
    {
        return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(m_one) & 0xFFFFFFFFu) >> 2);
    }
    // A list without heap part becomes row `index` (below 2^30) of entry `entry`.
    void SetRow(uint32_t entry, uint32_t index)
    {
        assert(!Heap() && index < (1u << 30));
        m_one = reinterpret_cast<CXdaItemRecord*>((uintptr_t{entry} << 32) | (uintptr_t{index} << 2) | kRowTag);
    }
    // A row list becomes the list of the row's record.
    void ResolveRow(CXdaItemRecord* record)
    {
        assert(IsRow());
        m_one = record;
    }

    // Throws std::bad_alloc when the list cannot grow. Records are never null.
    void push_back(CXdaItemRecord* record)
    {
        assert(!IsRow());
        Many* many = Heap();
        if (!many && !m_one) {
            m_one = record;
            return;
        }
        if (!many) {
            CXdaItemRecord** items = new CXdaItemRecord*[2];
            many = new (std::nothrow) Many;
            if (!many) {
                delete[] items;
                throw std::bad_alloc();
            }
            many->items = items;
            many->items[0] = m_one;
            many->size = 1;
            many->capacity = 2;
            m_one = reinterpret_cast<CXdaItemRecord*>(reinterpret_cast<uintptr_t>(many) | 1u);
        } else if (many->size == many->capacity) {
            const uint32_t capacity = many->capacity * 2;
            CXdaItemRecord** grown = new CXdaItemRecord*[capacity];
            std::memcpy(grown, many->items, many->size * sizeof(CXdaItemRecord*));
            delete[] many->items;
            many->items = grown;
            many->capacity = capacity;
        }
        many->items[many->size++] = record;
    }

private:
    struct Many {
        ~Many() { delete[] items; }
        CXdaItemRecord** items = nullptr;
        uint32_t size = 0;
        uint32_t capacity = 0;
    };
    static constexpr uintptr_t kRowTag = 2;
    Many* Heap() const
    {
        const uintptr_t value = reinterpret_cast<uintptr_t>(m_one);
        return (value & 3u) == 1u ? reinterpret_cast<Many*>(value & ~uintptr_t{1}) : nullptr;
    }
    CXdaItemRecord** Items()
    {
        Many* many = Heap();
        return many ? many->items : &m_one;
    }
    CXdaItemRecord* const* Items() const
    {
        const Many* many = Heap();
        return many ? many->items : &m_one;
    }

    // One record, null when empty, the tagged heap part or a tagged row.
    CXdaItemRecord* m_one = nullptr;
};
