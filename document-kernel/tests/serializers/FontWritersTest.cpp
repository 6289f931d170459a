// The Font, EmbeddedFontCluster and WidthTable writers: their XML text by
// subset and version, and the faults that stop them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "WrittenXml.h"
#include "model/QuirGraphics.h"
#include "serializers/FontWriters.h"
#include "schema/PartFixture.h"
#include "serializers/RoundTrip.h"

namespace {

std::string FontXml(CQuirFont& font, int32_t subset, int32_t version, int32_t* code)
{
    // The font writers take the object before the writer, the other way round from the control and
    // draw parameter writers.
    return Element(u"Font", [&](IXmlWriter* w) { return WriteFontElement(font, w, subset, version); }, code);
}

std::unique_ptr<CQuirFont> SampleFont()
{
    // The sample has no embedded font, so it can be written for subset 16 but not for subset 1.
    // Encoding 3 is the value written as "PRC".
    auto font = std::make_unique<CQuirFont>();
    font->ID = 7;
    font->FontName = u"SimSun";
    font->FamilyName = u"Song";
    font->Italic = -1;
    font->Weight = 700;
    font->Encoding = 3;
    return font;
}

TEST(FontWritersTest, WidthTablesWriteTheirCompactArrays)
{
    // The arrays are parsed and formed anew, not copied, which is why the output has a space
    // before the last bracket that the input lacks. A negative start code drops the whole array
    // and still returns 0. A default width of 1000 or 0 is left out; 900 is written.
    const struct {
        const char16_t* widths;
        const char16_t* vmetrics;
        int32_t defaultWidth;
        const char* expected;
    } cases[] = {
        {u"[32 [250] 33 35 300 40 [500]]", nullptr, 1000,
         "<WidthTable><Widths>[32 [250] 33 35 300 40 [500] ]</Widths></WidthTable>"},
        {u"[10 [500 600] 20 25 1000]", nullptr, 900,
         "<WidthTable DefaultWidth=\"900\"><Widths>[10 [500 600] 20 25 1000 ]</Widths></WidthTable>"},
        {nullptr, u"[5 [1000 500 -880 900 500 -880]]", 1000,
         "<WidthTable><VMetrics>[5 [1000 500 -880 900 500 -880] ]</VMetrics></WidthTable>"},
        {u"[-3 [500]]", nullptr, 1000, "<WidthTable/>"},
        {nullptr, nullptr, 0, "<WidthTable/>"},
    };
    for (const auto& c : cases) {
        CQuirWidthTable table;
        table.DefaultWidth = c.defaultWidth;
        // A null column leaves the member unset, which differs from an empty text.
        if (c.widths)
            table.Widths = std::make_unique<CWideString>(c.widths);
        if (c.vmetrics)
            table.VMetrics = std::make_unique<CWideString>(c.vmetrics);
        int32_t code = -1;
        EXPECT_EQ(Element(u"WidthTable", [&](IXmlWriter* w) { return WriteWidthTable(table, w); }, &code),
                  c.expected);
        EXPECT_EQ(code, 0);
    }
    CQuirWidthTable table;
    EXPECT_EQ(WriteWidthTable(table, nullptr), 5);
}

TEST(FontWritersTest, FontsWriteByVersionAndSubset)
{
    // The same font grows with the version: 0x100 writes neither Encoding nor FontDescriptor,
    // 0x101 adds both but without the descriptor's Italic, and 0x102 adds that too.
    const struct {
        int32_t subset, version;
        bool descriptor;
        const char* expected;
    } cases[] = {
        {16, 0x100, true, "<Font ID=\"7\" FontName=\"SimSun\" FamilyName=\"Song\" Italic=\"-1\" Weight=\"700\"/>"},
        {16, 0x101, true,
         "<Font ID=\"7\" FontName=\"SimSun\" FamilyName=\"Song\" Italic=\"-1\" Weight=\"700\" Encoding=\"PRC\">"
         "<FontDescriptor FixedPitch=\"true\" Serif=\"true\"/></Font>"},
        {16, 0x102, true,
         "<Font ID=\"7\" FontName=\"SimSun\" FamilyName=\"Song\" Italic=\"-1\" Weight=\"700\" Encoding=\"PRC\">"
         "<FontDescriptor FixedPitch=\"true\" Serif=\"true\" Italic=\"true\"/></Font>"},
        {16, 0x102, false,
         "<Font ID=\"7\" FontName=\"SimSun\" FamilyName=\"Song\" Italic=\"-1\" Weight=\"700\" Encoding=\"PRC\"/>"},
    };
    for (const auto& c : cases) {
        auto font = SampleFont();
        // All three flags are set, so an attribute absent from the text is absent because of the
        // version.
        if (c.descriptor)
            font->FontDescriptor.reset(new CQuirFontDescriptor{1, 1, 1});
        int32_t code = -1;
        EXPECT_EQ(FontXml(*font, c.subset, c.version, &code), c.expected) << c.version;
        EXPECT_EQ(code, 0);
    }
}

TEST(FontWritersTest, EmbeddedFontsNameTheirFileOrClusterEntry)
{
    auto font = SampleFont();
    // Zero italic and weight are left out, whereas a UnicodeText of 0 is written as "false"; the
    // sample's own value for it is not written at all.
    font->Italic = 0;
    font->Weight = 0;
    font->UnicodeText = 0;
    font->EmbeddedFont = std::make_unique<CQuirEmbeddedFont>();
    font->EmbeddedFont->FontFile = u"Res/font_7.ttf";
    // Base gets a weight but no name, so the writer falls back to the font's own name, SimSun.
    // Encoding is still 3, yet subset 1 does not write it even at 0x102.
    font->EmbeddedFont->Base.Weight = 400;
    int32_t code = -1;
    EXPECT_EQ(FontXml(*font, 1, 0x102, &code),
              "<Font ID=\"7\" FontName=\"SimSun\" FamilyName=\"Song\" UnicodeText=\"false\"><EmbeddedFont>"
              "<Base FontName=\"SimSun\" Weight=\"400\"/><FontFile>Res/font_7.ttf</FontFile></EmbeddedFont></Font>");
    EXPECT_EQ(code, 0);

    // The file name is cleared so that the font is named by cluster entry instead: BaseRef gives
    // the cluster's ID and Index the entry in it.
    font->EmbeddedFont->FontFile = CWideString();
    font->EmbeddedFont->FontFileEx.BaseRef = 3;
    font->EmbeddedFont->FontFileEx.Index = 2;
    // A name set on Base replaces the fallback used above.
    font->EmbeddedFont->Base.FontName = u"WenQuanYi";
    font->WidthTable = std::make_unique<CQuirWidthTable>();
    font->WidthTable->Widths = std::make_unique<CWideString>(u"[65 [600]]");
    EXPECT_EQ(FontXml(*font, 16, 0x100, &code),
              "<Font ID=\"7\" FontName=\"SimSun\" FamilyName=\"Song\" UnicodeText=\"false\"><EmbeddedFont>"
              "<Base FontName=\"WenQuanYi\" Weight=\"400\"/><FontFileEx BaseRef=\"3\" Index=\"2\"/></EmbeddedFont>"
              "<WidthTable><Widths>[65 [600] ]</Widths></WidthTable></Font>");
    EXPECT_EQ(code, 0);
}

TEST(FontWritersTest, IncompleteFontsFail)
{
    int32_t code = 0;
    auto unnamed = SampleFont();
    // The family name is still set, but it does not stand in for the font name.
    unnamed->FontName = CWideString();
    FontXml(*unnamed, 16, 0x102, &code);
    EXPECT_EQ(code, 1054);
    auto plain = SampleFont();
    // This same sample is written with code 0 for subset 16, so the failure comes from the subset.
    FontXml(*plain, 1, 0x102, &code);
    EXPECT_EQ(code, 1) << "QUIR_A needs an embedded font";
    auto noEntry = SampleFont();
    noEntry->EmbeddedFont = std::make_unique<CQuirEmbeddedFont>();
    // Setting BaseRef alone is not enough: Index stays 0, which names no entry.
    noEntry->EmbeddedFont->FontFileEx.BaseRef = 3;
    FontXml(*noEntry, 16, 0x102, &code);
    EXPECT_EQ(code, 1) << "a cluster entry with Index 0";
    auto noFile = SampleFont();
    noFile->EmbeddedFont = std::make_unique<CQuirEmbeddedFont>();
    FontXml(*noFile, 16, 0x102, &code);
    EXPECT_EQ(code, 1) << "neither a file nor a cluster";
    EXPECT_EQ(WriteFontElement(*plain, nullptr, 16, 0x102), 5);
}

TEST(FontWritersTest, ClustersWriteTheirLocation)
{
    CQuirEmbeddedFontCluster cluster;
    cluster.ID = 12;
    cluster.BaseLoc = u"Res/fonts.efc";
    int32_t code = -1;
    EXPECT_EQ(Element(u"EmbeddedFontCluster", [&](IXmlWriter* w) { return WriteFontClusterElement(cluster, w); },
                      &code),
              "<EmbeddedFontCluster ID=\"12\" BaseLoc=\"Res/fonts.efc\"/>");
    EXPECT_EQ(code, 0);
    // Writing the element and saving the cluster are separate steps; this cluster has just been
    // written with code 0 but has no file to be saved to.
    EXPECT_EQ(SaveFontCluster(cluster), 1) << "no file context";
}

}  // namespace

namespace {

// The width tables of a part's fonts in their compact form; reading them
// releases the texts, so the rest of the model compares without them.
std::string WidthTexts(CQuirResPart& part)
{
    // One line per font that has a width table, widths and vertical metrics split by "|". Clusters
    // and fonts without a table are skipped.
    std::string out;
    for (const auto& group : part.Groups)
        for (const auto& member : group->Items)
            if (auto* font = dynamic_cast<CQuirFont*>(member.get()); font && font->WidthTable)
                out += roundtrip::Utf8(font->WidthTable->WidthsText().GetText()) + "|" +
                       roundtrip::Utf8(font->WidthTable->VMetricsText().GetText()) + "\n";
    return out;
}

// A font group as the builder writes it, written back and read again: the
// same values, the width tables the same codes and metrics.
TEST(FontWritersTest, WrittenFontsReadBackEqual)
{
    // Font 3 points at cluster 2, which stands before it in the group, and font 4 names a file of
    // its own. Both have an embedded font, which subset 1 requires.
    const std::string text =
        R"(<Res BaseLoc="Res"><Fonts><EmbeddedFontCluster ID="2" BaseLoc="fonts.efc"/>)"
        R"(<Font ID="3" FontName="Arial" Weight="700"><EmbeddedFont><Base FontName="Arial"/>)"
        R"(<FontFileEx BaseRef="2" Index="1"/></EmbeddedFont><WidthTable DefaultWidth="900" DefaultVMetrics="[-900 1100]">)"
        R"(<Widths>[32 [318 401 460] 40 45 500]</Widths><VMetrics>[5 [1000 500 -880]]</VMetrics></WidthTable></Font>)"
        R"(<Font ID="4" FontName="Song"><EmbeddedFont><Base FontName="Song"/><FontFile>Font_4.ttf</FontFile>)"
        R"(</EmbeddedFont></Font></Fonts></Res>)";
    // Version first, then subset.
    for (const auto& target : {std::pair{0x100, 16}, std::pair{0x101, 16}, std::pair{0x102, 16},
                               std::pair{0x102, 8}, std::pair{0x102, 1}}) {
        const int32_t version = target.first, subset = target.second;
        SCOPED_TRACE(std::to_string(version) + "/" + std::to_string(subset));
        PartRead first = ReadPartText(version, subset, text);
        ASSERT_EQ(first.result, 0);
        ASSERT_TRUE(first.log.empty());
        auto* part = first.part.As<CQuirResPart>();
        ASSERT_TRUE(part && !part->Groups.empty() && part->Groups[0]);
        int32_t code = -1;
        // WriteGroupPart gets two callbacks: one picks the tag by the member's type, the other
        // writes the body under that tag, so both must tell the types apart in the same way.
        const std::string written = roundtrip::WriteGroupPart(
            u"Fonts", *part->Groups[0],
            [](const CQuirResourceObject& member) {
                return dynamic_cast<const CQuirFont*>(&member) ? u"Font" : u"EmbeddedFontCluster";
            },
            [](IXmlWriter* w, const CQuirResourceObject& member, int32_t subset, int32_t version) {
                // The members arrive as const, but the font writers take them non-const. The
                // objects belong to the model read above and were not created const, so the cast
                // is allowed.
                auto& object = const_cast<CQuirResourceObject&>(member);
                if (auto* font = dynamic_cast<CQuirFont*>(&object))
                    return WriteFontElement(*font, w, subset, version, CWideString(u"/Doc_1/Res"));
                // Anything that is not a font is taken for a cluster without a check; a third kind
                // of member in this group would need its own branch here and in the tag callback.
                return WriteFontClusterElement(static_cast<CQuirEmbeddedFontCluster&>(object), w,
                                               CWideString(u"/Doc_1/Res"));
            },
            subset, version, &code);
        ASSERT_EQ(code, 0) << written;
        EXPECT_NE(written.find("<Widths>[32 [318 401 460] 40 45 500 ]</Widths>"), std::string::npos) << written;
        EXPECT_TRUE(roundtrip::XmllintAccepts(written)) << written;
        EXPECT_TRUE(roundtrip::SchemaCodes(version, subset, written)) << written;
        PartRead second = ReadPartText(version, subset, written);
        ASSERT_EQ(second.result, 0) << written;
        EXPECT_TRUE(second.log.empty()) << written;
        auto* again = second.part.As<CQuirResPart>();
        ASSERT_NE(again, nullptr);
        // This must come before the ModelText comparison below: it makes both models release their
        // width texts, and otherwise the texts would take part in that comparison.
        EXPECT_EQ(WidthTexts(*again), WidthTexts(*part));
        // A second reading of the same part gives the text again, formed from the parsed table;
        // hence the space before the closing brackets that the fixture does not have.
        EXPECT_EQ(WidthTexts(*part), "[32 [318 401 460] 40 45 500 ]|[5 [1000 500 -880] ]\n");
        EXPECT_EQ(roundtrip::ModelText(version, subset, second.part), roundtrip::ModelText(version, subset, first.part))
            << written;
    }
}

// Names binding made absolute are written relative to the part's folder
// again; relative names stay.
TEST(FontWritersTest, BoundItemNamesAreWrittenRelative)
{
    auto font = SampleFont();
    font->Italic = font->Weight = 0;
    font->EmbeddedFont = std::make_unique<CQuirEmbeddedFont>();
    // The file lies directly in the part's folder, so only its name remains. The folder is passed
    // with a trailing slash here and without one for the cluster below; both forms work.
    font->EmbeddedFont->FontFile = u"/Doc_1/Page_2/Res/Font_7.ttf";
    int32_t code = -1;
    const std::string xml = Element(
        u"Font", [&](IXmlWriter* w) { return WriteFontElement(*font, w, 16, 0x100, CWideString(u"/Doc_1/Page_2/Res/")); },
        &code);
    EXPECT_NE(xml.find("<FontFile>Font_7.ttf</FontFile>"), std::string::npos) << xml;
    CQuirEmbeddedFontCluster cluster;
    cluster.ID = 12;
    // From /Doc_1/Page_2/Res the way to /Doc_1/Res/fonts.efc goes up past Res and Page_2 and then
    // down again, giving ../../Res/fonts.efc. The second name has no leading slash and is written
    // as it stands.
    for (const auto& [stored, expected] : {std::pair{u"/Doc_1/Res/fonts.efc", "../../Res/fonts.efc"},
                                           std::pair{u"Res/fonts.efc", "Res/fonts.efc"}}) {
        cluster.BaseLoc = stored;
        EXPECT_EQ(Element(u"EmbeddedFontCluster",
                          [&](IXmlWriter* w) {
                              return WriteFontClusterElement(cluster, w, CWideString(u"/Doc_1/Page_2/Res"));
                          },
                          &code),
                  std::string("<EmbeddedFontCluster ID=\"12\" BaseLoc=\"") + expected + "\"/>");
    }
}

}  // namespace
