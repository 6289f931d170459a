/*
 * Checks the files the program keeps in its data folder: system settings, templates, the file
 * history map and the logs. DataFolderTest redirects the environment, then the tests write files
 * as a user or another tool might and compare what the program reads, lists or writes back. Much
 * of it is about what must not happen: no file created by a mere read, no template path outside
 * its folder, no characters replaced by question marks and no user's log overwritten.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "JobLog.h"
#include "JobStartRecord.h"
#include "MainFolders.h"
#include "MainIni.h"
#include "RulesTestSupport.h"
#include "TemplateLists.h"
#include "mesloc/Mesloc.h"
#include "platform/CodePage.h"
#include "settings_env/TemplateMap.h"

namespace {

// Bytes that are not valid UTF-8 come out as an empty string.
std::u16string U8(const std::string& s) { return platform::Utf8ToUtf16(s).value_or(u""); }

class StoredFiles : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        // The expected texts, such as "Start up", are in this language, so it is set before each
        // test.
        SetLanguage(1);
    }
    void WriteSysParam(const std::string& text) { WriteFile(Data() + "Sysdata/SysParam.ini", text); }
};

// Text for registry.ini, with the key path as the section name. The doubled backslashes are single
// ones in the file.
constexpr char kPerUser[] = "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n";

TEST_F(StoredFiles, ProcessLimitAndFolders)
{
    WriteFile(Path("registry.ini"), kPerUser);
    EXPECT_EQ(GetConvertProcessLimit(), 100);
    EXPECT_FALSE(std::filesystem::exists(Data() + "Sysdata/SysParam.ini"));
    WriteSysParam("[ConvertPrcoessInfo]\r\nProcessLimit=3\r\n");
    EXPECT_EQ(GetConvertProcessLimit(), 3);
    // A value that is not a number gives 0, while a missing file, section or key gives the default
    // of 100.
    WriteSysParam("[ConvertPrcoessInfo]\r\nProcessLimit=abc\r\n");
    EXPECT_EQ(GetConvertProcessLimit(), 0);
    WriteSysParam("[Other]\r\nProcessLimit=3\r\n");
    EXPECT_EQ(GetConvertProcessLimit(), 100);
    EXPECT_EQ(GetRoamingDataFolder(), U8(Data()));
    EXPECT_EQ(GetWorkFolder(), U8(Path("runtime") + "/Dravo/"));
    EXPECT_EQ(LoadUIText(277), u"Start up");
}

TEST_F(StoredFiles, PerUserInstallationsListTheirBuiltInTemplates)
{
    WriteFile(Path("registry.ini"), kPerUser);
    std::vector<TemplateListEntry> list;
    LoadTemplateList(list);
    EXPECT_TRUE(list.empty());
    WriteFile(Data() + "ParamTPL/QUIR.tpdx", "[GeneralInformation]\r\nParameterTemplateName=Standard\r\n");
    WriteFile(Data() + "ParamTPL/QUIRM.tpdx", "[GeneralInformation]\r\n");
    WriteFile(Data() + "ParamTPL/A.tplx", "[GeneralInformation]\r\nParameterTemplateName=A\r\nQUIRFileType=2\r\n");
    WriteFile(Data() + "ParamTPL/B.tplx", "[GeneralInformation]\r\nParameterTemplateName=B\r\n");
    WriteFile(Data() + "ParamTPL/C.tpl", "");
    list.clear();
    LoadTemplateList(list);
    // Five files give four entries, because C.tpl is not listed. The two .tpdx files come first,
    // and QUIRM, which has no name inside, is listed under its file name.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, u"Standard");
    EXPECT_EQ(list[0].kind, 1);
    EXPECT_EQ(list[1].name, u"QUIRM");
    EXPECT_EQ(list[1].kind, 3);
    // A and B are looked up by name because the order of files in a folder is not fixed.
    std::map<std::u16string, int> kinds{{list[2].name, list[2].kind}, {list[3].name, list[3].kind}};
    EXPECT_EQ(kinds[u"A"], 2);
    EXPECT_EQ(kinds[u"B"], 4);
    EXPECT_EQ(GetTemplateQUIRFileType(U8(Data() + "ParamTPL/A.tplx")), 2);
    // A template that cannot be found counts as type 1.
    EXPECT_EQ(GetTemplateQUIRFileType(U8(Data() + "ParamTPL/none.tplx")), 1);
}

TEST_F(StoredFiles, TemplatePathsStayInTheTemplateFolder)
{
    EXPECT_EQ(GetUserTemplatePath(u"Law/Tax"), U8(Data() + "ParamTPL/LawTax.tplx"));
    // Names whose file would begin with "." (hidden, or "..") are refused.
    EXPECT_EQ(RenamedTemplatePath(u"../x"), u"");
    EXPECT_EQ(RenamedTemplatePath(u"/"), u"");
    EXPECT_EQ(RenamedTemplatePath(u"../.."), u"");
    EXPECT_EQ(RenamedTemplatePath(u".z"), u"");
    // Slashes are dropped before the name is judged: this one becomes "a....x", which begins with
    // a letter and stays in the folder. "../x" becomes "..x" and is refused, and a backslash is
    // refused outright.
    EXPECT_EQ(RenamedTemplatePath(u"a/../../x"), U8(Data() + "ParamTPL/a....x.tplx"));
    EXPECT_EQ(RenamedTemplatePath(u".."), u"");
    EXPECT_EQ(RenamedTemplatePath(u"a\\b"), u"");
}

TEST_F(StoredFiles, FileHistoryRoundTripAndConfigparserFiles)
{
    std::string map = Data() + "ParamTPL/dirtpl.map";
    FileHistoryRecord record;
    LoadFileHistory(record);
    EXPECT_TRUE(record.QUIRTpl.empty());
    EXPECT_EQ(GetLastQUIRTemplate(), u"QUIR");
    // A file as python's configparser writes it: "key = value" lines.
    ASSERT_EQ(Run("python3 -c \"import configparser,sys; c=configparser.ConfigParser(); c.optionxform=str; "
                  "c['FileHistory']={'Directory':'/srcdir'}; c.write(open(sys.argv[1],'w'), space_around_delimiters=False)\" '" +
                  map + "'"),
              0);
    // The file holds only Directory. The two font folders fall back to defaults, while the other
    // missing values come back empty.
    LoadFileHistory(record);
    EXPECT_EQ(record.Directory, u"/srcdir");
    EXPECT_EQ(record.DstDirectory, u"");
    EXPECT_EQ(record.ResetFontDir, u"C:\\ResetFont\\");
    EXPECT_EQ(record.AddFontDir, u"C:\\AddFont\\");
    EXPECT_EQ(record.QUIRTpl, u"");
    IniWriteString("FileHistory", "DstDirectory", "/kept", map.c_str());
    // An empty field must leave the stored value alone, so "/kept" is still there after the save.
    record.DstDirectory.clear();
    record.QUIRTpl = u"\u6807\u51c6";  // GBK holds it
    record.FileName = u"/a/\U0001F600.pdf";  // GBK does not
    std::vector<std::u16string> leftOut;
    // A value that GBK cannot hold is passed to the callback and not written, and the save as a
    // whole still returns 0. Here that is FileName alone.
    EXPECT_EQ(SaveFileHistory(&record, [&](const std::u16string& s) { leftOut.push_back(s); }), 0);
    EXPECT_EQ(SaveFileHistory(nullptr), 1);
    ASSERT_EQ(leftOut.size(), 1u);
    FileHistoryRecord back;
    LoadFileHistory(back);
    EXPECT_EQ(back.DstDirectory, u"/kept");
    EXPECT_EQ(back.QUIRTpl, u"\u6807\u51c6");
    EXPECT_EQ(back.FileName, u"");
    // A question mark would show that a character had been replaced on the way to GBK.
    EXPECT_EQ(ReadFile(map).find('?'), std::string::npos);
    EXPECT_TRUE(SaveLastQUIRTemplate(u"Mine"));
    EXPECT_EQ(GetLastQUIRTemplate(), u"Mine");
    EXPECT_FALSE(SaveLastQUIRTemplate(u"\U0001F600"));
}

TEST_F(StoredFiles, TemplatesTheMapCannotHoldAreLeftOutNotCorrupted)
{
    WriteFile(Path("registry.ini"), kPerUser);
    WriteFile(Data() + "ParamTPL/Law.tplx", "[GeneralInformation]\r\nParameterTemplateName=Law\r\n");
    // The UTF-8 mark at the start lets the name be read as Unicode, so it reaches the map code
    // intact and is left out there.
    WriteFile(Data() + "ParamTPL/Smile.tplx",
              "\xEF\xBB\xBF[GeneralInformation]\r\nParameterTemplateName=Smile \xF0\x9F\x98\x80\r\n");
    // Here the file name is what the map cannot hold. The plain display name does not save the
    // entry, so two templates are reported and Law alone is stored.
    WriteFile(Data() + "ParamTPL/\xF0\x9F\x98\x80.tplx", "[GeneralInformation]\r\nParameterTemplateName=Plain\r\n");
    std::vector<std::u16string> left;
    ASSERT_EQ(RebuildTemplateMap(&left), 0);
    std::string map = ReadFile(Data() + "ParamTPL/dirtpl.map");
    EXPECT_NE(map.find("Law="), std::string::npos) << map;
    EXPECT_EQ(map.find('?'), std::string::npos) << map;
    EXPECT_EQ(map.find("Plain"), std::string::npos) << map;
    EXPECT_EQ(left.size(), 2u);
}

TEST_F(StoredFiles, JobLogLines)
{
    JobLog log;
    // One start time serves both the log's date name and the later durations, so the results do
    // not depend on the clock during the test.
    auto start = JobLog::Clock::now();
    ASSERT_TRUE(log.OpenAppLog(U8(Data()), start));
    EXPECT_EQ(log.AppLogPath(), Data() + "log/" + JobLog::DateName(start) + ".log");
    log.WriteLogLine(u"%a%b%", 0);
    log.WriteLogLine(u"%%%", 0);
    log.LogStartUp(start);
    // The log is still open here, so its lines must have reached the file by the time each write
    // returns.
    std::string text = ReadFile(log.AppLogPath());
    // Percent signs are removed from the text: "%a%b%" leaves "ab".
    EXPECT_EQ(text.substr(0, 4), "ab\r\n");
    EXPECT_NE(text.find(" Start up Vemra Dravo 5.1\r\n\r\n"), std::string::npos);
    using namespace std::chrono;
    EXPECT_EQ(JobLog::ElapsedText(hours(1) + milliseconds(5040)), "1hour(s)5.0second(s)");
    // Tenths are cut off, not rounded, since 99 ms would otherwise give 0.1. Parts that are zero
    // are left out, as with the minutes in the line above.
    EXPECT_EQ(JobLog::ElapsedText(milliseconds(99)), "");
    EXPECT_EQ(JobLog::ElapsedText(minutes(2) + milliseconds(100)), "2minute(s)0.1second(s)");

    JobStartRecord three;
    for (const char16_t* name : {u"/s/a.pdf", u"/s/b.pdf", u"/s/c.pdf"})
        three.AppendSource(name);
    log.LogJobStart(three.Sources, 3, start);
    log.LogJobStart(three.Sources, 0, start);
    text = ReadFile(log.AppLogPath());
    EXPECT_NE(text.find(" Split Start\r\n"), std::string::npos);
    EXPECT_NE(text.find("Source file: /s/a.pdf"), std::string::npos);
    // Equal first and last positions mean the name occurs at most once, so the two starts with the
    // same three sources do not both list b.pdf.
    EXPECT_EQ(text.find("Source file: /s/b.pdf"), text.rfind("Source file: /s/b.pdf"));
    // Kind 0 has no word of its own, which leaves two spaces before "Start".
    EXPECT_NE(text.find("  Start\r\n"), std::string::npos);

    const std::vector<std::u16string> target{U8(Path("out.quir"))};
    WriteFile(Path("out.quir"), std::string(4096, 'q'));
    // A fixed count stands in for a real page reader, because out.quir is just 4096 letters and
    // not a document.
    log.SetPageCounter([](const char16_t*) { return 7; });
    log.LogJobEnd(target, 1, start, 0, start + seconds(2));
    log.LogJobEnd(target, 2, start, 5, start);
    text = ReadFile(log.AppLogPath());
    EXPECT_NE(text.find("Size: 4KB\r\nPage Number: 7\r\n"), std::string::npos);
    EXPECT_NE(text.find("Convert is successful, spend2.0second(s) \r\n"), std::string::npos);
    EXPECT_NE(text.find("error code: 5\r\n"), std::string::npos);
    log.LogShutdown(start, 2, 1, start + seconds(3));
    text = ReadFile(log.AppLogPath());
    EXPECT_NE(text.find("Shut down Vemra Dravo 5.1\r\n2 successful conversion, 1 failed conversion, "
                        "time-consuming of 3.0second(s)\r\n"),
              std::string::npos);
}

TEST_F(StoredFiles, JobLogsNeverTruncateAUsersFile)
{
    JobLog log;
    WriteFile(Path("book.log"), "user's own");
    // The link points at a file that does not exist. Opening through it would create victim, so
    // the name counts as taken and book(2).log is next.
    std::filesystem::create_symlink(Path("victim"), Path("book(1).log"));
    ASSERT_TRUE(log.OpenJobLog(U8(Path("book.quir")), 20001));
    EXPECT_EQ(log.JobLogPath(20001), Path("book(2).log"));
    // Job number 0 stands for the application log in WriteLogLine, so it cannot have a job log.
    EXPECT_FALSE(log.OpenJobLog(U8(Path("x.quir")), 0));
    log.WriteLogLine(u"message", 20001);
    // With false the log is deleted on closing; with true, as for job 20002 below, it stays on
    // disk.
    log.CloseJobLog(20001, false);
    EXPECT_FALSE(std::filesystem::exists(Path("book(2).log")));
    EXPECT_EQ(ReadFile(Path("book.log")), "user's own");
    EXPECT_FALSE(std::filesystem::exists(Path("victim")));
    ASSERT_TRUE(log.OpenJobLog(U8(Path("fail.quir")), 20002));
    log.WriteLogLine(u"kept", 20002);
    log.CloseJobLog(20002, true);
    EXPECT_EQ(ReadFile(Path("fail.log")), "kept\r\n");
}

}  // namespace
