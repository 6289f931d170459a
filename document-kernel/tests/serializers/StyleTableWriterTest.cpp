// The style table read, written back and read again: the written part is
// well-formed, the binary coder takes it with the target's schema, and the
// model read from it equals the source's.
#include <gtest/gtest.h>

#include "serializers/RoundTrip.h"
#include "model/QuirStructure.h"
#include "serializers/StyleTableWriter.h"

namespace {

constexpr int32_t k11 = 0x101, k12 = 0x102;
constexpr int32_t kM = 8, kFull = 16;

// Escapes appear both in an attribute and in element text, since the two are quoted differently.
// The first style has two fonts, fractions and a negative margin, and its Base names style 1,
// which follows it in the table. The bare style 1 and the text-only style 7 check that absent
// groups stay absent.
const char kTable[] =
    R"(<StyleTable><PieceStyle ID="3" Name="body &amp; &quot;x&quot;" Base="1"><Text><Color>[R 18 52 86]</Color>)"
    R"(<Align>Center</Align><Indent>2.5</Indent><LineGap>1.5</LineGap><ParaSpacing>0.25</ParaSpacing></Text>)"
    R"(<Font><Name>Serif &lt;1&gt;</Name><Size>10.5</Size><Encoding>GBK</Encoding><Style>Italic</Style>)"
    R"(<Weight>Bold</Weight></Font><Font><Name>Sans</Name><Size>9</Size><Encoding>Unicode</Encoding></Font>)"
    R"(<Background><BgColor>[R 255 255 0]</BgColor><BgImage>img.png</BgImage></Background>)"
    R"(<Margin><Left>10</Left><Right>2.5</Right><Top>0</Top><Bottom>-5</Bottom></Margin></PieceStyle>)"
    R"(<PieceStyle ID="1"/><PieceStyle ID="7"><Text><Align>Justify</Align></Text></PieceStyle></StyleTable>)";

TEST(StyleTableWriterTest, WrittenTableReadsBackToTheSameModel)
{
    // One text serves both versions, so none of its content may depend on a gate between 1.1 and
    // 1.2.
    for (int32_t version : {k11, k12})
        for (int32_t subset : {kM, kFull}) {
            PartRead first = ReadPartText(version, subset, kTable);
            ASSERT_EQ(first.result, 0);
            // Must hold before As<CQuirStyleTable>() is dereferenced in the writing callback.
            ASSERT_EQ(first.part.Slot(), QUIR_ROOT_STYLE_TABLE);
            int32_t code = -1;
            const std::string written = roundtrip::WriteXml(
                [&](IXmlWriter* writer) {
                    return WriteStyleTableElement(writer, *first.part.As<CQuirStyleTable>(), version);
                },
                &code);
            ASSERT_EQ(code, 0);
            EXPECT_TRUE(roundtrip::XmllintAccepts(written)) << written;
            EXPECT_TRUE(roundtrip::SchemaCodes(version, subset, written)) << written;
            PartRead second = ReadPartText(version, subset, written);
            ASSERT_EQ(second.result, 0);
            const std::string before = roundtrip::ModelText(version, subset, first.part);
            // Shows that the dump reaches the font names, so the equality below cannot come from
            // two empty dumps.
            EXPECT_NE(before.find("/StyleTable/PieceStyle/Font/Name"), std::string::npos);
            EXPECT_EQ(roundtrip::ModelText(version, subset, second.part), before) << written;
        }
}

TEST(StyleTableWriterTest, NullWriterIsRefused)
{
    CQuirStyleTable table;
    // Refused with the same code 5 as a null writer for the structure.
    EXPECT_EQ(WriteStyleTableElement(nullptr, table, k12), 5);
}

}  // namespace
