#pragma once
// Deflated bytes as zlib's own inflate reads them: the independent reader of
// what the suite's coders write. Fails the running test when the stream is
// not one whole stream of the format (zlib, or raw deflate), or when bytes
// follow its end.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dravo_test {

inline std::vector<uint8_t> ZlibInflated(const uint8_t* data, size_t size, bool raw = false)
{
    z_stream zs{};
    EXPECT_EQ(inflateInit2(&zs, raw ? -MAX_WBITS : MAX_WBITS), Z_OK);
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    std::vector<uint8_t> out;
    uint8_t buffer[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = buffer;
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - zs.avail_out));
    }
    EXPECT_EQ(rc, Z_STREAM_END);
    EXPECT_EQ(zs.avail_in, 0u) << "bytes after the stream";
    inflateEnd(&zs);
    return out;
}

inline std::vector<uint8_t> ZlibInflated(const std::vector<uint8_t>& packed, bool raw = false)
{
    return ZlibInflated(packed.data(), packed.size(), raw);
}

}  // namespace dravo_test
