#pragma once
// CObjectSet: a set of object pointers in one open-addressed table (linear
// probing, deletion by shifting back), without an allocation per object:
// a container asks it once for every object added to it.
#include <cstddef>
#include <cstdint>
#include <vector>

class IQOBObject;

class CObjectSet
{
public:
    bool Contains(const IQOBObject* object) const
    {
        if (m_count == 0 || object == nullptr)
            return false;
        for (size_t at = Home(object);; at = Next(at)) {
            if (m_slots[at] == object)
                return true;
            if (m_slots[at] == nullptr)
                return false;
        }
    }

    // True when the object was not in the set; throws std::bad_alloc when
    // the table cannot grow. Null is never held.
    bool Insert(IQOBObject* object)
    {
        if (object == nullptr || Contains(object))
            return false;
        if (2 * (m_count + 1) > m_slots.size())
            Grow();
        size_t at = Home(object);
        while (m_slots[at] != nullptr)
            at = Next(at);
        m_slots[at] = object;
        ++m_count;
        return true;
    }

    // True when the object was in the set.
    bool Erase(const IQOBObject* object)
    {
        if (m_count == 0 || object == nullptr)
            return false;
        size_t hole = Home(object);
        while (m_slots[hole] != object) {
            if (m_slots[hole] == nullptr)
                return false;
            hole = Next(hole);
        }
        // Moves back the entries after the hole that may not stay behind it.
        for (size_t at = Next(hole); m_slots[at] != nullptr; at = Next(at)) {
            const size_t home = Home(m_slots[at]);
            const bool reachable = hole <= at ? (home <= hole || home > at) : (home <= hole && home > at);
            if (reachable) {
                m_slots[hole] = m_slots[at];
                hole = at;
            }
        }
        m_slots[hole] = nullptr;
        --m_count;
        return true;
    }

    void Clear()
    {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_count = 0;
    }

    size_t Size() const { return m_count; }

private:
    size_t Home(const IQOBObject* object) const
    {
        // Objects lie at least 16 bytes apart: the bits above are mixed.
        const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(object) >> 4);
        return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & (m_slots.size() - 1);
    }
    size_t Next(size_t at) const { return (at + 1) & (m_slots.size() - 1); }

    void Grow()
    {
        std::vector<IQOBObject*> old(m_slots.empty() ? 16 : 2 * m_slots.size(), nullptr);
        old.swap(m_slots);
        for (IQOBObject* object : old) {
            if (object == nullptr)
                continue;
            size_t at = Home(object);
            while (m_slots[at] != nullptr)
                at = Next(at);
            m_slots[at] = object;
        }
    }

    std::vector<IQOBObject*> m_slots;  // a power of two, at most half full
    size_t m_count = 0;
};
