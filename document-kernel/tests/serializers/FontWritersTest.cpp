// The Font, EmbeddedFontCluster and WidthTable writers: their XML text by
// subset and version, and the faults that stop them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "WrittenXml.h"
#include "model/QuirGraphics.h"
#include "serializers/FontWriters.h"
#include "serializers/RoundTrip.h"

namespace {

std::string FontXml(CQuirFont& font, int32_t subset, int32_t version, int32_t* code)
{
    return Element(u"Font", [&](IXmlWriter* w) { return WriteFontElement(font, w, subset, version); }, code);
}

std::unique_ptr<CQuirFont> SampleFont()
{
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
    font->Italic = 0;
    font->Weight = 0;
    font->UnicodeText = 0;
    font->EmbeddedFont = std::make_unique<CQuirEmbeddedFont>();
    font->EmbeddedFont->FontFile = u"Res/font_7.ttf";
    font->EmbeddedFont->Base.Weight = 400;
    int32_t code = -1;
    EXPECT_EQ(FontXml(*font, 1, 0x102, &code),
              "<Font ID=\"7\" FontName=\"SimSun\" FamilyName=\"Song\" UnicodeText=\"false\"><EmbeddedFont>"
              "<Base FontName=\"SimSun\" Weight=\"400\"/><FontFile>Res/font_7.ttf</FontFile></EmbeddedFont></Font>");
    EXPECT_EQ(code, 0);

    font->EmbeddedFont->FontFile = CWideString();
    font->EmbeddedFont->FontFileEx.BaseRef = 3;
    font->EmbeddedFont->FontFileEx.Index = 2;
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
    unnamed->FontName = CWideString();
    FontXml(*unnamed, 16, 0x102, &code);
    EXPECT_EQ(code, 1054);
    auto plain = SampleFont();
    FontXml(*plain, 1, 0x102, &code);
    EXPECT_EQ(code, 1) << "QUIR_A needs an embedded font";
    auto noEntry = SampleFont();
    noEntry->EmbeddedFont = std::make_unique<CQuirEmbeddedFont>();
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
    EXPECT_EQ(SaveFontCluster(cluster), 1) << "no file context";
}

}  // namespace
