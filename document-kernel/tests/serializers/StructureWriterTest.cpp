// The structure part read, written back and read again per version: the
// written part is well-formed, the binary coder takes it with the target's
// schema, and the model read from it equals the source's.
#include <gtest/gtest.h>

#include "model/QuirStructure.h"
#include "serializers/RoundTrip.h"
#include "serializers/StructureWriter.h"

namespace {

constexpr int32_t k11 = 0x101, k12 = 0x102;
constexpr int32_t kM = 8, kFull = 16;

const char kStructure11[] =
    R"(<StructureRoot><Styles>StyleTable.xml</Styles><Story Name="main &amp; more"><Section Name="a" Type="Preface">)"
    R"(<Paragraph Name="p1"><Fragment Name="f" PageID="4"><Piece Name="x" Type="Heading" StyleID="3" Visible="false")"
    R"( Align="Right" Alternative="2"><AdvAttr Wrapping="Follow"/><ReferenceBlockList>5 6 7</ReferenceBlockList></Piece>)"
    R"(<Marker Type="NewLine" Value="1"/><Piece StyleID="2"/></Fragment><Fragment PageID="5"/></Paragraph>)"
    R"(<Paragraph/><SubSection Name="b"><Paragraph><Fragment PageID="6"><Piece/></Fragment></Paragraph>)"
    R"(<SubSection Name="c"/></SubSection></Section><Section Name="d"/></Story><Story Name="e"/></StructureRoot>)";

const char kStructure12[] =
    R"(<StructureRoot><Styles>StyleTable.xml</Styles><Story Name="s"><Section Name="a"><Paragraph StyleID="3">)"
    R"(<Fragment PageID="4"><Piece AlternativeText="alt" StyleID="1"><AdvAttr Wrapping="Around" Ascent="800">)"
    R"(<CombineLines LineCount="3"/><HorizontalInVertical FitLine="true"/></AdvAttr><ReferenceObjList>)"
    R"(<ReferenceObj StyleID="2" RefIDList="8 9"/><ReferenceObj RefIDList="10"/></ReferenceObjList></Piece>)"
    R"(<RubyGroup Align="Right" Position="After"><Ruby><GuideText><ReferenceObj RefIDList="11"/></GuideText>)"
    R"(<Base><ReferenceObj StyleID="1" RefIDList="12 13"/></Base></Ruby></RubyGroup><Marker Type="Tab" Value="2"/>)"
    R"(</Fragment></Paragraph><SubSection Name="b"><SubSection Name="c"><Paragraph/></SubSection></SubSection>)"
    R"(</Section></Story></StructureRoot>)";

TEST(StructureWriterTest, WrittenStructureReadsBackToTheSameModel)
{
    const struct {
        int32_t version;
        const char* xml;
    } cases[] = {{k11, kStructure11}, {k12, kStructure11}, {k12, kStructure12}};
    for (const auto& c : cases)
        for (int32_t subset : {kM, kFull}) {
            PartRead first = ReadPartText(c.version, subset, c.xml);
            ASSERT_EQ(first.result, 0);
            ASSERT_EQ(first.part.Slot(), QUIR_ROOT_STRUCTURE);
            int32_t code = -1;
            const std::string written = roundtrip::WriteXml(
                [&](IXmlWriter* writer) {
                    return WriteStructureRootElement(writer, *first.part.As<CQuirStructureRoot>(), c.version);
                },
                &code);
            ASSERT_EQ(code, 0);
            EXPECT_TRUE(roundtrip::XmllintAccepts(written)) << written;
            EXPECT_TRUE(roundtrip::SchemaCodes(c.version, subset, written)) << written;
            PartRead second = ReadPartText(c.version, subset, written);
            ASSERT_EQ(second.result, 0);
            EXPECT_TRUE(second.log.empty()) << written;
            const std::string before = roundtrip::ModelText(c.version, subset, first.part);
            EXPECT_NE(before.find("/StructureRoot/Story/Section/Paragraph/Fragment"), std::string::npos);
            EXPECT_EQ(roundtrip::ModelText(c.version, subset, second.part), before) << written;
        }
}

TEST(StructureWriterTest, NullWriterIsRefused)
{
    CQuirStructureRoot root;
    EXPECT_EQ(WriteStructureRootElement(nullptr, root, k12), 5);
}

}  // namespace
