// The image store callers hand to images: numbering, compression of bitmaps
// and raw data, loaded copies and their release.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "qob/GLADataPackage.h"

namespace {

std::string Name(const QOBNamedBuffer& record)
{
    // Builds a string from the record's zero-terminated name and converts it, so that tests can
    // compare with plain literals.
    return U8(std::u16string(record.name));
}

TEST(DataPackage, ItemsCountFromOneAndOutOfRangeIsRefused)
{
    CGLADataPackage store("");
    ASSERT_TRUE(store.IsOpen());
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(store.AddItem(bytes, 3, QOB_DATA_PNG), 1);
    EXPECT_EQ(store.AddItem(bytes, 3, QOB_DATA_TIF), 2);
    // Null data, a zero size and format 6 each return 0 and use up no number, so the count stays
    // at 2.
    EXPECT_EQ(store.AddItem(nullptr, 3, QOB_DATA_PNG), 0);
    EXPECT_EQ(store.AddItem(bytes, 0, QOB_DATA_PNG), 0);
    EXPECT_EQ(store.AddItem(bytes, 3, 6), 0);
    EXPECT_EQ(store.GetItemCount(), 2);

    QOBNamedBuffer record{};
    EXPECT_FALSE(store.GetItemFormat(0, &record));
    EXPECT_FALSE(store.GetItemFormat(3, &record));
    EXPECT_FALSE(store.GetItemFormat(1, nullptr));
    ASSERT_TRUE(store.GetItemFormat(2, &record));
    EXPECT_EQ(Name(record), "tif");
    // Releasing an index outside 1..2 must do nothing, since ReleaseItem has no way to report an
    // error.
    store.ReleaseItem(0);
    store.ReleaseItem(3);
}

TEST(DataPackage, BitmapIsStoredCompressedAndReadBackExactly)
{
    CGLADataPackage store("");
    // One mebibyte in which 200 of every 251 bytes are 0xFF and the other 51 are random, about
    // 213,000 in total. That leaves room to compress below the half size checked next, while the
    // random part exposes any loss. The fixed seed repeats the same data on each run.
    std::vector<uint8_t> bitmap(1 << 20);
    std::mt19937 random(7);
    for (size_t i = 0; i < bitmap.size(); ++i)
        bitmap[i] = static_cast<uint8_t>(i % 251 < 200 ? 0xFF : random());
    ASSERT_EQ(store.AddItem(bitmap.data(), static_cast<int32_t>(bitmap.size()), QOB_DATA_BMP), 1);
    EXPECT_LT(store.GetStoredSize(1), static_cast<int64_t>(bitmap.size()) / 2);

    QOBNamedBuffer record{};
    ASSERT_TRUE(store.GetItemFormat(1, &record));
    EXPECT_EQ(Name(record), "bmp");
    // Fatal on a mismatch, so the comparison below does not go through a record of the wrong
    // length.
    ASSERT_EQ(record.count, bitmap.size());
    EXPECT_EQ(std::vector<uint8_t>(record.data, record.data + record.count), bitmap);
}

TEST(DataPackage, JpegIsStoredUnchanged)
{
    CGLADataPackage store("");
    const std::string jpeg = "\xFF\xD8\xFF\xE0 not really a picture \xFF\xD9";
    ASSERT_EQ(store.AddItem(jpeg.data(), static_cast<int32_t>(jpeg.size()), QOB_DATA_JPG), 1);
    EXPECT_EQ(store.GetStoredSize(1), static_cast<int64_t>(jpeg.size()));
    // The file holds the picture bytes and nothing else, so no header is added. It is read while
    // the store is open, so AddItem must have written its data out.
    EXPECT_EQ(ReadFileBytes(store.GetPath()), jpeg);
}

TEST(DataPackage, LoadedCopyIsKeptUntilReleased)
{
    CGLADataPackage store("");
    const std::string raw(5000, 'r');
    ASSERT_EQ(store.AddItem(raw.data(), static_cast<int32_t>(raw.size()), QOB_DATA_DAT), 1);
    QOBNamedBuffer first{};
    QOBNamedBuffer second{};
    ASSERT_TRUE(store.GetItemFormat(1, &first));
    ASSERT_TRUE(store.GetItemFormat(1, &second));
    // A second fetch returns the copy already loaded instead of reading the file again.
    EXPECT_EQ(first.data, second.data);
    EXPECT_EQ(Name(second), "dat");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(second.data), second.count), raw);
    store.ReleaseItem(1);
    // After both releases the earlier pointers must not be used; the next fetch has to supply the
    // content again.
    store.ReleaseItem(1);
    ASSERT_TRUE(store.GetItemFormat(1, &first));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(first.data), first.count), raw);
}

TEST(DataPackage, DamagedStoreFileFailsTheRead)
{
    CGLADataPackage store("");
    const std::string raw(5000, 'r');
    ASSERT_EQ(store.AddItem(raw.data(), static_cast<int32_t>(raw.size()), QOB_DATA_DAT), 1);
    {
        // Mode "r+b" overwrites the first eight bytes and keeps the rest, whereas "w" would empty
        // the file. The damage comes before the first fetch, because a copy already loaded would
        // hide it.
        FILE* file = fopen(store.GetPath().c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        fputs("garbage!", file);
        fclose(file);
    }
    QOBNamedBuffer record{};
    EXPECT_FALSE(store.GetItemFormat(1, &record));
}

TEST(DataPackage, StoreFileGoesWithTheStore)
{
    std::string path;
    {
        CGLADataPackage store("");
        // The path is copied out, since the store and its file are gone once the block ends.
        path = store.GetPath();
        EXPECT_TRUE(FileExists(path));
    }
    EXPECT_FALSE(FileExists(path));

    // A folder that does not exist leaves the store closed, and adding to it returns 0, as for
    // refused data.
    CGLADataPackage nowhere("/nonexistent/folder");
    EXPECT_FALSE(nowhere.IsOpen());
    const uint8_t byte = 1;
    EXPECT_EQ(nowhere.AddItem(&byte, 1, QOB_DATA_JPG), 0);
}

}  // namespace
