// One-shot zlib compression of a buffer, collected in 65535-byte chunks.
#include "package/ResCluster.h"

#include <cstring>
#include <new>
#include <vector>

#include <zlib.h>

#include "package/XdaResult.h"

// Clears both outputs before any other check, so a failure leaves null and 0. Empty input counts
// as success with that same null result. Otherwise the caller owns the new[] buffer and must
// release it with delete[].
int32_t DeflateBuffer(uint8_t** out, int32_t* outLength, const uint8_t* data, int32_t length, int32_t compressor)
{
    if (!out || !outLength)
        return XDA_E_INVALID_INPUT;
    *out = nullptr;
    *outLength = 0;
    if (!data || length <= 0)
        return XDA_OK;
    if (compressor != 1)
        return XDA_E_FAIL;
    z_stream zs{};
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK)
        return XDA_E_FAIL;
    constexpr uInt kChunk = 65535;
    std::vector<std::vector<uint8_t>> chunks;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(length);
    int64_t total = 0;
    int32_t result = XDA_OK;
    try {
        for (;;) {
            chunks.emplace_back(kChunk);
            zs.next_out = chunks.back().data();
            zs.avail_out = kChunk;
            // All input is already supplied, so Z_FINISH is passed each time. Z_OK with a full
            // chunk means more output is waiting; Z_OK with room left counts as failure. An output
            // of 140000 bytes takes chunks of 65535, 65535 and 8930.
            int status = deflate(&zs, Z_FINISH);
            uInt produced = kChunk - zs.avail_out;
            chunks.back().resize(produced);
            total += produced;
            if (status == Z_STREAM_END)
                break;
            if (status != Z_OK || zs.avail_out != 0) {
                result = XDA_E_FAIL;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        result = XDA_E_NO_MEMORY;
    }
    deflateEnd(&zs);
    if (result != XDA_OK)
        return result;
    // Keeps the length within int32_t even with the extra byte allocated below.
    if (total > INT32_MAX - 1)
        return XDA_E_FAIL;
    uint8_t* joined = new (std::nothrow) uint8_t[total + 1];
    if (!joined)
        return XDA_E_NO_MEMORY;
    int64_t at = 0;
    for (const auto& chunk : chunks) {
        if (!chunk.empty())
            std::memcpy(joined + at, chunk.data(), chunk.size());
        at += static_cast<int64_t>(chunk.size());
    }
    // The closing zero is not counted in the reported length.
    joined[total] = 0;
    *out = joined;
    *outLength = static_cast<int32_t>(total);
    return XDA_OK;
}
