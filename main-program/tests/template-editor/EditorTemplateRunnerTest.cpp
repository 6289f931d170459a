// A template written by the editor's record is the one the real job runner
// converts with: a text file with an A5 template gives a book of A5 pages,
// read back by the text engine's independent book reader.
#include "../rules/RulesTestSupport.h"

#include <filesystem>

#include "EditorTemplate.h"
#include "JobStart.h"
#include "OutsidePrograms.h"
#include "platform/CodePage.h"

namespace {

std::u16string U16(const std::string& s) { return platform::Utf8ToUtf16(s).value_or(std::u16string()); }
std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s).value_or(std::string()); }

class EditorTemplateRunner : public DataFolderTest
{
};

TEST_F(EditorTemplateRunner, AnA5TemplateGivesA5Pages)
{
    ASSERT_TRUE(std::filesystem::exists(std::string(DRAVO_BIN_DIR) + "/JobRunner"));
    // A progress port nobody listens on, never the shared default.
    WriteFile(Path("registry.ini"), "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = 1\n");
    WriteFile(Data() + "Sysdata/SysParam.ini", "[LanguageVersion]\r\nLanguage=ENU\r\n");
    // A template of A5 pages, as the page options page sets it.
    tpleditor::CParaTPLX record;
    record.SetTemplateName(u"A5 Book");
    record.GetPageSettings().PageSizeWidth = 148.0f;
    record.GetPageSettings().PageSizeHeight = 210.0f;
    record.GetNormalSettings().TXTSac = true;
    ASSERT_TRUE(record.SaveToFile());

    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "Line " + std::to_string(i) + " of the text that the book holds.\r\n";
    WriteFile(Path("source.txt"), text);
    std::filesystem::create_directories(Path("work"));
    JobStartFolders folders;
    folders.work = U16(Path("work/"));
    folders.program = U16(std::string(DRAVO_BIN_DIR) + "/");
    JobStartRecord job;
    job.AppendSource(U16(Path("source.txt")).c_str(), u"A5 Book");
    job.AppendTarget(U16(Path("book.quir")).c_str());
    job.Type = kJobConvert;
    job.JobId = 7;
    PreparedJob prepared = PrepareJobStart(job, folders, 1);
    ASSERT_TRUE(prepared.ok) << U8(prepared.error);
    int pid = SpawnProgram(prepared.argv);
    std::optional<int> status = WaitProgram(pid, 240000);
    std::filesystem::remove(U8(prepared.jobFile));
    ASSERT_EQ(status.value_or(-1), 0);
    ASSERT_TRUE(std::filesystem::exists(Path("book.quir")));
    std::string book = RunOutput("/usr/bin/python3 " DRAVO_SOURCE_DIR "/conversion-core/tests/text/text_book.py "
                                 DRAVO_SOURCE_DIR "/builder-kernel/package/tests/xda_reader.py " DRAVO_SOURCE_DIR
                                 "/builder-kernel/builder/tests/family_book_items.py " DRAVO_BIN_DIR
                                 "/qob_sxc_decode '" + Path("book.quir") + "' 2>&1");
    EXPECT_NE(book.find("PAGE 1 box=0,0,1480,2100"), std::string::npos) << book;
    EXPECT_EQ(book.find("ERROR"), std::string::npos) << book;
}

}  // namespace
