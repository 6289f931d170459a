/*
 * Checks text decoding, folder and temporary file paths, hex parsing, matrix and rectangle
 * geometry, the CMYK conversion table and the read-write lock. The table tests depend on order:
 * Init or InitFromResourceFolder only records where the file is, and the first IsLoaded, Data or
 * Convert reads it, so they change the folder or the file between those two steps. They also use
 * the resource folder setting, which outlives a single test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "hul/PdfGeometry.h"
#include "hul/PdfPlatform.h"

namespace {

TEST(PdfDecodeText, ByteOrderMarksAndDocEncoding)
{
    // Lengths are passed explicitly because UTF-16 text holds zero bytes. Mark FE FF means high
    // byte first, so 00 41 is A; FF FE below means low byte first.
    EXPECT_EQ(PdfDecodeText(reinterpret_cast<const uint8_t*>("\xFE\xFF\x00\x41\x00\x42"), 6), u"AB");
    EXPECT_EQ(PdfDecodeText(reinterpret_cast<const uint8_t*>("\xFF\xFE\x41\x00"), 4), u"A");
    ASSERT_TRUE(PdfDocEncodingTable::Get().IsLoaded());
    EXPECT_EQ(PdfDecodeText(reinterpret_cast<const uint8_t*>("a\x80\xA0"), 3), u"a\u2022\u20AC");
    // Without a byte order mark, a zero byte ends the text even though five bytes were passed.
    EXPECT_EQ(PdfDecodeText(reinterpret_cast<const uint8_t*>("ab\0cd"), 5), u"ab");
    // Bytes that all have document-encoding characters stay in that encoding;
    // one byte without (0xAD) makes the whole text GBK.
    EXPECT_EQ(PdfDecodeText(reinterpret_cast<const uint8_t*>("\xD6\xD0"), 2), u"\u00D6\u00D0");
    EXPECT_EQ(PdfDecodeText(reinterpret_cast<const uint8_t*>("\xD6\xD0\xB0\xAD"), 4), u"\u4E2D\u788D");
}

TEST(CPdfKernelPaths, FoldersAndTemporaryFiles)
{
    CPdfKernelPaths paths;
    char buffer[4096];
    ASSERT_GT(paths.GetModuleDir(sizeof(buffer), buffer), 0u);
    // Folders end in a slash, so a file name can be appended directly.
    EXPECT_EQ(std::string(buffer).back(), '/');
    // A buffer that is too small yields 0 and an empty string, never a cut path that might name
    // another folder.
    EXPECT_EQ(paths.GetModuleDir(2, buffer), 0u);
    EXPECT_STREQ(buffer, "");
    ASSERT_GT(paths.GetTempDir(sizeof(buffer), buffer), 0u);
    const std::string folder = buffer;
    ASSERT_GT(paths.GetTempFileName(folder.c_str(), "hul-", 0, sizeof(buffer), buffer), 0u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::string(buffer).rfind(folder + "hul-", 0), 0u);
    // The removal succeeds only if GetTempFileName has created the file, not merely chosen a name.
    EXPECT_EQ(std::remove(buffer), 0);
    EXPECT_EQ(paths.GetTempFileName(folder.c_str(), "bad/prefix", 0, sizeof(buffer), buffer), 0u);
    EXPECT_GT(paths.GetCurrentDir(sizeof(buffer), buffer), 0u);
}

TEST(PdfParseHex, DigitsUpToTheFirstOther)
{
    uint32_t value = 0;
    // Parsing stops at Z: 1 * 16 + 15 = 31. Without a leading digit the call fails and resets the
    // value to 0.
    EXPECT_TRUE(PdfParseHex("1fZ", &value));
    EXPECT_EQ(value, 31u);
    EXPECT_FALSE(PdfParseHex("Z", &value));
    EXPECT_EQ(value, 0u);
}

TEST(PdfMatrix, InvertAndTransformRect)
{
    PdfMatrix out;
    // The determinant is 0.00001, not zero, yet it is treated as not invertible.
    EXPECT_FALSE(PdfMatrixInvert(PdfMatrix{0.00001, 0, 0, 1, 0, 0}, &out));
    // The scales become 1/2 and 1/4, and the offsets -10/2 = -5 and -20/4 = -5.
    ASSERT_TRUE(PdfMatrixInvert(PdfMatrix{2, 0, 0, 4, 10, 20}, &out));
    EXPECT_DOUBLE_EQ(out.a, 0.5);
    EXPECT_DOUBLE_EQ(out.d, 0.25);
    EXPECT_DOUBLE_EQ(out.e, -5);
    EXPECT_DOUBLE_EQ(out.f, -5);
    // Rectangles are ordered left, top, right, bottom. The matrix maps (x, y) to (-y, x), so x
    // 0..1 and y 0..2 become x -2..0 and y 0..1; the result must be put back in that order.
    const double rect[4] = {0, 2, 1, 0};
    double turned[4];
    PdfMatrixTransformRect(PdfMatrix{0, 1, -1, 0, 0, 0}, rect, turned);
    EXPECT_DOUBLE_EQ(turned[0], -2);
    EXPECT_DOUBLE_EQ(turned[1], 1);
    EXPECT_DOUBLE_EQ(turned[2], 0);
    EXPECT_DOUBLE_EQ(turned[3], 0);
}

TEST(PdfRects, IntersectAndAligned)
{
    const double a[4] = {0, 10, 10, 0};
    // The boxes share only the corner (10, 10), which counts as intersecting.
    const double touching[4] = {10, 20, 20, 10};
    EXPECT_TRUE(PdfBoxesIntersect(a, touching));
    // Cells need more than contact. Both candidates match the full height, but near shares 8 units
    // of width with a and far shares 7, so the limit lies between them.
    const double near[4] = {2, 10, 12, 0};
    const double far[4] = {3, 10, 12, 0};
    EXPECT_TRUE(PdfCellsOverlap(a, near));
    EXPECT_FALSE(PdfCellsOverlap(a, far));
}

TEST(CPdfCmykTable, LoadsTheGeneratedTable)
{
    CPdfCmykTable table;
    ASSERT_TRUE(table.Init(PdfResourceFolder() + "cmyk2rgb.dat"));
    uint8_t white[3];
    table.Convert(0, 0, 0, 0, white);
    EXPECT_GT(white[0], 240);
    EXPECT_GT(white[1], 240);
    uint8_t black[3];
    table.Convert(0, 0, 0, 255, black);
    EXPECT_LT(black[0], 60);
    uint8_t cyan[3];
    table.Convert(255, 0, 0, 0, cyan);
    EXPECT_LT(cyan[0], 100);
    EXPECT_GT(cyan[2], 180);
    // A failed Init also drops the table loaded before, so the object does not keep converting
    // with the old one.
    EXPECT_FALSE(table.Init("/nonexistent/cmyk2rgb.dat"));
    EXPECT_FALSE(table.IsLoaded());
}

TEST(CPdfCmykTable, TakenFromTheResourceFolderAsItWasWhenTaken)
{
    // The table taken from the resource folder is looked for at the first
    // conversion, in the folder set when it was taken, or beside the library
    // when none was set, whatever is set in between.
    const std::string kept = PdfResourceFolderIfSet();
    const std::string empty = ::testing::TempDir();  // holds no cmyk2rgb.dat
    // A leftover table here would let the first lookup succeed and spoil the test, so its absence
    // is checked first.
    ASSERT_EQ(std::fopen((empty + "cmyk2rgb.dat").c_str(), "rb"), nullptr);

    PdfSetResourceFolder(empty);
    CPdfCmykTable elsewhere;
    elsewhere.InitFromResourceFolder();
    PdfSetResourceFolder(PdfDefaultResourceFolder());
    EXPECT_FALSE(elsewhere.IsLoaded());

    PdfSetResourceFolder("");
    CPdfCmykTable beside;
    beside.InitFromResourceFolder();
    PdfSetResourceFolder(empty);
    EXPECT_TRUE(beside.IsLoaded());
    EXPECT_NE(beside.Data(), nullptr);
    // The setting is shared by the whole process, so it is put back for tests that run later.
    PdfSetResourceFolder(kept);
}

TEST(CPdfCmykTable, ReadsItsFileWhenAConversionFirstNeedsIt)
{
    // Init only takes the file: a copy removed before the first conversion
    // leaves no table (conversions fall back to 255 - (c + k)); one kept is
    // read once, by whichever of several threads asks first; a cut one
    // leaves no table; Release drops the table.
    std::FILE* in = std::fopen((PdfResourceFolder() + "cmyk2rgb.dat").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::string bytes;
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
        bytes.append(chunk, n);
    std::fclose(in);
    const std::string copy = ::testing::TempDir() + "cmyk-table-copy.dat";
    // Writes the first size bytes over any earlier copy; a size below the full one makes the cut
    // file.
    auto write = [&](size_t size) {
        std::FILE* out = std::fopen(copy.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, size, out), size);
        std::fclose(out);
    };
    CPdfCmykTable table;
    uint8_t rgb[3];
    write(bytes.size());
    ASSERT_TRUE(table.Init(copy));
    std::remove(copy.c_str());
    EXPECT_FALSE(table.IsLoaded());
    // Red is 255 - (40 + 30) = 185; green has no ink of its own, so 255 - 30 = 225.
    table.Convert(40, 0, 0, 30, rgb);
    EXPECT_EQ(rgb[0], 255 - 70);
    EXPECT_EQ(rgb[1], 255 - 30);

    write(bytes.size());
    ASSERT_TRUE(table.Init(copy));
    // Four threads race for the first read, each storing into its own slot. Equal pointers
    // afterwards show that they all got one shared table.
    std::atomic<const uint8_t*> seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&table, &slot] { slot = table.Data(); });
    for (std::thread& t : threads)
        t.join();
    // The copy may go only after the joins, since the threads are what triggers the read. The
    // conversion below then works from memory.
    std::remove(copy.c_str());
    ASSERT_NE(seen[0].load(), nullptr);
    for (auto& slot : seen)
        EXPECT_EQ(slot.load(), seen[0].load());
    table.Convert(0, 0, 0, 255, rgb);
    EXPECT_LT(rgb[0], 60);

    // Init accepts the half file because it does not check the content; the shortfall shows at the
    // first use.
    write(bytes.size() / 2);
    ASSERT_TRUE(table.Init(copy));
    EXPECT_FALSE(table.IsLoaded());
    EXPECT_EQ(table.Data(), nullptr);
    std::remove(copy.c_str());

    write(bytes.size());
    ASSERT_TRUE(table.Init(copy));
    std::remove(copy.c_str());
    table.Release();
    EXPECT_FALSE(table.IsLoaded());
}

// Readers share the lock; a writer waits until the last reader leaves, which
// may be another thread than the first.
TEST(CPdfSemRWLock, WriterWaitsForAllReaders)
{
    CPdfSemRWLock lock;
    lock.ReadLock();
    // The join would hang if readers excluded each other. The thread then exits with its read lock
    // still held.
    std::thread second([&] { lock.ReadLock(); });
    second.join();
    std::atomic<bool> written{false};
    std::thread writer([&] {
        lock.WriteLock();
        written = true;
        lock.WriteUnlock();
    });
    // Gives the writer time to reach WriteLock; with two readers inside, written must stay false.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(written);
    lock.ReadUnlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(written);
    // The last read lock is released by a thread that took none, so the lock must count readers
    // rather than track owners. Only then can writer.join return.
    std::thread last([&] { lock.ReadUnlock(); });
    last.join();
    writer.join();
    EXPECT_TRUE(written);
}

}  // namespace
