#pragma once
// In-memory coding of the small parts of an entry: deflated name tables and
// item lists, and the entry's MD5 check value.
#include <cstddef>
#include <cstdint>
#include <vector>

class IEosStream;

namespace xda {

// Inflates zlib data. The plain form may not exceed what deflate can produce
// from that many bytes (about 1032:1) nor 1 GiB; 1 for a larger or damaged input.
int32_t InflateBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& plain);
// Deflates into zlib data through the deflate stream.
int32_t DeflateBytes(const std::vector<uint8_t>& plain, std::vector<uint8_t>& stored);

// Deflates bytes given piece by piece, so that a long plain form need not be
// held whole: Begin, Add..., Finish.
class DeflateWriter
{
public:
    DeflateWriter() = default;
    ~DeflateWriter();
    DeflateWriter(const DeflateWriter&) = delete;
    DeflateWriter& operator=(const DeflateWriter&) = delete;

    int32_t Begin();
    int32_t Add(const uint8_t* data, size_t size);
    // The zlib data of everything added.
    int32_t Finish(std::vector<uint8_t>& stored);

private:
    IEosStream* m_memory = nullptr;
    IEosStream* m_stream = nullptr;
};
// MD5 of a buffer; false on failure.
bool ComputeCheckValue(const uint8_t* data, size_t size, uint8_t digest[16]);

}  // namespace xda
