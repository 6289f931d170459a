// The structure records' compact store: records keep their addresses while the
// store grows, found by id also when ids come out of order, a later record of
// an id answers for it, item ids copied and contiguous across chunk edges and
// for records larger than a chunk.
#include "kernel/StructureRecords.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

__EKPIECE Record(int32_t id, int32_t page)
{
    __EKPIECE record{};
    record.id = id;
    record.styleId = id % 7;
    record.page = page;
    record.newElement = static_cast<uint8_t>(id % 2);
    record.breakMark = id % 3;
    return record;
}

std::vector<int32_t> Ids(int32_t first, std::size_t count)
{
    std::vector<int32_t> ids(count);
    for (std::size_t i = 0; i < count; ++i)
        ids[i] = first + static_cast<int32_t>(i);
    return ids;
}

}  // namespace

TEST(StructureRecordsTest, ManyRecordsKeepTheirAddressesAndItemIds)
{
    EKStructureRecords store;
    std::vector<__EKPIECE*> filed;
    // Sizes that cross the shared chunks' edges and one larger than a chunk.
    const std::size_t sizes[] = {1, 3, 700, 17, 5, 2, 9, 4};
    // Two records past a chunk's 16,384 ids, one of exactly a chunk.
    auto countOf = [&sizes](int32_t n) -> std::size_t {
        return n == 1000 ? 20000 : n == 2001 ? 16384 : n == 3002 ? 16385 : sizes[n % 8];
    };
    for (int32_t n = 0; n < 8000; ++n) {
        __EKPIECE* record = store.Add(Record(10 + 3 * n, n / 9));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->itemIds, nullptr);
        const std::size_t count = countOf(n);
        const std::vector<int32_t> ids = Ids(100 * n, count);
        store.SetItemIds(record, ids.data(), ids.size());
        filed.push_back(record);
    }
    EXPECT_EQ(store.Count(), 8000);
    for (int32_t n = 0; n < 8000; ++n) {
        __EKPIECE* record = store.Find(10 + 3 * n);
        ASSERT_EQ(record, filed[n]);
        EXPECT_EQ(record->page, n / 9);
        EXPECT_EQ(record->styleId, (10 + 3 * n) % 7);
        const std::size_t count = countOf(n);
        ASSERT_EQ(record->itemIdCount, static_cast<int32_t>(count));
        EXPECT_EQ(std::vector<int32_t>(record->itemIds, record->itemIds + count), Ids(100 * n, count));
    }
    EXPECT_EQ(store.Find(11), nullptr);
    EXPECT_EQ(store.Find(-1), nullptr);

    store.Reset();
    int32_t walked = 0;
    while (store.Next()) {
        ASSERT_EQ(store.Current(), filed[walked]);
        ++walked;
    }
    EXPECT_EQ(walked, 8000);
    // Past the end the cursor stays on the last record, as the other collections do.
    EXPECT_EQ(store.Current(), filed.back());
}

TEST(StructureRecordsTest, IdsOutOfOrderAndAgainAreFound)
{
    EKStructureRecords store;
    __EKPIECE* late = store.Add(Record(50, 1));
    __EKPIECE* early = store.Add(Record(20, 2));
    __EKPIECE* middle = store.Add(Record(30, 3));
    EXPECT_EQ(store.Find(20), early);
    EXPECT_EQ(store.Find(30), middle);
    EXPECT_EQ(store.Find(50), late);
    __EKPIECE* again = store.Add(Record(30, 4));
    EXPECT_EQ(store.Find(30), again);
    EXPECT_EQ(store.Find(30)->page, 4);
    EXPECT_EQ(store.Count(), 4);
    // Walked in insertion order, the replaced record too.
    store.Reset();
    std::vector<int32_t> pages;
    while (store.Next())
        pages.push_back(store.Current()->page);
    EXPECT_EQ(pages, (std::vector<int32_t>{1, 2, 3, 4}));
    store.Clear();
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.Find(20), nullptr);
    store.Reset();
    EXPECT_FALSE(store.Next());
}

// Records in the order of their ids are found without an index; the first
// one out of order makes it, and every record is found as before.
TEST(StructureRecordsTest, RecordsInOrderThenOutOfOrder)
{
    EKStructureRecords store;
    std::vector<__EKPIECE*> filed;
    for (int32_t i = 1; i <= 1000; ++i)
        filed.push_back(store.Add(Record(2 * i, i)));
    for (int32_t i = 1; i <= 1000; ++i) {
        ASSERT_EQ(store.Find(2 * i), filed[static_cast<std::size_t>(i - 1)]) << i;
        ASSERT_EQ(store.Find(2 * i - 1), nullptr) << i;
    }
    EXPECT_EQ(store.Find(0), nullptr);
    EXPECT_EQ(store.Find(2001), nullptr);
    __EKPIECE* odd = store.Add(Record(7, 1001));     // out of order
    __EKPIECE* again = store.Add(Record(10, 1002));  // an id met before
    __EKPIECE* last = store.Add(Record(5000, 1003));
    EXPECT_EQ(store.Find(7), odd);
    EXPECT_EQ(store.Find(10), again);
    EXPECT_EQ(store.Find(5000), last);
    for (int32_t i = 1; i <= 1000; ++i) {
        if (i != 5) {
            ASSERT_EQ(store.Find(2 * i), filed[static_cast<std::size_t>(i - 1)]) << i;
        }
    }
    EXPECT_EQ(store.Count(), 1003);
    store.Clear();
    __EKPIECE* first = store.Add(Record(3, 1));
    EXPECT_EQ(store.Find(3), first);
    EXPECT_EQ(store.Find(7), nullptr);
}
