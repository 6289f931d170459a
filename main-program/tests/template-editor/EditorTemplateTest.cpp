// The template editor's record: folders by extension, loading with its rules
// (font sizes, the PDF layout rule, substitution and embedded names), the
// reset between loads, the keys carried through a save, the key order of a
// new file and the name-to-file rule. Files are read back by python3's
// configparser (settings/tests/ini_dump.py).
#include "../rules/RulesTestSupport.h"

#include "EditorTemplate.h"
#include "MainFolders.h"
#include "TemplateLists.h"
#include "platform/CodePage.h"

#include <filesystem>

namespace {

using tpleditor::CParaTPLX;

// Checks how CParaTPLX reads, holds and writes template files. Loading rules are tested on text in
// memory through Loaded, while the file tests work inside the data folder that DataFolderTest
// provides. Saved files are read back through Dump and Value, so a separate Python parser judges
// them rather than the record's own reader. The template name links the parts: it is stored as a
// key and, without its slashes, also gives the file name under ParamTPL. File contents are GBK,
// while the paths used here are UTF-8.
std::string U8(std::u16string_view text) { return platform::Utf16ToUtf8(text).value_or(""); }
// Text that can't be converted comes back empty instead of throwing.
std::u16string U16(std::string_view text) { return platform::Utf8ToUtf16(text).value_or(u""); }

class EditorTemplateTest : public DataFolderTest
{
protected:
    void SetUp() override
    {
        // This override hides the base SetUp, so it has to be called here, and before SetLanguage,
        // which writes below Data().
        DataFolderTest::SetUp();
        SetLanguage(false);
    }
    // Sets the interface language by replacing the whole SysParam.ini, so other keys put there
    // earlier are lost. Tests that go through LoadFromText or SaveText pass the language as an
    // argument instead.
    void SetLanguage(bool english)
    {
        WriteFile(Data() + "Sysdata/SysParam.ini",
                  std::string("[LanguageVersion]\r\nLanguage=") + (english ? "ENU" : "CHS") + "\r\n");
    }
    std::string User(const std::string& name) const { return Data() + "ParamTPL/" + name; }
    // section|key|value lines of python3's configparser over the GBK file.
    std::string Dump(const std::string& path) const
    {
        // The path stands in single quotes for the shell, so it must not contain one itself.
        return RunOutput("python3 " DRAVO_SOURCE_DIR "/settings/tests/ini_dump.py '" + path + "' gbk");
    }
    // Returns the value of the first line that starts with "section|key|". The closing bar matters
    // for short keys: "JobOptionGeneral|R" finds "JobOptionGeneral|R|10" and gives "10", but
    // doesn't match a longer key that begins with R. A key that is absent gives "<missing>", which
    // keeps it apart from a key with an empty value.
    static std::string Value(const std::string& dump, const std::string& sectionKey)
    {
        std::istringstream in(dump);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(sectionKey + "|", 0) == 0)
                return line.substr(sectionKey.size() + 1);
        return "<missing>";
    }
    // Loads from memory without touching a file. tplx selects the rules of a .tplx file, which
    // decide whether substitutes are read, and english selects the font size list.
    static CParaTPLX Loaded(const std::string& text, bool tplx = true, bool english = false)
    {
        CParaTPLX record;
        record.LoadFromText(text, tplx, english);
        return record;
    }
};

TEST_F(EditorTemplateTest, FoldersFollowTheExtensionWithoutCase)
{
    std::u16string user = GetRoamingDataFolder() + u"ParamTPL/";
    // .tpdx and .tpd belong to the built-in folder, .tplx and .tpl to the user's. Another
    // extension, such as .txt, gets the bare relative folder.
    struct Case {
        const char16_t* name;
        bool user;
        bool builtIn;
    } cases[] = {{u"QUIRA.tpdx", false, true}, {u"a.TPD", false, true}, {u"b.tplx", true, false},
                 {u"c.TPLX", true, false},     {u"d.tpl", true, false},  {u"e.txt", false, false}};
    for (const Case& c : cases) {
        std::u16string folder = tpleditor::TemplateFolderFor(c.name);
        if (c.user) {
            EXPECT_EQ(folder, user) << U8(c.name);
        } else if (!c.builtIn) {
            EXPECT_EQ(folder, u"ParamTPL/") << U8(c.name);
        } else {
            // "ParamTPL/" has 9 characters, so a built-in folder must have a longer path in front
            // of that name.
            EXPECT_TRUE(folder.size() > 9 && folder.ends_with(u"/ParamTPL/")) << U8(c.name);
        }
    }
    // A user file written in capitals is read from the user's folder, "/" removed.
    WriteFile(User("MyTpl.TPLX"), "[GeneralInformation]\r\nParameterTemplateName=Mine\r\nQUIRFileType=3\r\n");
    CParaTPLX record;
    record.LoadFromFile(u"My/Tpl.TPLX");
    EXPECT_EQ(record.GetTemplateName(), u"Mine");
    EXPECT_EQ(record.GetFileType(), 3);
}

TEST_F(EditorTemplateTest, FontSizeIndexInBothInterfaces)
{
    // In the Chinese interface the named sizes come before the point sizes, and FONTLAYER tells
    // which group is meant: 10.5 is index 10 in layer 1 and 23 in layer 2. The English list has
    // points only and ignores the layer, so 10.5 is index 7 there. The point sizes 10 and 10.5 sit
    // 16 places further on in the Chinese list (22 and 23 against 6 and 7). A size in neither list
    // gets index -1 but keeps its value.
    struct Case {
        const char* keys;
        bool english;
        int index;
        float size;
    } cases[] = {
        {"FONTSIZE=10.5\r\nFONTLAYER=1\r\n", false, 10, 10.5f},  // the named size
        {"FONTSIZE=10.5\r\nFONTLAYER=1\r\n", true, 7, 10.5f},    // the point list only
        {"FONTSIZE=10.5\r\nFONTLAYER=2\r\n", false, 23, 10.5f},
        {"FONTSIZE=5\r\n", false, 15, 5.0f},  // layer 1 when missing: the first match
        {"FONTSIZE=72\r\n", true, 20, 72.0f},
        {"FONTSIZE=13\r\n", false, -1, 13.0f},
        {"FONTSIZE=13\r\n", true, -1, 13.0f},
        {"", false, 22, 10.0f},  // missing: 10 points
        {"", true, 6, 10.0f},
    };
    for (const Case& c : cases) {
        CParaTPLX r = Loaded(std::string("[InputPlugIn0]\r\n") + c.keys, true, c.english);
        EXPECT_EQ(r.GetTextSettings().FontSizeIndex, c.index) << c.keys << c.english;
        EXPECT_FLOAT_EQ(r.GetTextSettings().FONTSIZE, c.size) << c.keys << c.english;
    }
    // Saving: a size of the list writes its points and layer, a custom one no layer.
    struct SaveCase {
        int index;
        bool english;
        const char* size;
        const char* layer;
    } saves[] = {{10, false, "10.5", "1"}, {23, false, "10.5", "2"}, {7, true, "10.5", "2"},
                 {0, false, "42", "1"},    {-1, false, "13", nullptr}};
    for (const SaveCase& c : saves) {
        CParaTPLX r;
        r.GetTextSettings().FontSizeIndex = c.index;
        // 13 is in neither list, so it shows which field wins. With an index of 0 or more the size
        // written comes from the list, for example 10.5 for index 10; only -1 writes FONTSIZE
        // itself.
        r.GetTextSettings().FONTSIZE = 13.0f;
        std::string text = r.SaveText("", true, c.english);
        // The line end is part of the search, so "13" can't match a longer number such as 13.5.
        EXPECT_NE(text.find(std::string("FONTSIZE=") + c.size + "\r\n"), std::string::npos) << text;
        if (c.layer) {
            EXPECT_NE(text.find(std::string("FONTLAYER=") + c.layer + "\r\n"), std::string::npos) << c.index;
        } else {
            EXPECT_EQ(text.find("FONTLAYER"), std::string::npos);
        }
    }
}

TEST_F(EditorTemplateTest, LoadingRules)
{
    // A PDF conversion with no layout gets two.
    CParaTPLX pdf = Loaded("[NormalInformation]\r\nPDFSac=TRUE\r\nPDFPara=FALSE\r\nPDFTable=FALSE\r\n"
                           "PDFTypePage=FALSE\r\n");
    // With all three layouts off, paragraph and page layout are switched on and the table layout
    // stays off.
    EXPECT_TRUE(pdf.GetNormalSettings().PDFPara);
    EXPECT_TRUE(pdf.GetNormalSettings().PDFTypePage);
    EXPECT_FALSE(pdf.GetNormalSettings().PDFTable);
    CParaTPLX table = Loaded("[NormalInformation]\r\nPDFSac=TRUE\r\nPDFTable=TRUE\r\n");
    // One chosen layout is enough for the rule to leave the others alone.
    EXPECT_FALSE(table.GetNormalSettings().PDFPara);

    // Defaults of a file without the keys.
    CParaTPLX empty = Loaded("");
    // None of these keys is in the text, so the values are the defaults of loading. Changing one
    // changes how templates without that key open.
    EXPECT_EQ(empty.GetNormalSettings().QUIRVersion, 2);
    EXPECT_EQ(empty.GetNormalSettings().ReadModePad, 1);
    EXPECT_EQ(empty.GetTemplateName(), u"QUIR\u5168\u96c6");
    EXPECT_EQ(empty.GetTextSettings().FONTNAME, u"\u5b8b\u4f53");
    EXPECT_EQ(empty.GetTextSettings().ENGLISHFONTNAME, u"Calibri");
    EXPECT_EQ(empty.GetTextSettings().TABSIZE, 4);
    EXPECT_EQ(empty.GetFileType(), 1);

    // Substitutes: the markers cut after the first character only; empty font names skipped.
    std::string subs = "[GeneralInformation]\r\nSubstituteFontCount=4\r\n[SubstituteFontList]\r\n"
                       "Font1=SimSun(Absent)\r\nSubFont1=Arial(TrueType)\r\nFont2=(Absent)\r\nSubFont2=(TrueType)\r\n"
                       "Font3=\r\nSubFont3=X\r\nFont4=SimSun\r\nSubFont4=Later\r\n";
    // Four entries give two. Font1 loses both markers and becomes SimSun to Arial. Font2 consists
    // of the marker alone, which starts at the first character and is therefore kept. Font3 has no
    // name and is skipped, although it has a substitute. Font4 names SimSun again, and the first
    // entry stays, so "Later" is not used.
    CParaTPLX tplx = Loaded(subs, true);
    std::map<std::u16string, std::u16string> expected{{u"SimSun", u"Arial"}, {u"(Absent)", u"(TrueType)"}};
    EXPECT_EQ(tplx.GetFontSettings().Substitutes, expected);
    EXPECT_TRUE(Loaded(subs, false).GetFontSettings().Substitutes.empty());  // .tpdx, .tpl: none read

    // Embedded names lose their spaces; "embed all" reads none.
    std::string embedded = "[GeneralInformation]\r\nEmbeddedTTFFontCount=2\r\n[EmbeddedTTFFontList]\r\n"
                           "Font1=Times New Roman\r\nFont2=\xcb\xce \xcc\xe5\r\n";
    // The second name is written in GBK bytes with a space between its two characters; both names
    // must come out without spaces.
    std::set<std::u16string> names{u"TimesNewRoman", u"\u5b8b\u4f53"};
    EXPECT_EQ(Loaded(embedded).GetFontSettings().Embedded, names);
    // The added key falls into EmbeddedTTFFontList only because that is the last section of the
    // text.
    EXPECT_TRUE(Loaded(embedded + "EmbeddedAllTruetype=TRUE\r\n").GetFontSettings().Embedded.empty());
    // The name asked for loses its spaces too, so "Times NewRoman" finds "TimesNewRoman".
    EXPECT_TRUE(Loaded(embedded).GetFontSettings().IsEmbedded(u"Times NewRoman"));

    // A hostile count costs no more than the text can hold; values that fit no float keep the default.
    CParaTPLX hostile = Loaded("[GeneralInformation]\r\nEmbeddedTTFFontCount=2147483647\r\n"
                               "[JobOptionGeneral]\r\nPageSizeWidth=1e400\r\nPageSizeHeight=nan\r\n");
    EXPECT_TRUE(hostile.GetFontSettings().Embedded.empty());
    // 1e400 is beyond the range of a float and nan is no usable size, so the page stays at 210 x
    // 297.
    EXPECT_FLOAT_EQ(hostile.GetPageSettings().PageSizeWidth, 210.0f);
    EXPECT_FLOAT_EQ(hostile.GetPageSettings().PageSizeHeight, 297.0f);
}

// A key missing from the second file never shows the first file's value, and
// missing reals keep their fractions.
TEST_F(EditorTemplateTest, EachLoadStartsFromTheInitialValues)
{
    // One record is loaded twice. The first text moves the fields away from their defaults, and
    // the second leaves out most of those keys, so a value that survives shows a missing reset.
    CParaTPLX record;
    record.LoadFromText("[JobOptionGeneral]\r\nPageSizeWidth=148\r\nPageMarginTop=12.5\r\n[JobOptionImage]\r\n"
                        "ColorImageResolution=600\r\n[InputPlugIn0]\r\nLineValue=2\r\nParaDistance=0\r\n"
                        "ENGLISHFONTNAME=Arial\r\n[NormalInformation]\r\nTXTSac=FALSE\r\n",
                        true, false);
    // Proves that the first load took effect; without it the checks after the second load could
    // pass on untouched defaults.
    EXPECT_FLOAT_EQ(record.GetPageSettings().PageSizeWidth, 148.0f);
    record.LoadFromText("[GeneralInformation]\r\nParameterTemplateName=Second\r\n[InputPlugIn0]\r\n"
                        "ENGLISHFONTNAME=\r\n",
                        true, false);
    EXPECT_FLOAT_EQ(record.GetPageSettings().PageSizeWidth, 210.0f);
    EXPECT_FLOAT_EQ(record.GetPageSettings().PageMarginTop, 0.0f);
    EXPECT_EQ(record.GetImageSettings().ColorImageResolution, 150);
    EXPECT_FLOAT_EQ(record.GetTextSettings().LineValue, 0.5f);
    EXPECT_EQ(record.GetTextSettings().ParaDistance, 3);
    EXPECT_TRUE(record.GetNormalSettings().TXTSac);
    // A key that is present but empty gives an empty name. Only a missing key falls back to
    // Calibri.
    EXPECT_EQ(record.GetTextSettings().ENGLISHFONTNAME, u"");
    EXPECT_FLOAT_EQ(Loaded("").GetTextSettings().IndentCharSize, 2.0f);

    CParaTPLX copy;
    copy.CopyFrom(record);
    // Copying a record onto itself must keep its contents; clearing the target first would also
    // empty the source.
    copy.CopyFrom(copy);
    EXPECT_EQ(copy.GetTemplateName(), u"Second");
}

// A save over another program's file keeps its unknown keys and the keys the
// editor carries; a new file holds the editor's keys in their order.
TEST_F(EditorTemplateTest, SaveKeepsForeignKeysAndWritesTheKeyOrder)
{
    if (!HaveTool("python3"))
        GTEST_SKIP() << "python3 missing";
    std::string path = User("Foreign.tplx");
    // The quoted 'EOF' stops the shell from expanding anything in the script, and the path arrives
    // as sys.argv[1]. Setting optionxform to str keeps the case of the keys, which configparser
    // would otherwise turn to lower case.
    ASSERT_EQ(Run("python3 - '" + path + "' <<'EOF'\n"
                  "import configparser, sys\n"
                  "c = configparser.RawConfigParser(); c.optionxform = str\n"
                  "c['GeneralInformation'] = {'ParameterTemplateName': 'Foreign', 'OutputMode': '3',\n"
                  "  'PreProcessIsSet': 'TRUE', 'ExtraKey': 'kept'}\n"
                  "c['JobOptionGeneral'] = {'PatternType': '2', 'PatternGray': '7', 'R': '10', 'G': '20',\n"
                  "  'B': '30', 'SupportSearch': 'TRUE', 'FileFormat': 'TRUE', 'Compatibility': '5',\n"
                  "  'AdjustFuHaoXY': 'TRUE', 'PageSizeWidth': '148.5'}\n"
                  "c['OtherSection'] = {'Other': 'x y'}\n"
                  "c['SubstituteFontList'] = {'Font9': 'Beyond', 'SubFont9': 'Count'}\n"
                  "with open(sys.argv[1], 'w', encoding='gbk') as f: c.write(f, space_around_delimiters=False)\n"
                  "EOF"),
              0);
    CParaTPLX record;
    record.LoadFromFile(u"Foreign.tplx");
    record.GetPageSettings().PageSizeHeight = 210.0f;
    // SaveToFile takes the file name from the template name. That name was loaded as "Foreign", so
    // the save goes over the file just read.
    ASSERT_TRUE(record.SaveToFile());
    std::string dump = Dump(path);
    // ExtraKey, OtherSection and Font9 must survive the save; Font9 does so although no substitute
    // count covers it. PageSizeHeight is the value changed above. The two InputPlugIn keys weren't
    // in the file and show that the save adds the editor's own keys.
    struct Expect {
        const char* key;
        const char* value;
    } expect[] = {{"GeneralInformation|ExtraKey", "kept"},   {"GeneralInformation|OutputMode", "3"},
                  {"GeneralInformation|PreProcessIsSet", "TRUE"}, {"JobOptionGeneral|PatternType", "2"},
                  {"JobOptionGeneral|PatternGray", "7"},     {"JobOptionGeneral|R", "10"},
                  {"JobOptionGeneral|G", "20"},              {"JobOptionGeneral|B", "30"},
                  {"JobOptionGeneral|SupportSearch", "TRUE"}, {"JobOptionGeneral|FileFormat", "TRUE"},
                  {"JobOptionGeneral|Compatibility", "5"},   {"JobOptionGeneral|AdjustFuHaoXY", "TRUE"},
                  {"JobOptionGeneral|PageSizeWidth", "148.5"}, {"JobOptionGeneral|PageSizeHeight", "210"},
                  {"OtherSection|Other", "x y"},             {"SubstituteFontList|Font9", "Beyond"},
                  {"InputPlugIn0|Name", "Txt2PS"},           {"InputPlugIn1|NewTiff", "TRUE"}};
    for (const Expect& e : expect)
        EXPECT_EQ(Value(dump, e.key), e.value) << e.key;
    EXPECT_EQ(Value(dump, "InputPlugIn0|LYINGDOWN"), "<missing>");
    if (HaveTool("crudini")) {
        // A second reader checks the file where it is installed. iconv turns the GBK text into
        // UTF-8 first, and the expected text includes the line end that crudini prints.
        EXPECT_EQ(RunOutput("iconv -f gbk -t utf-8 '" + path + "' | crudini --get - OtherSection Other"), "x y\n");
    }

    // A new file: the sections and keys in the editor's order.
    CParaTPLX fresh;
    // A name outside ASCII tests both encodings at once: UTF-8 in the path and GBK in the file.
    fresh.SetTemplateName(u"\u65b0\u6a21\u677f");
    fresh.GetFontSettings().AddEmbedded(u"Times New Roman");
    fresh.GetFontSettings().Substitutes[u"SimSun"] = u"Arial";
    // The counts are fields of their own beside the lists, so they are set here as well.
    fresh.GetFontSettings().SubstituteFontCount = 1;
    fresh.GetFontSettings().EmbeddedTTFFontCount = 1;
    ASSERT_TRUE(fresh.SaveToFile());
    std::string file = User(U8(u"\u65b0\u6a21\u677f") + ".tplx");
    ASSERT_TRUE(std::filesystem::exists(file));
    // cut keeps section and key without the value, and tr joins the lines with spaces, which is
    // why the expected text ends in a space.
    std::string order = RunOutput("python3 " DRAVO_SOURCE_DIR "/settings/tests/ini_dump.py '" + file +
                                  "' gbk | cut -d'|' -f1,2 | tr '\\n' ' '");
    // The whole list is compared, so a key that is added, dropped or moved in the save needs the
    // same change here. The numbered fonts stand in for as many entries as the lists hold, here
    // one each.
    EXPECT_EQ(order,
              "GeneralInformation|QUIRFileType GeneralInformation|EmbeddedTTFFontCount GeneralInformation|OutputMode "
              "GeneralInformation|ParameterTemplateName GeneralInformation|PreProcessIsSet "
              "GeneralInformation|SubstituteFontCount GeneralInformation|UsedInputPlugInCount "
              "JobOptionGeneral|AdjustFuHaoXY JobOptionGeneral|PageMarginBottom JobOptionGeneral|PageMarginLeft "
              "JobOptionGeneral|PageMarginRight JobOptionGeneral|PageMarginTop JobOptionGeneral|PageSizeHeight "
              "JobOptionGeneral|PageSizeIndex JobOptionGeneral|PageSizeWidth JobOptionGeneral|PageSizeUnitIndex "
              "JobOptionGeneral|PatternGray JobOptionGeneral|PatternType JobOptionGeneral|R JobOptionGeneral|G "
              "JobOptionGeneral|B JobOptionGeneral|Compatibility JobOptionGeneral|SupportSearch "
              "JobOptionGeneral|FileFormat JobOptionImage|ColorImageCompression JobOptionImage|ColorImageType "
              "JobOptionImage|ColorImageCompressionMathod JobOptionImage|ColorImageResolution "
              "JobOptionImage|GrayImageCompression JobOptionImage|GrayImageType "
              "JobOptionImage|GrayImageCompressionMathod JobOptionImage|GrayImageResolution "
              "JobOptionImage|MonoImageCompression JobOptionImage|MonoImageType "
              "JobOptionImage|MonoImageCompressionMathod JobOptionImage|MonoImageResolution "
              "JobOptionImage|NoReCompressLossyImage JobOptionImage|UnchangeImage "
              "EmbeddedTTFFontList|EmbeddedAllTruetype EmbeddedTTFFontList|Font1 SubstituteFontList|Font1 "
              "SubstituteFontList|SubFont1 InputPlugIn0|Name InputPlugIn0|FILTER InputPlugIn0|FONTNAME "
              "InputPlugIn0|ENGLISHFONTNAME InputPlugIn0|FONTSIZE InputPlugIn0|FONTLAYER InputPlugIn0|HEADER "
              "InputPlugIn0|TABSIZE InputPlugIn0|IndentCharSize InputPlugIn0|ParaDistance InputPlugIn0|LineValue "
              "InputPlugIn0|OutlineAnalyse InputPlugIn1|AutoJust InputPlugIn1|Name InputPlugIn1|NewTiff "
              "InputPlugIn1|OCRTiff InputPlugIn1|OCRDJVU InputPlugIn1|OCREMBFONT AdvancedInfo|CSConversionIndex "
              "AdvancedInfo|DeleteBlankPage InputPlugIn2|FontWinPrior NormalInformation|QUIRVersion "
              "NormalInformation|PDFSac NormalInformation|PDFPara NormalInformation|PDFTable "
              "NormalInformation|PDFTypePage NormalInformation|PDFOutline NormalInformation|PDFVertical "
              "NormalInformation|TXTSac NormalInformation|WORDSac NormalInformation|ReadModePhone "
              "NormalInformation|ReadModePad NormalInformation|ReadModePC ");

    // Reopening shows what was written.
    CParaTPLX back;
    // A new record is used, so what it shows can only come from the file.
    back.LoadFromFile(u"\u65b0\u6a21\u677f.tplx");
    EXPECT_EQ(back.GetTemplateName(), u"\u65b0\u6a21\u677f");
    EXPECT_EQ(back.GetFontSettings().Substitutes, fresh.GetFontSettings().Substitutes);
    // Loading removes spaces from embedded names, so AddEmbedded has to store "Times New Roman" in
    // the same form for the two sets to be equal.
    EXPECT_EQ(back.GetFontSettings().Embedded, fresh.GetFontSettings().Embedded);

    // Save As to another folder: no InputPlugIn2 keys.
    std::filesystem::create_directories(Path("export"));
    fresh.GetTextSettings().FontScanPath = u"/fonts";
    // The slash in "Out/put" is removed, giving Output.tplx, and the folder is passed with its
    // closing slash. FontWinPrior, which SaveToFile wrote above, must be absent here even with a
    // font path set.
    ASSERT_TRUE(fresh.SaveToFolder(u"Out/put", U16(Path("export") + "/")));
    EXPECT_EQ(Value(Dump(Path("export/Output.tplx")), "InputPlugIn2|FontWinPrior"), "<missing>");
}

TEST_F(EditorTemplateTest, NamesNeverLeaveTheTemplateFolder)
{
    // Slashes are removed before the name is judged. "a/../../x" becomes "a....x", an ordinary
    // name, while "../y" becomes "..y" and is refused for its leading dot, as is ".z". "/" leaves
    // nothing, which is refused like an empty name. Backslashes and line breaks are refused, but
    // dots inside a name are allowed.
    struct Case {
        const char16_t* name;
        bool valid;
    } cases[] = {{u"a/../../x", true}, {u"../y", false}, {u".z", false}, {u"", false},
                 {u"/", false},         {u"a\\b", false}, {u"a\nb", false}, {u"QUIR/A", true},
                 {u"A B", true},        {u"x..y", true}};
    std::string before = RunOutput("find '" + Dir() + "' | sort");
    // The listing without ParamTPL must stay the same through all the saves, whereas the full
    // listing has to change.
    std::string beforeOutside = RunOutput("find '" + Dir() + "' | sort | grep -v '/ParamTPL/'");
    for (const Case& c : cases) {
        std::u16string stem = TemplateFileStem(c.name);
        EXPECT_EQ(IsTemplateFileName(stem), c.valid) << U8(c.name);
        CParaTPLX record;
        record.SetTemplateName(c.name);
        EXPECT_EQ(record.SaveToFile(), c.valid) << U8(c.name);
        // Both ways of saving must refuse the same names. This one is pointed at ParamTPL as well,
        // so its files don't show up in the outside listing.
        EXPECT_EQ(record.SaveToFolder(c.name, U16(Data() + "ParamTPL/")), c.valid);
    }
    std::string after = RunOutput("find '" + Dir() + "' | sort | grep -v '/ParamTPL/'");
    EXPECT_EQ(after, beforeOutside);
    EXPECT_NE(before, RunOutput("find '" + Dir() + "' | sort"));  // the valid names were written
    EXPECT_TRUE(std::filesystem::exists(User("QUIRA.tplx")));

    // No template folder: nothing is written.
    std::filesystem::remove_all(Data() + "ParamTPL");
    // The name is valid, so only the removed folder can make the save fail, and the save must not
    // create it again.
    CParaTPLX record;
    record.SetTemplateName(u"Nowhere");
    EXPECT_FALSE(record.SaveToFile());
    EXPECT_FALSE(std::filesystem::exists(Data() + "ParamTPL"));
}

}  // namespace
