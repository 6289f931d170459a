/*
 * Splits values into bytes by shifting, so the stored order is the same on every host: 0x1234
 * becomes 34 12. The in-place writers expect room at the target; the appending ones build on them
 * and grow a vector.
 */
#pragma once
// Little-endian field writers shared by the cluster formats.
#include <cstdint>
#include <vector>

namespace cluster {

inline void Put16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

inline void Put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void Append16(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[2];
    Put16(bytes, value);
    out.insert(out.end(), bytes, bytes + 2);
}

inline void Append32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    Put32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

}  // namespace cluster
