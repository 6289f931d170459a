// The accessors of DrawParam resources, colour references and the kind-36 node.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "fonts/NodeType36.h"
#include "model/QuirGraphics.h"
#include "zem/QuirIds.h"

namespace {

TEST(FontResourceObjectsTest, DrawParamColoursSplitFromTheHighByteDown)
{
    // Without a colour the answer is opaque black. The row with alpha 0 checks that a zero alpha
    // is kept and not taken for a missing value.
    const struct {
        bool set;
        int32_t a, r, g, b;
    } cases[] = {
        {false, 255, 0, 0, 0}, {true, 255, 0x12, 0x34, 0x56}, {true, 0, 255, 255, 255}, {true, 0x80, 1, 2, 3},
    };
    for (const auto& c : cases) {
        CQuirDrawParam param;
        if (c.set) {
            param.FillColor = std::make_unique<CQuirColorRef>();
            param.FillColor->Value = std::make_unique<CQuirValueArray>();
            param.FillColor->Value->SetARGB(c.a, c.r, c.g, c.b);
            param.StrokeColor = std::make_unique<CQuirColorRef>();
            param.StrokeColor->Value = std::make_unique<CQuirValueArray>();
            // Red and blue are swapped for the stroke, so a getter that read the fill colour by
            // mistake would fail.
            param.StrokeColor->Value->SetARGB(c.a, c.b, c.g, c.r);
        }
        // No expected value is -1, so a component left unwritten shows up.
        int32_t a = -1, r = -1, g = -1, b = -1;
        param.GetFillColor(a, r, g, b);
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        EXPECT_EQ((std::array{a, r, g, b}), (std::array{c.a, c.r, c.g, c.b}));
        param.GetStrokeColor(a, r, g, b);
        EXPECT_EQ((std::array{a, r, g, b}), (std::array{c.a, c.b, c.g, c.r}));
    }
}

TEST(FontResourceObjectsTest, DrawParamDashIsNoneForASolidLine)
{
    CQuirDrawParam param;
    double offset = -1;
    // Starts as a non-null pointer, so the null expected below must have been written by GetDash.
    const double* pattern = &offset;
    int32_t count = -1;
    param.GetDash(offset, pattern, count);
    EXPECT_EQ(offset, 0.0);
    EXPECT_EQ(pattern, nullptr);
    EXPECT_EQ(count, 0);
    // From here on the line is dashed: phase 1.5 with the lengths 3 and 4, which must come back in
    // that order.
    param.Dash.phase = 1.5;
    param.Dash.lengths = std::make_unique<double[]>(2);
    param.Dash.lengths[0] = 3;
    param.Dash.lengths[1] = 4;
    param.Dash.count = 2;
    param.GetDash(offset, pattern, count);
    EXPECT_EQ(offset, 1.5);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(pattern[0], 3);
    EXPECT_EQ(pattern[1], 4);
}

TEST(FontResourceObjectsTest, NodeType36KeepsACopyOfItsData)
{
    CQuirNodeType36 node;
    EXPECT_EQ(node.GetKind(), 36);
    EXPECT_NE(node.CastTo(QUIR_ID_NODE), nullptr);
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Here 1 means that there is no data. SetData gives the same answer to a null pointer or a
    // size of 0, and after both refusals the node is still empty.
    EXPECT_EQ(node.GetData(data, size), 1);
    uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(node.SetData(nullptr, 3), 1);
    EXPECT_EQ(node.SetData(bytes, 0), 1);
    EXPECT_EQ(node.GetData(data, size), 1);
    ASSERT_EQ(node.SetData(bytes, sizeof bytes), 0);
    // Changes the caller's buffer after the call; the node must still return 1 as its first byte,
    // which it can do only from storage of its own.
    bytes[0] = 9;
    ASSERT_EQ(node.GetData(data, size), 0);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[2], 3);
}

}  // namespace
