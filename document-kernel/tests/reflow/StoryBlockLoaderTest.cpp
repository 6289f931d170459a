// The story block loader's hand-over: blocks parsed on the loader thread only
// as far as they are asked for, requests past the end, a failing parse, and
// destruction while the loader sleeps.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "reflow/StoryBlockLoader.h"
#include "reflow/StoryUnit.h"

namespace {

// A unit that only knows its number of characters.
class CountedUnit final : public IQuirStoryUnit {
public:
    explicit CountedUnit(int32_t count) : m_count(count) {}
    void LoadItems(CQuirPageAccessScope*, int32_t) override {}
    CQuirReflowItemList* GetItems() override { return nullptr; }
    void Clear() override {}
    int32_t GetCharCount() const override { return m_count; }
    bool StartsOnPage(int32_t) const override { return false; }
    bool FindCharOffset(IQuirPage*, int32_t, int32_t, const QuirItemPosition*, int32_t*) override { return false; }
    bool HitTest(int32_t, double, double, double*, int32_t*) override { return false; }
    bool ContainsPage(int32_t) const override { return false; }
    bool GetPageCharOffset(int32_t, int32_t*) const override { return false; }
    int32_t GetCharItemPosition(CQuirPageAccessScope*, int32_t, int32_t*, QuirItemPosition*) override { return 1; }
    int32_t GetCharPosition(int32_t, int32_t*, double[2]) override { return 0; }
    bool EndsWithPageBreak() const override { return false; }
    void* GetItemAt(int32_t) override { return nullptr; }

private:
    int32_t m_count;
};

// A parse of `count` blocks that counts the blocks it made.
CQuirStoryBlockLoader::Parse CountingParse(int32_t count, std::shared_ptr<std::atomic<int32_t>> made,
                                           bool fail = false)
{
    return [count, made, fail](CQuirStoryBlockLoader& loader) {
        if (fail)
            return false;
        for (int32_t i = 0; i < count; ++i) {
            ++*made;
            if (!loader.AddBlock(std::make_unique<CountedUnit>(i + 1)))
                return true;
        }
        return true;
    };
}

TEST(StoryBlockLoaderTest, BlocksAreParsedAsFarAsTheyAreAskedFor)
{
    auto made = std::make_shared<std::atomic<int32_t>>(0);
    CQuirStoryBlockLoader loader;
    ASSERT_EQ(loader.Start(CountingParse(5, made)), 0);
    EXPECT_EQ(loader.GetBlockCount(), 1);
    EXPECT_EQ(loader.Request(0), 0);
    EXPECT_EQ(loader.Request(2), 0);
    EXPECT_EQ(*made, 3);
    ASSERT_NE(loader.GetBlock(2), nullptr);
    EXPECT_EQ(loader.GetBlock(2)->GetCharCount(), 3);
    EXPECT_EQ(loader.GetBlock(3), nullptr);
    EXPECT_EQ(loader.GetBlock(-1), nullptr);
    // Past the end: the parse runs to its end and the request fails, at once
    // the second time.
    EXPECT_EQ(loader.Request(7), 1);
    EXPECT_EQ(loader.Request(7), 1);
    EXPECT_EQ(loader.GetBlockCount(), 5);
    EXPECT_EQ(loader.RequestAll(), 0);
    EXPECT_FALSE(loader.Failed());
    EXPECT_EQ(loader.Start(CountingParse(1, made)), 5);
}

TEST(StoryBlockLoaderTest, OneBlockFailuresAndDestructionWhileAsleep)
{
    auto made = std::make_shared<std::atomic<int32_t>>(0);
    {
        CQuirStoryBlockLoader single;
        ASSERT_EQ(single.Start(CountingParse(1, made)), 0);
        EXPECT_EQ(single.RequestAll(), 0);
        EXPECT_EQ(single.GetBlockCount(), 1);
    }
    CQuirStoryBlockLoader failing;
    EXPECT_EQ(failing.Start(CountingParse(3, made, true)), 1);
    EXPECT_EQ(failing.Request(0), 1);
    CQuirStoryBlockLoader empty;
    EXPECT_EQ(empty.Start(nullptr), 5);
    EXPECT_EQ(empty.Request(0), 1);
    // Destroyed while it sleeps after block 0: the parse makes nothing more.
    made->store(0);
    {
        CQuirStoryBlockLoader sleeping;
        ASSERT_EQ(sleeping.Start(CountingParse(1000, made)), 0);
    }
    EXPECT_EQ(*made, 1);
}

}  // namespace
