/*
 * Checks the XML and result codes of the axial, radial and triangle shading writers. Most tests
 * fill a shading on the stack, pass it to a fixture helper that runs the matching writer inside a
 * named element, then compare the returned text and code. The shadings point at a colour space and
 * a function held by the fixture, whose IDs are set before each test. The last test instead adds
 * shadings to a book's resources, saves the book in two versions and searches the saved page
 * resources for the shared group and its order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "FamilyTestSupport.h"
#include "objects/ColorSpaceObject.h"
#include "objects/PatternObjects.h"
#include "objects/ShadingObjects.h"

namespace {

// A colour space of ID 2 and a function of ID 6 for the shadings to name.
class Shadings : public testing::Test
{
protected:
    // The expected strings carry these IDs as <ColorSpace>2</ColorSpace> and
    // <Function>6</Function>, so a change here must be made there too.
    void SetUp() override
    {
        m_space.SetID(2);
        m_function.SetID(6);
    }

    // Stores the address of the fixture's colour space, so a shading must not be written after the
    // fixture is gone. A test that needs a missing colour space sets the ID by itself instead.
    template <class Shading>
    void Prepare(Shading& shading, int32_t id)
    {
        shading.SetID(id);
        shading.SetColorSpace(&m_space);
    }

    // Runs the writer at version 1.2 and passes its result out through code. Callers start code at
    // -1, so a result that was never stored cannot pass for the success value 0.
    std::string Axial(CQOBAxialShd& s, int32_t subset, int32_t* code)
    {
        return WriteInElement(u"AxialShd", [&](IXmlWriter* w) { return WriteAxialShdElement(w, &s, subset, QOB_VERSION_12); },
                              code);
    }
    std::string Radial(CQOBRadialShd& s, int32_t subset, int32_t* code)
    {
        return WriteInElement(u"RadialShd",
                              [&](IXmlWriter* w) { return WriteRadialShdElement(w, &s, subset, QOB_VERSION_12); }, code);
    }
    std::string Triangle(CQOBTriShd& s, int32_t subset, int32_t* code)
    {
        return WriteInElement(u"TriShd", [&](IXmlWriter* w) { return WriteTriShdElement(w, &s, subset, QOB_VERSION_12); },
                              code);
    }

    CQOBColorSpace m_space;
    CQOBFunction m_function;
};

TEST_F(Shadings, AxialFromRedToBlue)
{
    CQOBAxialShd s;
    Prepare(s, 5);
    s.SetMapType(QOB_MAP_REPEAT);
    s.SetMapUnit(10);
    s.SetExtend(3);
    s.SetStartPoint(0, 0);
    s.SetEndPoint(100, 0);
    s.SetStartColor(255, 0, 0);
    s.SetEndColor(0, 0, 255);
    int32_t code = -1;
    EXPECT_EQ(Axial(s, QOB_SUBSET_FULL, &code),
              "<AxialShd ID=\"5\" MapType=\"Repeat\" MapUnit=\"10\" Extend=\"3\" StartPoint=\"0 0\" EndPoint=\"100 0\">"
              "<ColorSpace>2</ColorSpace><StartColor Value=\"[R 255 0 0]\"/><EndColor Value=\"[R 0 0 255]\"/>"
              "</AxialShd>");
    EXPECT_EQ(code, 0);
}

// Both colour elements are written even though no colour setter ran, so a reader of the XML gets
// explicit values.
TEST_F(Shadings, ColoursNeverSetAreBlack)
{
    CQOBAxialShd s;
    Prepare(s, 5);
    int32_t code = -1;
    std::string xml = Axial(s, QOB_SUBSET_FULL, &code);
    EXPECT_NE(xml.find("<StartColor Value=\"[R 0 0 0]\"/><EndColor Value=\"[R 0 0 0]\"/>"), std::string::npos) << xml;
}

struct AxialCase {
    const char* what;
    // Runs after Prepare, so a case changes only the property it is about.
    std::function<void(CQOBAxialShd&)> set;
    int32_t code;
    const char* mapUnit;  // the MapUnit attribute, "<none>" when absent
};

TEST_F(Shadings, AxialMapAndExtendRules)
{
    // A unit of 0.00005 counts as zero and is left out without an error. The unit is checked only
    // once a map type is set: -1 with Reflect gives 4105, while -5 without a map type is ignored
    // and gives 0. Extend 3 is accepted in the red to blue test, so 4 and -1 sit just outside its
    // range.
    const AxialCase cases[] = {
        {"tiny unit",
         [](CQOBAxialShd& s) {
             s.SetMapType(QOB_MAP_REPEAT);
             s.SetMapUnit(0.00005);
         },
         0, "<none>"},
        {"negative unit",
         [](CQOBAxialShd& s) {
             s.SetMapType(QOB_MAP_REFLECT);
             s.SetMapUnit(-1);
         },
         4105, "<none>"},
        {"unit without map type", [](CQOBAxialShd& s) { s.SetMapUnit(-5); }, 0, "<none>"},
        {"map type 3", [](CQOBAxialShd& s) { s.SetMapType(3); }, 1, "<none>"},
        {"extend 4", [](CQOBAxialShd& s) { s.SetExtend(4); }, 4104, "<none>"},
        {"extend -1", [](CQOBAxialShd& s) { s.SetExtend(-1); }, 4104, "<none>"},
        {"reflect with unit",
         [](CQOBAxialShd& s) {
             s.SetMapType(QOB_MAP_REFLECT);
             s.SetMapUnit(2.5);
         },
         0, "2.5"},
    };
    for (const AxialCase& c : cases) {
        CQOBAxialShd s;
        Prepare(s, 5);
        c.set(s);
        int32_t code = -1;
        std::string xml = Axial(s, QOB_SUBSET_FULL, &code);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(AttributeOf(xml, "AxialShd", "MapUnit"), c.mapUnit) << c.what;
        // None of the successful cases sets Extend, so the attribute has to be absent in each of
        // them.
        if (c.code == 0) {
            EXPECT_EQ(AttributeOf(xml, "AxialShd", "Extend"), "<none>") << c.what;
        }
    }
}

TEST_F(Shadings, ColourSpaceIsRequiredAfterTheAttributes)
{
    CQOBAxialShd s;
    s.SetID(5);
    s.SetName(u"sky");
    int32_t code = -1;
    // The attributes are written before the colour space is checked, so a failed write still
    // leaves them in the text. The search string stops before the end of the tag to stay
    // independent of how the broken element is closed.
    std::string xml = Axial(s, QOB_SUBSET_FULL, &code);
    EXPECT_EQ(code, 4100);
    EXPECT_NE(xml.find("<AxialShd ID=\"5\" Name=\"sky\" StartPoint=\"0 0\" EndPoint=\"0 0\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<ColorSpace>"), std::string::npos);
}

TEST_F(Shadings, FunctionOnlyOutsideSubsetA)
{
    for (int32_t subset : {QOB_SUBSET_A, QOB_SUBSET_M, QOB_SUBSET_FULL}) {
        CQOBTriShd s;
        Prepare(s, 8);
        s.SetFunction(&m_function);
        // All three corners are needed, since a missing one makes the writer return 4103 and would
        // hide the result about the function.
        for (int32_t corner = 1; corner <= 3; ++corner)
            s.SetPointInfo(corner, 0.0, 10, 20, 30, corner);
        int32_t code = -1;
        std::string xml = Triangle(s, subset, &code);
        EXPECT_EQ(code, 0);
        // Compares two truth values: the element must be found for subsets M and FULL and must be
        // missing for A.
        EXPECT_EQ(xml.find("<Function>6</Function>") != std::string::npos, subset != QOB_SUBSET_A) << xml;
    }
    CQOBTriShd s;
    s.SetFunction(&m_function);
    // A null pointer takes back the function set before. The FULL subset would otherwise write it,
    // so its absence shows that the reset worked.
    s.SetFunction(nullptr);
    Prepare(s, 8);
    for (int32_t corner = 1; corner <= 3; ++corner)
        s.SetPointInfo(0.0, 0.0, 1, 2, 3, corner);
    int32_t code = -1;
    EXPECT_EQ(Triangle(s, QOB_SUBSET_FULL, &code).find("<Function>"), std::string::npos);
}

struct EccentricityCase {
    double value;
    int32_t code;
    bool written;
};

TEST_F(Shadings, RadialEccentricityAngleAndEllipses)
{
    // The limits have a small tolerance: 0.00005 counts as zero and is not written, 1.00005 still
    // passes as one, but 1.001 and -0.5 give 4102.
    const EccentricityCase cases[] = {
        {0, 0, false}, {0.00005, 0, false}, {0.5, 0, true}, {1.0, 0, true},
        {1.00005, 0, true}, {1.001, 4102, false}, {-0.5, 4102, false},
    };
    for (const EccentricityCase& c : cases) {
        CQOBRadialShd s;
        Prepare(s, 9);
        s.SetEccentricity(c.value);
        int32_t code = -1;
        std::string xml = Radial(s, QOB_SUBSET_FULL, &code);
        EXPECT_EQ(code, c.code) << c.value;
        EXPECT_EQ(AttributeOf(xml, "RadialShd", "Eccentricity") != "<none>", c.written) << c.value << xml;
    }

    CQOBRadialShd s;
    Prepare(s, 9);
    s.SetAngle(30);
    s.SetMapType(QOB_MAP_REPEAT);
    // A negative unit gives 4106 here, where the axial writer gives 4105.
    s.SetMapUnit(-2);
    int32_t code = -1;
    Radial(s, QOB_SUBSET_FULL, &code);
    EXPECT_EQ(code, 4106);
    s.SetMapUnit(4);
    // The red value 300 is written unchanged, unlike in a triangle corner, where it becomes 255.
    // Extend appears only when true, so the second ellipse has none.
    s.SetStartEllipse(ShadingEllipse{10, 20, 5, true, 300, 0, 0});
    s.SetEndEllipse(ShadingEllipse{10, 20, 50, false, 0, 0, 255});
    EXPECT_EQ(Radial(s, QOB_SUBSET_FULL, &code),
              "<RadialShd ID=\"9\" MapType=\"Repeat\" MapUnit=\"4\" Angle=\"30\"><ColorSpace>2</ColorSpace>"
              "<Ellipse Center=\"10 20\" Radius=\"5\" Extend=\"true\"><Color Value=\"[R 300 0 0]\"/></Ellipse>"
              "<Ellipse Center=\"10 20\" Radius=\"50\"><Color Value=\"[R 0 0 255]\"/></Ellipse></RadialShd>");
    EXPECT_EQ(code, 0);
}

TEST_F(Shadings, TriangleCornersAndTheirColours)
{
    CQOBTriShd s;
    Prepare(s, 4);
    s.SetPointInfo(0.0, 0.0, 300, 0, 0, 1);
    s.SetPointInfo(5.0, 5.0, 1, 2, 3, 0);  // ignored
    s.SetPointInfo(5.0, 5.0, 1, 2, 3, 4);  // ignored
    // Four doubles select the overload whose colour is written with the C prefix. Corner 2 is
    // still unset, so the writer stops after the first point with 4103.
    s.SetPointInfo(10.0, 0.0, 0.0, 0.0, 0.0, 1.0, 3);
    int32_t code = -1;
    std::string xml = Triangle(s, QOB_SUBSET_FULL, &code);
    EXPECT_EQ(code, 4103);
    EXPECT_EQ(CountOf(xml, "<Point "), 1u) << xml;
    EXPECT_NE(xml.find("<Point Pos=\"0 0\"><Color Value=\"[R 255 0 0]\"/></Point>"), std::string::npos) << xml;

    // Integers in the same seven places select the overload with alpha first, giving [AR 128 0 255
    // 0]. Corner 2 is set after corner 3 but written before it, as the order follows the corner
    // number.
    s.SetPointInfo(0.0, 10.0, 128, 0, 255, 0, 2);
    xml = Triangle(s, QOB_SUBSET_FULL, &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(xml.find("<Point Pos=\"0 10\"><Color Value=\"[AR 128 0 255 0]\"/></Point>"
                       "<Point Pos=\"10 0\"><Color Value=\"[C "),
              std::string::npos)
        << xml;
}

TEST_F(Shadings, ElementNamesAndKinds)
{
    CQOBAxialShd axial;
    CQOBRadialShd radial;
    CQOBTriShd triangle;
    const struct {
        IQOBKernelObject* object;
        int32_t kind;
        int32_t expected;
        const char16_t* element;
    } cases[] = {{&axial, axial.GetKind(), QOB_KIND_AXIAL_SHADING, u"AxialShd"},
                 {&radial, radial.GetKind(), QOB_KIND_RADIAL_SHADING, u"RadialShd"},
                 {&triangle, triangle.GetKind(), QOB_KIND_TRIANGLE_SHADING, u"TriShd"}};
    for (const auto& c : cases) {
        CWideString group, element;
        c.object->GetElementNames(group, element);
        EXPECT_TRUE(group.IsEqualTo(u"Shadings"));
        EXPECT_TRUE(element.IsEqualTo(c.element));
        EXPECT_EQ(c.kind, c.expected);
    }
}

// Shadings saved in a book: the three kinds share one "Shadings" group.
class ShadingBook : public BookTest
{
};

TEST_F(ShadingBook, AllKindsInOneGroupAfterTheImages)
{
    auto* space = Make<IQOBColorSpace>(QOB_KIND_COLOR_SPACE);
    space->SetType(QOB_CS_RGB);
    space->SetBitsPerComponent(8);
    m_res->AddObject(space);
    auto* axial = Make<IQOBAxialShd>(QOB_KIND_AXIAL_SHADING);
    auto* radial = Make<IQOBRadialShd>(QOB_KIND_RADIAL_SHADING);
    auto* triangle = Make<IQOBTriShd>(QOB_KIND_TRIANGLE_SHADING);
    ASSERT_TRUE(axial != nullptr && radial != nullptr && triangle != nullptr);
    // The list names the base interface because the three pointers have different types. The order
    // of adding is the order expected inside the group.
    for (IQOBShading* s : std::initializer_list<IQOBShading*>{axial, radial, triangle}) {
        s->SetColorSpace(space);
        m_res->AddObject(s);
    }
    for (int32_t corner = 1; corner <= 3; ++corner)
        triangle->SetPointInfo(corner * 1.0, 0.0, 0, 0, 0, corner);
    // The same objects are saved twice, so the first save must leave them fit for the second.
    for (int32_t version : {QOB_VERSION_10, QOB_VERSION_12}) {
        ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, version), 0);
        std::string res = PageRes();
        EXPECT_EQ(CountOf(res, "<Shadings>"), 1u) << res;
        EXPECT_LT(res.find("<ColorSpaces>"), res.find("<Shadings><AxialShd")) << res;
        EXPECT_NE(res.find("</AxialShd><RadialShd"), std::string::npos) << res;
        EXPECT_NE(res.find("</RadialShd><TriShd"), std::string::npos) << res;
    }
}

}  // namespace
