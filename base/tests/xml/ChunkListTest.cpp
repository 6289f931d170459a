// The writer's deflate blocks: writes are gathered before deflate takes them,
// which must leave the inflated bytes, the plain bytes around a block and the
// reporting of a failed write as they are when each write is deflated at once.
#include <base/ChunkList.h>
#include <base/MemoryFileStream.h>
#include <platform/DeflateLibrary.h>

#include "dravo_test/NoiseBytes.h"
#include "dravo_test/ZlibInflate.h"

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

// The bytes as the chunk list's own reader inflates them.
std::vector<uint8_t> ReadBack(const uint8_t* data, size_t size)
{
    CChunkList in;
    EXPECT_TRUE(in.BeginInflate(data, size));
    std::vector<uint8_t> out(in.TotalSize());
    EXPECT_EQ(in.ReadOut(out.size(), out.data()), out.size());
    return out;
}

// zlib's own stream of the bytes at the chunk list's level (zlib's stream
// does not depend on how its input is cut).
std::vector<uint8_t> ZlibStream(const std::vector<uint8_t>& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), CChunkList::kLevel), Z_OK);
    out.resize(size);
    return out;
}

// libdeflate refused while it lives, as on a system without the library.
class WithoutLibdeflate {
public:
    explicit WithoutLibdeflate(bool refused) : m_refused(refused) { platform::RefuseDeflateLibrary(m_refused); }
    ~WithoutLibdeflate() { platform::RefuseDeflateLibrary(false); }
    WithoutLibdeflate(const WithoutLibdeflate&) = delete;
    WithoutLibdeflate& operator=(const WithoutLibdeflate&) = delete;

private:
    bool m_refused;
};

}  // namespace

// A block is one zlib stream however it is coded: libdeflate's whole, or
// zlib's (without the library, or past the whole size), read back by zlib and
// by the chunk list's reader to the bytes written.
TEST(ChunkListDeflate, BlocksReadBackTheSameFromEitherCoder)
{
    ASSERT_NE(platform::DeflateLibrary(), nullptr) << "libdeflate is one of the suite's packages";
    const size_t gathered = CChunkList::kGatheredBytes;
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    const Case cases[] = {
        {"empty", {}},
        {"small", SampleBytes(100)},
        {"over the gathered size", SampleBytes(5 * gathered + 777)},
        {"incompressible", dravo_test::NoiseBytes(3 * gathered + 5)},
        {"over the whole size", SampleBytes(CChunkList::kWholeBytes + 12345)},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> decoded[2];
        for (const bool refused : {false, true}) {
            WithoutLibdeflate without(refused);
            // Records, a write past the gathered size, then pieces.
            const std::vector<uint8_t> written = Written(c.data, {3, 7, gathered + 1, 1000});
            ASSERT_GE(written.size(), 8u);
            EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "HEAD");
            EXPECT_EQ(std::string(written.end() - 4, written.end()), "TAIL");
            const std::vector<uint8_t> block(written.begin() + 4, written.end() - 4);
            decoded[refused] = dravo_test::ZlibInflated(block.data(), block.size());
            EXPECT_EQ(decoded[refused], c.data) << c.name << (refused ? ", zlib" : ", libdeflate");
            EXPECT_EQ(ReadBack(block.data(), block.size()), c.data) << c.name << (refused ? ", zlib" : ", libdeflate");
            // The coder each path must take, at the level.
            const bool whole = !refused && c.data.size() <= CChunkList::kWholeBytes;
            if (whole) {
                platform::WholeDeflate libdeflate;
                ASSERT_TRUE(libdeflate.Code(c.data.data(), c.data.size(), CChunkList::kLevel, false));
                EXPECT_EQ(block, std::vector<uint8_t>(libdeflate.Data(), libdeflate.Data() + libdeflate.Size()))
                    << c.name;
            } else {
                EXPECT_EQ(block, ZlibStream(c.data)) << c.name << (refused ? ", zlib" : ", libdeflate");
            }
        }
        EXPECT_EQ(decoded[0], decoded[1]) << c.name;
    }
}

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
        EXPECT_EQ(dravo_test::ZlibInflated(written.data() + 4, written.size() - 8), data) << "first piece " << pieces[0];
    }
    // An empty block is a whole (empty) zlib stream.
    const std::vector<uint8_t> empty = Written({}, {1});
    EXPECT_TRUE(dravo_test::ZlibInflated(empty.data() + 4, empty.size() - 8).empty());
}

TEST(ChunkListDeflate, AFullTargetFailsTheBlockThoughTheWritesWereOnlyGathered)
{
    const std::vector<uint8_t> noise = dravo_test::NoiseBytes(CChunkList::kGatheredBytes / 2);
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

    // Past the size coded whole, and without libdeflate past the gathered
    // size, the failure shows at the write that overflows.
    for (const size_t limit : {CChunkList::kWholeBytes, CChunkList::kGatheredBytes}) {
        WithoutLibdeflate without(limit == CChunkList::kGatheredBytes);
        std::vector<uint8_t> small;
        CMemoryFileStream limited(small, 100);
        CChunkList again;
        ASSERT_TRUE(again.OpenStream(limited));
        ASSERT_TRUE(again.BeginDeflate());
        const std::vector<uint8_t> more = dravo_test::NoiseBytes(limit == CChunkList::kWholeBytes ? limit + limit / 2 : 4 * limit);
        size_t done = 0;
        bool refused = false;
        for (; done < more.size() && !refused; done += 1000)
            refused = !again.Write(static_cast<int32_t>(std::min<size_t>(1000, more.size() - done)), more.data() + done);
        EXPECT_TRUE(refused) << limit;
        EXPECT_GT(done, limit) << "refused before the overflow";
        EXPECT_TRUE(again.Failed()) << limit;
        EXPECT_FALSE(again.EndDeflate()) << limit;
    }
}
