/*
 * Checks how patterns and functions are written as XML, and how a pattern is tied to the units its
 * cell places. The first tests write a lone pattern or function and compare text and code. A
 * pattern needs a width, a height, a cell size and a cell content that was asked for before its
 * write succeeds. The PatternBook tests build the same objects through a document, put them in
 * page resources and save a book, or look at dependencies and reference counts directly.
 */
#include <gtest/gtest.h>

#include <functional>

#include "FamilyTestSupport.h"
#include "GraphicsTestSupport.h"
#include "objects/GraphicRef.h"
#include "objects/PathObject.h"
#include "objects/PatternObjects.h"
#include "qob/QOBDocInfo.h"
#include "qob/objects/Layer.h"

namespace {

// Uses the full subset and version 1.2 throughout. On failure the text written so far comes back,
// and some tests read from it how far the write got.
std::string Write(CQOBPattern& pattern, int32_t* code)
{
    return WriteInElement(
        u"Pattern", [&](IXmlWriter* w) { return WritePatternElement(w, &pattern, QOB_SUBSET_FULL, QOB_VERSION_12); },
        code);
}

// A pattern of ID 4, 100 by 50, with a cell of one empty layer.
void Prepare(CQOBPattern& pattern)
{
    pattern.SetID(4);
    pattern.SetWidth(100);
    pattern.SetHeight(50);
    // The content must be asked for at least once, or the write fails later. A failed ASSERT here
    // leaves only this helper, and the calling test goes on.
    ASSERT_NE(pattern.GetCellContent(), nullptr);
    pattern.GetCellContent()->AddLayer();
}

// Setting the cell size alone also settles the steps: with a cell of 20 by 10 neither XStep nor
// YStep is written.
TEST(Pattern, StepsTakenFromTheCellAreNotWritten)
{
    CQOBPattern pattern;
    Prepare(pattern);
    pattern.SetCellWidth(20);
    pattern.SetCellHeight(10);
    pattern.SetReflectMethod(QOB_REFLECT_ROW);
    int32_t code = -1;
    EXPECT_EQ(Write(pattern, &code),
              "<Pattern ID=\"4\" Width=\"100\" Height=\"50\" ReflectMethod=\"Row\"><CellContent CellWidth=\"20\" "
              "CellHeight=\"10\"><Layer/></CellContent></Pattern>");
    EXPECT_EQ(code, 0);
}

struct PatternCase {
    const char* what;
    std::function<void(CQOBPattern&)> set;
    int32_t code;
    const char* attribute;
    const char* value;  // of the attribute, "<none>" when absent
};

TEST(Pattern, AttributeRules)
{
    const PatternCase cases[] = {
        {"step set before the cell",
         [](CQOBPattern& p) {
             // A step set by hand survives a later cell width, so 30 is written and not replaced
             // by 20.
             p.SetXStep(30);
             p.SetCellWidth(20);
         },
         0, "XStep", "30"},
        {"step near the cell",
         [](CQOBPattern& p) {
             // A step that differs from the cell by 0.00005 counts as equal and is left out. The
             // tiny origin further down is treated as zero in the same way.
             p.SetCellWidth(20);
             p.SetXStep(20.00005);
         },
         0, "XStep", "<none>"},
        {"negative step",
         [](CQOBPattern& p) {
             // A step below zero fails with 4113 on either axis, and its attribute is not written.
             p.SetCellWidth(20);
             p.SetXStep(-5);
         },
         4113, "XStep", "<none>"},
        {"negative y step",
         [](CQOBPattern& p) {
             p.SetCellHeight(20);
             p.SetYStep(-1);
         },
         4113, "YStep", "<none>"},
        {"reflect 4", [](CQOBPattern& p) { p.SetReflectMethod(4); }, 4112, "ReflectMethod", "<none>"},
        {"reflect both", [](CQOBPattern& p) { p.SetReflectMethod(3); }, 0, "ReflectMethod", "RowAndColumn"},
        {"width 0", [](CQOBPattern& p) { p.SetWidth(0); }, 4111, "Width", "<none>"},
        {"height -1", [](CQOBPattern& p) { p.SetHeight(-1); }, 4111, "Height", "<none>"},
        {"tiny origin", [](CQOBPattern& p) { p.SetViewportOrg(0.00005, 0); }, 0, "ViewportOrg", "<none>"},
        {"origin", [](CQOBPattern& p) { p.SetViewportOrg(0.5, 0); }, 0, "ViewportOrg", "0.5 0"},
        {"cell width unset", [](CQOBPattern& p) { p.SetCellHeight(5); }, 4110, "CellContent", "<none>"},
    };
    for (const PatternCase& c : cases) {
        CQOBPattern pattern;
        Prepare(pattern);
        // A cell of 1 by 1 meets the cell size check, so cases about other attributes are not
        // stopped by it. Each case then overrides what it needs.
        pattern.SetCellWidth(1);
        pattern.SetCellHeight(1);
        // Found by its label, so renaming that case in the table would leave its cell width at 1
        // and the expected 4110 would not come.
        if (std::string(c.what) == "cell width unset")
            pattern.SetCellWidth(0);
        c.set(pattern);
        int32_t code = -1;
        std::string xml = Write(pattern, &code);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(AttributeOf(xml, "Pattern", c.attribute), c.value) << c.what << ": " << xml;
    }
}

// The expected text has no closing bracket: ID and Name are already out when the missing width
// stops the write with 4111, in the middle of the start tag.
TEST(Pattern, WidthFailsBeforeAnythingButTheGraphicAttributes)
{
    CQOBPattern pattern;
    pattern.SetID(4);
    pattern.SetName(u"tiles");
    int32_t code = -1;
    EXPECT_EQ(Write(pattern, &code), "<Pattern ID=\"4\" Name=\"tiles\"");
    EXPECT_EQ(code, 4111);
}

// The cell has a size, but GetCellContent is never called, so there is no content to write. The
// custom object is already in the text when the write fails with 1, which shows that the content
// is checked after it.
TEST(Pattern, CellContentNeverRequestedFailsAfterTheChildren)
{
    CQOBPattern pattern;
    pattern.SetID(4);
    pattern.SetWidth(10);
    pattern.SetHeight(10);
    pattern.SetCellWidth(5);
    pattern.SetCellHeight(5);
    IQOBCustomObject* custom = pattern.AddCustomObject();
    custom->SetAppName(u"app");
    custom->SetAppVersion(u"1");
    custom->AddProperty(u"kind", u"tile");
    int32_t code = -1;
    std::string xml = Write(pattern, &code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(xml.find("<CustomObject"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<CellContent"), std::string::npos) << xml;
}

TEST(Function, WritesItsIdAlone)
{
    CQOBFunction function;
    int32_t code = -1;
    WriteInElement(u"Function", [&](IXmlWriter* w) { return WriteFunctionElement(w, &function); }, &code);
    // A function without an ID cannot be written.
    EXPECT_EQ(code, 1);
    function.SetID(6);
    // The arrays and the data are accepted but do not reach the XML, which holds the ID and
    // nothing else.
    double first[] = {0, 1};
    double second[] = {1, 0, 0.5};
    function.SetFirstArray(2, first);
    function.SetSecondArray(3, second);
    uint8_t bytes[] = {1, 2, 3};
    QOBNamedBuffer data{u"dat", sizeof(bytes), bytes};
    EXPECT_NE(function.SetData(&data), nullptr);
    EXPECT_EQ(WriteInElement(u"Function", [&](IXmlWriter* w) { return WriteFunctionElement(w, &function); }, &code),
              "<Function ID=\"6\"/>");
    EXPECT_EQ(code, 0);
}

// A count of zero, a null array or a negative count is ignored and does not clear: the first array
// keeps 1 and 2, and the second stays empty.
TEST(Function, EmptyArraysLeaveTheEarlierOnes)
{
    CQOBFunction function;
    double values[] = {1, 2};
    function.SetFirstArray(2, values);
    function.SetFirstArray(0, values);
    function.SetFirstArray(3, nullptr);
    function.SetSecondArray(-1, values);
    EXPECT_EQ(function.GetFirstArray(), (std::vector<double>{1, 2}));
    EXPECT_TRUE(function.GetSecondArray().empty());
}

// A pattern whose cell places a path, and a function, saved in a book.
class PatternBook : public BookTest
{
protected:
    // The cell refers to the path through a placement, so the path goes into the page resources
    // beside the pattern. The pattern is returned so that a test can add more to its cell.
    IQOBPattern* AddPattern()
    {
        auto* path = Make<IQOBPath>(QOB_KIND_PATH);
        path->AddRect(0, 0, 5, 5);
        m_res->AddObject(path);
        auto* placed = Make<IQOBGraphicRef>(QOB_KIND_GRAPHIC_REF);
        placed->SetGraphicUnit(path);
        placed->SetBoundary(QOBRect{0, 0, 5, 5});
        auto* pattern = Make<IQOBPattern>(QOB_KIND_PATTERN);
        pattern->SetWidth(40);
        pattern->SetHeight(40);
        pattern->SetCellWidth(10);
        pattern->SetCellHeight(10);
        pattern->GetCellContent()->AddLayer()->AddPageBlock()->AddPageObject(placed);
        m_res->AddObject(pattern);
        return pattern;
    }
};

TEST_F(PatternBook, FunctionsOutsideSubsetAAndPatternsEverywhere)
{
    AddPattern();
    auto* function = Make<IQOBFunction>(QOB_KIND_FUNCTION);
    m_res->AddObject(function);
    // Saves the same book three times. Leaving out the function in subset A is no error, since
    // each save must return 0.
    for (int32_t subset : {QOB_SUBSET_A, QOB_SUBSET_M, QOB_SUBSET_FULL}) {
        ASSERT_EQ(SaveBook(subset, QOB_VERSION_12), 0) << subset;
        std::string res = Collapsed(PageRes());
        // Compares two truth values: the function must be found exactly when the subset is not A.
        EXPECT_EQ(res.find("<Functions><Function ID=\"" + std::to_string(function->GetID()) + "\"/></Functions>") !=
                      std::string::npos,
                  subset != QOB_SUBSET_A)
            << res;
        EXPECT_NE(res.find("<Patterns><Pattern"), std::string::npos) << res;
        EXPECT_NE(res.find("<CellContent CellWidth=\"10\" CellHeight=\"10\"><Layer><PageBlock"), std::string::npos)
            << res;
    }
}

TEST_F(PatternBook, DependsOnTheUnitsItsCellPlacesAndLetsThemGo)
{
    auto* pattern = Make<CQOBPattern>(QOB_KIND_PATTERN);
    std::vector<int32_t> ids;
    // Asked before the cell has any content, which must give an empty list and not fail.
    pattern->GetDependencies(ids);
    EXPECT_TRUE(ids.empty());
    auto* path = Make<IQOBPath>(QOB_KIND_PATH);
    auto* placed = Make<IQOBGraphicRef>(QOB_KIND_GRAPHIC_REF);
    placed->SetGraphicUnit(path);
    pattern->GetCellContent()->AddLayer()->AddPageBlock()->AddPageObject(placed);
    // The one reference comes from the page block inside the cell. ReleaseHeldObjects on the
    // pattern reaches down through layer and block to drop it.
    EXPECT_EQ(placed->GetReferenceCount(), 1);
    pattern->GetDependencies(ids);
    EXPECT_EQ(ids, std::vector<int32_t>{path->GetID()});
    pattern->ReleaseHeldObjects();
    EXPECT_EQ(placed->GetReferenceCount(), 0);
}

// The pattern's cell places the pattern itself, so drawing it would never end. The save returns 1
// and leaves no file at the book's path.
TEST_F(PatternBook, PatternPlacingItselfIsACycle)
{
    IQOBPattern* pattern = AddPattern();
    auto* placed = Make<IQOBGraphicRef>(QOB_KIND_GRAPHIC_REF);
    placed->SetGraphicUnit(pattern);
    pattern->GetCellContent()->AddLayer()->AddPageBlock()->AddPageObject(placed);
    EXPECT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 1);
    EXPECT_FALSE(FileExists(BookPath()));
}

}  // namespace
