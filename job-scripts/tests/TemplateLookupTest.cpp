// The template-name probe, extension checks and the installed font maps.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "settings/FontNameTable.h"
#include "template/FontFileScan.h"
#include "template/FontNameMap.h"
#include "template/TemplateLookup.h"
#include "template/TemplateProbe.h"

namespace jobdeck::test {
namespace {

// Each row is a whole template text with the value the probe must return. Together they fix the
// grammar: section and key match without case, the value keeps its blanks, and the key must start
// its line unless only blank space separates it from the header.
TEST(TemplateProbe, FindsTheKeyOnlyWhereTheFileFormatPutsIt)
{
    const struct
    {
        const char* name;
        std::string text;
        const char* found;  // null: not found
    } cases[] = {
        {"plain", "[GeneralInformation]\r\nParameterTemplateName=QUIR/A\r\n", "QUIR/A"},
        {"any case", "[generalinformation]\nparametertemplatename=x\n", "x"},
        {"untrimmed", "[GeneralInformation]\nParameterTemplateName= a b \nNext=1", " a b "},
        {"blank right after header", "[GeneralInformation]\n\n   ParameterTemplateName=y", "y"},
        {"blank before '='", "[GeneralInformation]\nParameterTemplateName =x\n", nullptr},
        {"indented later line", "[GeneralInformation]\nA=1\n  ParameterTemplateName=x\n", nullptr},
        {"other section", "[JobOptionGeneral]\nParameterTemplateName=x\n", nullptr},
        {"second section", "[GeneralInformation]\nA=1\n[X]\nParameterTemplateName=no\n[GeneralInformation]\n"
                           "ParameterTemplateName=yes\n", "yes"},
        {"comment", "[GeneralInformation]\n;ParameterTemplateName=x\n", nullptr},
        {"unclosed header", "[GeneralInformation\nParameterTemplateName=x\n", nullptr},
        {"empty value", "[GeneralInformation]\nParameterTemplateName=\n", ""},
    };
    for (const auto& c : cases) {
        std::string value;
        // "default" is the fallback. In the "other section" row the probe returns false and value
        // becomes "default"; in the "empty value" row it returns true and value is "", so a key
        // without text still counts as found.
        const bool found = GetTemplateNameFromText("default", c.text, value);
        EXPECT_EQ(c.found != nullptr, found) << c.name;
        EXPECT_EQ(c.found != nullptr ? c.found : "default", value) << c.name;
    }
    std::string value;
    // A value of 260 characters is treated as not found, and a null fallback then gives an empty
    // string.
    EXPECT_FALSE(GetTemplateNameFromText(nullptr, "[GeneralInformation]\nParameterTemplateName=" +
                                                      std::string(260, 'n'), value));
    EXPECT_EQ("", value);
}

TEST(TemplateProbe, ReadsUpToTheFirstFFByte)
{
    TempFolder work;
    // The literal is split after \xff because a hex escape takes in all hex digits that follow,
    // and c and d are hex digits. The file holds ab, the byte FF, then cd; only ab may reach the
    // probe.
    WriteFile(work.File("t.tpdx"), "[GeneralInformation]\nParameterTemplateName=ab\xff" "cd");
    std::string text;
    ASSERT_TRUE(ReadWholeFile(work.File("t.tpdx"), text));
    std::string value;
    GetTemplateNameFromText("", text, value);
    EXPECT_EQ("ab", value);
    EXPECT_FALSE(ReadWholeFile(work.File("missing.tpdx"), text));
}

TEST(TemplateLookup, Extensions)
{
    // The wanted extension is given without its dot and case is ignored on both sides. Only the
    // part after the last dot counts, and it must match whole: "a.quirx" is not "quir", and "abc"
    // has no extension although it ends in c.
    EXPECT_TRUE(HasExtension(u"a.tplx", u"TPLX"));
    EXPECT_TRUE(HasExtension(u"dir.x/B.TpDx", u"tpdx"));
    EXPECT_FALSE(HasExtension(u"a.tplx.bak", u"tplx"));
    EXPECT_FALSE(HasExtension(u"abc", u"c"));
    EXPECT_FALSE(HasExtension(u"a.quirx", u"quir"));
}

TEST(InstalledFonts, FacesMapToTheirFiles)
{
    TemplateTextMap files;
    AddInstalledFont(files, u"Arial", u"/f/arial.ttf");
    AddInstalledFont(files, u"Arial", u"/f/other.ttf");  // the first file stays
    AddInstalledFont(files, u"Courier New Bold", u"/f/courbd.TTF");
    // A font collection names its faces in one string joined by " & ", and each face gets its own
    // key for the same file.
    AddInstalledFont(files, u"MS Gothic & MS PGothic", u"/f/msgothic.ttc");
    // These Chinese face names are not merely put in upper case; they are translated to fixed font
    // names, as is the next one. The .otf entry after them adds nothing to the expected map.
    AddInstalledFont(files, u"華康超黑體 & 華康超黑", u"/f/dfhei.ttc");
    AddInstalledFont(files, u"仿宋体", u"/f/simfang.ttf");
    AddInstalledFont(files, u"Source Sans", u"/f/source.otf");
    EXPECT_EQ((TemplateTextMap{{u"ARIAL", u"/f/arial.ttf"},
                               {u"COURIERNEWBOLD", u"/f/courbd.TTF"},
                               {u"MSGOTHIC", u"/f/msgothic.ttc"},
                               {u"MSPGOTHIC", u"/f/msgothic.ttc"},
                               {u"DFHEIUBOLD-B5", u"/f/dfhei.ttc"},
                               {u"DFPHEIUBOLD-B5", u"/f/dfhei.ttc"},
                               {u"仿宋_GB2312", u"/f/simfang.ttf"}}),
              files);
}

TEST(InstalledFonts, ScanFindsTheInstalledTrueTypeFonts)
{
    TemplateTextMap files;
    // Asserted before the skip, so the scan has to succeed on machines without DejaVu Sans too.
    ASSERT_EQ(0, ScanInstalledFontFiles(files));
    std::string listed;
    // fc-list also exits with 0 when nothing matches, so empty output has to be checked as well as
    // the status.
    if (RunCommand("fc-list ':fullname=DejaVu Sans' file 2>/dev/null", &listed) != 0 || listed.empty())
        GTEST_SKIP() << "DejaVu Sans is not installed";
    ASSERT_EQ(1u, files.count(u"DEJAVUSANS"));
    // Only the file name is compared, as the font folder differs between systems.
    EXPECT_NE(std::u16string::npos, files[u"DEJAVUSANS"].find(u"DejaVuSans.ttf"));
}

// A font source of two styles of one family, without name tables.
class TwoStyles : public IFontSource
{
public:
    // An empty family asks for one font per family, so only the bold style is reported; a named
    // family gets both styles. The name itself is not compared.
    void Enumerate(std::u16string_view family, const std::function<void(const EnumeratedFont&)>& onFont) override
    {
        EnumeratedFont font;
        font.faceName = u"Demo Sans";
        for (const char16_t* style : {u"Demo Sans Bold", u"Demo Sans Italic"}) {
            font.fullName = style;
            onFont(font);
            if (family.empty())
                break;
        }
    }
};

TEST(InstalledFonts, FullNamesWithoutBlanksMapToPostScriptNames)
{
    TwoStyles source;
    TemplateTextMap names = BuildFontNameMap(source);
    // Two entries prove that the builder asked a second time with a family name, since the call
    // with an empty family yields only the bold style.
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ(1u, names.count(u"DemoSansBold"));
    EXPECT_EQ(1u, names.count(u"DemoSansItalic"));
    // Without a name table the value is made from the face name, "Demo Sans" becoming "Demo-Sans",
    // while the key is the full name with its blanks removed.
    EXPECT_EQ(u"Demo-Sans", names[u"DemoSansBold"]);
}

}  // namespace
}  // namespace jobdeck::test
