#pragma once
// XdaRecordList: the records of one item path, oldest first. Most items have
// a single record, which is held in place; longer lists go to the heap.
#include <cstddef>
#include <cstdint>
#include <cstring>

class CXdaItemRecord;

class XdaRecordList
{
public:
    XdaRecordList() = default;
    ~XdaRecordList()
    {
        if (m_capacity > 1)
            delete[] m_many;
    }
    XdaRecordList(const XdaRecordList&) = delete;
    XdaRecordList& operator=(const XdaRecordList&) = delete;
    // The other list is left empty.
    XdaRecordList(XdaRecordList&& other) noexcept { Take(other); }
    XdaRecordList& operator=(XdaRecordList&& other) noexcept
    {
        if (this != &other) {
            if (m_capacity > 1)
                delete[] m_many;
            Take(other);
        }
        return *this;
    }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    CXdaItemRecord** begin() { return Items(); }
    CXdaItemRecord** end() { return Items() + m_size; }
    CXdaItemRecord* const* begin() const { return Items(); }
    CXdaItemRecord* const* end() const { return Items() + m_size; }
    CXdaItemRecord*& operator[](size_t i) { return Items()[i]; }
    CXdaItemRecord* operator[](size_t i) const { return Items()[i]; }
    CXdaItemRecord*& front() { return Items()[0]; }
    CXdaItemRecord* front() const { return Items()[0]; }
    CXdaItemRecord*& back() { return Items()[m_size - 1]; }
    CXdaItemRecord* back() const { return Items()[m_size - 1]; }
    void pop_back() { --m_size; }

    // Throws std::bad_alloc when the list cannot grow.
    void push_back(CXdaItemRecord* record)
    {
        if (m_size == m_capacity) {
            uint32_t capacity = m_capacity * 2;
            CXdaItemRecord** grown = new CXdaItemRecord*[capacity];
            std::memcpy(grown, Items(), m_size * sizeof(CXdaItemRecord*));
            if (m_capacity > 1)
                delete[] m_many;
            m_many = grown;
            m_capacity = capacity;
        }
        Items()[m_size++] = record;
    }

private:
    void Take(XdaRecordList& other) noexcept
    {
        if (other.m_capacity > 1)
            m_many = other.m_many;
        else
            m_one = other.m_one;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        other.m_one = nullptr;
        other.m_size = 0;
        other.m_capacity = 1;
    }
    CXdaItemRecord** Items() { return m_capacity > 1 ? m_many : &m_one; }
    CXdaItemRecord* const* Items() const { return m_capacity > 1 ? m_many : &m_one; }

    union {
        CXdaItemRecord* m_one = nullptr;
        CXdaItemRecord** m_many;
    };
    uint32_t m_size = 0;
    uint32_t m_capacity = 1;
};
