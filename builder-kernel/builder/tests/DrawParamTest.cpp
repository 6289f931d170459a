/*
 * Checks the XML written for a single draw parameter and the code returned with it, without saving
 * a book. Each test fills a draw parameter through its setters and passes it to a small helper,
 * which wraps the writer's output in an element and hands back text and code. The setters accept
 * bad values, so limits that depend on the version show up only in the code of the write. Values
 * that match a default are expected to be missing from the text.
 */
#include <gtest/gtest.h>

#include <functional>

#include "FamilyTestSupport.h"
#include "objects/DrawParamObject.h"

namespace {

// The writer fills an element that is already open, so WriteInElement supplies the tags around it.
// The text is returned even when the code reports a failure.
std::string Write(CQOBDrawParam& drawParam, int32_t version, int32_t* code)
{
    return WriteInElement(u"DrawParam", [&](IXmlWriter* w) { return WriteDrawParamElement(w, &drawParam, version); },
                          code);
}

TEST(DrawParam, NewDrawParamWritesOnlyItsId)
{
    CQOBDrawParam drawParam;
    drawParam.SetID(7);
    int32_t code = -1;
    EXPECT_EQ(Write(drawParam, QOB_VERSION_12, &code), "<DrawParam ID=\"7\"/>");
    EXPECT_EQ(code, 0);
}

TEST(DrawParam, WithoutIdFails)
{
    CQOBDrawParam drawParam;
    int32_t code = -1;
    // The text is ignored on purpose; what counts is that a draw parameter whose identifier was
    // never set is refused.
    Write(drawParam, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 1);
}

struct StrokeCase {
    // Names the case in failure messages, since the cases share one loop.
    const char* what;
    // Applied to a new draw parameter that already has the identifier 1.
    std::function<void(CQOBDrawParam&)> set;
    int32_t version;
    int32_t code;
    const char* fragment;  // expected in the output, or null
};

TEST(DrawParam, StrokeValuesAndTheirLimits)
{
    // Comparisons have a tolerance: a width of 0.00005 is not written and -0.00005 is not refused,
    // while -0.5 is. Joins end at 2 and caps may not be negative. A miter limit other than about
    // 10 needs version 1.2, and -1 is refused even there.
    const StrokeCase cases[] = {
        {"tiny width", [](CQOBDrawParam& d) { d.SetLineWidth(0.00005); }, QOB_VERSION_11, 0, "<DrawParam ID=\"1\"/>"},
        {"tiny negative width", [](CQOBDrawParam& d) { d.SetLineWidth(-0.00005); }, QOB_VERSION_11, 0, nullptr},
        {"negative width", [](CQOBDrawParam& d) { d.SetLineWidth(-0.5); }, QOB_VERSION_11, 4410, nullptr},
        {"width", [](CQOBDrawParam& d) { d.SetLineWidth(1.5); }, QOB_VERSION_11, 0, "<Width>1.5</Width>"},
        {"join 3", [](CQOBDrawParam& d) { d.SetLineJoin(3); }, QOB_VERSION_11, 4410, nullptr},
        {"join 2", [](CQOBDrawParam& d) { d.SetLineJoin(2); }, QOB_VERSION_11, 0, "<Join>2</Join>"},
        {"cap -1", [](CQOBDrawParam& d) { d.SetLineCap(-1); }, QOB_VERSION_11, 4410, nullptr},
        {"cap 1", [](CQOBDrawParam& d) { d.SetLineCap(1); }, QOB_VERSION_11, 0, "<Cap>1</Cap>"},
        {"miter near 10", [](CQOBDrawParam& d) { d.SetMiterLimit(10.00005); }, QOB_VERSION_10, 0, nullptr},
        {"miter 4 in 1.1", [](CQOBDrawParam& d) { d.SetMiterLimit(4); }, QOB_VERSION_11, 4410, nullptr},
        {"miter 4 in 1.2", [](CQOBDrawParam& d) { d.SetMiterLimit(4); }, QOB_VERSION_12, 0, "<MiterLimit>4</MiterLimit>"},
        {"miter -1 in 1.2", [](CQOBDrawParam& d) { d.SetMiterLimit(-1); }, QOB_VERSION_12, 4410, nullptr},
        {"one dash value", [](CQOBDrawParam& d) { double v = 3; d.SetDash(&v, 1); }, QOB_VERSION_11, 0,
         "<Dash>[]</Dash>"},
        {"dash with phase",
         [](CQOBDrawParam& d) {
             // Only the start of the element is looked for, so this case shows that a pattern with
             // a phase is accepted and written, not its exact form.
             double v[] = {3, 1.5};
             d.SetDash(v, 2);
             d.SetDashPhase(2);
         },
         QOB_VERSION_11, 0, "<Dash>"},
        {"relative",
         [](CQOBDrawParam& d) {
             // This object is gone before the element is written, so the relation has to be kept
             // as the identifier 5 taken during the call, not as a pointer used later.
             CQOBDrawParam other;
             other.SetID(5);
             d.SetRelative(&other);
         },
         QOB_VERSION_11, 0, "<DrawParam ID=\"1\" Relative=\"5\"/>"},
    };
    for (const StrokeCase& c : cases) {
        CQOBDrawParam drawParam;
        // Needed in each round, because a missing identifier would fail the write with 1 and hide
        // the code under test.
        drawParam.SetID(1);
        c.set(drawParam);
        int32_t code = -1;
        std::string xml = Write(drawParam, c.version, &code);
        EXPECT_EQ(code, c.code) << c.what;
        if (c.fragment != nullptr) {
            EXPECT_NE(xml.find(c.fragment), std::string::npos) << c.what << ": " << xml;
        }
    }
}

TEST(DrawParam, ColoursComeFirstAndKeepTheLastForm)
{
    CQOBDrawParam drawParam;
    drawParam.SetID(2);
    // The width is set before the colours but expected after them: the order in the text is fixed
    // by the writer and not by the calls.
    drawParam.SetLineWidth(2);
    drawParam.SetStrokeColor(10, 20, 30);
    // The four-value colour is replaced as a whole by the three-value one after it, so no trace of
    // it may be left.
    drawParam.SetFillColor(0.0, 0.0, 0.0, 1.0);
    drawParam.SetFillColor(255, 0, 128);
    int32_t code = -1;
    std::string xml = Write(drawParam, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(xml,
              "<DrawParam ID=\"2\"><FillColor Value=\"[R 255 0 128]\"/><StrokeColor Value=\"[R 10 20 30]\"/>"
              "<Width>2</Width></DrawParam>");
}

TEST(DrawParam, DashDroppedByEmptyArray)
{
    CQOBDrawParam drawParam;
    drawParam.SetID(2);
    double values[] = {1, 2};
    drawParam.SetDash(values, 2);
    // A count of 0 drops the pattern set before, although the pointer is not null.
    drawParam.SetDash(values, 0);
    int32_t code = -1;
    EXPECT_EQ(Write(drawParam, QOB_VERSION_12, &code), "<DrawParam ID=\"2\"/>");
}

}  // namespace
