/*
 * Exercises the template lists, name rules, folder helpers, OCR engine lookup, Office and Word
 * option pages and auto-convert rules. Tests that touch files run in a fixture that points the
 * environment at a fresh temporary folder, writes input files there and reads saved INI files back
 * through a Python dump. Boxes raised through the global message box handler collect in
 * g_warnings, while those a page raises through its host collect in FakeHost::boxes, so a test
 * must look in the right place. Page tests follow the dialog's own order: construct from a block,
 * fill the host, change controls as a user would, call the handler, then inspect the block or
 * file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AutoConvertRules.h"
#include "FakeHost.h"
#include "Helpers.h"
#include "OfficeSheets.h"
#include "TemplateLists.h"
#include "settings_env/MessageBox.h"

using namespace dravoui;
namespace fs = std::filesystem;

namespace {

// Global because the handler is a plain function; it outlives a test, so SetUp empties it.
std::vector<std::u16string> g_warnings;
void RecordBox(void*, const std::u16string&, const std::u16string& text, MessageBoxIcon) { g_warnings.push_back(text); }

// A private per-user data folder; the installation data folder is the same
// folder (machine setting AppDataFolder other than AllUser).
class DataSandbox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseNumberedStrings();
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravoui-XXXXXX";
        // mkdtemp replaces the X characters inside the buffer, so root may be taken from pattern
        // only after this call.
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        root = pattern;
        // Both variables must point into the sandbox before a test calls the library, or it would
        // work on the real user's settings.
        Save("XDG_CONFIG_HOME", root + "/config");
        Save("DRAVO_REGISTRY", root + "/registry.ini");
        std::ofstream(root + "/registry.ini")
            << "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n";
        data = root + "/config/Korrind/Vemra Dravo/5.0/";
        fs::create_directories(data + "Sysdata");
        fs::create_directories(data + "ParamTPL");
        g_warnings.clear();
        SetMessageBoxHandler(RecordBox);
    }
    void TearDown() override
    {
        // Takes RecordBox out again, so that later tests without this fixture do not add to
        // g_warnings.
        SetMessageBoxHandler(nullptr);
        for (auto& [name, value] : saved) {
            // An empty saved value stands for "was not set"; a variable that was set but empty
            // therefore ends up unset.
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        fs::remove_all(root);
    }
    // Call it once per variable: TearDown replays the entries in order, so a second entry for the
    // same name would put the sandbox value back last.
    void Save(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        saved.emplace_back(name, old ? old : "");
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    // The layouts go to the shell as they are, so each one brings its own single quotes. The
    // folder is quoted here because "Vemra Dravo" contains a space.
    void Templates(const std::string& layouts)
    {
        std::string command = "python3 " DRAVO_TEST_DATA "/write_templates.py '" + data + "ParamTPL' " + layouts;
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // Gives the INI file as text with "section|key|value" lines, which the tests search. It uses
    // EXPECT because the ASSERT macros need a function returning void; on failure the caller gets
    // whatever dump.txt holds.
    std::string Dump(const std::string& file)
    {
        std::string out = root + "/dump.txt";
        std::string command = "python3 " DRAVO_SOURCE_DIR "/settings/tests/ini_dump.py '" + file + "' gbk > '" + out + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string root, data;
    std::vector<std::pair<std::string, std::string>> saved;
};

std::vector<std::u16string> L(std::initializer_list<const char16_t*> items)
{
    return std::vector<std::u16string>(items.begin(), items.end());
}

}  // namespace

// Five templates give four names: "quir" repeats QUIR in another case and is dropped with the one
// warning, Two has kind 2 and is left out, and d, which has no name of its own, appears under its
// file name.
TEST_F(DataSandbox, QuirListsSkipDuplicatesAndOtherKinds)
{
    Templates("'QUIR.tpdx=-:1' 'QUIRM.tpdx=-:3' 'a.tplx=quir:1' 'b.tplx=Mine:3' 'c.tplx=Two:2' 'd.tplx=-:-'");
    NameList names;
    ListQuirTemplateNames(names, true);
    EXPECT_EQ(names, L({u"QUIR", u"QUIR/M", u"MINE", u"D"}));
    ASSERT_EQ(g_warnings.size(), 1u);
    EXPECT_EQ(g_warnings[0], u"atplxS240");

    // Asking for kind 3 returns names and full paths in step, with "Mine" in its own case, unlike
    // "MINE" above.
    NameList kind3, files;
    ListQuirTemplates(kind3, files, 3, false);
    EXPECT_EQ(kind3, L({u"QUIR/M", u"Mine"}));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1], FromUtf8(data + "ParamTPL/b.tplx"));
    NameList none, noFiles;
    ListQuirTemplates(none, noFiles, 2, false);
    EXPECT_TRUE(none.empty());

    // The map file does cover Two, which both lists left out.
    EXPECT_EQ(RebuildQuirTemplateMap(), 0);
    std::string map = Dump(data + "ParamTPL/dirtpl.map");
    EXPECT_NE(map.find("TPLFileMap|Two|"), std::string::npos) << map;
}

// The built-in Standard keeps its case while the user's file becomes MINE. The files list holds
// bare file names here, not full paths as ListQuirTemplates returns.
TEST_F(DataSandbox, OlderListShowsUserNamesInUpperCase)
{
    Templates("'Standard.tpd=-:1' 'mine.tpl=-:1'");
    NameList names, files;
    ListTplTemplates(names, files, false);
    EXPECT_EQ(names, L({u"Standard", u"MINE"}));
    EXPECT_EQ(files[0], u"Standard.tpd");
}

// The second argument of HasForbiddenNameChars lets a slash through but no other forbidden
// character. A slash needs enough text ahead of it: "abcd/e" passes with four characters, "abc/d"
// fails with three, and two slashes fail. Forty Chinese characters weigh 20, so each counts half.
// Trimming also removes the ideographic space U+3000 but leaves trailing blanks.
TEST(NameRules, Table)
{
    EXPECT_TRUE(HasForbiddenNameChars(u"a/b", false));
    EXPECT_FALSE(HasForbiddenNameChars(u"a/b", true));
    for (const char16_t* bad : {u"a*", u"a|", u"a:", u"a\"", u"a<", u"a>", u"a?", u"a\\"})
        EXPECT_TRUE(HasForbiddenNameChars(bad, true)) << ToUtf8(bad);
    EXPECT_FALSE(CheckNameSlashes(u"abc/d"));
    EXPECT_FALSE(CheckNameSlashes(u"abcde/f/g"));
    EXPECT_TRUE(CheckNameSlashes(u"abcd/e"));
    EXPECT_TRUE(CheckNameSlashes(u"plain"));
    EXPECT_EQ(WeightedNameLength(std::u16string(32, u'a')), 32);
    EXPECT_EQ(WeightedNameLength(std::u16string(40, u'中')), 20);
    EXPECT_EQ(TrimLeadingSpaces(u" \u3000 "), u"");
    EXPECT_EQ(TrimLeadingSpaces(u"\u3000 ab "), u"ab ");
    EXPECT_EQ(NormaliseParentheses(u"\uFF08A\uFF09"), u"(A)");
}

TEST_F(DataSandbox, FolderHelpers)
{
    std::u16string deep = FromUtf8(root + "/a/b/c/");
    EXPECT_TRUE(EnsureFolderExists(deep));
    EXPECT_TRUE(fs::is_directory(root + "/a/b/c"));
    EXPECT_TRUE(EnsureFolderExists(deep + u"  "));
    // The temporary stream closes at the end of the statement, so the file exists before the next
    // check. A plain file is refused both as the folder itself and as a parent.
    std::ofstream(root + "/file") << "x";
    EXPECT_FALSE(EnsureFolderExists(FromUtf8(root + "/file")));
    EXPECT_FALSE(EnsureFolderExists(FromUtf8(root + "/file/sub")));
    // A relative path is refused outright, and the next line makes sure nothing was created in the
    // working directory.
    EXPECT_FALSE(CreateFolderPath(u"relative/path"));
    EXPECT_FALSE(fs::exists("relative"));
    EXPECT_TRUE(CreateFolderPath(FromUtf8(root + "/x/y")));
}

TEST_F(DataSandbox, OcrEngineFoundUnderTheInstallationRoot)
{
    if (fs::exists(DRAVO_BIN_DIR "/libZidCore.so"))
        GTEST_SKIP() << "the build tree is an installation root itself";
    fs::create_directories(root + "/inst/bin");
    std::ofstream(root + "/inst/bin/libZidCore.so") << "x";
    // Opening the stream empties the file, so AppDataFolder has to be written again next to
    // InstallDir.
    std::ofstream(root + "/registry.ini") << "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n"
                                          << "InstallDir=" << root << "/inst/\n";
    // The core library alone marks an installation but does not count as the engine; adding
    // libOcrEngine.so is what turns the answer to true.
    EXPECT_FALSE(IsOcrEngineInstalled());
    std::ofstream(root + "/inst/bin/libOcrEngine.so") << "x";
    EXPECT_TRUE(IsOcrEngineInstalled());
}

TEST_F(DataSandbox, OfficeParameterPageSelection)
{
    Templates("'QUIR.tpdx=-:1' 'a.tplx=Alpha:1'");
    OfficeParameterBlock block{7, {}};
    std::u16string wanted = u"Unknown";
    // copy writes no terminator; the name ends properly because the braces above zeroed the whole
    // array.
    wanted.copy(block.templateName, wanted.size());
    FakeHost host;
    OfficeParameterPage page(block);
    page.Fill(host);
    EXPECT_EQ(host.controls[kIdTemplateList].items, L({u"QUIR", u"ALPHA"}));
    // "Unknown" matches no entry, so Fill falls back to the QUIR entry at index 0. Defaults later
    // returns there from index 1 and moves the focus to OK.
    EXPECT_EQ(host.controls[kIdTemplateList].selection, 0);
    host.controls[kIdTemplateList].selection = 1;
    page.SelectionChanged(host);
    page.Defaults(host);
    EXPECT_EQ(host.focus, kIdOk);
    EXPECT_EQ(page.SelectedName(), u"QUIR");
    page.Ok(host);
    EXPECT_EQ(BlockName(page.Block()), u"QUIR");
    EXPECT_EQ(page.Block().value, 7);

    // A long name matching in its first 128 characters selects the entry.
    std::u16string longName = u"ALPHA" + std::u16string(200, u'X');
    // "ALPHA" plus 200 X makes 205 characters, and the template carries the first 128 of them, so
    // the names agree in that part only. The two earlier templates remain, which puts this one at
    // index 2.
    Templates("'b.tplx=" + ToUtf8(longName.substr(0, 128)) + ":1'");
    OfficeParameterBlock longBlock{0, {}};
    longName.copy(longBlock.templateName, 259);
    FakeHost h2;
    OfficeParameterPage p2(longBlock);
    p2.Fill(h2);
    EXPECT_EQ(h2.controls[kIdTemplateList].selection, 2);
}

// With an empty list, Ok must leave the block's name alone, so "Z" survives. With templates but no
// QUIR entry, the default index falls back to 0.
TEST_F(DataSandbox, OfficeParameterPageWithoutDefaultEntryAndWithoutTemplates)
{
    OfficeParameterBlock block{1, {u'Z', 0}};
    FakeHost empty;
    OfficeParameterPage none(block);
    none.Fill(empty);
    none.Ok(empty);
    EXPECT_EQ(BlockName(none.Block()), u"Z");
    Templates("'a.tplx=Alpha:1' 'b.tplx=Beta:1'");
    FakeHost host;
    OfficeParameterPage page(block);
    page.Fill(host);
    EXPECT_EQ(page.DefaultIndex(), 0);
    EXPECT_EQ(host.controls[kIdTemplateList].selection, 0);
}

TEST(WordOptionPage, OkDefaultsAndTheFourthValue)
{
    FakeHost host;
    WordOptionPage page(WordOptionBlock{0, 1, 0, 7});
    page.Fill(host);
    page.Ok(host);
    EXPECT_EQ(page.Block().first, 0);
    EXPECT_EQ(page.Block().second, 1);
    EXPECT_EQ(page.Block().fourth, 7);
    WordOptionPage d(WordOptionBlock{0, 0, 0, 5});
    d.Fill(host);
    d.Defaults(host);
    d.Ok(host);
    // With values of 0 or 1, a sum of 3 means Defaults switched on all three. The fourth value has
    // to come through untouched.
    EXPECT_EQ(d.Block().first + d.Block().second + d.Block().third, 3);
    EXPECT_EQ(d.Block().fourth, 5);
}

// Valid texts are 1 to 30 without a leading zero; the result 0 means "not valid", so "0" itself
// cannot be told apart from a refusal.
TEST(DayCount, Texts)
{
    struct Case { const char16_t* text; int value; };
    const Case cases[] = {{u"0", 0}, {u"31", 0}, {u"05", 0}, {u"1a", 0}, {u"", 0}, {u"1", 1}, {u"30", 30}, {u"123", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseDayCount(c.text), c.value) << ToUtf8(c.text);
}

TEST_F(DataSandbox, AutoConvertListsAndSavedFile)
{
    // The file has five types to convert and three not to. After Init, types the caller did not
    // name (*.x, *.a and so on) are gone, *.TXT matches *.txt whatever the case, and the new *.NEW
    // joins the convert list in lower case.
    std::ofstream(data + "Sysdata/AutoConvert.ini")
        << "[ConvertFileTypeInformation]\nConvertFileCount=5\nConvertFile1=*.txt\nConvertFile2=*.x\n"
           "ConvertFile3=*.y\nConvertFile4=*.z\nConvertFile5=*.w\n"
           "NoConvertFileCount=3\nNoConvertFile1=*.a\nNoConvertFile2=*.b\nNoConvertFile3=*.c\n"
           "[QUIRConvertFileTypeInformation]\nConvertFileCount=1\nConvertFile1=*.keep\n";
    FakeHost host;
    AutoConvertRules rules(false, true, L({u"*.TXT", u"*.b", u"*.c", u"*.NEW"}));
    rules.Init(host);
    EXPECT_EQ(host.controls[kIdConvertList].items, L({u"*.txt", u"*.new"}));
    EXPECT_EQ(host.controls[kIdNoConvertList].items, L({u"*.b", u"*.c"}));
    EXPECT_FALSE(host.controls[kIdMoveToFolder].checked);  // no folder
    EXPECT_TRUE(host.controls[kIdKeepInPlace].checked);
    EXPECT_EQ(host.controls[kIdMoveType].text, u">>");
    EXPECT_EQ(host.controls[kIdDayCount].text, u"5");

    host.controls[kIdMoveToFolder].checked = true;
    EXPECT_FALSE(rules.Ok(host));
    // The sum counts boxes from both routes, so exactly one was shown; the next line expects it
    // from the host.
    EXPECT_EQ(g_warnings.size() + host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes.back(), u"S137");
    EXPECT_EQ(host.focus, kIdFolder);

    host.controls[kIdFolder].text = FromUtf8(root + "/moved");
    // 31 is one above the limit, so Ok refuses and puts the former 5 back into the field.
    host.controls[kIdDayCount].text = u"31";
    EXPECT_FALSE(rules.Ok(host));
    EXPECT_EQ(host.boxes.back(), u"S138");
    EXPECT_EQ(host.controls[kIdDayCount].text, u"5");
    host.controls[kIdDayCount].text = u"12";
    host.controls[kIdDeleteOlder].checked = true;
    ASSERT_TRUE(rules.Ok(host));
    EXPECT_TRUE(fs::is_directory(root + "/moved"));

    std::string dump = Dump(data + "Sysdata/AutoConvert.ini");
    for (const char* line : {"TimeInformation|DeleteOlderFile|TRUE", "TimeInformation|FileOlderDay|12",
                             "SrcFileMoveInformation|MoveToPosition|TRUE", "ConvertFileTypeInformation|ConvertFileCount|2",
                             "ConvertFileTypeInformation|ConvertFile2|*.new", "ConvertFileTypeInformation|NoConvertFile1|*.b",
                             "QUIRConvertFileTypeInformation|ConvertFile1|*.keep", "NewType|NewTypeCount|3",
                             "NewType|NewType4|*.job"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    // The lists shrank from five to two and from three to two, so the old higher keys must not
    // remain. The bars on both sides keep "ConvertFile3" from matching inside "NoConvertFile3".
    for (const char* gone : {"ConvertFile3", "ConvertFile5", "NoConvertFile3", "NewType2"})
        EXPECT_EQ(dump.find(std::string("|") + gone + "|"), std::string::npos) << gone << "\n" << dump;
    // crudini exits with an error when the key is missing, so a zero status proves that
    // KeepFilePos was written.
    std::string crudini = "crudini --get '" + data + "Sysdata/AutoConvert.ini' SrcFileMoveInformation KeepFilePos > /dev/null";
    EXPECT_EQ(std::system(crudini.c_str()), 0);
}

TEST_F(DataSandbox, AutoConvertMovesTypesAndRefusesUnstorableFolder)
{
    FakeHost host;
    AutoConvertRules rules(true, false, L({u"*.pdf", u"*.txt"}));
    rules.Init(host);
    EXPECT_EQ(host.controls[kIdConvertList].selection, 0);
    rules.MoveSelected(host);
    EXPECT_EQ(rules.NoConvertList(), L({u"*.pdf"}));
    EXPECT_EQ(host.controls[kIdConvertList].items, L({u"*.txt"}));
    // Focus on the other list turns the button round, and MoveSelected then works on that list.
    // The moved type goes to the end, which gives *.txt before *.pdf.
    rules.ListGotFocus(host, kIdNoConvertList);
    EXPECT_EQ(host.controls[kIdMoveType].text, u"<<");
    host.controls[kIdNoConvertList].selection = 0;
    rules.MoveSelected(host);
    EXPECT_EQ(rules.ConvertList(), L({u"*.txt", u"*.pdf"}));

    host.controls[kIdFolder].text = FromUtf8(root + "/\xF0\x9F\x98\x80");  // not in GBK
    EXPECT_FALSE(rules.Ok(host));
    EXPECT_EQ(host.boxes.back(), u"S141");
    host.controls[kIdFolder].text = u"";
    ASSERT_TRUE(rules.Ok(host));
    std::string dump = Dump(data + "Sysdata/AutoConvert.ini");
    EXPECT_NE(dump.find("QUIRConvertFileTypeInformation|ConvertFile2|*.pdf"), std::string::npos) << dump;
    // The plain section name is also the tail of the QUIR one, starting 4 characters in. A first
    // hit exactly there means no plain section was written ahead of it.
    EXPECT_EQ(dump.find("ConvertFileTypeInformation|ConvertFileCount"), dump.find("QUIRConvertFileTypeInformation|ConvertFileCount") + 4);
}
