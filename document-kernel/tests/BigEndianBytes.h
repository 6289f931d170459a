#pragma once
// Big-endian tables built field by field in tests; offsets are patched in later.
#include <cstddef>
#include <cstdint>
#include <vector>

struct BigEndianBytes {
    std::vector<uint8_t> data;
    size_t Put16(uint32_t value)
    {
        data.push_back(uint8_t(value >> 8));
        data.push_back(uint8_t(value));
        return data.size() - 2;
    }
    void PutTag(const char* tag) { data.insert(data.end(), tag, tag + 4); }
    void Patch(size_t at, size_t value)
    {
        data[at] = uint8_t(value >> 8);
        data[at + 1] = uint8_t(value);
    }
};
