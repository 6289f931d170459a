#pragma once
// In-memory coding of the small parts of an entry: deflated name tables and
// item lists, and the entry's MD5 check value.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace xda {

// Inflates zlib data. The plain form may not exceed what deflate can produce
// from that many bytes (about 1032:1) nor 1 GiB; 1 for a larger or damaged input.
int32_t InflateBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& plain);
// Deflates into zlib data through the deflate stream.
int32_t DeflateBytes(const std::vector<uint8_t>& plain, std::vector<uint8_t>& stored);
// MD5 of a buffer; false on failure.
bool ComputeCheckValue(const uint8_t* data, size_t size, uint8_t digest[16]);

}  // namespace xda
