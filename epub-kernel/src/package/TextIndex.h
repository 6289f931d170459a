#pragma once
// EKTextIndex: finds records by a text each record holds. The index keeps
// only the records' positions (4 bytes a slot, at most half the slots used,
// no allocation per record); the key is asked of the owner through `keyOf`
// (position -> std::u16string_view), so the texts are stored once, in the
// records. Open addressing with linear probing; the hash is seeded per
// process, so crafted names cannot aim at one run of slots.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

class EKTextIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // The position filed under `key`, or kNone.
    template <typename KeyOf>
    uint32_t Find(std::u16string_view key, const KeyOf& keyOf) const
    {
        if (m_slots.empty())
            return kNone;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t slot = Hash(key) & mask;; slot = (slot + 1) & mask) {
            const uint32_t filed = m_slots[slot];
            if (filed == 0)
                return kNone;
            if (keyOf(filed - 1) == key)
                return filed - 1;
        }
    }

    // Files `position` under its key, which must not be filed yet (Find first).
    // Throws std::bad_alloc; the index is unchanged then.
    template <typename KeyOf>
    void Insert(uint32_t position, const KeyOf& keyOf)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            Grow(keyOf);
        Place(m_slots, position, keyOf);
        ++m_count;
    }

    std::size_t Size() const { return m_count; }
    void Clear()
    {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_count = 0;
    }

private:
    static uint64_t Hash(std::u16string_view key)
    {
        uint64_t h = Seed();
        for (const char16_t unit : key)
            h = (h ^ unit) * 0x100000001B3ull;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return h;
    }

    // Differs from process to process (the address of a function of this
    // library moves with the load address).
    static uint64_t Seed()
    {
        static const uint64_t seed = [] {
            uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&EKTextIndex::Seed)) ^ 0xCBF29CE484222325ull;
            value ^= value >> 31;
            value *= 0xBF58476D1CE4E5B9ull;
            return value ^ (value >> 29);
        }();
        return seed;
    }

    template <typename KeyOf>
    static void Place(std::vector<uint32_t>& slots, uint32_t position, const KeyOf& keyOf)
    {
        const std::size_t mask = slots.size() - 1;
        std::size_t slot = Hash(keyOf(position)) & mask;
        while (slots[slot] != 0)
            slot = (slot + 1) & mask;
        slots[slot] = position + 1;
    }

    template <typename KeyOf>
    void Grow(const KeyOf& keyOf)
    {
        std::vector<uint32_t> larger(m_slots.empty() ? 16 : m_slots.size() * 2, 0);
        for (const uint32_t filed : m_slots)
            if (filed != 0)
                Place(larger, filed - 1, keyOf);
        m_slots = std::move(larger);
    }

    std::vector<uint32_t> m_slots;  // position + 1; 0 for a free slot
    std::size_t m_count = 0;
};
