// The runner's template objects: defaults, the lookup by template name, the
// keys read from a template file, the font-size index and the font maps.
#include <cstring>
#include <string>

#include "RunnerTestSupport.h"
#include "platform/CodePage.h"
#include "template/InstalledFonts.h"
#include "template/RunnerTemplate.h"
#include "template/TemplateFolders.h"

namespace {

using jobrunner::CParaTPLX;

// Built-in and user templates in the per-user folder (AppDataFolder=User).
class Templates : public IsolatedEnv
{
protected:
    // IsolatedEnv is constructed first, so DRAVO_REGISTRY already names this file when the body
    // writes it. It has to be in place before a test looks up a template, because it decides which
    // folder is searched; ConfigFolder() is the per-user one. Calling SetProgressPort in a test of
    // this fixture would overwrite it.
    Templates()
    {
        WriteFile(scratch / "registry.ini",
                  "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder = User\n");
    }
    // Template files are GBK text.
    void WriteTemplate(const std::string& name, const std::string& utf8Text)
    {
        // Test texts are UTF-8 in the source and go through UTF-16 to the ANSI code page. If a
        // conversion fails the file is written empty, which shows up in a test as missing keys
        // rather than as an error here.
        const std::u16string wide = U16(utf8Text);
        WriteFile(ConfigFolder() + "/ParamTPL/" + name, platform::Utf16ToAnsi(wide).value_or(std::string()));
    }
};

// The runner's new object is made from the base's construction defaults
// alone: it holds, field for field, what reading the defaults of a template
// found nowhere and resetting them again gave, under either interface language.
TEST_F(Templates, NewObjectHoldsWhatTheReadDefaultsResetGave)
{
    // Both parameters are the base type, so the runner's object can be passed directly and its
    // base part is compared. The fields are listed by hand: a field added to the base is not
    // covered until it gets a line here.
    auto same = [](const jobdeck::CParaTPLX& a, const jobdeck::CParaTPLX& b) {
#define DRAVO_SAME(field) EXPECT_EQ(a.field, b.field) << #field
// sizeof must see a real array, not a pointer. The comparison covers the whole array, including
// what lies after a string's terminator, so leftover characters count as a difference.
#define DRAVO_SAME_BYTES(field) EXPECT_EQ(0, std::memcmp(a.field, b.field, sizeof a.field)) << #field
        DRAVO_SAME_BYTES(TextBlocks);
        DRAVO_SAME_BYTES(TextBlock2);
        DRAVO_SAME_BYTES(FONTNAME);
        DRAVO_SAME_BYTES(ENGLISHFONTNAME);
        DRAVO_SAME_BYTES(HEADER);
        DRAVO_SAME_BYTES(FontScanPath);
        DRAVO_SAME_BYTES(ImageScanPath);
        DRAVO_SAME_BYTES(Text);
        DRAVO_SAME_BYTES(Reserved);
        DRAVO_SAME_BYTES(ReservedText);
        DRAVO_SAME(PageSizeWidth);
        DRAVO_SAME(PageSizeHeight);
        DRAVO_SAME(PageSizeUnitIndex);
        DRAVO_SAME(PageSizeIndex);
        DRAVO_SAME(PageMarginTop);
        DRAVO_SAME(PageMarginBottom);
        DRAVO_SAME(PageMarginLeft);
        DRAVO_SAME(PageMarginRight);
        DRAVO_SAME(Unused0);
        DRAVO_SAME(QUIRFileType);
        // Pointers to members let one loop check the three image groups. The message names the
        // field but not the group.
        for (auto kind : {&jobdeck::CParaTPLX::Color, &jobdeck::CParaTPLX::Gray, &jobdeck::CParaTPLX::Mono}) {
            EXPECT_EQ((a.*kind).Resolution, (b.*kind).Resolution) << "Resolution";
            EXPECT_EQ((a.*kind).SecondType, (b.*kind).SecondType) << "SecondType";
            EXPECT_EQ((a.*kind).Compression, (b.*kind).Compression) << "Compression";
            EXPECT_EQ((a.*kind).CompressionMathod, (b.*kind).CompressionMathod) << "CompressionMathod";
            EXPECT_EQ((a.*kind).Type, (b.*kind).Type) << "Type";
        }
        DRAVO_SAME(NoReCompressLossyImage);
        DRAVO_SAME(UnchangeImage);
        DRAVO_SAME(SubstituteFonts);
        DRAVO_SAME(EmbeddedFonts);
        DRAVO_SAME(EmbeddedAllTruetype);
        DRAVO_SAME(EmbeddedTTFFontCount);
        DRAVO_SAME(FILTER);
        DRAVO_SAME(LYINGDOWN);
        DRAVO_SAME(FontSizeIndex);
        DRAVO_SAME(CustomFontSize);
        DRAVO_SAME(TABSIZE);
        DRAVO_SAME(OCRTiff);
        DRAVO_SAME(AutoJust);
        DRAVO_SAME(OCRDJVU);
        DRAVO_SAME(OCREMBFONT);
        DRAVO_SAME(CSConversionIndex);
        DRAVO_SAME(OutlineAnalyse);
        DRAVO_SAME(IndentCharSize);
        DRAVO_SAME(ParaDistance);
        DRAVO_SAME(LineValue);
        DRAVO_SAME(FontWinPrior);
        DRAVO_SAME(QUIRVersion);
        DRAVO_SAME(PDFSac);
        DRAVO_SAME(PDFPara);
        DRAVO_SAME(PDFTypePage);
        DRAVO_SAME(PDFTable);
        DRAVO_SAME(TXTSac);
        DRAVO_SAME(WORDSac);
        DRAVO_SAME(EPUBSac);
        DRAVO_SAME(ReadModePhone);
        DRAVO_SAME(ReadModePad);
        DRAVO_SAME(ReadModePC);
        DRAVO_SAME(Unused1);
        DRAVO_SAME(DeleteBlankPage);
        DRAVO_SAME(PDFOutline);
        DRAVO_SAME(PDFVertical);
        DRAVO_SAME(InstallDir);
        DRAVO_SAME(ParameterTemplateName);
        DRAVO_SAME(Unfilled);
        DRAVO_SAME(CreatedFor);
        DRAVO_SAME(FontFiles);
        DRAVO_SAME(FontNames);
        DRAVO_SAME(FilePath);
        DRAVO_SAME(Problem);
        // Just whether a lister is set is compared, not what it would list.
        EXPECT_EQ(static_cast<bool>(a.ListInstalledFontFiles), static_cast<bool>(b.ListInstalledFontFiles));
#undef DRAVO_SAME
#undef DRAVO_SAME_BYTES
    };
    // The language file is rewritten before the two objects are made, so both are constructed
    // under the language that the trace names.
    for (const char* language : {"CHS", "ENU"}) {
        SCOPED_TRACE(language);
        WriteFile(ConfigFolder() + "/Sysdata/SysParam.ini", std::string("[LanguageVersion]\nLanguage=") + language + "\n");
        jobdeck::CParaTPLX read(u"");
        read.Reset();
        // The image types are set to 3 by hand on the reference object, because that is what the
        // runner's object holds; NewObjectHasTheDefaults checks the same value directly.
        read.Color.Type = read.Gray.Type = read.Mono.Type = 3;
        const CParaTPLX made(u"/app/");
        same(read, made);
    }
}

// These are construction defaults, which differ from the values a missing key takes when a file is
// read. PageSizeWidth is 210 here but 0 after reading a file without it, Gray.Resolution is 150
// against 0, and QUIRVersion is 1 against 2. FileKeysAndTheirDefaults holds the other set, so a
// change to one set should not be copied to the other.
TEST_F(Templates, NewObjectHasTheDefaults)
{
    // With one argument the constructor takes the application folder; with two, the template's
    // name or path comes first.
    CParaTPLX tpl(u"/app/");
    EXPECT_EQ(tpl.AppFolder, u"/app/");
    EXPECT_FLOAT_EQ(tpl.PageSizeWidth, 210.0f);
    EXPECT_FLOAT_EQ(tpl.PageSizeHeight, 297.0f);
    EXPECT_FLOAT_EQ(tpl.PageMarginTop, 0.0f);
    EXPECT_EQ(tpl.Color.Resolution, 150);
    EXPECT_EQ(tpl.Color.Type, 3);
    EXPECT_EQ(tpl.Color.SecondType, 3);
    EXPECT_EQ(tpl.Mono.Type, 3);
    EXPECT_FALSE(tpl.Color.Compression);
    EXPECT_EQ(tpl.Color.CompressionMathod, 101);
    EXPECT_EQ(tpl.Gray.Resolution, 150);
    EXPECT_EQ(tpl.Mono.Resolution, 300);
    EXPECT_EQ(tpl.Mono.CompressionMathod, 201);
    EXPECT_FALSE(tpl.EmbeddedAllTruetype);
    EXPECT_TRUE(tpl.EmbeddedFonts.empty());
    EXPECT_TRUE(tpl.SubstituteFonts.empty());
    EXPECT_EQ(tpl.QUIRVersion, 1);
    EXPECT_TRUE(tpl.EPUBSac);
    EXPECT_EQ(tpl.ReadModePhone, 0);
    EXPECT_EQ(tpl.ReadModePad, 1);
    EXPECT_EQ(tpl.ReadModePC, 1);
    EXPECT_FLOAT_EQ(tpl.CustomFontSize, 10.5f);
    EXPECT_FLOAT_EQ(tpl.IndentCharSize, 2.0f);
    EXPECT_EQ(tpl.ParaDistance, 3);
    EXPECT_FLOAT_EQ(tpl.LineValue, 0.5f);
}

TEST_F(Templates, BuiltInNameWinsOverAUserTemplateOfTheSameName)
{
    // Both files carry the name QUIR/A, and QUIRFileType tells which one was read: 2 for the
    // built-in, 3 for the user's copy. Asking for quir/a misses the built-in by case and so
    // reaches copy.tplx.
    WriteTemplate("QUIRA.tpdx", "[GeneralInformation]\r\nParameterTemplateName=QUIR/A\r\nQUIRFileType=2\r\n");
    WriteTemplate("copy.tplx", "[GeneralInformation]\r\nParameterTemplateName=QUIR/A\r\nQUIRFileType=3\r\n");
    EXPECT_EQ(jobrunner::FindTemplateFile(u"QUIR/A"), u"QUIRA.tpdx");
    CParaTPLX tpl(u"QUIR/A", u"/app/");
    EXPECT_EQ(tpl.QUIRFileType, 2);
    EXPECT_EQ(tpl.ParameterTemplateName, u"QUIR/A");
    // Built-in names compare exactly; user names without case.
    EXPECT_EQ(jobrunner::FindTemplateFile(u"quir/a"), u"copy.tplx");
}

TEST_F(Templates, UserTemplateNamedByItsFileWhenItCarriesNoName)
{
    // Without ParameterTemplateName the file name minus its extension serves as the name, compared
    // without case, so both "reports" and "REPORTS" find it.
    WriteTemplate("Reports.tplx", "[JobOptionGeneral]\r\nPageSizeWidth=120.5\r\n");
    EXPECT_EQ(jobrunner::FindTemplateFile(u"reports"), u"Reports.tplx");
    EXPECT_EQ(jobrunner::FindTemplateFile(u"nothing"), u"");
    // An empty name finds nothing, even though Reports.tplx carries no name of its own.
    EXPECT_EQ(jobrunner::FindTemplateFile(u""), u"");
    CParaTPLX tpl(u"/app/");
    jobrunner::LoadTemplateByName(tpl, u"REPORTS", u"/app/");
    // The width is taken over although Problem is set afterwards: loading fills the object and
    // records the problem, and leaves it to the caller to refuse the template.
    EXPECT_FLOAT_EQ(tpl.PageSizeWidth, 120.5f);
    EXPECT_EQ(tpl.FilePath, U16(ConfigFolder()) + u"/ParamTPL/Reports.tplx");
    EXPECT_EQ(tpl.Problem, TemplateProblem::NoSections) << "a file without [GeneralInformation] is no template";
    // An unknown name keeps what the object had, and says it is no template.
    jobrunner::LoadTemplateByName(tpl, u"unknown", u"/app/");
    // Only the description of the load changes here: Problem, CreatedFor and FilePath are new
    // while the page width is still that of Reports.tplx. A caller therefore has to look at
    // Problem to notice the failure.
    EXPECT_FLOAT_EQ(tpl.PageSizeWidth, 120.5f);
    EXPECT_EQ(tpl.Problem, TemplateProblem::NotFound);
    EXPECT_EQ(tpl.CreatedFor, u"unknown");
    EXPECT_TRUE(tpl.FilePath.empty());
}

TEST_F(Templates, FileNamesWithFoldersAreNotPlacedInTheTemplateFolders)
{
    WriteTemplate("x.tplx", "[JobOptionGeneral]\r\nPageSizeWidth=99\r\n");
    CParaTPLX tpl(u"/app/");
    // Joined to the template folder, this path would lead to the x.tplx just written. The width
    // staying at 210 shows that it was not followed; the plain file name below then gives 99, so
    // the file itself is readable.
    jobrunner::LoadTemplateByName(tpl, u"../ParamTPL/x.tplx", u"/app/");
    EXPECT_FLOAT_EQ(tpl.PageSizeWidth, 210.0f);
    jobrunner::LoadTemplateByName(tpl, u"x.tplx", u"/app/");
    EXPECT_FLOAT_EQ(tpl.PageSizeWidth, 99.0f);
}

TEST_F(Templates, InstalledFontsAreListedOnFirstUseAsTheTableHasThem)
{
    WriteTemplate("fonts.tplx", "[JobOptionGeneral]\r\nPageSizeWidth=99\r\n");
    CParaTPLX tpl(u"/app/");
    // The stale entry proves that loading empties the map. The fonts are not listed at that point;
    // loading leaves a lister that fills a map when it is called.
    tpl.FontFiles = {{u"STALE", u"old.ttf"}};
    jobrunner::LoadTemplateByName(tpl, u"fonts.tplx", u"/app/");
    EXPECT_TRUE(tpl.FontFiles.empty());
    ASSERT_TRUE(tpl.ListInstalledFontFiles);
    jobdeck::TemplateTextMap listed, table;
    tpl.ListInstalledFontFiles(listed);
    // The expected table is built on the same machine, so the comparison holds whatever fonts are
    // installed.
    jobrunner::BuildInstalledFontTable(table);
    EXPECT_EQ(listed, table);
}

TEST_F(Templates, FileKeysAndTheirDefaults)
{
    // Some keys are left out on purpose, such as PageSizeWidth, the gray image keys and the
    // English font name, so that one file shows both values read and defaults taken. The counts in
    // [GeneralInformation] say how many numbered Font entries belong to each list.
    WriteTemplate("full.tplx",
                  "[GeneralInformation]\r\nParameterTemplateName=全部\r\nEmbeddedTTFFontCount=2\r\n"
                  "SubstituteFontCount=2\r\nQUIRFileType=3\r\n"
                  "[JobOptionGeneral]\r\nPageMarginTop=5.5\r\nPageSizeHeight=200\r\nPageSizeIndex=4\r\n"
                  "[JobOptionImage]\r\nColorImageResolution=96\r\nColorImageType=2\r\nMonoImageCompression=TRUE\r\n"
                  "[EmbeddedTTFFontList]\r\nFont1=Times New Roman\r\nFont2=宋体\r\n"
                  "[SubstituteFontList]\r\nFont1=Foo(Absent)\r\nSubFont1=Bar(TrueType)\r\n"
                  "Font2=(Absent)X\r\nSubFont2=Y\r\n"
                  "[InputPlugIn0]\r\nFONTNAME=黑体\r\nFONTSIZE=5\r\nFONTLAYER=2\r\nHEADER=页眉\r\n"
                  "[InputPlugIn1]\r\nOCRTiff=TRUE\r\n"
                  "[NormalInformation]\r\nPDFSac=TRUE\r\n");
    CParaTPLX tpl(U16(ConfigFolder() + "/ParamTPL/full.tplx"), u"/app/");
    EXPECT_EQ(tpl.ParameterTemplateName, u"全部");
    EXPECT_EQ(tpl.QUIRFileType, 3);
    EXPECT_FLOAT_EQ(tpl.PageMarginTop, 5.5f);
    EXPECT_FLOAT_EQ(tpl.PageSizeHeight, 200.0f);
    EXPECT_FLOAT_EQ(tpl.PageSizeWidth, 0.0f) << "a missing key takes its read default";
    EXPECT_EQ(tpl.PageSizeIndex, 4);
    EXPECT_EQ(tpl.Color.Resolution, 96);
    EXPECT_EQ(tpl.Color.Type, 2);
    EXPECT_TRUE(tpl.Mono.Compression);
    EXPECT_EQ(tpl.Gray.Resolution, 0);
    // Embedded names lose their spaces: "Times New Roman" is stored as "TimesNewRoman".
    EXPECT_EQ(tpl.EmbeddedFonts, (std::set<std::u16string>{u"TimesNewRoman", u"宋体"}));
    // A marker in parentheses is cut off both names, so "Foo(Absent)" and "Bar(TrueType)" become
    // Foo and Bar. Cutting "(Absent)X" at its first character would leave no name, so it is kept
    // whole.
    EXPECT_EQ(tpl.SubstituteFonts.at(u"Foo"), u"Bar");
    EXPECT_EQ(tpl.SubstituteFonts.at(u"(Absent)X"), u"Y") << "a marker at the first character stays";
    // The names are fixed character arrays; wrapping them in a string compares the text up to the
    // terminator instead of addresses.
    EXPECT_EQ(std::u16string(tpl.FONTNAME), u"黑体");
    EXPECT_EQ(std::u16string(tpl.ENGLISHFONTNAME), u"Calibri");
    EXPECT_EQ(std::u16string(tpl.HEADER), u"页眉");
    // FONTSIZE=5 with FONTLAYER=2 gives 16, the same as the first case of the FontSizeIndex test.
    EXPECT_EQ(tpl.FontSizeIndex, 16);
    EXPECT_TRUE(tpl.OCRTiff);
    EXPECT_EQ(tpl.QUIRVersion, 2);
    EXPECT_TRUE(tpl.EPUBSac);
    EXPECT_TRUE(tpl.PDFTypePage && tpl.PDFPara) << "PDFSac alone switches on page type and paragraphs";
    EXPECT_FALSE(tpl.PDFTable);
}

TEST_F(Templates, SubstitutionsAreReadFromUserTemplatesOnly)
{
    // Both files get the same text, so the difference in the result can come only from which kind
    // of template the file is.
    const std::string body = "[GeneralInformation]\r\nSubstituteFontCount=1\r\n"
                             "[SubstituteFontList]\r\nFont1=A\r\nSubFont1=B\r\n";
    WriteTemplate("QUIR.tpdx", body);
    WriteTemplate("user.tplx", body);
    CParaTPLX builtIn(U16(ConfigFolder() + "/ParamTPL/QUIR.tpdx"), u"/app/");
    EXPECT_TRUE(builtIn.SubstituteFonts.empty());
    CParaTPLX user(U16(ConfigFolder() + "/ParamTPL/user.tplx"), u"/app/");
    EXPECT_EQ(user.SubstituteFonts.size(), 1u);
}

TEST_F(Templates, HostileCountsAndMissingFilesDoNotHurt)
{
    // No font list follows the counts. The load has to return despite a count of two billion, and
    // whatever it makes of the absent entries may leave at most one distinct name in the set.
    WriteTemplate("big.tplx", "[GeneralInformation]\r\nEmbeddedTTFFontCount=2000000000\r\n"
                              "SubstituteFontCount=-5\r\n");
    CParaTPLX tpl(U16(ConfigFolder() + "/ParamTPL/big.tplx"), u"/app/");
    EXPECT_LE(tpl.EmbeddedFonts.size(), 1u);
    CParaTPLX missing(u"/app/");
    // Loading by path differs from loading by name: a missing path overwrites the object with the
    // read defaults, so the width goes from 210 to 0 and QUIRVersion from 1 to 2, while an unknown
    // name keeps the old values.
    jobrunner::LoadTemplateFile(missing, U16(scratch / "none.tplx"), u"/app/");
    EXPECT_EQ(missing.QUIRVersion, 2) << "a missing file reads as an empty one";
    EXPECT_FLOAT_EQ(missing.PageSizeWidth, 0.0f);
    EXPECT_EQ(missing.Problem, TemplateProblem::NotFound) << "and is refused by the workflow layer";
}

// The layer picks among entries of equal size: 5.0 gives 15 for layer 1 and 16 for layer 2, and
// layer 3 stays at 16, the last match. English starts further on, so 10.5 in layer 1 gives 23
// where Chinese gives 10. Since 13.0, 0.0 and English 42.0 share index 11, it also answers for
// sizes without a match.
TEST(FontSizeIndex, LayersCountEqualEntriesFromTheLanguagesStart)
{
    struct Case
    {
        float size;
        int layer;
        bool english;
        int index;
    };
    const Case cases[] = {
        {5.0f, 2, false, 16},  {5.0f, 1, false, 15},  {72.0f, 1, false, 36}, {10.5f, 1, false, 10},
        {10.5f, 2, false, 23}, {10.5f, 1, true, 23},  {5.0f, 3, false, 16},  {13.0f, 1, false, 11},
        {42.0f, 1, true, 11},  {0.0f, 1, false, 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jobrunner::FontSizeIndexFor(c.size, c.layer, c.english), c.index)
            << c.size << " layer " << c.layer << (c.english ? " English" : " Chinese");
}

TEST(FontMap, PairsWithBothNamesEnterWithoutSpacesInTheSubstitute)
{
    CParaTPLX tpl(u"/app/");
    // Of the three pairs only the first enters, as the others lack one name. The space goes from
    // the substitute but stays in the key "Song Ti".
    jobrunner::SetTemplateFontMap(tpl, {{u"Song Ti", u"Sim Hei"}, {u"", u"X"}, {u"Y", u""}});
    EXPECT_EQ(tpl.SubstituteFonts, (jobdeck::TemplateTextMap{{u"Song Ti", u"SimHei"}}));
}

TEST(InstalledFonts, CollectionsSplitAndTrueTypeFacesRename)
{
    struct Case
    {
        const char16_t* valueName;
        const char16_t* file;
        std::vector<std::u16string> keys;
    };
    // Keys are upper case without spaces, and "&" splits a collection into several keys for one
    // file. Some faces are filed under another name: 仿宋体 becomes 仿宋_GB2312 and wiSO becomes WISO_.
    // An OpenType entry or a name without parentheses adds nothing.
    const Case cases[] = {
        {u"Arial & Arial Narrow (TrueType)", u"ARIAL.TTC", {u"ARIAL", u"ARIALNARROW"}},
        {u"華康超黑體 & 華康超黑 (TrueType)", u"dfhei.ttc", {u"DFHEIUBOLD-B5", u"DFPHEIUBOLD-B5"}},
        {u"仿宋体 (TrueType)", u"simfang.ttf", {u"仿宋_GB2312"}},
        {u"wiSO (TrueType)", u"wiso.TTF", {u"WISO_"}},
        {u"Times New Roman (TrueType)", u"times.ttf", {u"TIMESNEWROMAN"}},
        {u"Some Font (OpenType)", u"some.otf", {}},
        {u"No parenthesis", u"x.ttf", {}},
    };
    for (const Case& c : cases) {
        jobdeck::TemplateTextMap table;
        jobrunner::AddInstalledFont(table, c.valueName, c.file);
        std::vector<std::u16string> keys;
        for (const auto& [key, file] : table) {
            // Keys are collected in the table's own order, so a case must list its names in that
            // order. The file name keeps its case, as ARIAL.TTC and wiso.TTF show.
            keys.push_back(key);
            EXPECT_EQ(file, c.file);
        }
        EXPECT_EQ(keys, c.keys) << U8(c.valueName);
    }
}

TEST(InstalledFonts, TableComesFromTheInstalledFonts)
{
    // The old entry must go: building replaces the table rather than adding to it. This is checked
    // before the skips below, so it counts even without the fontconfig tools.
    jobdeck::TemplateTextMap table{{u"STALE", u"old.ttf"}};
    jobrunner::BuildInstalledFontTable(table);
    EXPECT_EQ(table.count(u"STALE"), 0u);
    if (!HaveTool("fc-list"))
        GTEST_SKIP() << "fontconfig tools are not installed";
    const ProcessResult list = RunProgram({"/bin/sh", "-c", "fc-list : fullname | grep -ci 'DejaVu Sans'"});
    // grep -c prints a number without leading zeros, so a first character of 0 means no match at
    // all.
    if (list.out.empty() || list.out[0] == '0')
        GTEST_SKIP() << "DejaVu Sans is not installed";
    EXPECT_EQ(table.count(u"DEJAVUSANS"), 1u);
}

}  // namespace
