// The per-user print job settings file and the print lock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/TempNames.h"
#include "printjob/PrintJobSettings.h"

namespace {

// Checks the settings file and the lock against a real file system. Each test gets its own
// XDG_RUNTIME_DIR, from which the paths under test are derived, so the user's settings are not
// touched and no test sees another's file. The raw text is read back beside ReadPrintConfig, since
// a removed key and an empty one look alike through the reader.
class PrintJobSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        m_folder = platform::CreateTempFolder("", "jobsettings", ec);
        ASSERT_FALSE(m_folder.empty());
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_old = old ? old : "";
        ::setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    std::string m_folder, m_old;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST_F(PrintJobSettingsTest, FolderIsPrivateToTheUser)
{
    std::error_code ec;
    const std::string path = printjob::PrintJobSettingsPath(ec);
    ASSERT_FALSE(path.empty()) << ec.message();
    // The first Dravo comes from PrivateTempFolder, PRINTERS/Dravo from PrintJobFolder.
    EXPECT_EQ(path, m_folder + "/Dravo/PRINTERS/Dravo/QUIRPRINTER.ini");
    struct stat info {};
    ASSERT_EQ(::stat((m_folder + "/Dravo/PRINTERS/Dravo").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(PrintJobSettingsTest, WritesEveryKeyAndRemovesEmptyOnes)
{
    std::error_code ec;
    const std::string path = printjob::PrintJobSettingsPath(ec);
    printjob::PrintConfig first;
    first.srcFile = u"a.doc";
    first.destFile = u"/home/u/a.quir";
    first.tplName = u"QUIR";
    first.wordInfoFile = u"/tmp/a.xml";
    first.jobId = 12345;
    first.pptWidth = 254;
    ASSERT_EQ(printjob::WritePrintConfig(path, first), 0);
    // Leaves out srcFile, wordInfoFile and pptWidth, which the first write had set: their keys
    // must go, not keep the old values.
    printjob::PrintConfig second;
    second.destFile = u"/home/u/b.quir";
    second.jobId = 19999;
    second.title = u"Title";
    ASSERT_EQ(printjob::WritePrintConfig(path, second), 0);
    ASSERT_EQ(printjob::WriteDocInfo(path, second), 0);
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.find("WordInfoFile"), std::string::npos) << text;
    EXPECT_EQ(text.find("PPT_Width"), std::string::npos) << text;
    const auto read = printjob::ReadPrintConfig(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->destFile, u"/home/u/b.quir");
    EXPECT_TRUE(read->srcFile.empty());
    EXPECT_EQ(read->jobId, 19999);
    EXPECT_EQ(read->title, u"Title");
    EXPECT_FALSE(read->pptWidth);
    // The text form is checked as well as the number, as the six decimals are part of the file's
    // format.
    first.pptHeight = 190.5;
    ASSERT_EQ(printjob::WritePrintConfig(path, first), 0);
    EXPECT_NE(ReadAll(path).find("PPT_Height=190.500000"), std::string::npos);
    EXPECT_DOUBLE_EQ(printjob::ReadPrintConfig(path)->pptHeight.value_or(0), 190.5);
}

// A path without a file gives a config without values, but a folder in the file's place gives none
// at all.
TEST_F(PrintJobSettingsTest, MissingFileIsEmptyAndAFolderIsRefused)
{
    std::error_code ec;
    const std::string path = printjob::PrintJobSettingsPath(ec);
    const auto missing = printjob::ReadPrintConfig(path);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->jobId);
    ::mkdir(path.c_str(), 0700);
    EXPECT_FALSE(printjob::ReadPrintConfig(path));
}

// Both holders are in one process: this works because each Acquire opens the file anew and flock
// tells the two apart.
TEST_F(PrintJobSettingsTest, LockHasOneHolder)
{
    std::error_code ec;
    auto first = printjob::PrintLock::Acquire(1000, ec);
    ASSERT_TRUE(first) << ec.message();
    EXPECT_FALSE(printjob::PrintLock::Acquire(100, ec));
    EXPECT_EQ(ec, std::errc::timed_out);
    // Destroys the lock, which closes its descriptor; the next Acquire then succeeds at once.
    first.reset();
    EXPECT_TRUE(printjob::PrintLock::Acquire(100, ec));
}
