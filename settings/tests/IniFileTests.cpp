/*
 * Fixes how COptimizeIniFile parses, changes and saves INI files. The constructor loads the named
 * file, reads and writes then work on sections held in memory, and UpdateFile or SaveToFile puts
 * them on disk in sorted order with CR LF line ends. Tests work in a temporary folder of their
 * fixture, so files do not carry over from one to the next. Parsing is covered by a table of
 * cases; the other tests deal with typed values, odd arguments, file errors, length limits and
 * enciphering.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "TestSupport.h"
#include "settings/IniCipher.h"
#include "settings/IniFile.h"

namespace {

class IniFileTest : public ::testing::Test
{
protected:
    std::string Path(const char* name = "a.ini") const { return dir.File(name); }
    // Loads `text` from a file and returns the file UpdateFile writes back.
    std::string RoundTrip(const std::string& text)
    {
        // Input and output are separate files, so what is read back can only come from SaveToFile.
        WriteFile(Path("in.ini"), text);
        COptimizeIniFile ini(Path("in.ini").c_str());
        ini.SaveToFile(Path("out.ini").c_str());
        return ReadFile(Path("out.ini"));
    }
    TempFolder dir;
};

struct ParseCase
{
    const char* name;
    // A string_view because one input contains a NUL, at which a plain C string would end.
    std::string_view input;
    const char* written;
};

// The written text also shows the sorting. In the case of the header with a trailing blank, "[B] "
// is a key of section A, and it comes after x and y because '[' sorts behind the upper-cased X and
// Y.
const ParseCase kParseCases[] = {
    {"header case and inner spaces merge", "[Sec]\r\nk1=1\r\n[ sec ]\r\nk2=2\r\n", "[Sec]\r\nk1=1\r\nk2=2\r\n"},
    {"second equals sign stays in value", "[S]\nk=a=b;c\n", "[S]\r\nk=a=b;c\r\n"},
    {"semicolon line becomes key, lone semicolon vanishes", "[S]\n;note\n;\n", "[S]\r\n;note=\r\n"},
    {"blank line gives empty key", "[S]\n   \n", "[S]\r\n=\r\n"},
    {"header with trailing blank is a key", "[A]\nx=1\n[B] \ny=2\n", "[A]\r\nx=1\r\ny=2\r\n[B]=\r\n"},
    {"byte-order mark hides first header", "\xEF\xBB\xBF[A]\nx=1\n[B]\ny=2\n", "[B]\r\ny=2\r\n"},
    {"sections sorted by upper-cased name", "[B]\nk=1\n[a]\nk=2\n", "[a]\r\nk=2\r\n[B]\r\nk=1\r\n"},
    {"repeated key keeps first name, last value", "[S]\nKey=1\nKEY=2\n", "[S]\r\nKey=2\r\n"},
    {"lines before a header ignored", "x=1\n[S]\ny=2\n", "[S]\r\ny=2\r\n"},
    {"CR, LF, LF CR all end lines", "[S]\ra=1\nb=2\n\rc=3", "[S]\r\na=1\r\nb=2\r\nc=3\r\n"},
    {"tabs are kept, spaces trimmed", "[S]\n  k\t = \tv  \n", "[S]\r\nk\t=\tv\r\n"},
    {"line starting with equals is a key", "[S]\n=v\n", "[S]\r\n=v=\r\n"},
    {"text after NUL ignored", std::string_view("[S]\nk=1\0[T]\nj=2\n", 16), "[S]\r\nk=1\r\n"},
    {"empty brackets make a section of no name", "[]\nk=1\n", "[]\r\nk=1\r\n"},
};

class IniParseTest : public IniFileTest, public ::testing::WithParamInterface<ParseCase>
{
};

TEST_P(IniParseTest, WritesBackAsParsed)
{
    // The conversion goes by length, so the input with a NUL reaches the file whole.
    EXPECT_EQ(RoundTrip(std::string(GetParam().input)), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Format, IniParseTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must differ. The cast is needed because isalnum is
                             // undefined for negative char values.
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST_F(IniFileTest, TypedReadsFollowTheirTextRules)
{
    WriteFile(Path(), "[S]\nnum=12abc\nletters=abc\nempty=\nhex=0x1F\nbig=99999999999\nneg=  -42\n"
                      "flt=1.5e3x\nbad=.\nlow=true\none=1\n");
    COptimizeIniFile ini(Path().c_str());
    // Reading stops at the first character that is no digit, so "12abc" gives 12 and "0x1F" gives
    // 0. The default serves only for missing or empty values; text without digits and numbers too
    // big for an int give 0.
    struct IntCase { const char* key; int def; int expect; } ints[] = {
        {"num", 7, 12}, {"letters", 7, 0}, {"missing", 7, 7}, {"empty", 7, 7},
        {"hex", 7, 0}, {"big", 7, 0}, {"neg", 7, -42}};
    for (const auto& c : ints)
        EXPECT_EQ(ini.ReadInteger("S", c.key, c.def), c.expect) << c.key;
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "flt", 2.0), 1500.0);
    // A value that is present but no number reads as 0, not as the default.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "bad", 2.0), 0.0);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "missing", 2.0), 2.0);
    EXPECT_EQ(ini.ReadBool("S", "low", 0), 1);
    // Only the word TRUE counts, in any case, so "1" is false even with a default of true.
    EXPECT_EQ(ini.ReadBool("S", "one", 1), 0);
    EXPECT_EQ(ini.ReadBool("S", "missing", 1), 1);
    EXPECT_EQ(ini.ReadBool("S", "missing", 0), 0);
}

TEST_F(IniFileTest, TypedWritesUseTheirTextForms)
{
    COptimizeIniFile ini(Path().c_str());
    // Six significant digits and an exponent of at least three: 123456 still fits, 1234567 is
    // rounded to 1.23457e+006. The C library on Linux would print e+06, so plain printf output
    // does not pass.
    struct FloatCase { double value; const char* text; } floats[] = {
        {210.0, "210"}, {0.5, "0.5"}, {1234567.0, "1.23457e+006"}, {0.00001, "1e-005"},
        {-2.25, "-2.25"}, {123456.0, "123456"}};
    for (const auto& c : floats) {
        ini.WriteFloat("S", "f", c.value);
        EXPECT_STREQ(ini.ReadString("S", "f", nullptr, 0), c.text);
    }
    ini.WriteInteger("S", "i", -17);
    EXPECT_STREQ(ini.ReadString("S", "i", nullptr, 0), "-17");
    // Any value other than zero is to be stored as the same word.
    ini.WriteBool("S", "b", 5);
    EXPECT_STREQ(ini.ReadString("S", "b", nullptr, 0), "TRUE");
}

TEST_F(IniFileTest, NewlinesCodedOnlyWhenAsked)
{
    COptimizeIniFile ini(Path().c_str());
    // With the last argument 1 a CR LF inside the text is stored as "%d", and a read with 1 turns
    // it back, while a read with 0 shows the stored form. Text that is nothing but a line break is
    // stored as it is.
    ini.WriteString("S", "two", "a\r\nb", 1);
    ini.WriteString("S", "only", "\r\n", 1);
    ini.WriteString("S", "plain", "a\r\nb", 0);
    EXPECT_STREQ(ini.ReadString("S", "two", nullptr, 0), "a%db");
    EXPECT_STREQ(ini.ReadString("S", "two", nullptr, 1), "a\r\nb");
    EXPECT_STREQ(ini.ReadString("S", "only", nullptr, 0), "\r\n");
}

TEST_F(IniFileTest, NullArgumentsGiveResultsNotCrashes)
{
    COptimizeIniFile ini(Path().c_str());
    EXPECT_EQ(ini.WriteString(nullptr, "k", "v", 0), kIniFailed);
    EXPECT_EQ(ini.WriteString("S", nullptr, "v", 0), kIniFailed);
    EXPECT_EQ(ini.WriteString("S", "k", nullptr, 0), kIniFailed);
    // A null section or key gives an empty string or 0, not the caller's default. The default is
    // for names that are valid but not found.
    EXPECT_STREQ(ini.ReadString(nullptr, "k", "def", 0), "");
    EXPECT_EQ(ini.ReadInteger("S", nullptr, 5), 0);
    EXPECT_EQ(ini.WriteInteger(nullptr, "k", 1), kIniFailed);
    EXPECT_EQ(ini.ReadSections(nullptr), 0);
    EXPECT_EQ(ini.ReadSection("S", nullptr), 0);
    EXPECT_EQ(ini.EraseSection(nullptr), 0);
    EXPECT_EQ(ini.DeleteKey(nullptr, "k"), 0);
    EXPECT_EQ(ini.SectionHasKeys(nullptr), 0);
}

TEST_F(IniFileTest, DeleteKeyAndSectionResults)
{
    COptimizeIniFile ini(Path().c_str());
    ini.WriteString("S", "k", "v", 0);
    // The two misses differ: a missing section counts as success, a missing key in an existing
    // section does not.
    EXPECT_EQ(ini.DeleteKey("Nope", "k"), 1);
    EXPECT_EQ(ini.DeleteKey("S", "other"), 0);
    EXPECT_EQ(ini.DeleteKey("s", "K"), 1);
    EXPECT_EQ(ini.SectionHasKeys("S"), 0);
    IniStringList sections;
    ini.ReadSections(&sections);
    // Deleting the last key leaves the section itself behind, without keys; it takes EraseSection
    // to remove it.
    EXPECT_EQ(sections, IniStringList{"S"});
    EXPECT_EQ(ini.EraseSection("S"), 1);
    EXPECT_EQ(ini.EraseSection("S"), 0);
}

TEST_F(IniFileTest, SectionListsInMapOrder)
{
    COptimizeIniFile ini(Path().c_str());
    ini.WriteString("S", "b", "2", 0);
    ini.WriteString("S", "A", "1", 0);
    IniStringList names, lines;
    ini.ReadSection("S", &names);
    ini.ReadSectionValues("S", &lines);
    // "b" was written first but "A" leads, as keys are ordered by name without regard to case.
    EXPECT_EQ(names, (IniStringList{"A", "b"}));
    EXPECT_EQ(lines, (IniStringList{"A=1", "b=2"}));
    // The list still holds two names here, so this also shows that a missing section empties it.
    ini.ReadSection("Missing", &names);
    EXPECT_TRUE(names.empty());
}

TEST_F(IniFileTest, ErasingEverythingLeavesTheFileAlone)
{
    WriteFile(Path(), "[S]\nk=v\n");
    COptimizeIniFile ini(Path().c_str());
    ini.EraseSection("S");
    // With no sections left the save reports success but writes nothing, so a caller cannot empty
    // a file this way. The line ends stay LF, which a rewrite would have turned into CR LF.
    EXPECT_EQ(ini.UpdateFile(), kIniOk);
    EXPECT_EQ(ReadFile(Path()), "[S]\nk=v\n");
}

TEST_F(IniFileTest, ReadOnlyFileIsNeverReplaced)
{
    WriteFile(Path(), "[S]\nk=v\n");
    // Replacing a file by renaming another over it depends on the rights of the folder, not of the
    // file, so these bits alone would not prevent it; the class has to look at the file itself.
    chmod(Path().c_str(), 0444);
    COptimizeIniFile ini(Path().c_str());
    EXPECT_EQ(ini.IsReadOnly(), 1);
    ini.WriteString("S", "k", "new", 0);
    EXPECT_EQ(ini.UpdateFile(), kIniFailed);
    EXPECT_EQ(ReadFile(Path()), "[S]\nk=v\n");
}

TEST_F(IniFileTest, SaveReplacesAtomicallyAndKeepsPermissions)
{
    WriteFile(Path(), "[S]\nk=v\n");
    // 0640 is neither the usual 0644 of a new file nor the 0600 of a mkstemp file, so permissions
    // not carried over would show.
    chmod(Path().c_str(), 0640);
    {
        // Nothing calls UpdateFile here: with the third argument 1 the object saves itself when
        // the block ends.
        COptimizeIniFile ini(Path().c_str(), 1, 1, 0);
        ini.WriteString("S", "k", "w", 0);
    }
    EXPECT_EQ(ReadFile(Path()), "[S]\r\nk=w\r\n");
    struct stat st {};
    stat(Path().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Counts what is left in the folder, where only the target should remain.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.Path()))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1) << "no temporary file left beside the target";
}

TEST_F(IniFileTest, MissingFolderMakesUpdateFail)
{
    std::string path = dir.File("no/such/a.ini");
    COptimizeIniFile ini(path.c_str());
    // The write only changes memory, so the missing folder comes to light at UpdateFile.
    ini.WriteString("S", "k", "v", 0);
    EXPECT_EQ(ini.UpdateFile(), kIniFailed);
}

TEST_F(IniFileTest, OverlongValuesAreCutAndReported)
{
    COptimizeIniFile ini(Path().c_str());
    std::string longValue(300, 'x');
    EXPECT_EQ(ini.WriteString("S", "k", longValue.c_str(), 0), kIniTruncated);
    // The cut value is stored, not refused, so kIniTruncated means a shortened text is now in
    // place.
    EXPECT_EQ(std::string(ini.ReadString("S", "k", nullptr, 0)), std::string(kIniMaxValueBytes, 'x'));
    // A double-byte character across the limit is not split.
    std::string gbk = std::string(253, 'a') + Gbk("中文");
    // The first double-byte character fills bytes 254 and 255 and the limit falls between them. It
    // is dropped whole, which leaves 253 bytes, since half a character would garble the text.
    EXPECT_EQ(ini.WriteString("S", "g", gbk.c_str(), 0), kIniTruncated);
    EXPECT_EQ(std::string(ini.ReadString("S", "g", nullptr, 0)), std::string(253, 'a'));
    // A long value in a file is kept whole and cut only when read.
    WriteFile(Path("long.ini"), "[S]\nk=" + std::string(400, 'y') + "\n");
    COptimizeIniFile fromFile(Path("long.ini").c_str());
    EXPECT_EQ(std::strlen(fromFile.ReadString("S", "k", nullptr, 0)), kIniMaxValueBytes);
    EXPECT_TRUE(fromFile.LastReadTruncated());
    // Saved after the read on purpose: had the read shortened the stored value too, the 400
    // characters would be missing from the file.
    fromFile.UpdateFile();
    EXPECT_NE(ReadFile(Path("long.ini")).find(std::string(400, 'y')), std::string::npos);
}

TEST_F(IniFileTest, OverlongPathIsRefused)
{
    std::string path = dir.Path() + "/" + std::string(300, 'p') + ".ini";
    COptimizeIniFile ini(path.c_str());
    EXPECT_FALSE(ini.HasValidPath());
    // Without a usable path the object still works in memory; loading and saving are what fail. A
    // null path behaves alike on saving.
    EXPECT_EQ(ini.WriteString("S", "k", "v", 0), kIniOk);
    EXPECT_EQ(ini.UpdateFile(), kIniFailed);
    EXPECT_EQ(ini.LoadFromFile(path.c_str()), 0);
    COptimizeIniFile none(nullptr);
    EXPECT_EQ(none.UpdateFile(), kIniFailed);
}

TEST_F(IniFileTest, DirectoryOrGarbageIsNoFile)
{
    COptimizeIniFile folder(dir.Path().c_str());
    EXPECT_EQ(folder.LoadFromFile(dir.Path().c_str()), 0);
    std::string garbage;
    // The multiplier is odd, so the low byte runs through all 256 values in every 256 steps, NUL,
    // brackets and line ends among them.
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 7919) & 0xFF);
    WriteFile(Path(), garbage);
    COptimizeIniFile ini(Path().c_str());
    IniStringList sections;
    ini.ReadSections(&sections);  // whatever it found, it did not crash
    SUCCEED();
}

TEST_F(IniFileTest, EncipheredFileRoundTrips)
{
    {
        COptimizeIniFile ini(Path().c_str(), 1, 0, 1);
        ini.WriteString("Secret", "Key", "value", 0);
        ASSERT_EQ(ini.UpdateFile(), kIniOk);
    }
    std::string onDisk = ReadFile(Path());
    // Base64 has no '[', and the text is written as a single line, so neither character may turn
    // up.
    EXPECT_EQ(onDisk.find('['), std::string::npos);
    EXPECT_EQ(onDisk.find('\n'), std::string::npos);
    COptimizeIniFile back(Path().c_str(), 1, 0, 1);
    EXPECT_STREQ(back.ReadString("Secret", "Key", nullptr, 0), "value");
}

TEST_F(IniFileTest, EncipheredFileNeedsTheSameKey)
{
    {
        COptimizeIniFile ini(Path().c_str(), 1, 0, 1);
        ini.WriteString("Secret", "Key", "value", 0);
        ini.UpdateFile();
    }
    IniCipherKey other = GetIniCipherKey();
    // Flips the whole byte because DES ignores the lowest bit of each key byte; changing that bit
    // alone would leave the key the same in effect.
    other.key[0] ^= 0xFF;
    // Must come before the next constructor, which loads and deciphers the file at once. The key
    // applies to the whole process, hence the reset further down before anything else is
    // enciphered.
    SetIniCipherKey(other);
    COptimizeIniFile wrongKey(Path().c_str(), 1, 0, 1);
    // OFB has no check of its own, so a wrong key yields garbage rather than an error; only the
    // missing value tells.
    EXPECT_STRNE(wrongKey.ReadString("Secret", "Key", nullptr, 0), "value");
    ResetIniCipherKey();
    WriteFile(Path("bad.ini"), "not base64 ***");
    COptimizeIniFile bad(Path("bad.ini").c_str(), 0, 0, 1);
    EXPECT_EQ(bad.LoadFromFile(Path("bad.ini").c_str()), 0);
    IniStringList sections;
    bad.ReadSections(&sections);
    EXPECT_TRUE(sections.empty());
    // What could not be read is not overwritten.
    EXPECT_TRUE(bad.LoadFailed());
    bad.WriteString("S", "k", "v", 0);
    // The failed load blocks the save even though a value was written since. Otherwise a file that
    // could not be deciphered would be replaced by this one key.
    EXPECT_EQ(bad.UpdateFile(), kIniFailed);
    EXPECT_EQ(ReadFile(Path("bad.ini")), "not base64 ***");
}

TEST_F(IniFileTest, WrittenFileReadsEqualWithConfigparser)
{
    if (!HaveTool("python3") || !HaveTool("iconv"))
        GTEST_SKIP() << "python3 or iconv missing";
    {
        COptimizeIniFile ini(Path().c_str());
        // The text is passed as GBK bytes, the encoding of the file, and the dump turns it back
        // into UTF-8 for the comparison below.
        ini.WriteString("General", "Name", Gbk("模板 一").c_str(), 1);
        ini.WriteString("General", "Spaces", "  padded  ", 0);
        ini.WriteInteger("Numbers", "Count", 42);
        ini.WriteFloat("Numbers", "Width", 210.5);
        ini.WriteBool("Numbers", "Flag", 1);
        ini.WriteString("Numbers", "Empty", "", 0);
        ASSERT_EQ(ini.UpdateFile(), kIniOk);
    }
    int status = -1;
    std::string out = DumpGbkIni(Path(), &status);
    ASSERT_EQ(status, 0);
    // Keys written as Count, Width, Flag, Empty come out sorted, and the empty value keeps its
    // key.
    EXPECT_EQ(out, "General|Name|模板 一\nGeneral|Spaces|padded\n"
                   "Numbers|Count|42\nNumbers|Empty|\nNumbers|Flag|TRUE\nNumbers|Width|210.5\n");
    // and the class reads back what it wrote
    COptimizeIniFile back(Path().c_str());
    EXPECT_EQ(std::string(back.ReadString("General", "Name", nullptr, 1)), Gbk("模板 一"));
    // Blanks around a value do not survive the file, so callers cannot rely on them.
    EXPECT_STREQ(back.ReadString("General", "Spaces", nullptr, 0), "padded");
    EXPECT_EQ(back.ReadInteger("Numbers", "Count", 0), 42);
    EXPECT_DOUBLE_EQ(back.ReadFloat("Numbers", "Width", 0), 210.5);
}

}  // namespace
