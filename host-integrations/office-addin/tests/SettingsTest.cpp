// The add-in's settings: the Keep options, the printer choice, the language,
// the template's wish for the Word structure and the sheets' write-back.
#include "AddinTestFolders.h"
#include "office-addin/AddinSettings.h"

namespace {

using addintest::ReadText;
using addintest::U;
using addintest::WriteText;
using officeaddin::AddinSettings;

// Test fixture whose m_user, set up by AddinFolders, is joined to relative names with no
// separator, so it has to end in a slash.
class Settings : public addintest::AddinFolders {
protected:
    std::string ParamFile() const { return m_user + "Sysdata/OfficeAddinParam.ini"; }
};

// One value goes to all three Keep keys in each pass, and the read result is compared field by
// field. Only the exact text FALSE gives 0; a lower-case, empty, longer or missing value gives 1.
TEST_F(Settings, OnlyUpperCaseFalseTurnsAnOptionOff)
{
    struct Case {
        const char* value;
        int32_t kept;
    } cases[] = {{"FALSE", 0}, {"false", 1}, {"False", 1}, {"TRUE", 1}, {"", 1}, {"FALSE1", 1}, {nullptr, 1}};
    for (const Case& c : cases) {
        std::string text = "[WordInfoOption]\n";
        // A null value leaves the section header alone in the file, which is the case of the
        // missing keys.
        if (c.value)
            text += std::string("KeepOutline=") + c.value + "\nKeepHyperlink=" + c.value + "\nKeepCrossRef=" + c.value + "\n";
        WriteText(ParamFile(), text);
        AddinSettings settings;
        // The options start at 0, so a 1 afterwards must come from the read. The 7 in structure is
        // a marker that the read has to leave standing.
        settings.options = {0, 0, 0, 7};
        settings.ReadWordInfoOptions();
        SCOPED_TRACE(c.value ? c.value : "(missing)");
        EXPECT_EQ(settings.options.keepOutline, c.kept);
        EXPECT_EQ(settings.options.keepHyperlink, c.kept);
        EXPECT_EQ(settings.options.keepCrossRef, c.kept);
        EXPECT_EQ(settings.options.structure, 7);  // never read nor stored
    }
    AddinSettings settings;
    // Mixed values show that each key gets its own field. The last pass above left only the
    // section header in the file, so the keys found below come from this write.
    settings.options = {1, 0, 1, 1};
    settings.WriteWordInfoOptions();
    const std::string text = ReadText(ParamFile());
    EXPECT_NE(text.find("KeepOutline=TRUE"), std::string::npos) << text;
    EXPECT_NE(text.find("KeepHyperlink=FALSE"), std::string::npos) << text;
    EXPECT_NE(text.find("KeepCrossRef=TRUE"), std::string::npos) << text;
    EXPECT_EQ(text.find("structure"), std::string::npos);
}

TEST_F(Settings, PrintQuirChoosesThePrinter)
{
    // Here lower-case false counts as well, unlike the Keep options. A missing key means direct
    // printing, but a key with an empty value does not.
    struct Case {
        const char* line;
        bool direct;
    } cases[] = {{"PrintQUIR=FALSE\n", true}, {nullptr, true},         {"PrintQUIR=false\n", true},
                 {"PrintQUIR=UP_FALSE\n", false}, {"PrintQUIR=UP_TRUE\n", false}, {"PrintQUIR=\n", false},
                 {"PrintQUIR=TRUE\n", false}};
    for (const Case& c : cases) {
        WriteText(m_user + "Sysdata/SysParam.ini", std::string("[Others]\n") + (c.line ? c.line : ""));
        SCOPED_TRACE(c.line ? c.line : "(missing)");
        EXPECT_EQ(officeaddin::IsDirectQuirPrinting(), c.direct);
        EXPECT_EQ(std::u16string(officeaddin::QuirButtonPrinter()),
                  c.direct ? u"Korrind QUIR Converter" : u"Korrind PS-QUIR Converter");
    }
}

// The comparison is case-sensitive: enu is not taken for ENU and falls to the non-English side
// like CHS.
TEST_F(Settings, LanguageIsEnglishOnlyForEnu)
{
    WriteText(m_user + "Sysdata/SysParam.ini", "[LanguageVersion]\nLanguage=ENU\n");
    EXPECT_TRUE(officeaddin::IsEnglishUI());
    WriteText(m_user + "Sysdata/SysParam.ini", "[LanguageVersion]\nLanguage=enu\n");
    EXPECT_FALSE(officeaddin::IsEnglishUI());
    WriteText(m_user + "Sysdata/SysParam.ini", "[LanguageVersion]\nLanguage=CHS\n");
    EXPECT_FALSE(officeaddin::IsEnglishUI());
}

// The name Gone has no entry in the map, so the question about the structure is answered with true
// and QUIR is written to the parameter file.
TEST_F(Settings, TemplateMissingFromTheMapIsResetAndAsksForTheStructure)
{
    WriteText(ParamFile(), "[OfficeParam]\nQUIRTPLName=Gone\n");
    WriteText(m_user + "ParamTPL/dirtpl.map", "[TPLFileMap]\nQUIR=" + m_user + "ParamTPL/QUIR.tplx\n");
    AddinSettings settings;
    settings.ReadTemplateName();
    EXPECT_EQ(settings.TemplateName(), u"Gone");
    EXPECT_TRUE(settings.TemplateWantsWordStructure());
    EXPECT_NE(ReadText(ParamFile()).find("QUIRTPLName=QUIR"), std::string::npos);
    EXPECT_EQ(settings.TemplateName(), u"Gone");  // the copy held is not changed
}

// A mapped template without the WORDSac key answers false, whereas a name missing from the map
// answers true in the test above.
TEST_F(Settings, TemplateWordsacDecidesTheStructure)
{
    const std::string yes = m_user + "ParamTPL/Yes.tplx", no = m_user + "ParamTPL/No.tplx";
    WriteText(yes, "[NormalInformation]\nWORDSac=TRUE\n");
    WriteText(no, "[NormalInformation]\nName=No\n");
    WriteText(m_user + "ParamTPL/dirtpl.map", "[TPLFileMap]\nYes=" + yes + "\nNo=" + no + "\nQUIR=" + yes + "\n");
    AddinSettings settings;
    std::u16string name = u"Yes";
    std::copy(name.begin(), name.end(), settings.block.templateName);
    EXPECT_TRUE(settings.TemplateWantsWordStructure());
    // The copy writes no terminator, so the block is cleared first. Without this, No laid over Yes
    // would read as Nos.
    settings.block = {};
    name = u"No";
    std::copy(name.begin(), name.end(), settings.block.templateName);
    EXPECT_FALSE(settings.TemplateWantsWordStructure());
    // An empty name is the QUIR template.
    settings.block = {};
    EXPECT_TRUE(settings.TemplateWantsWordStructure());
    EXPECT_EQ(settings.TemplateName(), u"QUIR");
}

TEST_F(Settings, SheetsWriteTheSettingsBackWhateverTheyShow)
{
    WriteText(ParamFile(), "[OfficeParam]\nQUIRTPLName=Mine\n[WordInfoOption]\nKeepOutline=FALSE\n");
    // No library in that folder: nothing shows, the values go back unchanged.
    AddinSettings settings;
    settings.ShowOfficeParameterSheet(m_root + "/");
    settings.ShowWordOptionSheet(m_root + "/");
    std::string text = ReadText(ParamFile());
    EXPECT_NE(text.find("QUIRTPLName=Mine"), std::string::npos) << text;
    EXPECT_NE(text.find("KeepOutline=FALSE"), std::string::npos) << text;
    // This key was not in the file at the start. Finding it as TRUE shows that the sheets wrote
    // the options out, with the missing one read as on.
    EXPECT_NE(text.find("KeepHyperlink=TRUE"), std::string::npos) << text;
    // The real sheets without a display are cancelled: the same.
    unsetenv("DISPLAY");
    // Both variables are removed from the whole process, so tests that run later in it have no
    // display either.
    unsetenv("WAYLAND_DISPLAY");
    settings.ShowOfficeParameterSheet(std::string(DRAVO_BIN_DIR) + "/");
    text = ReadText(ParamFile());
    EXPECT_NE(text.find("QUIRTPLName=Mine"), std::string::npos) << text;
}

}  // namespace
