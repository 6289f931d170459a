// The template of a print job: the choice of the file and the read defaults.
#include <sys/stat.h>

#include "PrintEnv.h"
#include "PrintTemplate.h"
#include "PrintTestSupport.h"
#include "settings/ParaTPLX.h"

namespace {

// Turns each byte into one unit, which is right for ASCII paths only; a longer UTF-8 sequence
// would fall apart into several units.
std::u16string Wide(const std::string& path)
{
    return std::u16string(path.begin(), path.end());
}

}  // namespace

// With both subsets named, QUIR/A wins although QUIR/M comes first in the text. The match is
// case-sensitive: "quir/a" falls back to the plain file, as does a name without a subset.
TEST(PrintTemplateChoice, SubsetNamesPickTheBuiltInFile)
{
    struct Case {
        const char16_t* name;
        const char16_t* file;
    } cases[] = {{u"My QUIR/M book", u"QUIRM.tpdx"}, {u"QUIR/M and QUIR/A", u"QUIRA.tpdx"},
                 {u"x QUIR(OCR)", u"QUIR(OCR).tpdx"}, {u"quir/a", u"QUIR.tpdx"}, {u"Standard", u"QUIR.tpdx"}};
    for (const Case& c : cases)
        EXPECT_EQ(printcap::DefaultTemplateFile(c.name), c.file);
}

TEST_F(PrintTest, UnmappedTemplateNameLoadsFromTheDataFolder)
{
    const std::u16string path = printcap::ChoosePrintTemplate(u"Office QUIR/M");
    ASSERT_GE(path.size(), 10u);
    // The compared tail has 20 units, 10 for the folder with its slashes and 10 for the file name;
    // what precedes it depends on the machine.
    EXPECT_EQ(path.substr(path.size() - 20), u"/ParamTPL/QUIRM.tpdx");
    auto loaded = printcap::LoadPrintTemplate(path);
    // The file type shows that the chosen file was really read and did not just leave defaults
    // behind.
    EXPECT_EQ(loaded->GetGeneralOptions()->QUIRFileType, 3);
}

TEST_F(PrintTest, TemplateReadDefaultsAndLists)
{
    // The same text is saved under both extensions, so any difference in the results comes from
    // the extension alone: the substitute font list is ignored in a .tpdx and read from a .tplx.
    const std::string body =
        "[GeneralInformation]\r\nSubstituteFontCount=1\r\nTrueTypeMapCount=1\r\n"
        "[SubstituteFontList]\r\nFont1=Arial\r\nSubFont1=DejaVu Sans(TrueType)\r\n"
        "[TrueTypeMapList]\r\nTrueType1=A\r\nTrueTypeMap1=B\r\n";
    WriteFile(Path("t.tpdx"), body);
    WriteFile(Path("t.tplx"), body);
    auto builtIn = printcap::LoadPrintTemplate(Wide(Path("t.tpdx")));
    auto user = printcap::LoadPrintTemplate(Wide(Path("t.tplx")));
    EXPECT_TRUE(builtIn->GetFontOptions()->SubstituteFonts.empty());
    EXPECT_TRUE(builtIn->GetFontOptions()->TrueTypeMap.empty());
    EXPECT_EQ(user->GetFontOptions()->SubstituteFonts.size(), 1u);
    // The text has no section for these options, so both kinds of file must show the same read
    // defaults.
    for (auto* t : {builtIn.get(), user.get()}) {
        EXPECT_EQ(t->GetNormalOptions()->QUIRVersion, 2);
        EXPECT_EQ(t->GetNormalOptions()->ReadModePad, 1);
        EXPECT_EQ(t->GetNormalOptions()->ReadModePC, 1);
    }
    // An explicit 0 must survive; it may not be taken for a missing key and turned into the
    // default 2.
    WriteFile(Path("v.tpdx"), "[NormalInformation]\r\nQUIRVersion=0\r\n");
    EXPECT_EQ(printcap::LoadPrintTemplate(Wide(Path("v.tpdx")))
                  ->GetNormalOptions()->QUIRVersion, 0);
    // A missing file keeps the read defaults.
    EXPECT_EQ(printcap::LoadPrintTemplate(u"/nonexistent/x.tpdx")->GetNormalOptions()->QUIRVersion, 2);
}

// Extensions compare without regard to case and count from the last dot, and a one-letter
// extension does not match even itself. For rectangles, a point on the corner is inside, while
// 10.5 against an edge at 10 is outside.
TEST(PrintEnvironment, NameTests)
{
    EXPECT_TRUE(printcap::HasExtension(u"a/b.tplx", u"TPLX"));
    EXPECT_FALSE(printcap::HasExtension(u"a.tplx.bak", u"tplx"));
    EXPECT_FALSE(printcap::HasExtension(u"a.t", u"t"));
    EXPECT_TRUE(printcap::ExtensionStartsWith(u"talk.PPTX", u"ppt"));
    EXPECT_FALSE(printcap::ExtensionStartsWith(u"ppt.doc", u"ppt"));
    EXPECT_EQ(printcap::PointInRect(0, 0, 0, 0, 10, 10), 1);
    EXPECT_EQ(printcap::PointInRect(10.5, 0, 0, 0, 10, 10), 0);
}

TEST_F(PrintTest, InstalledFontTableOfTheJob)
{
    auto settings = Settings(Path("out/fonts.quir"));
    CPrnQUIRDoc* doc = Begin(*settings);
    const auto& table = doc->InstalledFonts();
    // A machine without fonts skips the test, but one that has fonts must include DejaVu Sans.
    if (table.empty())
        GTEST_SKIP() << "no TrueType fonts installed";
    // The keys are face names in capitals without spaces, so "DejaVu Sans" is found as DEJAVUSANS.
    EXPECT_EQ(table.count(u"DEJAVUSANS"), 1u);
}

TEST_F(PrintTest, LanguageAndInstallFolderFromTheSettings)
{
    // SysParam.ini of the user says English.
    const std::string sysdata = Path("config/Korrind/Vemra Dravo/5.0/Sysdata");
    std::system(("mkdir -p '" + sysdata + "'").c_str());
    WriteFile(sysdata + "/SysParam.ini", "[LanguageVersion]\r\nLanguage=ENU\r\n");
    // A new builder is needed because the fixture's own was started in SetUp, before this settings
    // file existed.
    CQUIRBuilder english;
    EXPECT_EQ(english.Init(), 0);
    EXPECT_EQ(english.Language(), 2);
    // The language libraries lie beside the library (built with the tests).
    ASSERT_TRUE(english.HasLanguageLibrary());
    // The text comes back with its %s still in place; filling it in is left to the caller.
    EXPECT_EQ(english.LanguageString(367), u"The font \"%s\" is not available; a substitute font was used.");
    EXPECT_EQ(english.LanguageString(57646), u"SimSun");
    EXPECT_EQ(english.LanguageString(57647), u"MingLiU");
    // An unknown number gives an empty string, not an error.
    EXPECT_EQ(english.LanguageString(999999), u"");
    WriteFile(sysdata + "/SysParam.ini", "[LanguageVersion]\r\nLanguage=CHS\r\n");
    CQUIRBuilder chinese;
    EXPECT_EQ(chinese.Init(), 0);
    EXPECT_EQ(chinese.LanguageString(57646), u"宋体");
    EXPECT_EQ(chinese.LanguageString(57647), u"细明体");
    chinese.Shutdown();

    // An install folder longer than 129 characters is read whole.
    const std::string folder = "/opt/" + std::string(200, 'd') + "/";
    // The folder has 5 + 200 + 1 = 206 characters, well past the 129 in question.
    WriteFile(Path("registry.ini"),
              "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nInstallDir = \"" + folder + "\"\n");
    const char* old = std::getenv("DRAVO_REGISTRY");
    // Copied before setenv replaces the value; the pointer itself is kept only to tell unset from
    // empty.
    const std::string saved = old ? old : "";
    ::setenv("DRAVO_REGISTRY", Path("registry.ini").c_str(), 1);
    std::u16string found;
    const int result = printcap::GetInstallDir(found);
    // The variable is put back before the skip and the check below, since GTEST_SKIP returns at
    // once and would leave it changed for later tests.
    old ? ::setenv("DRAVO_REGISTRY", saved.c_str(), 1) : ::unsetenv("DRAVO_REGISTRY");
    if (result == 0)
        GTEST_SKIP() << "the build tree is an installation: the registry is not read";
    EXPECT_EQ(found, std::u16string(folder.begin(), folder.end()));
}
