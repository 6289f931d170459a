/*
 * Collects text pieces in one string, with counters for chunks and units.
 */
#include "text/TextAccumulator.h"

#include <new>
#include <string>

void EKTextAccumulator::Append(int32_t length, const char16_t* characters)
{
    try {
        if (characters && length > 0) {
            // Comes before the counters, so a failed allocation leaves them matching the text.
            m_text.append(characters, static_cast<std::size_t>(length));
            m_total += length;
        }
        ++m_chunks;
    } catch (const std::bad_alloc&) {
        // Nothing is added.
    }
}

void EKTextAccumulator::Join(CWideString& out) const
{
    out.Empty();
    if (m_total == 0)
        return;
    // The length is in bytes: 3 units pass 6.
    out.AssignUtf16Bytes(static_cast<int32_t>(m_text.size() * sizeof(char16_t)), m_text.data());
}

void EKTextAccumulator::Clear()
{
    m_text.clear();
    m_chunks = 0;
    m_total = 0;
}
