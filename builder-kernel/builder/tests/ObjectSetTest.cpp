// The resource containers' object set against std::set: inserts, repeats,
// erasures in clusters that wrap around the table, and growth.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "document/ObjectSet.h"

namespace {

// Addresses 16 bytes apart, as objects lie; never dereferenced.
IQOBObject* Address(size_t index)
{
    return reinterpret_cast<IQOBObject*>(uintptr_t{0x10000} + 16 * index);
}

TEST(ObjectSetTest, FollowsAnOrderedSet)
{
    struct Case {
        const char* name;
        size_t pools;      // pools of addresses, each run on its own set
        size_t poolSize;   // addresses a pool draws from
        int steps;
        int eraseShare;    // erasures per hundred steps
    };
    const Case cases[] = {
        // At most seven objects keep the table at its first 16 slots, where
        // runs of entries often wrap past its end.
        {"small tables", 1000, 7, 100, 45},
        {"growth with few erasures", 1, 5000, 6000, 10},
        {"churn at a steady size", 1, 300, 20000, 50},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t pool = 0; pool < c.pools; ++pool) {
            // Scattered addresses: neighbours would spread evenly over the table.
            std::vector<IQOBObject*> addresses;
            for (size_t i = 0; i < c.poolSize; ++i)
                addresses.push_back(Address(random() % 10000000));
            CObjectSet set;
            std::set<IQOBObject*> model;
            for (int step = 0; step < c.steps; ++step) {
                IQOBObject* object = addresses[random() % c.poolSize];
                if (static_cast<int>(random() % 100) < c.eraseShare)
                    ASSERT_EQ(set.Erase(object), model.erase(object) == 1);
                else
                    ASSERT_EQ(set.Insert(object), model.insert(object).second);
                ASSERT_EQ(set.Size(), model.size());
                if (c.poolSize < 10) {
                    for (IQOBObject* address : addresses)
                        ASSERT_EQ(set.Contains(address), model.count(address) != 0);
                }
            }
            for (IQOBObject* address : addresses)
                ASSERT_EQ(set.Contains(address), model.count(address) != 0);
            // Everything out again, from the highest address down.
            for (auto it = model.rbegin(); it != model.rend(); ++it)
                ASSERT_TRUE(set.Erase(*it));
            EXPECT_EQ(set.Size(), 0u);
            EXPECT_FALSE(set.Contains(addresses.front()));
        }
    }
}

TEST(ObjectSetTest, NullAndClear)
{
    CObjectSet set;
    EXPECT_FALSE(set.Insert(nullptr));
    EXPECT_FALSE(set.Erase(nullptr));
    EXPECT_FALSE(set.Erase(Address(1)));
    EXPECT_TRUE(set.Insert(Address(1)));
    EXPECT_FALSE(set.Contains(nullptr));
    set.Clear();
    EXPECT_EQ(set.Size(), 0u);
    EXPECT_FALSE(set.Contains(Address(1)));
    EXPECT_TRUE(set.Insert(Address(1)));
    EXPECT_TRUE(set.Contains(Address(1)));
}

}  // namespace
