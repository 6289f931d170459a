// The query interface of a text unit and hit testing of its runs.
#include <gtest/gtest.h>

#include "TextUnitFixture.h"
#include "text/TextQuery.h"

namespace {

TEST(TextQuery, AnswersForTheUnitAndItsRuns)
{
    TextUnitFixture f;
    f.unit.Stroke = 1;
    f.unit.HScale = 0.5;
    f.unit.ReadDirection = 0;
    CQuirTextCode& code = f.AddCode(u"abc", 0.0, 50.0);
    code.CharDistance = std::make_unique<double>(10.0);
    code.UnderLine = 1;
    CQuirTextCode& kerned = f.AddCode(u"de", 0.0, 80.0);
    kerned.Items.push_back(CQuirTextCodeItem{1, CWideString(u"-200")});
    kerned.Items.push_back(CQuirTextCodeItem{0, CWideString(u"f")});
    auto* query = TextQueryOf(f.unit);
    ASSERT_NE(query, nullptr);
    // Casting the query back yields the same pointer as casting the unit, so both are faces of one
    // object.
    EXPECT_EQ(query->CastTo(QUIR_ID_TEXT_UNIT), f.unit.CastTo(QUIR_ID_TEXT_UNIT));
    EXPECT_EQ(query->GetSize(), 10.0);
    EXPECT_TRUE(query->GetStroke());
    EXPECT_TRUE(query->GetFill());
    EXPECT_EQ(query->GetHScale(), 0.5);
    EXPECT_EQ(query->GetRunCount(), 2);
    TextRunInfo info{};
    ASSERT_EQ(query->GetRun(0, &info), 0);
    EXPECT_EQ(std::u16string(info.text), u"abc");
    EXPECT_EQ(info.hasCharDistance, 1);
    EXPECT_EQ(info.underLine, 1);
    ASSERT_NE(info.advances, nullptr);
    // The horizontal scale of 0.5 leaves a fixed distance alone: three steps of 10 still end at
    // 30.
    EXPECT_EQ(info.advances[2], 30.0);
    EXPECT_EQ(info.box[2], 30.0);
    EXPECT_EQ(query->GetRun(2, &info), 5);

    KerningMark* marks = nullptr;
    int32_t count = 0;
    // Three answers are told apart: 1 for a run without kerning, 0 with marks filled in, and 5 for
    // an index out of range.
    EXPECT_EQ(query->GetKernings(0, &marks, &count), 1);
    ASSERT_EQ(query->GetKernings(1, &marks, &count), 0);
    ASSERT_EQ(count, 1);
    // The position counts text characters before the mark, here d and e.
    EXPECT_EQ(marks[0].position, 2);
    EXPECT_EQ(marks[0].value, -200);
    // Arrays handed out by the query go back through its matching free call, as with the glyph
    // positions below.
    query->FreeKernings(marks);
    EXPECT_EQ(query->GetKernings(7, &marks, &count), 5);

    double* positions = nullptr;
    ASSERT_EQ(query->GetGlyphPositions(0, &positions, &count), 0);
    EXPECT_EQ(count, 3);
    // Positions are pairs of x and y, so index 4 is the x of the third glyph.
    EXPECT_EQ(positions[4], 20.0);
    query->FreeGlyphPositions(positions);
}

TEST(TextQuery, HitTestsMapThePointIntoTheUnit)
{
    TextUnitFixture f;
    f.AddCode(u"abc", 0.0, 50.0).CharDistance = std::make_unique<double>(10.0);
    f.AddCode(u"de", 0.0, 80.0).CharDistance = std::make_unique<double>(10.0);
    auto* query = TextQueryOf(f.unit);
    ASSERT_NE(query, nullptr);
    // The matrix leads from the unit to the outside, so the point is mapped back through its
    // inverse: 115 becomes 15 and hits b, while 15 becomes -85 and misses.
    const float shifted[6] = {1, 0, 0, 1, 100, 0};
    // This matrix has no inverse, so no point can be mapped back and the test reports a miss.
    const float flat[6] = {0, 0, 0, 0, 0, 0};
    const struct {
        double x, y;
        const float* transform;
        int32_t run, character;
    } cases[] = {
        {15, 48, nullptr, 0, 1}, {0, 48, nullptr, 0, 0},      {30, 48, nullptr, -1, -1},
        {5, 80, nullptr, 1, 0},  {115, 48, shifted, 0, 1},    {15, 48, shifted, -1, -1},
        {15, 48, flat, -1, -1},  {15, 60, nullptr, -1, -1},
    };
    for (const auto& c : cases) {
        // Starting from 9 shows that both results are written on a miss too. A miss is -1 in both
        // and still answers 0.
        int32_t run = 9, character = 9;
        EXPECT_EQ(query->HitTest(c.x, c.y, c.transform, &run, &character), 0);
        EXPECT_EQ(run, c.run) << c.x << "," << c.y;
        EXPECT_EQ(character, c.character) << c.x << "," << c.y;
    }
}

TEST(TextQuery, HitsKeepClustersWholeAndCountKerningSpaces)
{
    TextRun run;
    run.text = u"abcd";
    run.x = 0;
    run.advances = {10, 20, 30, 40};
    run.box[0] = 0, run.box[1] = -10, run.box[2] = 40, run.box[3] = 3;
    run.clusters.resize(4);
    for (GlyphCluster& cluster : run.clusters) {
        cluster.single = GlyphEntry{};
        cluster.count = 1;
    }
    // A count of 0 marks c as covered by the cluster of b, so the two are hit as one.
    run.clusters[2].count = 0;
    run.kernings.push_back(KerningMark{1, 500, true, 4.0});
    run.kernings.push_back(KerningMark{3, 500, true, 4.0});
    // The first flag picks the end of the cluster: the point 15 lies on b, which gives its first
    // character 1 or its last character 2.
    EXPECT_EQ(HitTestRun(run, 0, 15, 0, false, false), 1);
    EXPECT_EQ(HitTestRun(run, 0, 15, 0, true, false), 2);
    // The second flag counts kerning spaces in the index. The first space takes the last 4 units
    // of a, 6 to 10, so 5 is still a and 7 is the space. At 25 c gets its own index, 2 plus one
    // space, and not the start of its cluster.
    EXPECT_EQ(HitTestRun(run, 0, 5, 0, false, true), 0);
    EXPECT_EQ(HitTestRun(run, 0, 7, 0, false, true), 1);   // within the space after 'a'
    EXPECT_EQ(HitTestRun(run, 0, 25, 0, false, true), 3);  // 'c' after one kerning space
    EXPECT_EQ(HitTestRun(run, 180, 15, 0, false, false), 0);
    EXPECT_EQ(HitTestRun(run, 0, 50, 0, false, false), -1);
}

}  // namespace

namespace {

IQuirTextEdit* EditOf(CQuirTextUnit& unit) { return TextEditOf(unit); }

// The fixed distance of 10 makes the expected advances independent of the font. The text is only
// pointed to, so it has to outlive the info; the callers pass literals.
TextRunInfo RunInfo(const char16_t* text, double x, double y)
{
    TextRunInfo info{};
    info.x = x;
    info.y = y;
    info.text = text;
    info.hasCharDistance = 1;
    info.charDistance = 10.0;
    return info;
}

TEST(TextEdit, RunsAreSetInsertedAndRemovedAndMeasured)
{
    TextUnitFixture f;
    f.AddCode(u"ab", 0.0, 50.0).CharDistance = std::make_unique<double>(10.0);
    f.AddCode(u"cd", 0.0, 70.0).CharDistance = std::make_unique<double>(10.0);
    IQuirTextEdit* edit = EditOf(f.unit);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->CastTo(QUIR_ID_TEXT_UNIT), f.unit.CastTo(QUIR_ID_TEXT_UNIT));
    const TextRunInfo last = RunInfo(u"xyz", 5.0, 90.0);
    // An insert position past the end is brought back to the end, so 99 appends as the third run.
    ASSERT_EQ(edit->InsertRun(99, &last), 0);
    ASSERT_EQ(f.unit.RunCount, 3);
    EXPECT_EQ(TextRunAt(f.unit, 2)->text, u"xyz");
    EXPECT_EQ(TextRunAt(f.unit, 2)->advances, (std::vector<double>{15, 25, 35}));
    const TextRunInfo first = RunInfo(u"q", 0.0, 30.0);
    ASSERT_EQ(edit->InsertRun(0, &first), 0);
    EXPECT_EQ(TextRunAt(f.unit, 0)->text, u"q");
    ASSERT_EQ(edit->AppendRun(&first), 0);
    EXPECT_EQ(f.unit.RunCount, 5);
    const TextRunInfo replaced = RunInfo(u"mn", 100.0, 50.0);
    ASSERT_EQ(edit->SetRun(1, &replaced), 0);
    EXPECT_EQ(TextRunAt(f.unit, 1)->text, u"mn");
    // A replaced run is measured at once from its new origin: 100 + 10 and 100 + 20.
    EXPECT_EQ(TextRunAt(f.unit, 1)->advances, (std::vector<double>{110, 120}));
    // Setting and removing refuse an index out of range with 5, where inserting adjusts it.
    EXPECT_EQ(edit->SetRun(5, &replaced), 5);
    EXPECT_EQ(edit->RemoveRun(5), 5);
    EXPECT_EQ(edit->RemoveRun(-1), 5);
    ASSERT_EQ(edit->RemoveRun(0), 0);
    EXPECT_EQ(f.unit.RunCount, 4);
    // Removing q moves the later runs down by one, so the replaced run is now first.
    EXPECT_EQ(TextRunAt(f.unit, 0)->text, u"mn");
    EXPECT_EQ(edit->InsertRun(0, nullptr), 5);
}

TEST(TextEdit, SettersKeepQuarterTurnsAndDeferMeasuring)
{
    TextUnitFixture f;
    f.AddCode(u"ab", 0.0, 50.0).CharDistance = std::make_unique<double>(10.0);
    IQuirTextEdit* edit = EditOf(f.unit);
    ASSERT_NE(edit, nullptr);
    // An angle that is no quarter turn is ignored but still answers 0, so the caller cannot tell
    // from the result that nothing changed.
    EXPECT_EQ(edit->SetReadDirection(45), 0);
    EXPECT_EQ(f.unit.ReadDirection, 0);
    EXPECT_EQ(edit->SetCharDirection(270), 0);
    EXPECT_EQ(f.unit.CharDirection, 270);
    EXPECT_EQ(edit->SetCharDirection(0), 0);
    EXPECT_EQ(edit->SetFont(nullptr), 5);
    EXPECT_EQ(f.Measured(0).box[1], 40.5);
    // Between BeginEdit and EndEdit a setter stores its value at once but the runs keep their old
    // boxes. The size is already 20 while the top is still 40.5; EndEdit measures again and gives
    // 50 - 19 = 31.
    ASSERT_EQ(edit->BeginEdit(), 0);
    EXPECT_EQ(edit->SetSize(20.0), 0);
    EXPECT_EQ(f.unit.Size, 20.0);
    EXPECT_EQ(TextRunAt(f.unit, 0)->box[1], 40.5);
    ASSERT_EQ(edit->EndEdit(), 0);
    EXPECT_EQ(TextRunAt(f.unit, 0)->box[1], 31.0);
    EXPECT_EQ(edit->SetStroke(true), 0);
    EXPECT_EQ(f.unit.Stroke, 1);
    EXPECT_EQ(edit->SetHScale(2.0), 0);
    EXPECT_EQ(f.unit.HScale, 2.0);
}

}  // namespace
