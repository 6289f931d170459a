#include "text/TextAccumulator.h"

#include <new>
#include <string>

void EKTextAccumulator::Append(int32_t length, const char16_t* characters)
{
    try {
        if (!characters || length < 1) {
            m_chunks.emplace_back();
            return;
        }
        m_chunks.emplace_back(characters, static_cast<std::size_t>(length));
        m_total += length;
    } catch (const std::bad_alloc&) {
        // Nothing is added.
    }
}

void EKTextAccumulator::Join(CWideString& out) const
{
    out.Empty();
    if (m_chunks.empty() || m_total == 0)
        return;
    try {
        std::u16string joined;
        joined.reserve(static_cast<std::size_t>(m_total));
        for (const std::u16string& chunk : m_chunks)
            joined += chunk;
        out.AssignUtf16Bytes(static_cast<int32_t>(joined.size() * sizeof(char16_t)), joined.data());
    } catch (const std::bad_alloc&) {
        out.Empty();
    }
}

void EKTextAccumulator::Clear()
{
    m_chunks.clear();
    m_total = 0;
}
