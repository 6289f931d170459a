// The job log: its line form, the cut of long messages and a later job's log
// replacing an earlier one's.
#include <fstream>
#include <sstream>
#include <string>

#include "JobLog.h"
#include "PrintTestSupport.h"
#include "platform/CodePage.h"

namespace {

// Binary mode keeps the CR of each CR LF, which the checks look for. A file that can't be opened
// gives an empty string, not an error.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST_F(PrintTest, LogLinesAreStampedCutAndInTheAnsiPage)
{
    const std::string path = Path("out/job.log");
    {
        CLog log;
        ASSERT_TRUE(log.Open(path));
        log.Write("开始打印第%d页...", 3);
        log.WriteText(std::string(5000, 'x').c_str());
        // WriteText takes no arguments to format, so the percent signs must reach the file as they
        // are.
        log.WriteText("%s%n not a format");
        log.Close(true);
    }
    const std::string text = ReadAll(path);
    std::istringstream lines(text);
    std::string first, second, third;
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, third);
    // "YYYY-MM-DD HH:MM:SS " then the message, then CR LF.
    ASSERT_GE(first.size(), 21u);
    EXPECT_EQ(first[4], '-');
    EXPECT_EQ(first[19], ' ');
    EXPECT_EQ(first.back(), '\r');
    // 21 is the stamp's 20 characters plus the CR, so only the message is compared.
    EXPECT_EQ(first.substr(20, first.size() - 21), *platform::Utf16ToAnsi(u"开始打印第3页..."));
    EXPECT_EQ(second.size(), 20u + 1023u + 1u);
    EXPECT_EQ(third.substr(20), "%s%n not a format\r");
}

TEST_F(PrintTest, SecondJobOfAnOutputReplacesTheFirstLog)
{
    const std::string book = Path("out/same.quir");
    for (int job = 0; job < 2; ++job) {
        auto settings = Settings(book);
        CPrnQUIRDoc* doc = Begin(*settings);
        doc->WriteLog(job == 0 ? "first job" : "second job");
        CPrnPage* page = doc->NewPage(0, 0, 100, 100);
        page->StartPage();
        page->EndPage();
        if (job == 1) {
            m_builder->DeleteDocument(doc);  // unsaved: the log stays
        }
    }
    const std::string text = ReadAll(book + ".log");
    // An empty text would pass this check too; the next one proves that the log was there.
    EXPECT_EQ(text.find("first job"), std::string::npos) << text;
    EXPECT_NE(text.find("second job"), std::string::npos) << text;
}
