/*
 * Checks how paths and area outlines are turned into text and XML, and which codes a failed write
 * gives. Each test adds segments, hands the path to FormatPathData, WritePathElement or
 * WriteAreaPath, and compares the result with the expected text and code. Version 1.1 and 1.2
 * writes carry the abbreviated data string, while version 1.0 writes one child element for each
 * segment it has a form for. The last test swaps a path out and in again, and relies on the order
 * of its calls.
 */
#include <gtest/gtest.h>

#include <functional>

#include "FamilyTestSupport.h"
#include "base/XmlWriter.h"
#include "objects/PathObject.h"

namespace {

// Builds into a new path on each call, so segments of one case never reach the next. The text is
// returned even when the code reports a failure, so the caller looks at the code first.
std::string Abbreviated(const std::function<void(CQOBPath&)>& build, int32_t* code)
{
    CQOBPath path;
    build(path);
    CWideString text;
    *code = FormatPathData(path, text);
    return U8(text.GetText());
}

struct DataCase {
    const char* what;
    std::function<void(CQOBPath&)> build;
    int32_t code;
    const char* text;
};

// Numbers keep at most three decimals and lose trailing zeros: 1.23456 gives 1.235 and 2.500 gives
// 2.5. A small negative such as -0.0004 rounds to zero but keeps its sign, hence "-0".
TEST(PathData, AbbreviatedForms)
{
    // A fourth E value outside 0..1 is written as 0 and not cut to the nearest bound: 1.5 gives 0,
    // while 0.25 stays. An open close adds no letter, and a rectangle of width 0 fails the whole
    // format with 4123.
    const DataCase cases[] = {
        {"example",
         [](CQOBPath& p) {
             p.AddStart(0, 0);
             p.AddLine(100.5, 0);
             p.AddQuadraticBezier(50, 20, 0, 0);
             p.AddClose(true);
         },
         0, "S 0 0 L 100.5 0 Q 50 20 0 0 C "},
        {"number forms", [](CQOBPath& p) { p.AddMove(1.23456, -0.0004); p.AddLine(2.500, -7.0005); }, 0,
         "M 1.235 -0 L 2.5 -7.001 "},
        {"cubic", [](CQOBPath& p) { p.AddCubicBezier(1, 2, 3, 4, 5, 6); }, 0, "B 1 2 3 4 5 6 "},
        {"arc", [](CQOBPath& p) { p.AddArc(3, 2, 45, true, false, 10, 20); }, 0, "A 3 2 45 1 0 10 20 "},
        {"open close", [](CQOBPath& p) { p.AddStart(1, 1); p.AddClose(false); }, 0, "S 1 1 "},
        {"rect", [](CQOBPath& p) { p.AddRect(1, 2, 3, 4); }, 0, "R 1 2 3 4 "},
        {"rect without width", [](CQOBPath& p) { p.AddRect(1, 2, 0, 4); }, 4123, ""},
        {"e outside 0..1", [](CQOBPath& p) { p.AddESegment(1, 2, 3, 1.5, 5); }, 0, "E 1 2 3 0 5 "},
        {"e inside 0..1", [](CQOBPath& p) { p.AddESegment(1, 2, 3, 0.25, 5); }, 0, "E 1 2 3 0.25 5 "},
    };
    for (const DataCase& c : cases) {
        // Starts at -1, which no case expects, so a code that was never set cannot pass for
        // success.
        int32_t code = -1;
        std::string text = Abbreviated(c.build, &code);
        EXPECT_EQ(code, c.code) << c.what;
        // After a failure the text is not compared, so the empty text of the failing case is only
        // a filler.
        if (c.code == 0) {
            EXPECT_EQ(text, c.text) << c.what;
        }
    }
}

// A path of ID 8.
class PathWriting : public testing::Test
{
protected:
    void SetUp() override { m_path.SetID(8); }

    // Writes m_path as it stands, so a test can change it and write again; segments added earlier
    // stay in it.
    std::string Write(int32_t subset, int32_t version, int32_t* code)
    {
        return WriteInElement(u"Path", [&](IXmlWriter* w) { return WritePathElement(w, &m_path, subset, version); },
                              code);
    }

    CQOBPath m_path;
};

// Flags left alone produce no attributes. Stroke off, fill on and the even-odd rule each show up
// once set, and a rule of 3 stops the write with 4122.
TEST_F(PathWriting, FlagsRuleAndAbbreviatedData)
{
    m_path.AddStart(0, 0);
    m_path.AddLine(5, 5);
    int32_t code = -1;
    EXPECT_EQ(Write(QOB_SUBSET_M, QOB_VERSION_11, &code),
              "<Path ID=\"8\"><AbbreviatedData>S 0 0 L 5 5 </AbbreviatedData></Path>");
    m_path.SetStroke(false);
    m_path.SetFill(true);
    m_path.SetRule(QOB_RULE_EVEN_ODD);
    std::string xml = Write(QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_NE(xml.find("<Path ID=\"8\" Stroke=\"false\" Fill=\"true\" Rule=\"Even-Odd\">"), std::string::npos) << xml;
    m_path.SetRule(3);
    Write(QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 4122);
}

// No segments at all gives 4121. A lone open close is a segment, but one without abbreviated text,
// and gives 1 instead.
TEST_F(PathWriting, EmptyPathsFail)
{
    int32_t code = -1;
    Write(QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 4121);
    m_path.AddClose(false);
    Write(QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 1);
}

TEST_F(PathWriting, ElementFormOfVersion10)
{
    m_path.AddStart(0, 0);
    m_path.AddMove(1, 1);
    m_path.AddLine(2.5, 3);
    m_path.AddQuadraticBezier(1, 2, 3, 4);
    m_path.AddCubicBezier(1, 2, 3, 4, 5, 6);
    m_path.AddRect(0, 0, 5, 5);
    m_path.AddArc(3, 3, 30, false, true, 9, 8);
    m_path.AddArc(3, 2, 0, true, false, 1, 1);
    m_path.AddClose(false);
    int32_t code = -1;
    std::string xml = Write(QOB_SUBSET_FULL, QOB_VERSION_10, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(xml,
              "<Path ID=\"8\"><Start>0 0</Start><Current>1 1</Current><Line>2.5 3</Line>"
              "<QuadraticBezier Point1=\"1 2\" Point2=\"3 4\"/>"
              "<CubicBezier Point1=\"1 2\" Point2=\"3 4\" Point3=\"5 6\"/>"
              "<Arc EndPoint=\"9 8\" EllipseSize=\"[3.0000]\" LargeArc=\"false\" SweepDirection=\"true\" "
              "RotationAngle=\"30\"/>"
              "<Arc EndPoint=\"1 1\" EllipseSize=\"[3.0000 2.0000]\" LargeArc=\"true\" SweepDirection=\"false\" "
              "RotationAngle=\"0\"/>"
              "<Close>false</Close></Path>");
    // Subset A drops the arcs and still reports success.
    xml = Write(QOB_SUBSET_A, QOB_VERSION_10, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(xml.find("<Arc"), std::string::npos);
}

TEST_F(PathWriting, RectanglesAndESegmentsHaveNoElementForm)
{
    m_path.AddRect(0, 0, 5, 5);
    m_path.AddESegment(1, 2, 3, 4, 5);
    int32_t code = -1;
    EXPECT_EQ(Write(QOB_SUBSET_M, QOB_VERSION_10, &code), "<Path ID=\"8\"/>");
    EXPECT_EQ(code, 0);
}

// With a start but no segments, one line back to the start stands in, here 3 4, so the element has
// a child.
TEST(AreaPath, EmptyAreaIsALineToItsStart)
{
    CQOBAreaPath area;
    area.SetStart(3, 4);
    int32_t code = -1;
    EXPECT_EQ(WriteInElement(u"Area", [&](IXmlWriter* w) { return area.WriteAreaPath(w, QOB_SUBSET_M); }, &code),
              "<Area Start=\"3 4\"><Line>3 4</Line></Area>");
    EXPECT_EQ(code, 0);
}

TEST(AreaPath, SegmentsInTheElementForm)
{
    CQOBAreaPath area;
    area.SetStart(0, 0);
    area.AddLine(1, 0);
    area.AddArc(2, 2, 15, true, true, 5, 6);
    area.AddCubicBezier(1, 1, 2, 2, 3, 3);
    int32_t code = -1;
    std::string xml =
        WriteInElement(u"Area", [&](IXmlWriter* w) { return area.WriteAreaPath(w, QOB_SUBSET_FULL); }, &code);
    EXPECT_EQ(xml,
              "<Area Start=\"0 0\"><Line>1 0</Line><Arc EndPoint=\"5 6\" EllipseSize=\"[2.0000]\" LargeArc=\"true\" "
              "SweepDirection=\"true\" RotationAngle=\"15\"/>"
              "<CubicBezier Point1=\"1 1\" Point2=\"2 2\" Point3=\"3 3\"/></Area>");
    xml = WriteInElement(u"Area", [&](IXmlWriter* w) { return area.WriteAreaPath(w, QOB_SUBSET_A); }, &code);
    EXPECT_EQ(xml.find("<Arc"), std::string::npos);
}

class PathSwap : public DocumentTest
{
};

TEST_F(PathSwap, SwappedPathWritesTheSameAndTakesNoSegmentsWhileOut)
{
    auto* path = Make<CQOBPath>(QOB_KIND_PATH);
    ASSERT_NE(path, nullptr);
    path->AddStart(1, 2);
    path->AddArc(3, 2, 10, true, false, 4, 5);
    path->AddRect(0, 0, 1, 1);
    auto write = [&](int32_t* code) {
        return WriteInElement(u"Path", [&](IXmlWriter* w) { return WritePathElement(w, path, QOB_SUBSET_M, QOB_VERSION_12); },
                              code);
    };
    int32_t code = -1;
    std::string before = write(&code);
    // The start, the arc and the rectangle together take seven stored entries, counted at 24 bytes
    // each: 168.
    EXPECT_EQ(path->GetSwappableSize(), 24 * 7);
    ASSERT_EQ(path->SwapOutPath(), 0);
    EXPECT_EQ(path->GetSwappableSize(), 0);
    // Ignored while the path is out. The write below therefore gives the earlier text, and it
    // leaves the path swapped out.
    path->AddLine(9, 9);
    EXPECT_EQ(write(&code), before);
    EXPECT_EQ(path->GetSwapState(), CQOBPath::SwappedOut);
    ASSERT_EQ(path->SwapInPath(), 0);
    path->AddLine(9, 9);
    EXPECT_EQ(path->GetSwapState(), CQOBPath::InMemory);
    // Seven entries plus the line added after the swap in; the one added while out would have made
    // nine.
    EXPECT_EQ(path->GetSegments().size(), 8u);
}

}  // namespace
