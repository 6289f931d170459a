// The writer's deflate blocks: writes are gathered before deflate takes them,
// which must leave the inflated bytes, the plain bytes around a block and the
// reporting of a failed write as they are when each write is deflated at once.
#include <base/ChunkList.h>
#include <base/MemoryFileStream.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Text-like bytes: compressible, but not a single repeated run.
std::vector<uint8_t> SampleBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>('a' + (state >> 16) % 12);
    }
    return bytes;
}

// Incompressible bytes.
std::vector<uint8_t> NoiseBytes(size_t size)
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

std::vector<uint8_t> Inflated(const uint8_t* data, size_t size)
{
    z_stream zs{};
    EXPECT_EQ(inflateInit(&zs), Z_OK);
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    std::vector<uint8_t> out;
    uint8_t buffer[4096];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = buffer;
        zs.avail_out = sizeof buffer;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - zs.avail_out));
    }
    EXPECT_EQ(rc, Z_STREAM_END);
    EXPECT_EQ(zs.avail_in, 0u) << "bytes after the block";
    inflateEnd(&zs);
    return out;
}

// "HEAD", the data in one deflate block written in pieces of the sizes given
// (in turn, the last repeated), then "TAIL".
std::vector<uint8_t> Written(const std::vector<uint8_t>& data, const std::vector<size_t>& pieces)
{
    std::vector<uint8_t> target;
    CMemoryFileStream stream(target);
    CChunkList out;
    EXPECT_TRUE(out.OpenStream(stream));
    EXPECT_TRUE(out.Write(4, "HEAD"));
    EXPECT_TRUE(out.BeginDeflate());
    EXPECT_EQ(out.Tell(), -1);
    size_t done = 0;
    for (size_t k = 0; done < data.size(); ++k) {
        const size_t piece = std::min(pieces[std::min(k, pieces.size() - 1)], data.size() - done);
        EXPECT_TRUE(out.Write(static_cast<int32_t>(piece), data.data() + done));
        done += piece;
    }
    EXPECT_TRUE(out.EndDeflate());
    const int32_t blockEnd = out.Tell();
    EXPECT_TRUE(out.Write(4, "TAIL"));
    EXPECT_TRUE(out.Close());
    EXPECT_EQ(static_cast<size_t>(blockEnd) + 4, target.size());
    return target;
}

}  // namespace

TEST(ChunkListDeflate, BlocksReadBackTheSameHoweverTheWritesAreCut)
{
    const size_t gathered = CChunkList::kGatheredBytes;
    const std::vector<uint8_t> data = SampleBytes(5 * gathered + 777);
    const std::vector<std::vector<size_t>> cuts = {
        {1},                             // a call per byte
        {3, 7, 1, 12},                   // records of a few bytes
        {gathered - 1, 2},               // the gathered bytes just overflowing
        {gathered},                      // pieces of exactly the gathered size
        {5, gathered + 1, 5},            // small, large, small
        {data.size()},                   // all at once
    };
    for (const std::vector<size_t>& pieces : cuts) {
        const std::vector<uint8_t> written = Written(data, pieces);
        ASSERT_GT(written.size(), 8u);
        EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "HEAD");
        EXPECT_EQ(std::string(written.end() - 4, written.end()), "TAIL");
        EXPECT_EQ(Inflated(written.data() + 4, written.size() - 8), data) << "first piece " << pieces[0];
    }
    // An empty block is a whole (empty) zlib stream.
    const std::vector<uint8_t> empty = Written({}, {1});
    EXPECT_TRUE(Inflated(empty.data() + 4, empty.size() - 8).empty());
}

TEST(ChunkListDeflate, AFullTargetFailsTheBlockThoughTheWritesWereOnlyGathered)
{
    const std::vector<uint8_t> noise = NoiseBytes(CChunkList::kGatheredBytes / 2);
    std::vector<uint8_t> target;
    CMemoryFileStream stream(target, 100);
    CChunkList out;
    ASSERT_TRUE(out.OpenStream(stream));
    ASSERT_TRUE(out.BeginDeflate());
    for (size_t done = 0; done < noise.size(); done += 10)
        out.Write(static_cast<int32_t>(std::min<size_t>(10, noise.size() - done)), noise.data() + done);
    EXPECT_FALSE(out.EndDeflate());
    EXPECT_TRUE(out.Failed());
    EXPECT_FALSE(out.Write(4, "TAIL"));
    EXPECT_FALSE(out.Close());

    // Past the gathered size the failure shows at the write that overflows.
    std::vector<uint8_t> small;
    CMemoryFileStream limited(small, 100);
    CChunkList again;
    ASSERT_TRUE(again.OpenStream(limited));
    ASSERT_TRUE(again.BeginDeflate());
    const std::vector<uint8_t> more = NoiseBytes(4 * CChunkList::kGatheredBytes);
    bool refused = false;
    for (size_t done = 0; done < more.size() && !refused; done += 1000)
        refused = !again.Write(static_cast<int32_t>(std::min<size_t>(1000, more.size() - done)), more.data() + done);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(again.Failed());
    EXPECT_FALSE(again.EndDeflate());
}
