/*
 * Google Test cases that pin down how a CParaTPL object and its .tpl or .tpd file map onto each
 * other. They work in two directions: an object is filled and saved, then the file is parsed by
 * ReadWithPython into a map keyed "Section|Key", or a small file is written by hand, loaded, and
 * the option structs are compared. One test joins both directions in a full round trip, and the
 * rest cover file names, built-in templates and saving to a chosen path. Loads often start from an
 * object with a changed field, so a value that was reset can be told from one that was left alone.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TemplateFixture.h"
#include "settings/FontSizeTable.h"
#include "settings/ParaTPL.h"
#include "settings_env/DataFolders.h"
#include "settings_env/ResourceStrings.h"

namespace {

using ParaTPLTest = TemplateFixture;

// Looking up v[key] inserts an empty string for a missing key, so a missing setting fails the
// comparison rather than stopping the test. Absence therefore has to be checked with count(), on
// keys that were not looked up before.
TEST_F(ParaTPLTest, FreshObjectWritesItsDefaults)
{
    CParaTPL tpl;
    tpl.SetName(u"Fresh");
    ASSERT_EQ(tpl.SaveToFile(nullptr), kTemplateOk);
    auto v = ReadWithPython(UserTemplate("Fresh.tpl"));
    std::map<std::string, std::string> expected = {
        {"GeneralInformation|UsedInputPlugInCount", "6"}, {"GeneralInformation|ParameterVersion", "V3.1"},
        {"InputPlugIn0|Name", "Tiff2PS"}, {"InputPlugIn0|NewTiff", "TRUE"}, {"InputPlugIn1|Name", "DjVu2PS"},
        {"InputPlugIn2|Name", "Txt2PS"}, {"InputPlugIn2|FONTNAME", "SSJ"}, {"InputPlugIn2|FONTLAYER", "1"},
        {"InputPlugIn2|FONTSIZE", "42"}, {"InputPlugIn3|Name", "PS2"}, {"InputPlugIn4|Name", "S2"},
        {"InputPlugIn5|Name", "S72"}, {"InputPlugIn5|ZXZSB", "TRUE"}, {"JobOptionImage|FontWinPrior", "FALSE"}};
    for (const auto& [key, value] : expected)
        EXPECT_EQ(v[key], value) << key;
    EXPECT_EQ(v.count("JobOptionImage|DjVuColorPara0"), 0u);
    EXPECT_EQ(v.count("GeneralInformation|QUIRFileType"), 0u);
    EXPECT_EQ(v.count("NormalInformation|QUIRVersion"), 0u);
}

// A slash in the name is kept as a path separator, and saving does not create the folder it names:
// the first save fails, and the same save succeeds once "a" exists.
TEST_F(ParaTPLTest, SlashInTheNameIsASubfolder)
{
    CParaTPL tpl;
    tpl.SetName(u"a/b");
    EXPECT_EQ(tpl.SaveToFile(nullptr), kTemplateFailed);
    std::filesystem::create_directories(UserTemplate("a"));
    EXPECT_EQ(tpl.SaveToFile(nullptr), kTemplateOk);
    EXPECT_TRUE(FileExists(UserTemplate("a/b.tpl")));
    // The template folder lies directly under UserFolder(), so "../escape" would put the file
    // there. The save has to refuse the name and leave nothing behind.
    tpl.SetName(u"../escape");
    EXPECT_EQ(tpl.SaveToFile(nullptr), kTemplateFailed);
    EXPECT_FALSE(FileExists(UserFolder() + "escape.tpl"));
}

// Loading a file older than V3.1 rewrites its DjVu methods as well as deriving their parameters:
// colour method 9 becomes 8 with 25, 30 and 34, and mono method 7 becomes 5 with 100. CParaTPLX
// differs here, as it keeps the method number it read.
TEST_F(ParaTPLTest, OlderDjVuMethodsMoveToTheirBase)
{
    WriteFile(UserTemplate("old.tpl"), "[GeneralInformation]\nParameterVersion=V3.0\n"
                                       "[JobOptionImage]\nColorImageCompressionMathod=9\nMonoImageCompressionMathod=7\n");
    CParaTPL t;
    t.LoadFromFile(u"old.tpl");
    const auto& im = *t.GetImageOptions();
    EXPECT_EQ(std::make_tuple(im.ColorImageCompressionMathod, im.DjVuColorPara0, im.DjVuColorPara1, im.DjVuColorPara2),
              std::make_tuple(8, 25, 30, 34));
    EXPECT_EQ(std::make_tuple(im.MonoImageCompressionMathod, im.DjVuMonoPara), std::make_tuple(5, 100));
    // Saving the converted object makes the derived numbers explicit and raises the version to
    // V3.1, so the next load has nothing left to derive. The source names no gray method, hence no
    // gray parameter is written.
    t.SetName(u"old");
    ASSERT_EQ(t.SaveToFile(nullptr), kTemplateOk);
    auto v = ReadWithPython(UserTemplate("old.tpl"));
    EXPECT_EQ(v["JobOptionImage|DjVuColorPara0"], "25");
    EXPECT_EQ(v["JobOptionImage|DjVuColorPara2"], "34");
    EXPECT_EQ(v["JobOptionImage|DjVuMonoPara"], "100");
    EXPECT_EQ(v.count("JobOptionImage|DjVuGrayPara0"), 0u);
    EXPECT_EQ(v["GeneralInformation|ParameterVersion"], "V3.1");
}

TEST_F(ParaTPLTest, MissingPlugInsTakeTheirDefaults)
{
    WriteFile(UserTemplate("none.tpl"), "[GeneralInformation]\nUsedInputPlugInCount=0\n");
    CParaTPL t;
    // Set to a non-default value first, so that the 0 expected below proves the load resets the
    // field when no plug-in section is in use.
    t.GetPlugInOptions()->FontCodeIndex = 3;
    t.LoadFromFile(u"none.tpl");
    const auto& p = *t.GetPlugInOptions();
    EXPECT_EQ(std::make_tuple(p.HOLDTXT, p.DJVURECOMPRESS, p.FontCodeIndex, p.FontSizeIndex, p.TABSIZE,
                              p.DefaultPicResolution, p.ZXZSB, p.IgnoreAbsentPic),
              std::make_tuple(0, 1, 0, 11, 4, 742, 92.5f, 1));
}

TEST_F(ParaTPLTest, TextSectionRules)
{
    // codeBefore is the FontCodeIndex the object holds before loading. "KTF" sets code 3, while
    // "Song" and lower-case "ktf" leave the earlier code in place. Size 9 gives index 21 with
    // FONTLAYER=2 but 11 without a layer, and 13, which has no entry, gives -1.
    struct Case { const char* keys; int codeBefore; int code; int sizeIndex; } cases[] = {
        {"FONTNAME=KTF\nFONTSIZE=9\nFONTLAYER=2\n", 0, 3, 21},
        {"FONTNAME=Song\nFONTSIZE=9\n", 2, 2, 11},
        {"FONTNAME=ktf\nFONTSIZE=13\n", 1, 1, -1}};
    for (const auto& c : cases) {
        WriteFile(UserTemplate("t.tpl"), std::string("[GeneralInformation]\nUsedInputPlugInCount=1\n"
                                                     "[InputPlugIn0]\nName=Txt2PS\n") + c.keys);
        CParaTPL t;
        t.GetPlugInOptions()->FontCodeIndex = c.codeBefore;
        t.LoadFromFile(u"t.tpl");
        EXPECT_EQ(std::make_tuple(t.GetPlugInOptions()->FontCodeIndex, t.GetPlugInOptions()->FontSizeIndex),
                  std::make_tuple(c.code, c.sizeIndex)) << c.keys;
    }
}

TEST_F(ParaTPLTest, EveryFieldReadsBackEqual)
{
    CParaTPL w;
    // The non-ASCII name has to survive both as a file name and as the name the loaded object
    // reports.
    w.SetName(u"旧模板");
    auto& g = *w.GetGeneralOptions();
    g.DeviceResolution = 300; g.PageSizeWidth = 100.5f; g.PageSizeHeight = 200.25f; g.PageMarginLeft = -1.5f;
    g.TextCompression = 0; g.TextCompressionMethod = 2; g.PageSizeIndex = 3; g.PageSizeUnitIndex = 1;
    auto& im = *w.GetImageOptions();
    // The DjVu parameters are tied to the compression method: an object left at its defaults
    // writes no DjVuColorPara0, so a DjVu method is set along with them.
    im.ColorImageCompressionMathod = 8; im.DjVuColorPara0 = 1; im.DjVuColorPara1 = 2; im.DjVuColorPara2 = 3;
    im.GrayImageResolution = 222; im.MonoImageCompression = 1; im.IndexImage = 1; im.NoReCompressLossyImage = 1;
    CopyText(im.CoverScanPath, u"/封面");
    auto& f = *w.GetFontOptions();
    CopyText(f.FontScanPath, u"/fonts"); f.FontWinPrior = 1;
    // The count is a field of its own beside the vector, so it has to be set by hand to match the
    // single entry.
    f.EmbeddedFonts = {u"Arial"}; f.EmbeddedTTFFontCount = 1; f.SubstituteFonts = {{u"A", u"B"}};
    auto& p = *w.GetPlugInOptions();
    p.FILTER = 1; p.LYINGDOWN = 1; p.FontCodeIndex = 2; p.FontSizeIndex = 30; p.TABSIZE = 3;
    // The header holds a line break although the file stores one setting per line, so this value
    // checks that the break is encoded on saving and restored on loading.
    CopyText(p.HEADER, u"x\r\ny"); p.IgnoreAbsentPic = 1; p.DefaultPicResolution = 600; p.ZXZSB = 92.5f;
    p.HOLDTXT = 1; p.DJVURECOMPRESS = 1; p.OCRTiff = 1; p.AutoJust = 1; p.CSConversionIndex = 2; p.DeleteBlankPage = 1;
    ASSERT_EQ(w.SaveToFile(nullptr), kTemplateOk);

    CParaTPL r;
    // LoadFromFile takes the file name with its extension, whereas SetName and GetName work
    // without it.
    ASSERT_EQ(r.LoadFromFile(u"旧模板.tpl"), kTemplateOk);
    EXPECT_EQ(r.GetName(), u"旧模板");
    const auto& rg = *r.GetGeneralOptions();
    EXPECT_EQ(std::make_tuple(rg.DeviceResolution, rg.PageSizeWidth, rg.PageSizeHeight, rg.PageMarginLeft,
                              rg.TextCompression, rg.TextCompressionMethod, rg.PageSizeIndex, rg.PageSizeUnitIndex),
              std::make_tuple(300, 100.5f, 200.25f, -1.5f, 0, 2, 3, 1));
    const auto& ri = *r.GetImageOptions();
    EXPECT_EQ(std::make_tuple(ri.ColorImageCompressionMathod, ri.DjVuColorPara0, ri.DjVuColorPara1, ri.DjVuColorPara2,
                              ri.GrayImageResolution, ri.MonoImageCompression, ri.IndexImage, ri.NoReCompressLossyImage),
              std::make_tuple(8, 1, 2, 3, 222, 1, 1, 1));
    EXPECT_EQ(FieldText(ri.CoverScanPath), u"/封面");
    const auto& rf = *r.GetFontOptions();
    EXPECT_EQ(FieldText(rf.FontScanPath), u"/fonts");
    EXPECT_EQ(rf.FontWinPrior, 1);
    EXPECT_EQ(rf.EmbeddedFonts, f.EmbeddedFonts);
    EXPECT_EQ(rf.SubstituteFonts, f.SubstituteFonts);
    const auto& rp = *r.GetPlugInOptions();
    EXPECT_EQ(std::make_tuple(rp.FILTER, rp.LYINGDOWN, rp.FontCodeIndex, rp.FontSizeIndex, rp.TABSIZE, rp.IgnoreAbsentPic,
                              rp.DefaultPicResolution, rp.ZXZSB, rp.HOLDTXT, rp.DJVURECOMPRESS, rp.OCRTiff, rp.AutoJust,
                              rp.CSConversionIndex, rp.DeleteBlankPage),
              std::make_tuple(1, 1, 2, 30, 3, 1, 600, 92.5f, 1, 1, 1, 1, 2, 1));
    EXPECT_EQ(FieldText(rp.HEADER), u"x\r\ny");
}

TEST_F(ParaTPLTest, BuiltInFilesLoadWithoutLists)
{
    for (const char16_t* file : {u"Standard.tpd", u"Best.tpd", u"Minimize.tpd", u"OCR.tpd", u"POD.tpd"}) {
        CParaTPL t;
        ASSERT_EQ(t.LoadFromFile(file), kTemplateOk) << Utf8(file);
        EXPECT_EQ(t.GetPlugInOptions()->FontSizeIndex, 10);
        EXPECT_EQ(t.GetPlugInOptions()->ZXZSB, 98.0f);
    }
    CParaTPL m;
    m.LoadFromFile(u"Minimize.tpd");
    EXPECT_EQ(m.GetImageOptions()->DjVuColorPara1, 25);
    // The file below does hold one substitution pair, so the empty map shows that lists in an
    // installed template are ignored, not merely absent.
    std::filesystem::create_directories(temp.Path() + "/inst/ParamTPL");
    WriteFile(temp.Path() + "/inst/ParamTPL/x.tpd",
              "[GeneralInformation]\nSubstituteFontCount=1\n[SubstituteFontList]\nFont1=a\nSubFont1=b\n");
    m.LoadFromPath(U16((temp.Path() + "/inst/ParamTPL/x.tpd").c_str()));
    EXPECT_TRUE(m.GetFontOptions()->SubstituteFonts.empty());
}

TEST_F(ParaTPLTest, BuiltInNames)
{
    // The language is state outside the object, so it is switched back at the end. The checks
    // between are EXPECTs, which do not leave the test when they fail.
    SelectResourceLanguage(1);
    EXPECT_TRUE(CParaTPL::IsBuiltInTemplate(u"standard"));
    EXPECT_TRUE(CParaTPL::IsBuiltInTemplate(u"POD"));
    EXPECT_FALSE(CParaTPL::IsBuiltInTemplate(u"Mine"));
    EXPECT_TRUE(CParaTPL::IsBuiltInTemplate(u"Print")) << "no Print.tpd in the installed templates";
    {
        // The working folder never decides: a Print.tpd there changes nothing,
        // one among the installed templates does.
        std::string work = temp.Path() + "/work";
        std::filesystem::create_directories(work);
        WriteFile(work + "/Print.tpd", "[GeneralInformation]\n");
        // The working folder belongs to the whole process, so it is remembered and restored
        // straight after the single check that needs it changed.
        std::filesystem::path was = std::filesystem::current_path();
        std::filesystem::current_path(work);
        EXPECT_TRUE(CParaTPL::IsBuiltInTemplate(u"Print"));
        std::filesystem::current_path(was);
        std::u16string installed = GetUserDataFolder() + u"ParamTPL/";
        // Each UTF-16 unit is copied into one char, which keeps the path intact as long as it is
        // ASCII.
        std::string folder(installed.begin(), installed.end());
        std::filesystem::create_directories(folder);
        WriteFile(folder + "Print.tpd", "[GeneralInformation]\n");
        EXPECT_FALSE(CParaTPL::IsBuiltInTemplate(u"Print"));
        // Left in place, this file would keep changing the answer for "Print".
        std::filesystem::remove(folder + "Print.tpd");
    }
    CParaTPL t;
    t.SetName(u"Best");
    EXPECT_EQ(t.GetFileName(), u"Best.tpd");
    t.SetName(u"a/b");
    EXPECT_EQ(t.GetFileName(), u"a/b.tpl");
    // The two name checks treat case differently: "quir/m" is not recognised, while "ocr" is.
    EXPECT_EQ(IsBuiltInQUIRName(u"QUIR/M"), 1);
    EXPECT_EQ(IsBuiltInQUIRName(u"quir/m"), 0);
    EXPECT_EQ(IsBuiltInTPLName(u"ocr"), 1);
    SelectResourceLanguage(0);
}

}  // namespace

TEST_F(ParaTPLTest, SaveToPathWritesElsewhereWhatTheFolderWouldHold)
{
    std::string elsewhere = UserFolder() + "../export-tpl";
    std::filesystem::create_directories(elsewhere);
    CParaTPL tpl;
    tpl.SetName(u"OUT");
    std::string target = elsewhere + "/OUT.tpl";
    ASSERT_EQ(tpl.SaveToPath(target.c_str()), kTemplateOk);
    // This has to come before SaveToFile, which creates that very file.
    EXPECT_FALSE(std::filesystem::exists(UserTemplate("OUT.tpl")));
    ASSERT_EQ(tpl.SaveToFile(nullptr), kTemplateOk);
    std::ifstream a(target, std::ios::binary), b(UserTemplate("OUT.tpl"), std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::string x((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    std::string y((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    // Streams that failed to open would give two empty strings, which compare equal, so the
    // content is checked first.
    EXPECT_FALSE(x.empty());
    EXPECT_EQ(x, y);
    std::filesystem::remove_all(elsewhere);
}
