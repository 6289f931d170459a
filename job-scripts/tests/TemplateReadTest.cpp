// The template object of a job source: which file it reads and what it takes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "jobdeck/JobTemplate.h"
#include "platform/CodePage.h"
#include "template/FontFileScan.h"
#include "template/TemplateLookup.h"

namespace jobdeck::test {
namespace {

// Template files are ANSI (GBK) text.
std::string Gbk(const std::string& utf8)
{
    // A text that can't be converted becomes an empty string, so the template is written empty and
    // the test fails on its values.
    return platform::Utf16ToAnsi(U16(utf8)).value_or(std::string());
}

class TemplateRead : public ::testing::Test
{
protected:
    // Redirects the settings folders for the whole test, so templates and language settings of the
    // real user can't influence a result.
    IsolatedFolders folders;

    // Takes UTF-8 text and stores it as GBK in the folder searched for named templates. The
    // extension in the name matters: .tplx files are user templates and .tpdx files built-in ones,
    // and they are read by different rules.
    std::string TemplateFile(const std::string& name, const std::string& text)
    {
        const std::string path = folders.UserFolder() + "ParamTPL/" + name;
        WriteFile(path, Gbk(text));
        return path;
    }

    // Call this before constructing a CParaTPLX, because the constructor already reads the
    // template and works out its font size entry.
    void UseEnglish() { WriteFile(folders.UserFolder() + "Sysdata/SysParam.ini", "[LanguageVersion]\r\nLanguage=ENU\r\n"); }
};

TEST_F(TemplateRead, NothingFoundGivesTheReadDefaults)
{
    CParaTPLX paraTemplate(u"No Such Template");
    EXPECT_EQ(u"No Such Template", paraTemplate.CreatedFor);
    EXPECT_EQ(TemplateProblem::NotFound, paraTemplate.Problem);
    EXPECT_EQ(0.0f, paraTemplate.PageSizeWidth);
    EXPECT_EQ(0, paraTemplate.QUIRFileType);
    EXPECT_EQ(0, paraTemplate.Color.Resolution);
    EXPECT_EQ(0, paraTemplate.Mono.CompressionMathod);
    // The field is a character array. Wrapping it in a string compares the text, not the address.
    EXPECT_EQ(u"宋体", std::u16string(paraTemplate.FONTNAME));
    EXPECT_EQ(u"Calibri", std::u16string(paraTemplate.ENGLISHFONTNAME));
    EXPECT_EQ(0, paraTemplate.TABSIZE);
    // -1 means that no entry of the size list applies, as in the font size cases below.
    EXPECT_EQ(-1, paraTemplate.FontSizeIndex);
    EXPECT_EQ(0.0f, paraTemplate.CustomFontSize);
    EXPECT_EQ(2.0f, paraTemplate.IndentCharSize);
    EXPECT_EQ(2, paraTemplate.QUIRVersion);
    EXPECT_FALSE(paraTemplate.TXTSac);
    EXPECT_TRUE(paraTemplate.EPUBSac);
    EXPECT_EQ(1, paraTemplate.ReadModePad);
    EXPECT_TRUE(paraTemplate.SubstituteFonts.empty());
    EXPECT_TRUE(paraTemplate.FontNames.empty());
}

// An empty name is no template's (a built-in or user template without a name
// goes by its file name): the object is the one a name found nowhere gives.
TEST_F(TemplateRead, EmptyNameIsNoTemplatesName)
{
    // Neither file has a ParameterTemplateName, and both set a QUIRFileType other than 0. If the
    // empty name matched one of them, the type would be 3 or 4 and differ from that of the missing
    // template.
    TemplateFile("QUIR.tpdx", "[GeneralInformation]\r\nQUIRFileType=3\r\n");
    WriteFile(folders.UserFolder() + "ParamTPL/Unnamed.tplx", Gbk("[GeneralInformation]\r\nQUIRFileType=4\r\n"));
    CParaTPLX unnamed(u"");
    CParaTPLX missing(u"No Such Template");
    EXPECT_EQ(u"", unnamed.CreatedFor);
    EXPECT_EQ(TemplateProblem::NotFound, unnamed.Problem);
    EXPECT_TRUE(unnamed.FilePath.empty());
    EXPECT_EQ(missing.QUIRFileType, unnamed.QUIRFileType);
    EXPECT_EQ(missing.PageSizeWidth, unnamed.PageSizeWidth);
    EXPECT_EQ(missing.Color.Resolution, unnamed.Color.Resolution);
    EXPECT_EQ(std::u16string(missing.FONTNAME), std::u16string(unnamed.FONTNAME));
    EXPECT_EQ(missing.QUIRVersion, unnamed.QUIRVersion);
}

TEST_F(TemplateRead, AnExistingPathIsReadFromThere)
{
    // The file lies outside the template folder, so only the path itself can lead to it.
    TempFolder elsewhere;
    const std::string path = elsewhere.File("given.tplx");
    WriteFile(path, "[JobOptionGeneral]\r\nPageSizeWidth=100.5\r\n[GeneralInformation]\r\nQUIRFileType=2\r\n"
                    "ParameterTemplateName=Given\r\n");
    CParaTPLX paraTemplate(U16(path));
    EXPECT_EQ(100.5f, paraTemplate.PageSizeWidth);
    EXPECT_EQ(2, paraTemplate.QUIRFileType);
    EXPECT_EQ(u"Given", paraTemplate.ParameterTemplateName);
    // CreatedFor keeps the name that was asked for only when the template is looked up by name; a
    // template read from a path leaves it empty.
    EXPECT_EQ(u"", paraTemplate.CreatedFor);
}

TEST_F(TemplateRead, BuiltInNamesMatchWithoutCase)
{
    // The display name contains a slash that the file name can't have, so the match has to come
    // from the key inside the file.
    TemplateFile("QUIRA.tpdx", "[GeneralInformation]\r\nParameterTemplateName=QUIR/A\r\nQUIRFileType=2\r\n");
    CParaTPLX byDisplayName(u"quir/a");
    EXPECT_EQ(2, byDisplayName.QUIRFileType);
    EXPECT_EQ(u"quir/a", byDisplayName.CreatedFor);

    // A built-in file that cannot be read carries its built-in name.
    std::u16string file = u"quirm";
    // The second argument is both input and output. Here no QUIRM.tpdx exists, yet the known name
    // is replaced by its file name; an unknown name leaves the text as it was.
    FindTemplateFile(u"quirm", file);
    EXPECT_EQ(u"QUIRM.tpdx", file);
    file = u"unknown";
    FindTemplateFile(u"unknown", file);
    EXPECT_EQ(u"unknown", file);
}

TEST_F(TemplateRead, UserTemplatesAreFoundByTheirDisplayName)
{
    // The lookup below asks for "MY 模板", so this covers GBK decoding and matching without case in
    // one step.
    TemplateFile("mine.tplx", "[GeneralInformation]\r\nParameterTemplateName=My 模板\r\nQUIRFileType=3\r\n");
    TemplateFile("plain.tplx", "[GeneralInformation]\r\nQUIRFileType=4\r\n");
    // The display name would match, but the extension .tpl is not searched, so file must keep its
    // starting value.
    TemplateFile("ignored.tpl", "[GeneralInformation]\r\nParameterTemplateName=Ignored\r\n");
    EXPECT_EQ(3, CParaTPLX(u"MY 模板").QUIRFileType);
    EXPECT_EQ(4, CParaTPLX(u"PLAIN").QUIRFileType);  // the file name stands in for a missing key
    std::u16string file = u"Ignored";
    FindUserTemplateFile(U16(folders.UserFolder() + "ParamTPL/"), u"Ignored", file);
    EXPECT_EQ(u"Ignored", file);
}

TEST_F(TemplateRead, FontListsAndTheirRules)
{
    // The counts stand in [GeneralInformation] and the numbered entries, starting at 1, in
    // sections of their own. The same text is stored as a user and as a built-in template to show
    // where the two differ.
    const std::string lists =
        "[GeneralInformation]\r\nEmbeddedTTFFontCount=2\r\nSubstituteFontCount=3\r\n"
        "[EmbeddedTTFFontList]\r\nFont1=Times New Roman\r\nFont2=Arial\r\n"
        "[SubstituteFontList]\r\nFont1=Arial(Absent)\r\nSubFont1=SimSun(TrueType)\r\n"
        "Font2=(Absent)Odd\r\nSubFont2=X\r\nFont3=Arial\r\nSubFont3=Later\r\n";
    TemplateFile("lists.tplx", lists);
    TemplateFile("LISTS.tpdx", lists);
    CParaTPLX user(u"lists.tplx");
    // Blanks are removed from embedded font names, so "Times New Roman" becomes "TimesNewRoman".
    EXPECT_EQ((std::set<std::u16string>{u"Arial", u"TimesNewRoman"}), user.EmbeddedFonts);
    // A bracketed suffix is cut off: "Arial(Absent)" becomes "Arial" and "SimSun(TrueType)"
    // becomes "SimSun". A name that begins with the bracket stays whole, since cutting would leave
    // nothing. Font3 repeats Arial, and the first substitute wins over "Later".
    EXPECT_EQ((TemplateTextMap{{u"(Absent)Odd", u"X"}, {u"Arial", u"SimSun"}}), user.SubstituteFonts);
    CParaTPLX builtIn(u"LISTS.tpdx");
    EXPECT_EQ(2u, builtIn.EmbeddedFonts.size());
    // Built-in templates take the embedded list but ignore the substitutes.
    EXPECT_TRUE(builtIn.SubstituteFonts.empty());

    TemplateFile("all.tplx", "[GeneralInformation]\r\nEmbeddedTTFFontCount=2147483647\r\n"
                             "SubstituteFontCount=2147483647\r\n[EmbeddedTTFFontList]\r\nFont1=Arial\r\n");
    CParaTPLX hostile(u"all.tplx");  // huge counts end in bounded time
    // Entries that the count promises but the file lacks read as empty names, and the set folds
    // them into one.
    EXPECT_EQ((std::set<std::u16string>{u"", u"Arial"}), hostile.EmbeddedFonts);
    TemplateFile("every.tplx", "[GeneralInformation]\r\nEmbeddedTTFFontCount=1\r\n"
                               "[EmbeddedTTFFontList]\r\nEmbeddedAllTruetype=TRUE\r\nFont1=Arial\r\n");
    // EmbeddedAllTruetype=TRUE makes the single names pointless, so Font1 is not taken although
    // the count is 1.
    EXPECT_TRUE(CParaTPLX(u"every.tplx").EmbeddedFonts.empty());
}

TEST_F(TemplateRead, InstalledFontsAreListedWhenFirstAskedForThenShared)
{
    TemplateFile("fonts.tplx", "[GeneralInformation]\r\nQUIRFileType=2\r\n");
    CParaTPLX paraTemplate(u"fonts.tplx");
    EXPECT_TRUE(paraTemplate.FontFiles.empty());  // nothing listed while reading
    ASSERT_TRUE(paraTemplate.ListInstalledFontFiles);
    TemplateTextMap listed, scanned;
    paraTemplate.ListInstalledFontFiles(listed);
    // A direct scan serves as the reference, so the test holds for whatever fonts the machine has.
    ASSERT_EQ(0, ScanInstalledFontFiles(scanned));
    EXPECT_EQ(scanned, listed);

    // A copy of the lister shares the list; entries already there stay.
    const auto copy = paraTemplate.ListInstalledFontFiles;
    // The path is one that no scan would return, so an overwritten entry would be noticed.
    TemplateTextMap again{{u"DEJAVUSANS", u"/mine/DejaVuSans.ttf"}};
    copy(again);
    EXPECT_EQ(u"/mine/DejaVuSans.ttf", again[u"DEJAVUSANS"]);
    // The preset face is left out because its path differs on purpose. Any face the copy failed to
    // add would read as an empty path here and fail.
    for (const auto& [face, file] : listed) {
        if (face != u"DEJAVUSANS") {
            EXPECT_EQ(file, again[face]);
        }
    }
}

TEST(ListedOnce, ListsOnceWhoeverAsksAndOnHowManyThreads)
{
    // Atomic so that the count stays exact even if a broken ListedOnce ran the function on several
    // threads at once.
    std::atomic<int> lists{0};
    const auto list = ListedOnce([&lists](TemplateTextMap& files) {
        ++lists;
        files.emplace(u"ARIAL", u"/f/arial.ttf");
        files.emplace(u"SIMSUN", u"/f/simsun.ttc");
    });
    std::vector<std::thread> threads;
    // Sized before any thread starts, so the references the threads hold stay valid. Each thread
    // fills its own map and needs no lock for it.
    std::vector<TemplateTextMap> results(8);
    for (TemplateTextMap& result : results)
        threads.emplace_back([&list, &result] { list(result); });
    // The count and the maps may be read only after all threads have ended.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1, lists.load());
    // Callers that did not run the function themselves must still get the complete list, not an
    // empty or half-filled one.
    for (const TemplateTextMap& result : results)
        EXPECT_EQ((TemplateTextMap{{u"ARIAL", u"/f/arial.ttf"}, {u"SIMSUN", u"/f/simsun.ttc"}}), result);
}

TEST_F(TemplateRead, StructureAnalysisImpliesParagraphsAndPages)
{
    // Neither file sets PDFPara or PDFTypePage. PDFSac alone switches both on, but together with
    // PDFTable they stay off.
    TemplateFile("sac.tplx", "[NormalInformation]\r\nPDFSac=TRUE\r\nQUIRVersion=3\r\n");
    TemplateFile("table.tplx", "[NormalInformation]\r\nPDFSac=TRUE\r\nPDFTable=TRUE\r\n");
    CParaTPLX sac(u"sac.tplx");
    EXPECT_TRUE(sac.PDFPara);
    EXPECT_TRUE(sac.PDFTypePage);
    EXPECT_EQ(3, sac.QUIRVersion);
    CParaTPLX table(u"table.tplx");
    EXPECT_FALSE(table.PDFPara);
    EXPECT_FALSE(table.PDFTypePage);
}

// One template text and the result expected from it. The section text is appended to
// [InputPlugIn0], index is the expected list entry or -1, and custom is the size as read, which is
// kept even when an entry was found.
struct FontSizeCase
{
    const char* name;
    bool english;
    std::string section;
    int index;
    float custom;
};

// The size list can hold a size more than once, and FONTLAYER says which one is meant: 12 is entry
// 9 with layer 1 and entry 25 with layer 2. If there is no such occurrence, as with a second 8,
// the index is -1 and only the custom size remains.
const FontSizeCase kFontSizes[] = {
    {"SecondTwelveIsEntry25", false, "FONTSIZE=12\r\nFONTLAYER=2\r\n", 25, 12.0f},
    {"FirstTwelveIsEntry9", false, "FONTSIZE=12\r\nFONTLAYER=1\r\n", 9, 12.0f},
    {"NoSecondEightIsCustom", false, "FONTSIZE=8\r\nFONTLAYER=2\r\n", -1, 8.0f},
    {"ThirteenIsCustom", false, "FONTSIZE=13\r\n", -1, 13.0f},
    {"EnglishCountsFromEntry16", true, "FONTSIZE=10.5\r\nFONTLAYER=1\r\n", 7, 10.5f},
    {"EnglishHasNoSecondTenAndAHalf", true, "FONTSIZE=10.5\r\nFONTLAYER=2\r\n", -1, 10.5f},
    {"EnglishHasNoFortyTwo", true, "FONTSIZE=42\r\n", -1, 42.0f},
};

// Joins the folder fixture with the parameter, so each case runs with its own folders and an
// English setting can't carry over to the next one.
class TemplateFontSize : public TemplateRead, public ::testing::WithParamInterface<FontSizeCase>
{
};

TEST_P(TemplateFontSize, FontLayerPicksTheNthEqualEntry)
{
    if (GetParam().english)
        UseEnglish();
    TemplateFile("size.tplx", "[InputPlugIn0]\r\nName=Txt2PS\r\nTABSIZE=8\r\nFONTNAME=黑体\r\n" + GetParam().section);
    CParaTPLX paraTemplate(u"size.tplx");
    EXPECT_EQ(GetParam().index, paraTemplate.FontSizeIndex);
    EXPECT_EQ(GetParam().custom, paraTemplate.CustomFontSize);
    EXPECT_EQ(8, paraTemplate.TABSIZE);
    EXPECT_EQ(u"黑体", std::u16string(paraTemplate.FONTNAME));
}

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, TemplateFontSize, ::testing::ValuesIn(kFontSizes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TemplateRead, LongTextsAreCutToTheirFields)
{
    // FONTNAME holds 31 characters, so 40 are cut. The 254 characters of HEADER fit and must come
    // through unchanged.
    TemplateFile("long.tplx", "[InputPlugIn0]\r\nFONTNAME=" + std::string(40, 'f') + "\r\nHEADER=" +
                                  std::string(254, 'h') + "\r\n");
    CParaTPLX paraTemplate(u"long.tplx");
    EXPECT_EQ(std::u16string(31, u'f'), std::u16string(paraTemplate.FONTNAME));
    EXPECT_EQ(std::u16string(254, u'h'), std::u16string(paraTemplate.HEADER));
}

}  // namespace
}  // namespace jobdeck::test
