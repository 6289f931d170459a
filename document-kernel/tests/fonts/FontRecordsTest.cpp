// The nodes and records of the font save step and the block-layout driver.
#include <gtest/gtest.h>

#include "fonts/BlockLayoutNodes.h"
#include "fonts/FontCache.h"
#include "fonts/FontSaveRecords.h"

namespace {

// Kind numbers tell nodes apart, so each class must keep its own. The driver holds a part node as
// a member, and that part still answers 44, not the driver's 45. The cache's kind is read without
// creating a cache.
TEST(FontRecordsTest, NodesAnswerTheirKinds)
{
    CQuirKind24 save;
    CQuirKind44 part;
    CQuirKind45 driver;
    EXPECT_EQ(save.GetKind(), 24);
    EXPECT_EQ(part.GetKind(), 44);
    EXPECT_EQ(driver.GetKind(), 45);
    EXPECT_EQ(driver.Part.GetKind(), 44);
    EXPECT_EQ(CZemFontCache::GetKind(), 25);
    EXPECT_TRUE(save.Fonts.empty());
}

TEST(FontRecordsTest, NewRecordsHoldTheirStartValues)
{
    QuirFontSaveEntry entry;
    EXPECT_EQ(entry.request.weight, 400);
    EXPECT_EQ(entry.request.fontId, 0);
    EXPECT_EQ(entry.request.size, 0.0);
    // A new request has no resource, yet its file-data flag starts as true, so that flag alone
    // does not show that a resource exists.
    EXPECT_FALSE(entry.request.hasResource);
    EXPECT_TRUE(entry.request.resourceHasFileData);
    EXPECT_EQ(entry.request.charmapType, 1);
    EXPECT_TRUE(entry.usage.path.IsEmpty());
    EXPECT_TRUE(entry.usage.usedGlyphs.empty() && entry.usage.usedCodes.empty());

    QuirLayoutLine line;
    // Glyph 0 is a valid index, so -1 marks a line without glyphs.
    EXPECT_EQ(line.firstGlyph, -1);
    EXPECT_EQ(line.lastGlyph, -1);
    EXPECT_EQ(line.run, 0);
    for (double value : line.metrics)
        EXPECT_EQ(value, 0.0);
}

TEST(FontRecordsTest, ReleasingAGlyphUsageEmptiesIt)
{
    QuirGlyphUsage usage;
    usage.path = u"/fonts/a.ttf";
    // Count and capacity differ, 2 used of 4, so the test sees that both are reset along with the
    // array and path.
    usage.codes = std::make_unique<uint32_t[]>(4);
    usage.count = 2;
    usage.capacity = 4;
    usage.Release();
    EXPECT_EQ(usage.codes, nullptr);
    EXPECT_EQ(usage.count, 0);
    EXPECT_EQ(usage.capacity, 0);
    EXPECT_TRUE(usage.path.IsEmpty());
}

}  // namespace
