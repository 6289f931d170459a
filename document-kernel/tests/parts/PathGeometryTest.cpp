// The compiled form of paths, their bounds and the arc's centre form.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "model/QuirGraphics.h"
#include "parts/PathGeometry.h"

namespace {

// The array has one byte more than the text for its end mark. It is handed to the path's text
// object and not freed here.
void SetText(CQuirPath& path, const char* text)
{
    path.AbbreviatedData = std::make_unique<CQuirNarrowText>();
    path.AbbreviatedData->Text = new char[std::strlen(text) + 1];
    std::strcpy(path.AbbreviatedData->Text, text);
}

struct TextCase {
    const char* text;
    int32_t result;
    std::vector<int32_t> codes;
    std::vector<double> operands;
};

class AbbreviatedText : public ::testing::TestWithParam<TextCase> {};

TEST_P(AbbreviatedText, CompilesToCodesAndOperands)
{
    const TextCase& c = GetParam();
    CQuirPath path;
    SetText(path, c.text);
    EXPECT_EQ(CompilePath(path), c.result);
    std::vector<int32_t> codes(path.Commands.begin(), path.Commands.end());
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(path.Operands, c.operands);
}

// The arc's end point moves ahead of its radii, angle and flags. A second start in a row replaces
// the first, and closing adds nothing right after a start or a rectangle. Out-of-range numbers are
// pulled in: 1e400 becomes 1e308, and the ellipse ratio 1.5 becomes 0. An error part way leaves
// both lists empty, even after a valid start.
INSTANTIATE_TEST_SUITE_P(
    Texts, AbbreviatedText,
    ::testing::Values(TextCase{"S 0 0 L 10 0 L 10 10 C", 0, {1, 3, 3, 7}, {0, 0, 10, 0, 10, 10, 1}},
                      TextCase{"S 0 0 S 5 5 L 1 1", 0, {1, 3}, {5, 5, 1, 1}},
                      TextCase{"L 1 1", 1062, {}, {}},
                      TextCase{"   M 1 1", 1062, {}, {}},
                      TextCase{"S 0 0 L 10", 1062, {}, {}},
                      TextCase{"E 0 0 10 1.5 0", 0, {9}, {0, 0, 10, 0, 0}},
                      TextCase{"S 0 0 C R 1 2 3 4 C", 0, {1, 8}, {0, 0, 1, 2, 3, 4}},
                      TextCase{"R 0 0 0 5", 1062, {}, {}},
                      TextCase{"S 0 0 A 10 5 30 1 0 20 20", 0, {1, 6}, {0, 0, 20, 20, 10, 5, 30, 1, 0}},
                      TextCase{"S 1e400 -2.5E1 L .5 +3", 0, {1, 3}, {1e308, -25, 0.5, 3}},
                      TextCase{"", 1060, {}, {}}));

TEST(PathItems, ElementFormFollowsTheCurrentPoint)
{
    CQuirPath path;
    auto start = std::make_unique<CQuirStartSegment>();
    start->Point = CGeoPoint(1, 2);
    path.Operations.push_back(std::move(start));
    auto cubic = std::make_unique<CQuirCubicBezierSegment>();
    cubic->Point3 = CGeoPoint(7, 8);
    path.Operations.push_back(std::move(cubic));
    auto arc = std::make_unique<CQuirArcSegment>();
    arc->EndPoint = CGeoPoint(20, 8);
    ParseBracketList(arc->EllipseSize, u"[5 -3]");
    path.Operations.push_back(std::move(arc));
    ASSERT_EQ(CompilePath(path), 0);
    // Control points that were not set fall back on the curve's ends: the first becomes the
    // current point (1, 2), the second the end point (7, 8). The negative radius -3 is stored as
    // 3.
    EXPECT_EQ(path.Operands, (std::vector<double>{1, 2, 1, 2, 7, 8, 7, 8, 20, 8, 5, 3, 0, 0, 0}));
    // Compiling uses up the element form, so the items are gone afterwards.
    EXPECT_TRUE(path.Operations.empty());
}

TEST(PathItems, FirstItemMustStartAFigure)
{
    CQuirPath path;
    path.Operations.push_back(std::make_unique<CQuirLineSegment>());
    EXPECT_EQ(CompilePath(path), 1061);
    EXPECT_TRUE(path.Commands.empty());
}

TEST(ArcGeometry, TooSmallRadiiGrowToAHalfCircle)
{
    // The end point is (10, 0) and both radii are 1. From (0, 0) the chord is 10 long, so the
    // radii must grow to 5, which puts the centre at (5, 0) with a half turn.
    const double operands[7] = {10, 0, 1, 1, 0, 0, 1};
    QuirArcGeometry arc(operands);
    arc.ComputeCenter(0, 0);
    EXPECT_NEAR(arc.rx, 5, 1e-3);
    EXPECT_NEAR(arc.ry, 5, 1e-3);
    EXPECT_NEAR(arc.sweepAngle, 3.141592653589793, 1e-6);
    EXPECT_NEAR(arc.matrix.e, 5, 1e-4);
    EXPECT_NEAR(arc.matrix.f, 0, 1e-4);
}

TEST(PathBounds, ControlPointsEllipsesAndLineWidth)
{
    CGeoRect box;
    CQuirPath cubic;
    SetText(cubic, "S 0 0 B 0 -10 10 20 10 0");
    ASSERT_TRUE(GetPathBounds(cubic, nullptr, box));
    // The box spans the control points, not the tighter extent of the curve itself.
    EXPECT_DOUBLE_EQ(box.top, -10);
    EXPECT_DOUBLE_EQ(box.bottom, 20);

    CQuirPath ellipse;
    SetText(ellipse, "E 0 0 10 0.5 0");
    ASSERT_TRUE(GetPathBounds(ellipse, nullptr, box));
    // With 10 and a ratio of 0.5 the half height is 10/3, not 5, so the ratio is not simply short
    // axis over long axis.
    EXPECT_NEAR(box.bottom, 10.0 / 3, 1e-6);
    EXPECT_NEAR(box.right, 10, 1e-6);

    CQuirDrawParam wide;
    wide.Width = 2;
    CQuirPath line;
    SetText(line, "S 0 0 L 10 0");
    ASSERT_TRUE(GetPathBounds(line, &wide, box));
    // Half the line width of 2 is added on each side.
    EXPECT_DOUBLE_EQ(box.left, -1);
    EXPECT_DOUBLE_EQ(box.bottom, 1);

    // An arc that ends where it starts adds nothing.
    CQuirPath still;
    SetText(still, "S 3 3 A 5 5 0 0 1 3.00001 3");
    ASSERT_TRUE(GetPathBounds(still, nullptr, box));
    EXPECT_DOUBLE_EQ(box.right, 3);

    CQuirPath empty;
    EXPECT_FALSE(GetPathBounds(empty, nullptr, box));
}

}  // namespace
