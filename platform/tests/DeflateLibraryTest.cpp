// The shared libdeflate loader and its whole-buffer coder: both formats
// inflate to the bytes given, a refused library or a level out of range codes
// nothing (the callers then use zlib), and compressors shared by threads
// coding at once give each buffer the bytes one thread gives it.
#include "platform/DeflateLibrary.h"

#include "dravo_test/NoiseBytes.h"
#include "dravo_test/ZlibInflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Words and noise: compressible, not one repeated run.
Bytes TextBytes(size_t size, uint32_t seed)
{
    // The loop below stops inside a word once size is reached, so the result has exactly the
    // length asked for.
    static const char* const kWords[] = {"glyph ", "run ", "page ", "record ", "\n"};
    Bytes out;
    // The added 1 keeps seed 0 usable: it starts at state 1. The shifts below map zero to zero, so
    // a zero state would give nothing but zero bytes.
    uint32_t state = seed * 2654435761u + 1u;
    while (out.size() < size) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        if (state % 5 == 0)
            out.push_back(uint8_t(state >> 8));
        else
            for (const char* w = kWords[(state >> 8) % 5]; *w && out.size() < size; ++w)
                out.push_back(uint8_t(*w));
    }
    return out;
}

// Codes with a coder of its own and copies the result out before that coder is destroyed. A
// refusal is reported here, with the level and format that met it.
Bytes Coded(const Bytes& data, int level, bool raw)
{
    platform::WholeDeflate coder;
    EXPECT_TRUE(coder.Code(data.data(), data.size(), level, raw)) << level << raw;
    return Bytes(coder.Data(), coder.Data() + coder.Size());
}

}  // namespace

TEST(WholeDeflate, BothFormatsInflateToTheBytesAtEveryLevel)
{
    ASSERT_NE(platform::DeflateLibrary(), nullptr) << "libdeflate is one of the suite's packages";
    // The empty input checks that zero bytes still code to a valid stream, even though data() may
    // then be null.
    const Bytes inputs[] = {{}, TextBytes(1, 1), TextBytes(100000, 2), dravo_test::NoiseBytes(70000)};
    for (const Bytes& data : inputs) {
        // Levels run from 0 to 12, past the 9 where zlib's own end.
        for (int level = 0; level <= 12; ++level) {
            for (const bool raw : {false, true}) {
                const Bytes packed = Coded(data, level, raw);
                EXPECT_EQ(dravo_test::ZlibInflated(packed.data(), packed.size(), raw), data) << data.size() << " " << level << raw;
                // A raw stream has no header to look at. In 0x78 the low digit 8 means deflate and
                // the high digit 7 a window of 2^(7+8) = 32768 bytes.
                if (!raw && !packed.empty()) {
                    EXPECT_EQ(packed[0], 0x78) << "zlib's header: deflate, a 32 KiB window";
                }
            }
        }
    }
}

TEST(WholeDeflate, ARefusedLibraryOrALevelOutOfRangeCodesNothing)
{
    const Bytes data = TextBytes(5000, 3);
    platform::WholeDeflate coder;
    // -1 and 13 lie just outside the range. zlib takes -1 as its default level, but here it is
    // refused.
    for (const int level : {-1, 13, 100})
        EXPECT_FALSE(coder.Code(data.data(), data.size(), level, false)) << level;
    EXPECT_EQ(coder.Size(), 0u);
    // Only EXPECT checks stand between this call and the one that lifts the refusal, so a failure
    // cannot leave the library refused for later tests.
    platform::RefuseDeflateLibrary(true);
    EXPECT_EQ(platform::DeflateLibrary(), nullptr);
    EXPECT_FALSE(coder.Code(data.data(), data.size(), 6, false));
    platform::RefuseDeflateLibrary(false);
    ASSERT_NE(platform::DeflateLibrary(), nullptr);
    EXPECT_TRUE(coder.Code(data.data(), data.size(), 6, false));
    EXPECT_EQ(dravo_test::ZlibInflated(coder.Data(), coder.Size(), false), data);
    // A shorter buffer after a longer one reuses the output, with its own size.
    const Bytes shorter = TextBytes(10, 4);
    EXPECT_TRUE(coder.Code(shorter.data(), shorter.size(), 6, true));
    EXPECT_EQ(dravo_test::ZlibInflated(coder.Data(), coder.Size(), true), shorter);
    coder.Clear();
    EXPECT_EQ(coder.Size(), 0u);
}

TEST(WholeDeflate, ThreadsCodingAtOnceGiveEachBufferTheBytesOfOneThread)
{
    constexpr int kThreads = 8;
    constexpr int kBuffers = 12;
    std::vector<Bytes> inputs;
    std::vector<Bytes> expected;
    for (int k = 0; k < kBuffers; ++k) {
        // Sizes run from 1000 to 128000 bytes and start again at 1000 for k = 8.
        inputs.push_back(TextBytes(size_t(1000) << (k % 8), uint32_t(k)));
        expected.push_back(Coded(inputs.back(), k % 3 == 0 ? 1 : 6, k % 2 == 1));
    }
    // Sized before the threads start, so each one appends to its own element without a lock.
    std::vector<std::vector<Bytes>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (int k = 0; k < kBuffers; ++k) {
                    // Each thread starts at another buffer: thread 3 begins with buffer 3, so
                    // different inputs are coded at the same moment.
                    const int at = (k + t) % kBuffers;
                    platform::WholeDeflate coder;
                    // Level and format must follow the same rule as for the expected bytes. A
                    // refusal is stored as an empty result, which then fails the comparison.
                    if (coder.Code(inputs[at].data(), inputs[at].size(), at % 3 == 0 ? 1 : 6, at % 2 == 1))
                        results[t].emplace_back(coder.Data(), coder.Data() + coder.Size());
                    else
                        results[t].emplace_back();
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(results[t].size(), size_t(3 * kBuffers));
        // Here n counts across rounds, so n % kBuffers is k again. For thread 3, n = 22 gives k =
        // 10 and buffer (10 + 3) % 12 = 1.
        for (size_t n = 0; n < results[t].size(); ++n)
            EXPECT_EQ(results[t][n], expected[(n % kBuffers + t) % kBuffers]) << "thread " << t << " buffer " << n;
    }
}
