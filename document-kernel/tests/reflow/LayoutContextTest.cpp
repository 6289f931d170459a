// The reflow layout context: its default style and its device conversions.
#include <gtest/gtest.h>

#include "parts/FileContext.h"
#include "reflow/FlowLayout.h"
#include "reflow/LayoutContext.h"

namespace {

TEST(LayoutContextTest, NewContextsTakeTheDefaultStyle)
{
    CQuirLayoutContext layout(nullptr);
    EXPECT_EQ(layout.Resolution, 96);
    EXPECT_EQ(layout.CurrentStyle.fontId, 0);
    EXPECT_EQ(layout.CurrentStyle.size, 10.0);
    EXPECT_EQ(layout.CurrentStyle.faceName, CWideString(u"SimSun"));
    EXPECT_EQ(DefaultReflowTextStyle().faceName, CWideString(u"SimSun"));
    EXPECT_TRUE(layout.FirstOfParagraph);
    // A new context has no items until its caller sets a list.
    EXPECT_EQ(layout.Items, nullptr);
}

TEST(LayoutContextTest, PointsAndUnitsBecomeDevicePixels)
{
    CQuirFileContext file;
    file.SetDefaultUnit(0.5);
    // Points go through 72 to the inch: 36 points at 300 dpi and zoom 2 are 36 / 72 * 300 * 2 =
    // 300 pixels. Units go through millimetres: 25.4 units of 0.1 mm are 0.1 inch, so 0.1 * 300 *
    // 2 = 60, and 50.8 units of 0.5 mm are one inch, so 96.
    const struct {
        CQuirFileContext* file;
        int32_t resolution;
        double zoom, points, units;
        double pointPixels, unitPixels;
    } cases[] = {
        {nullptr, 96, 1.0, 72, 254, 96, 96},   // 0.1 mm a unit without a file
        {nullptr, 300, 2.0, 36, 25.4, 300, 60},
        {&file, 96, 1.0, 9, 50.8, 12, 96},     // 0.5 mm a unit
        {&file, 72, 0.5, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        CQuirLayoutContext layout(c.file);
        layout.Resolution = c.resolution;
        layout.Zoom = c.zoom;
        EXPECT_DOUBLE_EQ(PointsToDevice(&layout, c.points), c.pointPixels);
        EXPECT_DOUBLE_EQ(UnitsToDevice(&layout, c.units), c.unitPixels);
    }
    // Without a context there is no resolution to convert with, and the result is 0.
    EXPECT_EQ(PointsToDevice(nullptr, 72), 0.0);
    EXPECT_EQ(UnitsToDevice(nullptr, 72), 0.0);
}

}  // namespace
