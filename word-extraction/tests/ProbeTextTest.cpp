// Text services of the Word structure library: UTF-8 narrow copies,
// bounded copies, ANSI arrays, the data folder and the options file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "ProbeText.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"

namespace {

// Each test gets its own temporary folder, and both environment variables are pointed into it, so
// the folder lookups read a registry and a user folder the test controls. TearDown must put the
// old values back, because the environment is shared by every test in the process.
class ProbeFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        m_folder = platform::CreateTempFolder("", "probetext", ec);
        ASSERT_FALSE(m_folder.empty());
        // The old values are copied before setenv replaces them. A variable that was not set is
        // kept as nullopt, which is different from a set but empty one: TearDown unsets the first
        // and restores the second.
        for (const char* name : {"XDG_CONFIG_HOME", "DRAVO_REGISTRY"}) {
            const char* old = std::getenv(name);
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        ::setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
        ::setenv("DRAVO_REGISTRY", (m_folder + "/registry.ini").c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    void WriteRegistry(const std::string& where)
    {
        // The stream is a temporary, so it is flushed and closed at the end of the statement,
        // before the code under test opens the file. Opening truncates, so a second call in a test
        // replaces the earlier value.
        std::ofstream(m_folder + "/registry.ini")
            << "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=" << where << "\n";
    }
    std::string UserFolder() const { return m_folder + "/config/Korrind/Vemra Dravo/5.0/"; }

    std::string m_folder;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// A failed conversion becomes "?", which shows up as a plain mismatch in the comparison.
std::string Utf8(const char16_t* text)
{
    return platform::Utf16ToUtf8(text).value_or("?");
}

}  // namespace

TEST(ProbeText, NarrowTextIsAlwaysUtf8)
{
    CWideString value;
    ASSERT_TRUE(docinfo::AssignFromUtf8(value, "目录 Contents"));
    // The length counts UTF-16 units: 2 Chinese characters, 1 space and 8 letters make 11, while
    // the UTF-8 form has 15 bytes.
    EXPECT_EQ(value.GetLength(), 11);
    EXPECT_STREQ(docinfo::NarrowCopy(value), "目录 Contents");
    // GBK bytes are not UTF-8: refused, the value left empty.
    const std::string gbk = *platform::Utf16ToCodePage(936, u"中文");
    EXPECT_FALSE(docinfo::AssignFromUtf8(value, gbk.c_str()));
    EXPECT_TRUE(value.IsEmpty());
    // A null source counts as empty text and succeeds, unlike the refused bytes above, although
    // both leave the value empty.
    EXPECT_TRUE(docinfo::AssignFromUtf8(value, nullptr));
    EXPECT_TRUE(value.IsEmpty());
    CWideString a(u"ab"), b(u"cd");
    EXPECT_TRUE(docinfo::Concat(a, b) == u"abcd");
    EXPECT_TRUE(docinfo::Concat(a, u"x") == u"abx");
    EXPECT_TRUE(docinfo::Concat(a, static_cast<const char16_t*>(nullptr)) == u"ab");
}

TEST(ProbeText, BoundedCopies)
{
    // The capacity includes the terminator, so the result is the smallest of n, the source length
    // and capacity - 1. For n 20, "hello" and capacity 3 that is min(20, 5, 2) = 2, giving "he";
    // capacity 6 just fits all five characters.
    struct Case {
        int32_t n;
        const char16_t* source;
        int32_t capacity;
        int32_t result;
        const char* copied;
    } cases[] = {
        {5, u"hello world", 10, 5, "hello"}, {20, u"hello", 3, 2, "he"}, {20, u"hello", 6, 5, "hello"},
        {0, u"hello", 6, 0, ""},            {4, nullptr, 6, 0, ""},       {4, u"", 6, 0, ""},
    };
    for (const Case& c : cases) {
        char16_t buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(docinfo::CopyStringBounded(c.n, c.source, buffer, c.capacity), c.result) << c.copied;
        EXPECT_EQ(Utf8(buffer), c.copied);
    }
    char16_t one[1];
    // A null target or a capacity of 0 leaves no room even for a terminator and returns -1, which
    // keeps it apart from the 0 of an empty or null source.
    EXPECT_EQ(docinfo::CopyStringBounded(3, u"abc", nullptr, 5), -1);
    EXPECT_EQ(docinfo::CopyStringBounded(3, u"abc", one, 0), -1);
}

TEST(ProbeText, AnsiArrays)
{
    // The returned arrays belong to the caller and are released with delete[], hence the array
    // form of unique_ptr.
    std::unique_ptr<char[]> ansi(docinfo::WideToAnsi(u"第一章"));
    ASSERT_NE(ansi, nullptr);
    EXPECT_EQ(std::string(ansi.get()), *platform::Utf16ToAnsi(u"第一章"));
    std::unique_ptr<char16_t[]> wide(docinfo::AnsiToWide(ansi.get()));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(Utf8(wide.get()), "第一章");
    EXPECT_EQ(docinfo::WideToAnsi(nullptr), nullptr);
    EXPECT_EQ(docinfo::AnsiToWide(nullptr), nullptr);
    // A character the ANSI page lacks does not convert.
    std::unique_ptr<char[]> none(docinfo::WideToAnsi(u"\U0001F600"));
    EXPECT_EQ(none, nullptr);
}

TEST_F(ProbeFolders, AllUserExactlySelectsTheCommonFolder)
{
    struct Case {
        const char* value;
        bool common;
    } cases[] = {{"AllUser", true}, {"alluser", false}, {"ALLUSER", false}, {"User", false}};
    for (const Case& c : cases) {
        WriteRegistry(c.value);
        // The buffer starts uninitialised, so the call has to write a terminated string for each
        // registry value before Utf8 may read it.
        char16_t out[260];
        docinfo::GetUserDataFolder(out, 260);
        EXPECT_EQ(Utf8(out), c.common ? std::string(DRAVO_BIN_DIR) + "/" : UserFolder()) << c.value;
    }
}

TEST_F(ProbeFolders, OptionsPathIsLeftAloneWithoutACopy)
{
    // The user's data folder is the installation's: nothing to copy over an
    // existing file, and nothing from a folder that holds none.
    WriteRegistry("User");
    char16_t out[260] = u"untouched";
    docinfo::GetOptionsIniPath(out, 260);
    EXPECT_EQ(Utf8(out), "untouched");
    WriteRegistry("AllUser");
    docinfo::GetOptionsIniPath(out, 260);
    struct stat info {};
    // Whether the installation holds the options file depends on the machine, so the expected
    // result is chosen at run time.
    const bool installed = ::stat(DRAVO_BIN_DIR "/Sysdata/OfficeAddinParam.ini", &info) == 0;
    EXPECT_EQ(Utf8(out), installed ? UserFolder() + "Sysdata/OfficeAddinParam.ini" : "untouched");
    // With the user's file in place, a second call leaves the output alone.
    ::mkdir((m_folder + "/config").c_str(), 0700);
    // The user folder contains a space, so the shell command needs the quotes around each path.
    std::system(("mkdir -p '" + UserFolder() + "Sysdata' && touch '" + UserFolder() + "Sysdata/OfficeAddinParam.ini'").c_str());
    char16_t again[260] = u"untouched";
    docinfo::GetOptionsIniPath(again, 260);
    EXPECT_EQ(Utf8(again), "untouched");
}
