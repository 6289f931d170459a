// The CompositeGraphicUnit and Pattern bodies: their size and mask checks,
// the version forms of an alpha mask and the pattern's steps.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RoundTrip.h"
#include "WrittenXml.h"
#include "model/QuirGraphics.h"
#include "serializers/CompositeWriters.h"

namespace {

std::unique_ptr<CQuirCompositeGraphicUnit> SampleUnit()
{
    // The smallest unit the writer accepts: an ID, a positive size and an empty Content. Each test
    // changes it from there, so a code can be traced to the change just made.
    auto unit = std::make_unique<CQuirCompositeGraphicUnit>();
    unit->ID = 10;
    unit->Width = 39.5;
    unit->Height = 30;
    unit->Content = std::make_unique<CQuirContent>();
    return unit;
}

std::string UnitXml(const CQuirCompositeGraphicUnit& unit, int32_t subset, int32_t version, int32_t* code)
{
    // Element runs the callback inside the named tag and hands back the text; the writer's result
    // goes to `code`.
    return Element(u"CompositeGraphicUnit",
                   [&](IXmlWriter* w) { return WriteCompositeUnitElement(w, unit, nullptr, subset, version); }, code);
}

TEST(CompositeWritersTest, AlphaMasksWriteTheirSizeByVersion)
{
    auto unit = SampleUnit();
    unit->Mask = std::make_unique<CQuirMask>();
    unit->Mask->AlphaArray = std::make_unique<CQuirAlphaArray>();
    CQuirAlphaArray& alpha = *unit->Mask->AlphaArray;
    alpha.Width = 40;
    alpha.Height = 31;
    alpha.BitsPerChannel = 8;
    alpha.Data = u"AAAA";
    int32_t code = -1;
    const std::string head = "<CompositeGraphicUnit ID=\"10\" Width=\"39.5\" Height=\"30\"><Mask><AlphaArray ";
    // Under 0x101 the mask writes only its Height; the Width of 40 appears from 0x102 on, although
    // the model holds both.
    EXPECT_EQ(UnitXml(*unit, 16, 0x101, &code),
              head + "Height=\"31\" BitsPerChannel=\"8\" Data=\"AAAA\"/></Mask><Content/></CompositeGraphicUnit>");
    EXPECT_EQ(UnitXml(*unit, 16, 0x102, &code),
              head + "Width=\"40\" Height=\"31\" BitsPerChannel=\"8\" Data=\"AAAA\"/></Mask><Content/></CompositeGraphicUnit>");
    EXPECT_EQ(code, 0);
    // Three bits per channel stop the writer with 1111. The value goes back to 8 before the width
    // is cleared, so that the 1110 below can only come from the size.
    alpha.BitsPerChannel = 3;
    UnitXml(*unit, 16, 0x102, &code);
    EXPECT_EQ(code, 1111);
    alpha.BitsPerChannel = 8;
    alpha.Width = 0;
    UnitXml(*unit, 16, 0x102, &code);
    EXPECT_EQ(code, 1110);
}

TEST(CompositeWritersTest, UnitsNeedSizeAndContent)
{
    auto unit = SampleUnit();
    unit->Width = 0;
    int32_t code = -1;
    UnitXml(*unit, 16, 0x101, &code);
    EXPECT_EQ(code, 1110);
    unit = SampleUnit();
    // A missing Content is a plain 1, unlike the zero width above, which has the size code 1110.
    unit->Content.reset();
    UnitXml(*unit, 16, 0x101, &code);
    EXPECT_EQ(code, 1);
    unit = SampleUnit();
    // Function is written for subset 16 and silently left out for subset 1 at the same version;
    // dropping it is not an error.
    unit->Function = 3;
    EXPECT_EQ(UnitXml(*unit, 1, 0x101, &code), "<CompositeGraphicUnit ID=\"10\" Width=\"39.5\" Height=\"30\"><Content/></CompositeGraphicUnit>");
    EXPECT_NE(UnitXml(*unit, 16, 0x101, &code).find("<Function>3</Function>"), std::string::npos);
}

TEST(CompositeWritersTest, PatternsWriteStepsThatDifferFromTheCell)
{
    CQuirPattern pattern;
    pattern.ID = 9;
    pattern.Width = 100;
    pattern.Height = 50;
    pattern.ReflectMethod = 1;
    // XStep equals the cell's width of 20 and is left out; YStep is 12 against a cell height of 10
    // and is written. A step therefore needs comparing with the cell, not just a check that it is
    // set.
    pattern.XStep = std::make_unique<double>(20);
    pattern.YStep = std::make_unique<double>(12);
    pattern.CellContent = std::make_unique<CQuirCellContent>();
    pattern.CellContent->CellWidth = 20;
    pattern.CellContent->CellHeight = 10;
    int32_t code = -1;
    // Captures the pattern and the code by reference, so each call writes the pattern as it stands
    // at that moment.
    const auto xml = [&] {
        return Element(u"Pattern", [&](IXmlWriter* w) { return WritePatternElement(w, pattern, nullptr, 16, 0x101); },
                       &code);
    };
    EXPECT_EQ(xml(), "<Pattern ID=\"9\" Width=\"100\" Height=\"50\" YStep=\"12\" ReflectMethod=\"Row\">"
                     "<CellContent CellWidth=\"20\" CellHeight=\"10\"/></Pattern>");
    EXPECT_EQ(code, 0);
    // The faults pile up from here on and are not undone, which pins the order of the checks. The
    // bad cell height gives 1081; adding a height of -1 gives 1080, so the pattern's own size
    // comes before the cell's; removing the cell then gives 1, so its presence is checked before
    // either size.
    pattern.CellContent->CellHeight = 0;
    xml();
    EXPECT_EQ(code, 1081);
    pattern.Height = -1;
    xml();
    EXPECT_EQ(code, 1080);
    pattern.CellContent.reset();
    xml();
    EXPECT_EQ(code, 1);
}

// A pattern cell's custom tags are written before its layers, and every
// schema that holds patterns codes them.
TEST(CompositeWritersTest, PatternCellCustomTagsFitTheSchema)
{
    CQuirPattern pattern;
    pattern.ID = 9;
    pattern.Width = 100;
    pattern.Height = 50;
    pattern.CellContent = std::make_unique<CQuirCellContent>();
    pattern.CellContent->CellWidth = 20;
    pattern.CellContent->CellHeight = 10;
    // Two default entries are enough, since each is written as an empty CustomTag element.
    pattern.CellContent->CustomTag.resize(2);
    static const struct {
        int32_t version, subset;
    } targets[] = {{0x100, 16}, {0x101, 1}, {0x101, 8}, {0x101, 16}, {0x102, 1}, {0x102, 8}, {0x102, 16}};
    for (const auto& target : targets) {
        int32_t code = -1;
        const std::string xml = Element(
            u"Pattern", [&](IXmlWriter* w) { return WritePatternElement(w, pattern, nullptr, target.subset, target.version); },
            &code);
        ASSERT_EQ(code, 0);
        EXPECT_NE(xml.find("<CellContent CellWidth=\"20\" CellHeight=\"10\"><CustomTag/><CustomTag/></CellContent>"),
                  std::string::npos)
            << xml;
        // The pattern is wrapped in Res and Patterns because the schema codes a whole resource
        // part, not a lone element.
        EXPECT_TRUE(roundtrip::SchemaCodes(target.version, target.subset,
                                           "<Res BaseLoc=\"Res\"><Patterns>" + xml + "</Patterns></Res>"))
            << target.version << "/" << target.subset << " " << xml;
    }
}

}  // namespace
