// The shading writers: axial, radial and triangle shadings read, written and
// read again for every version and subset, the written part judged by
// xmllint and the binary XML coder; the attributes left out and the counts
// refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "serializers/RoundTrip.h"
#include "serializers/ShadingWriters.h"

namespace {

using roundtrip::WriteXml;

constexpr int32_t k12 = 0x102;
constexpr int32_t kA = 1, kM = 8, kFull = 16;

// Gives the optional attributes values that the writer must keep, unlike the zeros and the Extend
// of 4 tested further down. It also carries a Function, which subset A does not take.
const std::string kAxial =
    R"(<AxialShd ID="3" Name="sky" Alpha="0.5" MapType="Reflect" MapUnit="2.5" Extend="3" StartPoint="1 2" )"
    R"(EndPoint="30.5 40"><ColorSpace>2</ColorSpace><Function>9</Function>)"
    R"(<StartColor Value="[R 255 0 0]"/><EndColor Value="[R 0 0 255]"/></AxialShd>)";
// Holds exactly the two ellipses the writer demands. The first has radius 0, which must survive
// the round trip as a real value.
const std::string kRadial =
    R"(<RadialShd ID="4" MapType="Repeat" Eccentricity="0.5" Angle="30"><ColorSpace>0</ColorSpace>)"
    R"(<Ellipse Center="10 10" Radius="0" Extend="true"><Color Value="[R 1 2 3]"/></Ellipse>)"
    R"(<Ellipse Center="12 14" Radius="20"><Color Value="[R 200 100 50]"/></Ellipse></RadialShd>)";
// Three points are the count the writer demands for a triangle.
const std::string kTriangle =
    R"(<TriShd ID="5" Invisible="true"><ColorSpace>2</ColorSpace>)"
    R"(<Point Pos="0 0"><Color Value="[R 255 0 0]"/></Point><Point Pos="10 0"><Color Value="[R 0 255 0]"/></Point>)"
    R"(<Point Pos="5 8"><Color Value="[R 0 0 255]"/></Point></TriShd>)";

TEST(ShadingWritersTest, ShadingsReadBackAsTheyWereRead)
{
    const std::string plainAxial = R"(<AxialShd ID="6" StartPoint="0 0" EndPoint="1 1"><ColorSpace>2</ColorSpace>)"
                                   R"(<StartColor Value="[R 1 1 1]"/><EndColor Value="[R 2 2 2]"/></AxialShd>)";
    // The group holds its members as plain resource objects. The downcasts here and in the body
    // are unchecked and rely on the Shadings group holding nothing but shadings.
    const auto name = [](const CQuirResourceObject& member) {
        return ShadingElementName(static_cast<const CQuirShading&>(member));
    };
    const roundtrip::MemberWriter body = [](IXmlWriter* w, const CQuirResourceObject& member, int32_t subset,
                                            int32_t version) {
        return WriteShadingElement(w, static_cast<const CQuirShading&>(member), nullptr, subset, version);
    };
    // CheckResourceGroup skips a target whose grammar refuses the text, so the count guards
    // against a pass in which nothing was compared. Of its seven targets two are subset A, which
    // leaves five that must read a shading with a Function. The last string puts three kinds in
    // one group, so the element name has to be chosen per member.
    for (const std::string& shadings : {kAxial, kRadial, kTriangle, plainAxial + kTriangle + kRadial})
        EXPECT_GE(roundtrip::CheckResourceGroup("Shadings", shadings, name, body), 5)
            << "the versions and subsets (QUIR_A without Function) read these shadings";
}

std::string ShadingXml(const CQuirShading& shading, int32_t subset, int32_t* code)
{
    return WriteXml(
        [&](IXmlWriter* w) {
            // WriteShadingElement writes attributes and children into an element that is already
            // open, so any element name will do here. After a failure the element is left unclosed
            // and the code is passed on as it came.
            int32_t result = w->StartElement(u"S");
            if (result == 0)
                result = WriteShadingElement(w, shading, nullptr, subset, k12);
            if (result == 0)
                result = w->EndElement(u"S");
            return result;
        },
        code);
}

TEST(ShadingWritersTest, DefaultsAndOutOfRangeValuesWriteNoAttribute)
{
    CQuirAxialShd axial;
    axial.ID = 3;
    axial.MapType = 0;
    axial.MapUnit = 0;
    // One above the 3 that kAxial writes and reads back.
    axial.Extend = 4;
    int32_t code = -1;
    std::string xml = ShadingXml(axial, kFull, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(xml.find("MapType"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("MapUnit"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("Extend"), std::string::npos) << xml;
    // ColorSpace was never set, yet its 0 is written: unlike the attributes above, this child
    // element is not dropped for a default value.
    EXPECT_NE(xml.find("<ColorSpace>0</ColorSpace>"), std::string::npos) << xml;

    // The attribute is written for values above 0 up to and including 1, so 1.0 stays and 1.5, 0.0
    // and -0.5 are left out without an error.
    const struct {
        double eccentricity;
        bool written;
    } cases[] = {{1.0, true}, {0.25, true}, {1.5, false}, {0.0, false}, {-0.5, false}};
    for (const auto& c : cases) {
        CQuirRadialShd radial;
        radial.ID = 4;
        radial.Eccentricity = c.eccentricity;
        // Not exactly zero, but small enough that the writer is expected to treat it as no angle.
        radial.Angle = 0.00005;
        // Without two ellipses the writer would fail before the attributes could be judged.
        for (int i = 0; i < 2; ++i)
            radial.Ellipse.push_back(std::make_unique<CQuirShadingEllipse>());
        xml = ShadingXml(radial, kFull, &code);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(xml.find("Eccentricity") != std::string::npos, c.written) << xml;
        EXPECT_EQ(xml.find("Angle"), std::string::npos) << xml;
    }
}

TEST(ShadingWritersTest, FunctionIsNeverWrittenInSubsetA)
{
    CQuirTriShd triangle;
    triangle.ID = 5;
    triangle.ColorSpace = 2;
    triangle.Function = 7;
    for (int i = 0; i < 3; ++i)
        triangle.Point.push_back(std::make_unique<CQuirShadingPoint>());
    int32_t code = -1;
    // Subset A drops the Function silently: the code stays 0 and the ColorSpace beside it is still
    // written. Subset M writes the same object with its Function.
    std::string xml = ShadingXml(triangle, kA, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(xml.find("Function"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<ColorSpace>2</ColorSpace>"), std::string::npos) << xml;
    xml = ShadingXml(triangle, kM, &code);
    ASSERT_EQ(code, 0);
    EXPECT_NE(xml.find("<Function>7</Function>"), std::string::npos) << xml;
}

TEST(ShadingWritersTest, WrongEllipseAndPointCountsFail)
{
    // Counts on both sides of the required two, and none at all.
    for (size_t count : {0u, 1u, 3u}) {
        CQuirRadialShd radial;
        radial.ID = 4;
        for (size_t i = 0; i < count; ++i)
            radial.Ellipse.push_back(std::make_unique<CQuirShadingEllipse>());
        int32_t code = -1;
        ShadingXml(radial, kFull, &code);
        EXPECT_EQ(code, 1) << count << " ellipses";
    }
    // Likewise around the required three.
    for (size_t count : {0u, 2u, 4u}) {
        CQuirTriShd triangle;
        triangle.ID = 5;
        for (size_t i = 0; i < count; ++i)
            triangle.Point.push_back(std::make_unique<CQuirShadingPoint>());
        int32_t code = -1;
        ShadingXml(triangle, kFull, &code);
        EXPECT_EQ(code, 1) << count << " points";
    }
    CQuirTriShd missing;
    missing.ID = 5;
    missing.Point.push_back(std::make_unique<CQuirShadingPoint>());
    // The count is right at three, so the failure comes from the null entry itself.
    missing.Point.push_back(nullptr);
    missing.Point.push_back(std::make_unique<CQuirShadingPoint>());
    int32_t code = -1;
    ShadingXml(missing, kFull, &code);
    EXPECT_EQ(code, 1);
    // The same faulty shading gives 5 instead of 1 here, so the null writer is noticed before the
    // points are looked at.
    EXPECT_EQ(WriteShadingElement(nullptr, missing, nullptr, kFull, k12), 5);
}

}  // namespace
