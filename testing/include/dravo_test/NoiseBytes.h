#pragma once
// Incompressible bytes for the coders' tests: the same for a size on every
// run (a xorshift sequence from a fixed seed).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dravo_test {

inline std::vector<uint8_t> NoiseBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint64_t state = 88172645463325252ull;
    for (uint8_t& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<uint8_t>(state >> 32);
    }
    return bytes;
}

}  // namespace dravo_test
