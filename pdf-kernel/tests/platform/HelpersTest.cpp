/*
 * Exercises the helpers for number formatting, text conversion, synchronization, pool counting,
 * bytes, matrices, files and integer clamping. The tests share no fixture, so each one builds the
 * objects it needs. Several run as a sequence on one object, where a later expectation depends on
 * the state left by an earlier call, as with the event, the pool counters and the line reader.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <limits>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "hul/PdfHelpers.h"

namespace {

// The buffer starts as "unchanged" so that a call that writes nothing cannot pass for one that
// writes an empty string. size is what FormatReal is told, not the real length, so it must not
// exceed 64.
std::string Real(double value, int decimals, size_t size = 64)
{
    char buffer[64] = "unchanged";
    FormatReal(buffer, size, decimals, value);
    return buffer;
}

TEST(FormatReal, DecimalsRoundingAndBufferSize)
{
    EXPECT_EQ(Real(-1.5, 2), "-1.5");
    EXPECT_EQ(Real(2.0, 3), "2");
    EXPECT_EQ(Real(0.004, 2), "0");
    // Nine decimals are asked for but six come back, rounded rather than cut.
    EXPECT_EQ(Real(0.1234567891, 9), "0.123457");
    // "12345.68" takes eight characters plus the terminator, so 9 bytes just fit. With 8 the
    // result is empty, not a shortened number that would read as another value.
    EXPECT_EQ(Real(12345.678, 2, 9), "12345.68");
    EXPECT_EQ(Real(12345.678, 2, 8), "");
    EXPECT_EQ(Real(1e30, 2), "");
}

TEST(TextHelpers, ConversionsAndBoundedCopies)
{
    // The first argument picks the encoding: 1 gives UTF-8, 0 gives GBK, so U+4E2D becomes three
    // bytes here and two below. The caller owns the returned array.
    std::unique_ptr<char[]> utf8(WideToMultiByteNew(1, u"A\u4E2D"));
    EXPECT_STREQ(utf8.get(), "A\xE4\xB8\xAD");
    std::unique_ptr<char[]> gbk(WideToMultiByteNew(0, u"\u4E2D"));
    EXPECT_STREQ(gbk.get(), "\xD6\xD0");
    EXPECT_EQ(WideToMultiByteNew(1, nullptr), nullptr);
    // Empty text gives null just as null input does, so a caller must test the result before
    // reading it.
    EXPECT_EQ(WideToMultiByteNew(1, u""), nullptr);
    std::unique_ptr<char16_t[]> wide(MultiByteToWideNew(0, "\xD6\xD0"));
    EXPECT_EQ(std::u16string(wide.get()), u"\u4E2D");

    char out[4];
    // Two limits apply, the buffer with its terminator and the character count. Four bytes hold
    // three characters although 10 are allowed; in the next call the count of 2 is the tighter
    // one.
    EXPECT_EQ(CopyTextBounded("abcdef", out, sizeof(out), 10), 0);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(CopyTextBounded("abcdef", out, sizeof(out), 2), 0);
    EXPECT_STREQ(out, "ab");
    // A null source is valid and empties the output, while a null or zero-sized output is an
    // error.
    EXPECT_EQ(CopyTextBounded(nullptr, out, sizeof(out), 2), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(CopyTextBounded("x", nullptr, 4, 2), -1);
    EXPECT_EQ(CopyTextBounded("x", out, 0, 2), -1);

    CWideString hex;
    const uint8_t bytes[] = {0x0A, 0xFF};
    HexEncodeBytes(bytes, 2, &hex);
    EXPECT_EQ(std::u16string(hex.GetText()), u"0AFF");
    // Null bytes clear the string even with a count of 2, so the earlier "0AFF" does not survive.
    FormatHexBytes(nullptr, 2, &hex);
    EXPECT_EQ(hex.GetLength(), 0);
    FormatWideInt(-42, &hex);
    EXPECT_EQ(std::u16string(hex.GetText()), u"-42");
}

TEST(SyncHelpers, EventsSectionsAndThreads)
{
    // A wait returns 1 when signaled, 2 on timeout and 3 for a null event.
    EXPECT_EQ(WaitEventObject(nullptr, 0), 3);
    EXPECT_FALSE(SetEventObject(nullptr));
    PdfEvent* event = CreateEventObject(false, false);
    EXPECT_EQ(WaitEventObject(event, 10), 2);
    EXPECT_TRUE(SetEventObject(event));
    EXPECT_EQ(WaitEventObject(event, 10), 1);
    EXPECT_EQ(WaitEventObject(event, 10), 2);  // auto reset
    DestroyEventObject(event);

    PdfCriticalSection* section = CreateCriticalSectionObject();
    // The same thread locks twice, which would hang if the section were not recursive. Each lock
    // is paired with its own unlock.
    LockCriticalSection(section);
    LockCriticalSection(section);
    UnlockCriticalSection(section);
    UnlockCriticalSection(section);
    DestroyCriticalSectionObject(section);
    LockCriticalSection(nullptr);
    DestroyCriticalSectionObject(nullptr);

    uint32_t id = 0;
    int seen = 0;
    // The thread raises seen from 0 to 1 and returns 1 + 6 = 7, so both the side effect and the
    // return value are checked. seen must stay alive until the join.
    PdfThread* thread = CreateThreadObject(&id, 0, [](void* p) -> uint32_t { return ++*static_cast<int*>(p) + 6; }, &seen);
    EXPECT_EQ(JoinThread(thread), 7u);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(JoinThread(nullptr), 0u);
}

TEST(PdfPool, CountsAndRefusesOtherSizes)
{
    // Static because PdfPoolList still returns this address after the test ends; a local pool
    // would leave it dangling.
    static PdfPool pool;
    PdfPoolInit(16, &pool, 488, "CSLState");
    EXPECT_EQ(PdfPoolList(), &pool);
    // A size other than the 488 given at init throws before anything is counted.
    EXPECT_THROW(PdfPoolAlloc(12, &pool), std::invalid_argument);
    EXPECT_EQ(pool.allocations, 0);
    void* a = PdfPoolAlloc(488, &pool);
    void* b = PdfPoolAlloc(488, &pool);
    PdfPoolFree(a, &pool);
    PdfPoolFree(nullptr, &pool);
    // Freeing null is not counted, so there is one free. The peak is 2 because both blocks were
    // live at once.
    EXPECT_EQ(pool.allocations, 2);
    EXPECT_EQ(pool.frees, 1);
    EXPECT_EQ(pool.peak, 2);
    PdfPoolFree(b, &pool);
}

TEST(ByteHelpers, SwapChecksumAndFilters)
{
    EXPECT_EQ(ByteSwap32(0x11223344u), 0x44332211u);
    // Nine bytes are not a multiple of four; the trailing 3 still counts, giving 1 + 2 + 3 = 6.
    const uint8_t data[] = {1, 0, 0, 0, 2, 0, 0, 0, 3};
    EXPECT_EQ(PdfTableChecksum(data, sizeof(data)), 6u);
    EXPECT_TRUE(PdfFilterAvailable(5));
    EXPECT_TRUE(PdfFilterAvailable(1));
    EXPECT_TRUE(PdfFilterAvailable(19));
    EXPECT_FALSE(PdfFilterAvailable(2));  // no decoder has this number
    EXPECT_FALSE(PdfFilterAvailable(300));
}

TEST(PdfMatrix, ComposeUndoesDecompose)
{
    const PdfMatrix m{2, 0.5, -0.3, 3, 7, 8};
    double sx, rotation, shear, sy, e, f;
    PdfMatrixDecompose(&m, &sx, &rotation, &shear, &sy, &e, &f);
    PdfMatrix back;
    PdfMatrixCompose(sx, rotation, shear, sy, e, f, &back);
    EXPECT_NEAR(back.a, m.a, 1e-9);
    EXPECT_NEAR(back.b, m.b, 1e-9);
    EXPECT_NEAR(back.c, m.c, 1e-9);
    EXPECT_NEAR(back.d, m.d, 1e-9);
    EXPECT_EQ(back.e, 7);
}

TEST(FileHelpers, MappedFilesAndLines)
{
    // The process id keeps test runs at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("hul-lines-" + std::to_string(getpid()));
    // Thirteen bytes with three kinds of line end, CR LF, CR alone and LF alone, then a last line
    // without one.
    std::ofstream(path, std::ios::binary) << "ab\r\ncd\rx\nlast";
    MappedFile mapped;
    const char* view = static_cast<const char*>(MappedFile_Open(&mapped, path.c_str(), 1));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(MappedFile_GetSize(&mapped), 13u);
    EXPECT_EQ(view[0], 'a');
    MappedFile_Close(&mapped);
    EXPECT_EQ(MappedFile_Open(&mapped, path.c_str(), 3), nullptr);

    CPdfCFile file;
    char line[16];
    EXPECT_EQ(file.ReadLine(line, sizeof(line)), 0u);
    ASSERT_TRUE(file.Open(path.c_str(), "rb"));
    EXPECT_EQ(file.ReadLine(line, sizeof(line)), 4u);
    EXPECT_STREQ(line, "ab\r\n");
    // A lone CR ends a line, and the x after it is not lost: the next read returns 2 bytes, x and
    // LF.
    EXPECT_EQ(file.ReadLine(line, sizeof(line)), 3u);
    EXPECT_STREQ(line, "cd\r");
    EXPECT_EQ(file.ReadLine(line, sizeof(line)), 2u);
    EXPECT_EQ(file.ReadLine(line, sizeof(line)), 4u);
    EXPECT_EQ(file.ReadLine(line, sizeof(line)), 0u);
    std::filesystem::remove(path);
}

}  // namespace

TEST(PdfClampToInt, RealsAreTruncatedAndHeldToTheIntegerRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Rows sit on both sides of each limit: 2147483646.9 truncates to 2147483646, while
    // 2147483648.0 is held at the maximum. NaN of either sign gives 0. The minimum is written as a
    // subtraction because 2147483648 does not fit an int before the minus applies.
    const struct {
        double value;
        int32_t expected;
    } cases[] = {
        {nan, 0},
        {-nan, 0},
        {infinity, 2147483647},
        {-infinity, -2147483647 - 1},
        {1e300, 2147483647},
        {-1e300, -2147483647 - 1},
        {2147483648.0, 2147483647},
        {2147483647.5, 2147483647},
        {2147483647.0, 2147483647},
        {2147483646.9, 2147483646},
        {-2147483649.0, -2147483647 - 1},
        {-2147483648.5, -2147483647 - 1},
        {-2147483648.0, -2147483647 - 1},
        {-2147483647.9, -2147483647},
        {0.0, 0},
        {-0.0, 0},
        {0.999, 0},
        {-0.999, 0},
        {1.5, 1},
        {-1.5, -1},
        {123456.789, 123456},
        {std::numeric_limits<double>::denorm_min(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PdfClampToInt(c.value), c.expected) << c.value;
}
