// The job log's plain form (the Word structure library's extraction log):
// message bytes and CR LF, always GBK, cut at 1023 bytes on a character, on a
// file its owner opened and keeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "joblog/JobLog.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class JobLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        m_folder = platform::CreateTempFolder("", "joblog", ec);
        ASSERT_FALSE(m_folder.empty());
        m_page = platform::GetAnsiCodePage();
    }
    void TearDown() override
    {
        platform::SetAnsiCodePage(m_page);
        std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    std::string m_folder;
    unsigned m_page = 936;
};

}  // namespace

TEST_F(JobLogTest, PlainLinesAreTheMessageBytesInGbk)
{
    // Another ANSI page for the process: the plain form stays GBK.
    ASSERT_TRUE(platform::SetAnsiCodePage(1252));
    const std::string path = m_folder + "/extract.log";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    {
        CLog log(CLogForm::Plain);
        log.Attach(fd);
        log.Write("读取大纲信息成功！共%d项", 12);
        log.Write("%s", "second");
        // Attached: destroying the log leaves the file open.
    }
    EXPECT_NE(::fcntl(fd, F_GETFD), -1);
    ::close(fd);
    const std::string gbk = *platform::Utf16ToCodePage(936, u"读取大纲信息成功！共12项");
    EXPECT_EQ(ReadAll(path), gbk + "\r\nsecond\r\n");
}

TEST_F(JobLogTest, LongPlainMessagesAreCutOnACharacter)
{
    const std::string path = m_folder + "/long.log";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    CLog log(CLogForm::Plain);
    log.Attach(fd);
    // One ASCII byte, then 700 two-byte characters: 1401 bytes.
    std::string message = "x";
    for (int k = 0; k < 700; ++k)
        message += "中";
    log.WriteText(platform::Utf16ToCodePage(936, *platform::Utf8ToUtf16(message))->c_str());
    log.WriteText(std::string(5000, 'y').c_str());
    log.Close(true);
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "Close leaves an attached file open";
    ::close(fd);
    const std::string text = ReadAll(path);
    const size_t end = text.find("\r\n");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(end, 1023u);  // 1 + 511 characters of 2 bytes
    EXPECT_EQ(text.substr(end + 2), std::string(1023, 'y') + "\r\n");
}

TEST_F(JobLogTest, WithoutAFileNothingIsWritten)
{
    CLog log(CLogForm::Plain);
    log.Write("nothing %d", 1);
    log.Attach(-1);
    log.WriteText("nothing");
    EXPECT_FALSE(log.IsOpen());
}
