#pragma once
// EKTextAccumulator: gathers the character data of an XML element piece by piece.
#include "base/WideString.h"

#include <cstdint>
#include <memory>
#include <vector>

class EKTextAccumulator {
public:
    // Adds a copy of `length` units (an empty chunk for null text or length < 1).
    void Append(int32_t length, const char16_t* characters);
    // Sets `out` to all chunks joined; empty when there is nothing.
    void Join(CWideString& out) const;
    void Clear();

    int32_t TotalLength() const { return m_total; }
    int32_t ChunkCount() const { return static_cast<int32_t>(m_chunks.size()); }

private:
    std::vector<std::u16string> m_chunks;
    int32_t m_total = 0;
};
