/*
 * Owns one private anonymous memory mapping that can move between objects but not be copied; a
 * null pointer with size 0 is the empty state.
 */
#include "core/PageBytes.h"

#include <sys/mman.h>

#include <utility>

CPageBytes::CPageBytes(CPageBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{
}

CPageBytes& CPageBytes::operator=(CPageBytes&& other) noexcept
{
    // Without this test a self-move would free the buffer and leave the object empty.
    if (this != &other) {
        Free();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

bool CPageBytes::Allocate(size_t size)
{
    Free();
    // mmap rejects a length of 0, so an empty buffer has no mapping and data() is null.
    if (size == 0)
        return true;
    void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return false;
    m_data = static_cast<uint8_t*>(mapped);
    m_size = size;
    return true;
}

void CPageBytes::Free()
{
    if (m_data != nullptr)
        ::munmap(m_data, m_size);
    m_data = nullptr;
    m_size = 0;
}
