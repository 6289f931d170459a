#pragma once
// EKTextAccumulator: gathers the character data of an XML element piece by
// piece into one buffer, kept (with its capacity) from one use to the next.
#include "base/WideString.h"

#include <cstdint>
#include <memory>
#include <string>

class EKTextAccumulator {
public:
    // Adds a copy of `length` units (an empty chunk for null text or length < 1).
    void Append(int32_t length, const char16_t* characters);
    // Sets `out` to all chunks joined; empty when there is nothing.
    void Join(CWideString& out) const;
    void Clear();

    int32_t TotalLength() const { return m_total; }
    int32_t ChunkCount() const { return m_chunks; }

private:
    std::u16string m_text;
    int32_t m_chunks = 0;
    int32_t m_total = 0;
};
