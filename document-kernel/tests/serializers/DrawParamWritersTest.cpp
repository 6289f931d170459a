// The DrawParam and ColorSpace bodies by version, and the faults that stop them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WrittenXml.h"
#include "model/QuirGraphics.h"
#include "serializers/DrawParamWriters.h"

namespace {

// The helper takes a version but no subset, since the DrawParam writer depends on the version
// alone.
std::string ParamXml(const CQuirDrawParam& param, int32_t version, int32_t* code)
{
    return Element(u"DrawParam", [&](IXmlWriter* w) { return WriteDrawParamElement(w, param, nullptr, version); },
                   code);
}

std::string SpaceXml(const CQuirColorSpace& space, int32_t* code)
{
    return Element(u"ColorSpace", [&](IXmlWriter* w) { return WriteColorSpaceElement(w, space, nullptr); }, code);
}

void SetDash(CQuirDrawParam& param, double phase, std::initializer_list<double> lengths)
{
    // `count` must match the array, because a raw array does not carry its length. The parameter
    // owns the copy, and reset frees any earlier one.
    param.Dash.phase = phase;
    param.Dash.count = static_cast<int32_t>(lengths.size());
    param.Dash.lengths.reset(new double[lengths.size()]);
    std::copy(lengths.begin(), lengths.end(), param.Dash.lengths.get());
}

TEST(DrawParamWritersTest, DefaultsWriteOnlyIdAndTheTwoColours)
{
    CQuirDrawParam param;
    param.ID = 4;
    int32_t code = -1;
    // Both colours are written with an empty Value even when unset; width, join, cap, dash and
    // miter limit vanish at their defaults.
    EXPECT_EQ(ParamXml(param, 0x102, &code), "<DrawParam ID=\"4\"><FillColor Value=\"\"/><StrokeColor Value=\"\"/></DrawParam>");
    EXPECT_EQ(code, 0);
}

TEST(DrawParamWritersTest, MembersFollowTheirFileForms)
{
    CQuirDrawParam param;
    param.ID = 4;
    param.Relative = 2;
    param.ColorSpace = 5;
    param.Width = 0.75;
    // Join and cap are numbered differently in the model and in the file: join 1 is written as 2,
    // and cap 2 as 1. Writing the model's numbers unchanged would swap the styles.
    param.Join = 1;
    param.Cap = 2;
    param.MiterLimit = 4;
    SetDash(param, 0, {3, 2});
    int32_t code = -1;
    const std::string tail = "<Width>0.75</Width><Join>2</Join><Dash>[3.000 2.000]</Dash><Cap>1</Cap>";
    const std::string head = "<DrawParam ID=\"4\" Relative=\"2\"><ColorSpace>5</ColorSpace><FillColor Value=\"\"/>"
                             "<StrokeColor Value=\"\"/>";
    // Dash stands between Join and Cap, and the miter limit is written only from 0x102 on.
    EXPECT_EQ(ParamXml(param, 0x101, &code), head + tail + "</DrawParam>");
    EXPECT_EQ(ParamXml(param, 0x102, &code), head + tail + "<MiterLimit>4</MiterLimit></DrawParam>");
    EXPECT_EQ(code, 0);
}

TEST(DrawParamWritersTest, DashPatternsWriteTheirPhaseAndShortPatternsAsEmpty)
{
    // With a phase of 0 the lengths stand alone; with 1.5 they are nested behind it. A single
    // length is written as an empty pattern and not as an error.
    const struct {
        double phase;
        std::initializer_list<double> lengths;
        const char* dash;
    } cases[] = {
        {0, {3, 2}, "[3.000 2.000]"},
        {1.5, {3, 2}, "[1.500 [3.000 2.000]]"},
        {0, {3}, "[]"},
    };
    for (const auto& c : cases) {
        CQuirDrawParam param;
        param.ID = 1;
        SetDash(param, c.phase, c.lengths);
        int32_t code = -1;
        const std::string xml = ParamXml(param, 0x101, &code);
        // The tags are part of the search because "[3.000 2.000]" also occurs inside the nested
        // form and would match there.
        EXPECT_NE(xml.find(std::string("<Dash>") + c.dash + "</Dash>"), std::string::npos) << xml;
    }
}

TEST(DrawParamWritersTest, ColorSpacesCheckTheirBitsAndTypes)
{
    // Sixteen bits stop a GRAY space with 1210, but a CMYK space passes and simply leaves
    // BitsPerComponent out. Type 7 has no name to write and gives 1.
    const struct {
        int32_t type;
        int32_t bits;
        int32_t code;
        const char* xml;
    } cases[] = {
        {1, 8, 0, "<ColorSpace ID=\"3\" Type=\"GRAY\" BitsPerComponent=\"8\"/>"},
        {1, 16, 1210, nullptr},
        {5, 16, 0, "<ColorSpace ID=\"3\" Type=\"CMYK\"/>"},
        {7, 8, 1, nullptr},
    };
    for (const auto& c : cases) {
        CQuirColorSpace space;
        space.ID = 3;
        space.Type = c.type;
        space.BitsPerComponent = c.bits;
        int32_t code = -1;
        const std::string xml = SpaceXml(space, &code);
        EXPECT_EQ(code, c.code) << c.type;
        // Failing rows have no expected text; only their code is pinned.
        if (c.xml) {
            EXPECT_EQ(xml, c.xml);
        }
    }
}

TEST(DrawParamWritersTest, ColorSpacesWithPalettesWaitForTheirWriter)
{
    CQuirColorSpace space;
    space.ID = 3;
    space.Type = 2;
    // The count alone makes the writer refuse with 7; no palette entry has been added.
    space.Palette.Count = 1;
    int32_t code = -1;
    SpaceXml(space, &code);
    EXPECT_EQ(code, 7);
}

}  // namespace
