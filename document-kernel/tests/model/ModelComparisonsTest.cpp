// Span, page-area and text-position comparisons, metric scaling and the
// walk over a time line's entries.
#include <gtest/gtest.h>

#include "model/QuirDocModel.h"
#include "model/QuirStructure.h"

namespace {

TEST(ModelComparisons, SpansCloseByStartOrOverlap)
{
    struct Case {
        CQuirSpan a, b;
        bool close;
    };
    const Case cases[] = {
        {{0, 10}, {4, 10}, true},    // starts 4 apart, below half of 10
        {{0, 10}, {6, 10}, false},   // starts 6 apart, overlap 4
        {{0, 10}, {5, 10}, false},   // both tests meet 5 exactly: strict
        {{0, 10}, {2, 20}, true},    // starts 2 apart, below half of the smaller extent
        {{0, 100}, {40, 10}, true},  // overlap 10 above 5
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpansClose(c.a, c.b), c.close) << c.a.start << "," << c.b.start << "," << c.b.extent;
}

TEST(ModelComparisons, PageAreasWithinATenThousandth)
{
    CQuirPageArea a;
    a.PhysicalBox = CGeoRect(0.0, 0.0, 210.0, 297.0);
    a.ApplicationBox = a.ContentBox = a.BleedBox = a.PhysicalBox;
    CQuirPageArea b = a;
    EXPECT_TRUE(PageAreasEqual(a, a));
    b.ContentBox.right += 0.00005;
    EXPECT_TRUE(PageAreasEqual(a, b));
    b.ContentBox.right += 0.001;
    EXPECT_FALSE(PageAreasEqual(a, b));
}

TEST(ModelComparisons, PositionsAndMetrics)
{
    EXPECT_FALSE(PositionLess({1, 5}, {1, 5}));
    EXPECT_TRUE(PositionLess({1, 5}, {2, 0}));
    EXPECT_TRUE(PositionLess({1, 4}, {1, 5}));
    EXPECT_FALSE(PositionLess({2, 0}, {1, 9}));
    double metrics[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    ScaleMetrics(metrics, 2.0, 3.0);
    const double expected[8] = {2, 3, 2, 3, 2, 2, 3, 3};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(metrics[i], expected[i]) << i;
}

TEST(ModelComparisons, TimeLineWalk)
{
    CQuirTimeLine line;
    auto entry = [](int32_t id, int32_t start, double value, uint8_t present) {
        CQuirTimeLineEntry e;
        e.ID = id;
        e.Start = start;
        e.Words[0] = id * 10;
        e.Value = value;
        e.Present = present;
        e.Word = id;
        return e;
    };
    line.Entries = {entry(1, 100, 5.0, 0), entry(2, 50, 9.0, 1), entry(3, 300, 1.0, 0), entry(4, 200, 0.5, 0)};
    CQuirTimeLineFirst first;
    CQuirTimeLineCurrent current;
    EXPECT_EQ(line.Walk(first, current, 0, 3), 1);
    EXPECT_EQ(line.Walk(first, current, 9, 3), 1);
    EXPECT_EQ(line.Walk(first, current, 1, 4), 0);
    EXPECT_EQ(first.Start, 100);
    EXPECT_EQ(first.Words[0], 10);
    EXPECT_EQ(current.Start, 300);
    // Entry 4 starts earlier, is absent and below entry 3's value: entry 3's value stays.
    EXPECT_EQ(current.Value, 1.0);
    EXPECT_EQ(current.Word, 3);
    EXPECT_EQ(line.Walk(first, current, 3, 2), 1);
}

TEST(ModelComparisons, OperationsResolveTheirResources)
{
    CQuirSoundAction sound;
    sound.Sound = 4;
    EXPECT_EQ(sound.ResolveResources(nullptr), 5);
    auto* table = reinterpret_cast<CQuirResourceHolder*>(&sound);
    EXPECT_EQ(sound.ResolveResources(table), 1);
    EXPECT_EQ(sound.GetSound(), nullptr);
    CQuirMovieAction movie;
    EXPECT_EQ(movie.ResolveResources(nullptr), 5);
    EXPECT_EQ(movie.ResolveResources(table), 0);
    CQuirGotoAction go;
    EXPECT_EQ(go.ResolveResources(nullptr), 0);

    // A control whose backgrounds refer to nothing resolves; a reference the
    // resources do not hold fails.
    CQuirTextField field;
    EXPECT_EQ(field.ResolveFormAppearance(table), 0);
    field.UIBackground = std::make_unique<CQuirBackground>();
    EXPECT_EQ(field.ResolveFormAppearance(table), 0);
    field.UIBackground->Shading = 7;
    EXPECT_EQ(field.ResolveFormAppearance(table), 1);
}

}  // namespace
