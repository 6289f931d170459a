// CZemFontEngine over a document font cache: sizes, faces by name, width
// caches, advances as fontTools reads them, and the answers without a font.
#include <gtest/gtest.h>

#include "fonts/FontEngine.h"
#include "FontCacheTestSupport.h"

namespace {

// Each test gets a fresh cache and engine. The cache is declared first because the engine is built
// with its address; members are destroyed in reverse, so the cache also outlives the engine.
class FontEngineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(cache.Init(), 0); }
    CZemFontCache cache;
    CZemFontEngine engine{&cache};
};

TEST_F(FontEngineTest, SizesAreWholeAndPositive)
{
    // Sizes lose their fraction but do not fall below 1: 12.7 becomes 12 and 0.5 becomes 1. Zero
    // and negative sizes are refused and leave the size as it was, so the 1 kept in those two rows
    // comes from the 0.5 row and the row order matters.
    const struct {
        double size;
        bool accepted;
        double kept;
    } cases[] = {{12.7, true, 12}, {0.5, true, 1}, {0, false, 1}, {-3, false, 1}, {1.00005, true, 1}, {40, true, 40}};
    for (const auto& c : cases) {
        EXPECT_EQ(engine.SetSize(c.size), c.accepted) << c.size;
        EXPECT_EQ(engine.GetSize(), c.kept) << c.size;
    }
    // An engine without a cache refuses sizes and faces and answers an advance of 0.
    CZemFontEngine without(nullptr);
    EXPECT_FALSE(without.SetSize(12));
    EXPECT_FALSE(without.SelectFontByName(u"DejaVu Sans", 12, 1, 1));
    EXPECT_EQ(without.GetAdvance(u'A'), 0);
}

TEST_F(FontEngineTest, AdvancesEqualFontToolsAtTheSize)
{
    ASSERT_TRUE(engine.SelectFontByName(u"DejaVu Sans", 16, 1, 1));
    const std::vector<uint32_t> codes = {'A', 'i', 'W', ' ', 0xE9};
    const auto reference = ReadReference(kDejaVuSans, 0, 16, codes);
    for (uint32_t code : codes) {
        EXPECT_NEAR(engine.GetAdvance(char16_t(code)), reference.at(code).advance, 1e-6) << code;
        // Answered again from the width cache.
        EXPECT_NEAR(engine.GetAdvance(char16_t(code)), reference.at(code).advance, 1e-6) << code;
    }
    EXPECT_GT(engine.GetAscent(), 0);
    // Descent is measured downwards from the baseline as a negative number.
    EXPECT_LT(engine.GetDescent(), 0);
    EXPECT_GT(engine.GetLineHeight(), engine.GetAscent());
    ostral::GlyphMetrics metrics;
    engine.GetGlyphMetrics(u'A', &metrics);
    EXPECT_NEAR(metrics.horzAdvance, reference.at('A').advance, 1e-6);
    bool present = false;
    EXPECT_TRUE(engine.HasChar('A', &present));
    EXPECT_TRUE(present);
    // The return value says that the question was answered; presence is told only by the flag,
    // which must change from true to false here.
    EXPECT_TRUE(engine.HasChar(0x4E2D, &present));
    EXPECT_FALSE(present);
}

TEST_F(FontEngineTest, CodesNoFaceHasAnswerTheSize)
{
    ASSERT_TRUE(engine.SelectFontByName(u"DejaVu Sans", 20, 1, 1));
    // A private-use code that neither DejaVu Sans nor the default faces map.
    EXPECT_EQ(engine.GetAdvance(char16_t(0xF8FF)), 20);
    ostral::GlyphMetrics metrics;
    engine.GetGlyphMetrics(char16_t(0xF8FF), &metrics);
    EXPECT_EQ(metrics.width, 20);
    EXPECT_EQ(metrics.horzBearingX, 0);
}

TEST_F(FontEngineTest, FacesSelectedByNameAreRemembered)
{
    ASSERT_TRUE(engine.SelectFontByName(u"DejaVu Sans", 12, 1, 1));
    const int32_t id = engine.GetCurrentFont()->fontId;
    ASSERT_TRUE(engine.SelectFontByName(u"Liberation Serif", 12, 1, 1));
    // Other trailing arguments and a different face in between must still lead back to the same
    // font id.
    ASSERT_TRUE(engine.SelectFontByName(u"DejaVu Sans", 12, 0, 0));
    EXPECT_EQ(engine.GetCurrentFont()->fontId, id);
    // This last argument gives weight 700 and leaves the face upright.
    ASSERT_TRUE(engine.SelectFontByName(u"DejaVu Sans", 12, 1, 2));
    EXPECT_EQ(engine.GetCurrentFont()->weight, 700);
    EXPECT_EQ(engine.GetCurrentFont()->italicAngle, 0);
    EXPECT_FALSE(engine.SelectFontByName(u"", 12, 1, 1));
    // Selecting by file answers false even for the path of an installed font.
    EXPECT_FALSE(engine.SelectFontFile(u"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12, 1, 1));
}

TEST_F(FontEngineTest, TheLeastRecentlyUsedWidthCacheGoes)
{
    ASSERT_TRUE(engine.SelectFontByName(u"DejaVu Sans", 10, 1, 1));
    auto alternate = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            ASSERT_TRUE(engine.SetSize(10));
            ASSERT_TRUE(engine.SetSize(11));
        }
    };
    alternate(12);
    // Indexed by the size itself; only elements 10 to 14 are filled.
    int32_t index[17] = {};
    for (int size = 10; size <= 14; ++size) {
        ASSERT_TRUE(engine.SetSize(size));
        index[size] = engine.GetSizeCacheIndex();
    }
    for (int a = 10; a <= 14; ++a)
        for (int b = a + 1; b <= 14; ++b)
            EXPECT_NE(index[a], index[b]) << a << " " << b;
    // Only 10 and 11 stay in use for more than 19 selections: the oldest
    // of the others (12) makes room for a sixth size.
    alternate(12);
    EXPECT_EQ(engine.GetSizeCacheIndex(), index[11]);
    ASSERT_TRUE(engine.SetSize(16));
    EXPECT_EQ(engine.GetSizeCacheIndex(), index[12]);
    // Only one cache gave way: 13 still has its old slot.
    ASSERT_TRUE(engine.SetSize(13));
    EXPECT_EQ(engine.GetSizeCacheIndex(), index[13]);
}

}  // namespace
