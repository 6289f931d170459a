// The core's helpers: settings read from SysParam.ini, temporary names,
// folder removal and the text operations.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "CoreTestSupport.h"
#include "base/FileHelpers.h"
#include "core/ProductSettings.h"
#include "base/WideText.h"

namespace {

using Helpers = CoreTest;

struct LanguageCase {
    const char* sysParam;  // null: no file
    int32_t language;
};

TEST_F(Helpers, TheUiLanguageIsEnglishOnlyForExactlyENU)
{
    // ENU alone gives 1. Another case, a longer word, a missing key and a missing file all give 0.
    const LanguageCase cases[] = {
        {"[LanguageVersion]\r\nLanguage=ENU\r\n", 1},
        {"[LanguageVersion]\r\nLanguage=enu\r\n", 0},
        {"[LanguageVersion]\r\nLanguage=CHS\r\n", 0},
        {"[LanguageVersion]\r\nLanguage=ENU2\r\n", 0},
        {"[Others]\r\nPrintQUIR=UP_TRUE\r\n", 0},
        {nullptr, 0},
    };
    for (const LanguageCase& c : cases) {
        std::string file = Path("config/Korrind/Vemra Dravo/5.0/Sysdata/SysParam.ini");
        // Each case starts without the file, so the null case does not see the content written by
        // the case before it.
        std::remove(file.c_str());
        if (c.sysParam != nullptr)
            WriteSysParam(c.sysParam);
        EXPECT_EQ(ReadUiLanguage(), c.language) << (c.sysParam ? c.sysParam : "no file");
    }
}

TEST_F(Helpers, AMissingSysParamIsCopiedFromTheCommonFolderForAllUsers)
{
    // The common folder is the installation's: the folder of this program.
    WriteRegistry("[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=AllUser\n");
    // AppDataFolder=AllUser selects the folder of the running program. The spelling alluser at the
    // end of the test does not match and selects the user's own folder, so the value is compared
    // with its case.
    std::u16string common = GetProductDataFolder();
    EXPECT_EQ(U8(common), std::string(DRAVO_BIN_DIR) + "/");
    std::u16string copied;
    // The build folder may or may not hold a SysParam.ini, and the expected result of the copy
    // follows that.
    bool haveInstalled = FileExists(std::string(DRAVO_BIN_DIR) + "/Sysdata/SysParam.ini");
    EXPECT_EQ(CopySysParamToUserFolder(copied), haveInstalled);
    if (haveInstalled) {
        EXPECT_EQ(U8(copied), Path("config/Korrind/Vemra Dravo/5.0/Sysdata/SysParam.ini"));
        EXPECT_FALSE(CopySysParamToUserFolder(copied)) << "never over an existing file";
    }
    WriteRegistry("[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=alluser\n");
    EXPECT_EQ(U8(GetProductDataFolder()), Path("config/Korrind/Vemra Dravo/5.0/"));
}

struct PrintPathCase {
    const char* source;
    const char* printQuir;  // null: no key
    bool printPath;
};

TEST_F(Helpers, OfficeSourcesGoThePrintPathUnlessPrintQuirIsExactlyUpTrue)
{
    const PrintPathCase cases[] = {
        {"a.doc", nullptr, true},    {"a.DOCX", nullptr, true},  {"a.ppt", "UP_FALSE", true},
        {"a.pptx", nullptr, true},   {"a.xls", nullptr, true},   {"a.xlsx", nullptr, true},
        {"a.wps", nullptr, true},    {"a.dps", nullptr, true},   {"a.et", nullptr, true},
        {"a.mht", nullptr, true},    {"a.rtf", nullptr, true},   {"a.eio", nullptr, true},
        {"a.doc", "up_true", true},  {"a.doc", "UP_TRUE", false}, {"a.pdf", nullptr, false},
        {"a.txt", "UP_FALSE", false}, {"doc", nullptr, false}, {"a.pdf", "UP_TRUE", false},
        {"a.eio", "UP_TRUE", false},
    };
    for (const PrintPathCase& c : cases) {
        // The file is written for every case, so a null printQuir means a file without the key and
        // not a missing file.
        std::string sysParam = "[LanguageVersion]\r\nLanguage=ENU\r\n";
        if (c.printQuir != nullptr)
            sysParam += std::string("[Others]\r\nPrintQUIR=") + c.printQuir + "\r\n";
        WriteSysParam(sysParam);
        std::u16string source = WidePath(c.source);
        // The test creates none of the source files, so the decision rests on the name. The name
        // "doc" has no dot, thus no extension, and does not go the print path.
        EXPECT_EQ(IsPrintPathSource(source.c_str()), c.printPath) << c.source << " " << (c.printQuir != nullptr ? c.printQuir : "-");
    }
    EXPECT_FALSE(IsPrintPathSource(nullptr));
}

TEST_F(Helpers, TemporaryNamesAreNewFilesInTheFolder)
{
    std::u16string folder = WidePath("");
    char16_t name[kCorePathUnits];
    int32_t length = MakeTempFileName(kCorePathUnits, name, folder.c_str(), u"Cover");
    ASSERT_GT(length, 0);
    std::string made = U8(name);
    // rfind with start 0 can match only at the very beginning, so a result of 0 means that the
    // path starts with the folder and the prefix.
    EXPECT_EQ(made.rfind(Path("Cover"), 0), 0u) << made;
    struct stat st {};
    // lstat does not follow a link, so a link in place of the file would fail the S_ISREG check.
    ASSERT_EQ(::lstat(made.c_str(), &st), 0) << "the name is a file that exists";
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    char16_t second[kCorePathUnits];
    // The first file still exists at this point, and its name is the one the second call must
    // avoid.
    ASSERT_GT(MakeTempFileName(kCorePathUnits, second, folder.c_str(), u"Cover"), 0);
    EXPECT_NE(U8(second), made);

    std::FILE* file = OpenTempFile(kCorePathUnits, name, folder.c_str(), u"t");
    ASSERT_NE(file, nullptr);
    std::fputs("abc", file);
    std::fclose(file);
    // The text written through the stream is found under the name in the buffer, so both belong to
    // the same file.
    EXPECT_EQ(ReadFile(U8(name)), "abc");
}

TEST_F(Helpers, TemporaryNamesRefuseBadArguments)
{
    std::u16string folder = WidePath("");
    std::u16string missing = WidePath("missing");
    char16_t name[8];
    // A mark in the last unit of the buffer: a refused call must put 0 there, so that the caller
    // is not left with text that has no end.
    name[7] = u'x';
    struct Case {
        const char* what;
        int32_t length;
        char16_t* buffer;
        const char16_t* folder;
        const char16_t* prefix;
    };
    const Case cases[] = {
        {"length 1", 1, name, folder.c_str(), u"p"},
        {"null buffer", 8, nullptr, folder.c_str(), u"p"},
        {"null folder", 8, name, nullptr, u"p"},
        {"empty folder", 8, name, u"", u"p"},
        {"null prefix", 8, name, folder.c_str(), nullptr},
        {"missing folder", 8, name, missing.c_str(), u"p"},
        {"name does not fit", 8, name, folder.c_str(), u"p"},
        {"prefix with a slash", 8, name, folder.c_str(), u"a/b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeTempFileName(c.length, c.buffer, c.folder, c.prefix), 0) << c.what;
        EXPECT_EQ(OpenTempFile(c.length, c.buffer, c.folder, c.prefix), nullptr) << c.what;
        // With length 1 the last unit lies outside the length passed in, so it is not checked.
        if (c.buffer != nullptr && c.length > 1) {
            EXPECT_EQ(name[7], 0) << c.what;
        }
    }
    int status = 0;
    // ls -A shows hidden names too, and the config folder of the fixture is left out of the count.
    EXPECT_EQ(RunCommand("ls -A '" + m_folder + "' | grep -v '^config$' | wc -l", &status), "0\n")
        << "a name that did not fit leaves no file behind";
}

TEST_F(Helpers, UniqueTemporaryFoldersAreNewPrivateFolders)
{
    std::u16string parent = WidePath("");
    char16_t path[kCorePathUnits];
    ASSERT_GT(MakeUniqueTempFolder(kCorePathUnits, path, parent.c_str(), u"job"), 0);
    std::string made = U8(path);
    EXPECT_EQ(made.rfind(Path("job~temp"), 0), 0u) << made;
    struct stat st {};
    ASSERT_EQ(::lstat(made.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    char16_t small[4];
    // Four units cannot hold the path, and an empty parent is refused instead of being taken as
    // the current folder.
    EXPECT_EQ(MakeUniqueTempFolder(4, small, parent.c_str(), u"job"), 0);
    EXPECT_EQ(MakeUniqueTempFolder(kCorePathUnits, path, u"", u"job"), 0);
}

TEST_F(Helpers, DeletingAFolderTreeNeverFollowsLinks)
{
    ASSERT_EQ(::mkdir(Path("outside").c_str(), 0700), 0);
    WriteFile(Path("outside/keep.txt"), "keep");
    ASSERT_EQ(::mkdir(Path("tree").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(Path("tree/sub").c_str(), 0700), 0);
    WriteFile(Path("tree/sub/file.txt"), "x");
    // The mode 0400 set next does not stop the deletion: on Linux, removing a name needs write
    // permission on its folder, not on the file.
    WriteFile(Path("tree/readonly.txt"), "r");
    ::chmod(Path("tree/readonly.txt").c_str(), 0400);
    // One link to a folder and one to a file, at two depths. Deleting the tree must remove the
    // links themselves and leave what they point to.
    ASSERT_EQ(::symlink(Path("outside").c_str(), Path("tree/link").c_str()), 0);
    ASSERT_EQ(::symlink(Path("outside/keep.txt").c_str(), Path("tree/sub/filelink").c_str()), 0);

    EXPECT_TRUE(DeleteFolderTree(WidePath("tree").c_str()));
    EXPECT_FALSE(FileExists(Path("tree")));
    EXPECT_EQ(ReadFile(Path("outside/keep.txt")), "keep");

    ASSERT_EQ(::symlink(Path("outside").c_str(), Path("alias").c_str()), 0);
    EXPECT_FALSE(DeleteFolderTree(WidePath("alias").c_str())) << "a folder that is a link is refused";
    EXPECT_EQ(ReadFile(Path("outside/keep.txt")), "keep");
    EXPECT_FALSE(DeleteFolderTree(nullptr));
    EXPECT_FALSE(DeleteFolderTree(u""));
}

TEST_F(Helpers, FilesAreCopiedWholeAndExistingTargetsKeptOnRequest)
{
    WriteFile(Path("a.txt"), "first");
    WriteFile(Path("b.txt"), "second");
    EXPECT_FALSE(CopyFileChecked(WidePath("a.txt").c_str(), WidePath("b.txt").c_str(), true));
    EXPECT_EQ(ReadFile(Path("b.txt")), "second");
    // The new text is shorter than the old one, so a target that is not emptied first would read
    // "firstd".
    EXPECT_TRUE(CopyFileChecked(WidePath("a.txt").c_str(), WidePath("b.txt").c_str(), false));
    EXPECT_EQ(ReadFile(Path("b.txt")), "first");
    EXPECT_TRUE(CopyFileChecked(WidePath("a.txt").c_str(), WidePath("c.txt").c_str(), true));
    EXPECT_EQ(ReadFile(Path("c.txt")), "first");
    // A failed copy must not leave an empty target behind, which the check for d.txt below
    // confirms.
    EXPECT_FALSE(CopyFileChecked(WidePath("none.txt").c_str(), WidePath("d.txt").c_str(), false));
    EXPECT_FALSE(CopyFileChecked(nullptr, WidePath("d.txt").c_str(), false));
    EXPECT_FALSE(FileExists(Path("d.txt")));

    EXPECT_TRUE(FileExists(WidePath("a.txt").c_str()));
    EXPECT_TRUE(DeleteFileSafe(WidePath("a.txt").c_str()));
    EXPECT_FALSE(DeleteFileSafe(WidePath("a.txt").c_str()));
    EXPECT_FALSE(DeleteFileSafe(u""));
    EXPECT_TRUE(CreateFolder(WidePath("new").c_str()));
    EXPECT_FALSE(CreateFolder(WidePath("new").c_str()));
}

TEST(TempWorkFolder, IsThePrivateTemporaryFolder)
{
    CWideString folder;
    ASSERT_TRUE(GetTempWorkFolder(folder));
    std::string path = U8(folder.GetText());
    ASSERT_EQ(path.back(), '/');
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    char16_t buffer[kCorePathUnits];
    // Gives the folder already returned above, so this is one shared folder and not a new one for
    // each call.
    ASSERT_TRUE(CreateTempWorkFolder(buffer));
    EXPECT_EQ(U8(buffer), path);
}

TEST(WideText, SearchesAndCaseOperations)
{
    CWideString text(u"a.b.Quir");
    EXPECT_EQ(ReverseFind(text, u'.'), 3);
    EXPECT_EQ(ReverseFind(text, u'x'), -1);
    EXPECT_EQ(ReverseFindAnsi(text, '.'), 3);
    EXPECT_EQ(FindText(text, u".", 2), 3);
    EXPECT_EQ(FindText(text, u".", 9), -1);
    // Start 8 is the end of the text. Only the empty text can be found there, and the next check
    // finds it at 8, while start 9 above lies past the end and finds nothing.
    EXPECT_EQ(FindText(text, u"Quir", 8), -1);
    EXPECT_EQ(FindText(text, u"", 8), 8);
    EXPECT_EQ(FindChar(text, u'b', 0), 2);
    EXPECT_EQ(FindChar(text, u'b', -1), -1);
    EXPECT_EQ(U8(Right(text, 4).GetText()), "Quir");
    EXPECT_EQ(U8(Right(text, 40).GetText()), "a.b.Quir");
    EXPECT_EQ(Right(text, 0).GetLength(), 0);
    MakeUpper(text);
    EXPECT_EQ(U8(text.GetText()), "A.B.QUIR");
    // Capitals are not limited to ASCII: ç and the full-width ｑ change too.
    EXPECT_EQ(MakeUpper(u"façade ｑ"), u"FAÇADE Ｑ");
    EXPECT_EQ(CompareNoCase(u"Times", u"TIMES"), 0);
    EXPECT_LT(CompareNoCase(u"Arial", u"times"), 0);
    EXPECT_EQ(CompareNoCase(nullptr, u""), 0);
    CWideString spaced(u" Times New  Roman ");
    RemoveSpaces(spaced);
    EXPECT_EQ(U8(spaced.GetText()), "TimesNewRoman");
}

TEST(WideText, ConversionsBetweenCodePages)
{
    // A unique_ptr of an array type frees with delete[], so the conversion functions must allocate
    // with new[].
    std::unique_ptr<char16_t[]> wide(CP936ToWideAlloc(Gbk("宋体 abc").c_str()));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(std::u16string(wide.get()), u"宋体 abc");
    EXPECT_EQ(CP936ToWideAlloc(nullptr), nullptr);
    // In code page 936, 0x81 is the first byte of a two-byte character. Without its second byte
    // the text is refused as a whole.
    std::unique_ptr<char16_t[]> broken(CP936ToWideAlloc("\x81"));
    EXPECT_EQ(broken, nullptr);

    // Code 1 gives UTF-8 here, while UnicodeToAnsi below gives code page 936 bytes for the same
    // text.
    std::unique_ptr<char[]> utf8(WideToMultiByteAlloc(u"宋体", 1));
    ASSERT_NE(utf8, nullptr);
    EXPECT_EQ(std::string(utf8.get()), "宋体");
    std::unique_ptr<char[]> ansi(UnicodeToAnsi(u"宋体"));
    ASSERT_NE(ansi, nullptr);
    EXPECT_EQ(std::string(ansi.get()), Gbk("宋体"));
    EXPECT_EQ(WideToMultiByteAlloc(nullptr, 1), nullptr);
    EXPECT_EQ(GetMultiByte(CWideString(u"x"), 1), "x");
    EXPECT_EQ(GetMultiByte(CWideString(), 1), "");

    CWideString number;
    FormatInt(-42, number);
    EXPECT_EQ(U8(number.GetText()), "-42");
    CWideString formatted;
    // The %s argument is passed as code page 936 bytes, and the formatted text arrives as wide
    // text with the character intact.
    FormatAnsi(formatted, "%s %d %.1f", Gbk("页").c_str(), 3, 2.5);
    EXPECT_EQ(U8(formatted.GetText()), "页 3 2.5");
}

TEST(ProgramVersion, IsTheSuiteVersion)
{
    uint32_t ms = 0, ls = 0;
    ASSERT_TRUE(GetProgramVersion(ms, ls));
    // The major number is in the high 16 bits and the minor one in the low 16, so 5.0 is
    // 0x00050000.
    EXPECT_EQ(ms >> 16, 5u);
    EXPECT_EQ(ms & 0xFFFF, 0u);
}

}  // namespace
