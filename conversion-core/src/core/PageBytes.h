#pragma once
// CPageBytes: a byte buffer in an anonymous mapping of its own. Freed, it goes
// back to the system at once, where a large heap block stays with the
// allocator for a while (the whole source of a long text book, once decoded).
#include <cstddef>
#include <cstdint>

class CPageBytes
{
public:
    CPageBytes() = default;
    ~CPageBytes() { Free(); }
    CPageBytes(const CPageBytes&) = delete;
    CPageBytes& operator=(const CPageBytes&) = delete;
    CPageBytes(CPageBytes&& other) noexcept;
    CPageBytes& operator=(CPageBytes&& other) noexcept;

    // `size` zero bytes in place of the old ones; false without memory (then empty).
    bool Allocate(size_t size);
    void Free();
    uint8_t* data() { return m_data; }
    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};
