/*
 * Pins down how INI text is read and how INI files are changed. The readers work on text already
 * in memory, which ReadWholeFile loads and FreeFileBuffer releases, while the writers take a path
 * and change the file itself. The expected file contents are compared byte for byte, because the
 * place of a new key, the line ends and the blanks are part of the rules. Later tests cover
 * refused writes, files shared with crudini, very large and binary files, and two threads writing
 * to one file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "MainIni.h"
#include "RulesTestSupport.h"

namespace {

class MainIni : public TempFolderTest {};

// The buffer starts as "untouched", so a reader that returns without writing a value can be told
// from one that delivered the default. Values over 63 characters would not fit.
std::string Get(const char* section, const char* key, const std::string& text, const char* def = "DEF")
{
    char value[64] = "untouched";
    IniGetString(section, key, value, sizeof value, def, text.c_str());
    return value;
}

// Section and key names match without regard to case, but a blank before "=" belongs to the key
// and a blank after it to the value: "Key = value" is found as "Key " with " value". The first
// match wins, yet a section that appears twice is searched on when its first part lacks the key. A
// header without "]" ends at its line end.
TEST_F(MainIni, LookupRulesOfTheText)
{
    struct Case {
        const char* text;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"[Option]\r\nIgnoreSkip=1\r\n", "Option", "ignoreskip", "1"},
        {"[Option]\r\nIgnoreSkip=1\r\n", "Option", "IgnoreSkipX", "DEF"},
        {"[S]\r\nKey = value\r\n", "S", "Key", "DEF"},
        {"[S]\r\nKey = value\r\n", "S", "Key ", " value"},
        {"[Job]\r\nJobHistoryCount=3\r\n", "JobHistory", "JobHistoryCount", "DEF"},
        {"[S]\r\n;K=1\r\n", "S", "K", "DEF"},
        {"[S]\r\n=1\r\nK=2", "S", "K", "2"},
        {"[S] K=same line\r\n", "S", "K", "same line"},
        {"[S]\r\nA=1\r\n[S]\r\nK=second\r\n", "S", "K", "second"},
        {"[S]\r\nK=first\r\n[S]\r\nK=second\r\n", "s", "k", "first"},
        {"[T]\r\nK=t\r\n[S]\r\nX=1\r\n", "S", "K", "DEF"},
        {"[S]\nK=\xff\xfe end", "S", "K", "\xff\xfe end"},
        {"[S", "S", "K", "DEF"},
        {"[S\nK=1\n", "S", "K", "1"},
        {"[T\n[S]\nK=2\n", "S", "K", "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.section, c.key, c.text), c.expected) << c.text;
}

// Numbers are read as far as their digits go, so "42abc" gives 42 and "letters" gives 0. The
// default of 9 comes back when the key is missing or the text is null, not when the value is
// unreadable. In the same way "yes" gives false although the default is true.
TEST_F(MainIni, TypedReadersAndNullText)
{
    std::string text = "[N]\r\nI=42abc\r\nNeg=-7\r\nB1=TRUE\r\nB2=true\r\nB3=1\r\nB4=yes\r\nR=2.5\r\nL=letters\r\n";
    EXPECT_EQ(IniGetInt("N", "I", 9, text.c_str()), 42);
    EXPECT_EQ(IniGetInt("N", "Neg", 9, text.c_str()), -7);
    EXPECT_EQ(IniGetInt("N", "L", 9, text.c_str()), 0);
    EXPECT_EQ(IniGetInt("N", "Missing", 9, text.c_str()), 9);
    EXPECT_EQ(IniGetInt("N", "I", 9, nullptr), 9);
    EXPECT_TRUE(IniGetBool("N", "B1", false, text.c_str()));
    EXPECT_TRUE(IniGetBool("N", "B2", false, text.c_str()));
    EXPECT_TRUE(IniGetBool("N", "B3", false, text.c_str()));
    EXPECT_FALSE(IniGetBool("N", "B4", true, text.c_str()));
    EXPECT_DOUBLE_EQ(IniGetReal("N", "R", 0, text.c_str()), 2.5);
    char value[8] = "keep";
    // With null text not even the default "D" is copied: the call returns 0 and the buffer keeps
    // what it had.
    EXPECT_EQ(IniGetString("N", "I", value, sizeof value, "D", nullptr), 0);
    EXPECT_STREQ(value, "keep");
    // A buffer of 4 takes three characters and the closing zero. A cut value still counts as
    // found, so the result is 1.
    EXPECT_EQ(IniGetString("N", "L", value, 4, nullptr, text.c_str()), 1);
    EXPECT_STREQ(value, "let");
}

TEST_F(MainIni, WritesAsTheRulesSay)
{
    std::string path = Path("w.ini");
    ASSERT_EQ(IniWriteString("S", "K", "V", path.c_str()), 1);
    EXPECT_EQ(ReadFile(path), "[S]\r\nK=V\r\n");
    ASSERT_EQ(IniWriteString("S", "New", "N", path.c_str()), 1);
    // A new key goes directly below its section header, ahead of the older keys, while a changed
    // key keeps its place.
    EXPECT_EQ(ReadFile(path), "[S]\r\nNew=N\r\nK=V\r\n");
    ASSERT_EQ(IniWriteString("S", "K", "longer value", path.c_str()), 1);
    EXPECT_EQ(ReadFile(path), "[S]\r\nNew=N\r\nK=longer value\r\n");
    ASSERT_EQ(IniWriteString("T", "A", "1", path.c_str()), 1);
    // A new section is added at the end with an empty line before it.
    EXPECT_EQ(ReadFile(path), "[S]\r\nNew=N\r\nK=longer value\r\n\r\n[T]\r\nA=1\r\n");
    WriteFile(Path("header.ini"), "[S");
    ASSERT_EQ(IniWriteString("S", "K", "v", Path("header.ini").c_str()), 1);
    // The unclosed header is accepted as section S, as the reader does. It gets a line end but no
    // bracket, and no second section is added.
    EXPECT_EQ(ReadFile(Path("header.ini")), "[S\r\nK=v\r\n");
    WriteFile(Path("noend.ini"), "[S]\r\nK=old");
    ASSERT_EQ(IniWriteString("S", "K", "new", Path("noend.ini").c_str()), 1);
    // The old last line had no line end, and replacing its value does not add one.
    EXPECT_EQ(ReadFile(Path("noend.ini")), "[S]\r\nK=new");
    // A broken header above does not hide a section the writer adds.
    WriteFile(Path("broken.ini"), "[S=2\n;c=1\n[C\n");
    ASSERT_EQ(IniWriteString("S", "K", "v", Path("broken.ini").c_str()), 1);
    char* text0 = nullptr;
    size_t length0 = 0;
    ASSERT_EQ(ReadWholeFile(Path("broken.ini").c_str(), &text0, &length0), 1);
    EXPECT_EQ(Get("S", "K", text0), "v");
    FreeFileBuffer(&text0);
    IniWriteReal("R", "A", 2.5, path.c_str());
    IniWriteBool("R", "B", false, path.c_str());
    IniWriteInt("R", "C", -12, path.c_str());
    std::string text = ReadFile(path);
    EXPECT_NE(text.find("A=2.5\r\n"), std::string::npos);
    EXPECT_NE(text.find("B=FALSE\r\n"), std::string::npos);
    EXPECT_NE(text.find("C=-12\r\n"), std::string::npos);
}

TEST_F(MainIni, ValuesWithLineBreaksAreRefusedAndFailedWritesLoseNothing)
{
    std::string path = Path("safe.ini");
    WriteFile(path, "[S]\r\nK=V\r\n");
    // Written as it stands, this value would read back as a new section with a key of its own. The
    // call returns 0 and leaves the file as it was; a key containing "=" is refused likewise.
    EXPECT_EQ(IniWriteString("S", "K", "a\r\n[Evil]\r\nX=1", path.c_str()), 0);
    EXPECT_EQ(IniWriteString("S", "K=", "v", path.c_str()), 0);
    EXPECT_EQ(ReadFile(path), "[S]\r\nK=V\r\n");
    // A folder that takes no new file: the old file stays whole (root writes anyway).
    if (::geteuid() != 0) {
        // The file itself stays writable and just its folder takes no new entries, so the refusal
        // shows that a write needs to create a file beside the old one.
        std::filesystem::permissions(Dir(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_EQ(IniWriteString("S", "K", "changed", path.c_str()), 0);
        // The rights have to come back before the next step, which creates a folder here.
        std::filesystem::permissions(Dir(), std::filesystem::perms::owner_all);
        EXPECT_EQ(ReadFile(path), "[S]\r\nK=V\r\n");
    }
    std::filesystem::create_directory(Path("dir.ini"));
    EXPECT_EQ(IniWriteString("S", "K", "V", Path("dir.ini").c_str()), 0);
}

TEST_F(MainIni, FilesCrudiniWroteAndReads)
{
    if (!HaveTool("crudini"))
        GTEST_SKIP() << "crudini missing";
    std::string path = Path("c.ini");
    ASSERT_EQ(Run("crudini --set '" + path + "' PrintMessage MessageType 6"), 0);
    ASSERT_EQ(Run("crudini --set '" + path + "' PrintMessage CurrentTime 123"), 0);
    char* text = nullptr;
    size_t length = 0;
    ASSERT_EQ(ReadWholeFile(path.c_str(), &text, &length), 1);
    // crudini writes "key = value": the key is read with its blank, as the rules say.
    EXPECT_EQ(IniGetInt("PrintMessage", "MessageType ", -1, text), 6);
    FreeFileBuffer(&text);
    EXPECT_EQ(text, nullptr);
    IniWriteString("PrintMessage", "Ours", "7", path.c_str());
    // crudini must find the key written without blanks and also still find its own key, so a write
    // leaves the lines of the other tool usable.
    EXPECT_EQ(RunOutput("crudini --get '" + path + "' PrintMessage Ours"), "7\n");
    EXPECT_EQ(RunOutput("crudini --get '" + path + "' PrintMessage MessageType"), "6\n");
}

TEST_F(MainIni, HostileFilesNeverStopAReader)
{
    std::string big(10 * 1024 * 1024, 'x');
    WriteFile(Path("big.ini"), "[S]\r\nK=" + big + "\r\n");
    char* text = nullptr;
    size_t length = 0;
    ASSERT_EQ(ReadWholeFile(Path("big.ini").c_str(), &text, &length), 1);
    char value[32];
    EXPECT_EQ(IniGetString("S", "K", value, sizeof value, nullptr, text), 1);
    // A buffer of 32 holds 31 characters and the closing zero, however long the value in the file
    // is.
    EXPECT_EQ(std::string(value), std::string(31, 'x'));
    FreeFileBuffer(&text);
    std::string binary;
    // 37 is odd, so the low byte of i * 37 runs through all 256 values in 256 steps, and 4096
    // steps do that 16 times. The data therefore contains zeros, line breaks and brackets.
    for (int i = 0; i < 4096; ++i)
        binary.push_back(static_cast<char>(i * 37));
    WriteFile(Path("bin.ini"), binary);
    ASSERT_EQ(ReadWholeFile(Path("bin.ini").c_str(), &text, &length), 1);
    // The length has to count the zero bytes too; measuring the text up to its first zero would
    // stop at once, as the first byte is 0.
    EXPECT_EQ(length, binary.size());
    IniGetInt("S", "K", 0, text);
    FreeFileBuffer(&text);
    // Opening a FIFO for reading normally waits until someone writes to it. Both calls must return
    // 0 here instead of hanging.
    ASSERT_EQ(Run("mkfifo '" + Path("fifo.ini") + "'"), 0);
    EXPECT_EQ(ReadWholeFile(Path("fifo.ini").c_str(), &text, &length), 0);
    EXPECT_EQ(IniWriteString("S", "K", "V", Path("fifo.ini").c_str()), 0);
}

// A write reads the file, changes it and puts it back. If two writers overlapped in that, the
// later one would drop the key the other had just added, so finding all 80 keys shows that the
// writes take turns.
TEST_F(MainIni, TwoWritersLoseNoKey)
{
    std::string path = Path("shared.ini");
    auto writer = [&](const char* prefix) {
        for (int i = 0; i < 40; ++i) {
            std::string key = std::string(prefix) + std::to_string(i);
            IniWriteString("S", key.c_str(), "v", path.c_str());
        }
    };
    std::thread a(writer, "A"), b(writer, "B");
    a.join();
    b.join();
    std::string text = ReadFile(path);
    for (int i = 0; i < 40; ++i) {
        // The line break in front and "=v" behind tie the match to one whole key, so A1 is not
        // taken for found because A10 is there.
        EXPECT_NE(text.find("\nA" + std::to_string(i) + "=v"), std::string::npos) << i;
        EXPECT_NE(text.find("\nB" + std::to_string(i) + "=v"), std::string::npos) << i;
    }
}

}  // namespace
