// Merge and split jobs made by the pages' rules and run by the real job
// runner: the books are read back by the independent book reader.
#include "RulesTestSupport.h"

#include <filesystem>

#include <dlfcn.h>

#include "JobLog.h"
#include "JobStart.h"
#include "MergeSplitJobs.h"
#include "OutsidePrograms.h"
#include "mesloc/Mesloc.h"
#include "platform/CodePage.h"

namespace {

// A failed conversion yields an empty string instead of stopping the test, so a bad path shows up
// later as a failed job or check.
std::u16string U16(const std::string& s) { return platform::Utf8ToUtf16(s).value_or(std::u16string()); }
std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s).value_or(std::string()); }

// Fixture for tests that run a whole job. SetUp builds the three source images and fills
// `folders`; a test then describes a merge or split page, turns it into a record, hands that to
// RunJob and reads the result back with Book.
class MergeSplitRunner : public DataFolderTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the settings, images and work folder below are all
        // placed with its Path.
        DataFolderTest::SetUp();
        // A progress port nobody listens on, never the shared default.
        WriteFile(Path("registry.ini"), "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Progress]\nPort = 1\n");
        ASSERT_TRUE(std::filesystem::exists(std::string(DRAVO_BIN_DIR) + "/JobRunner"));
        // The pictures hold one page each and the TIFF holds three, and the page totals expected
        // below rest on that. Single quotes around each path keep the blank in "photo a.png"
        // within one shell argument.
        const std::string images = "/usr/bin/python3 " DRAVO_SOURCE_DIR "/job-runner/tests/make_image.py ";
        ASSERT_EQ(Run(images + "png '" + Path("photo a.png") + "' 8 6"), 0);
        ASSERT_EQ(Run(images + "tiff '" + Path("scan.tif") + "' 8 6 3"), 0);
        ASSERT_EQ(Run("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGB', (8, 6), (200, 40, 10))"
                      ".save('" + Path("picture.jpg") + "')\""), 0);
        std::filesystem::create_directories(Path("work"));
        // Both folders are passed with a trailing slash.
        folders.work = U16(Path("work/"));
        folders.program = U16(std::string(DRAVO_BIN_DIR) + "/");
    }
    // The runner's exit status for the job, its script removed afterwards.
    int RunJob(const JobStartRecord& record)
    {
        PreparedJob job = PrepareJobStart(record, folders, 1);
        EXPECT_TRUE(job.ok) << U8(job.error);
        // EXPECT_TRUE records the failure but does not leave the function, so this return keeps a
        // job that was not prepared from being spawned.
        if (!job.ok)
            return -1;
        int pid = SpawnProgram(job.argv);
        // Waits at most 240000 ms. A missing status becomes -1, so it cannot be mistaken for the 0
        // of a successful job.
        std::optional<int> status = WaitProgram(pid, 240000);
        std::filesystem::remove(U8(job.jobFile));
        return status.value_or(-1);
    }
    std::string Book(const std::string& path)
    {
        // Standard error is folded into the returned text, so a reader that fails explains itself
        // in the message of the check that follows.
        return RunOutput("/usr/bin/python3 " DRAVO_SOURCE_DIR "/job-runner/tests/quir_book.py " DRAVO_SOURCE_DIR
                         "/builder-kernel/package/tests/xda_reader.py " DRAVO_BIN_DIR "/qob_sxc_decode '" + path +
                         "' 2>&1");
    }
    // The defaults 1 and -1 take the file from its first page to its last, as the "whole" case
    // below shows with the three-page TIFF.
    MeldRowData Row(const std::string& name, int start = 1, int end = -1)
    {
        return MeldRowData{U16(Path(name)), u"QUIR", start, end};
    }
    JobStartFolders folders;
};

TEST_F(MergeSplitRunner, AMergeMakesOneBookOfTheRangesPages)
{
    struct Case {
        const char* name;
        int tiffStart, tiffEnd;
        const char* pages;
    };
    // The conversion core's page count, as the application log reads it.
    void* core = ::dlopen(DRAVO_BIN_DIR "/libQUIRCore.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // The handle is never closed and the library is opened with RTLD_NODELETE, so the function
    // pointer taken from it stays valid for the log as well.
    ASSERT_NE(core, nullptr) << ::dlerror();
    using GetPageCountFn = int (*)(const char16_t*);
    auto pageCount = reinterpret_cast<GetPageCountFn>(::dlsym(core, "GetPageCount"));
    ASSERT_NE(pageCount, nullptr);
    SetLanguage(1);
    // Each picture adds one page. The whole TIFF gives 1 + 1 + 3 = 5, and its range 2 to 3, with
    // both ends included, gives 1 + 1 + 2 = 4.
    for (const Case& c : {Case{"whole", 1, -1, "PAGES 5\n"}, Case{"2-3", 2, 3, "PAGES 4\n"}}) {
        MeldPageData page;
        page.rows = {Row("photo a.png"), Row("picture.jpg"), Row("scan.tif", c.tiffStart, c.tiffEnd)};
        page.output = U16(Path(std::string("merged ") + c.name + ".quir"));
        std::unique_ptr<JobStartRecord> job = MakeMeldJob(page, 20071);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(RunJob(*job), 0) << c.name;
        const std::string book = Book(U8(page.output));
        // The line break in the expected text closes the number, so "PAGES 5" cannot match a count
        // such as 50.
        EXPECT_NE(book.find(c.pages), std::string::npos) << c.name << "\n" << book;
        // The application log's lines of the finished job name its page count.
        const int pages = c.tiffStart == 1 ? 5 : 4;
        EXPECT_EQ(pageCount(page.output.c_str()), pages) << c.name;
        // Declared outside the block because the file is read only after the JobLog has been
        // destroyed at the block's end.
        std::string logPath;
        {
            JobLog log;
            // The log gets its page count through this callback, the same function checked
            // directly above, so both must agree with the book reader.
            log.SetPageCounter(pageCount);
            std::filesystem::create_directories(Path(std::string("data-") + c.name));
            ASSERT_TRUE(log.OpenAppLog(U16(Path(std::string("data-") + c.name + "/"))));
            std::vector<std::u16string> targets;
            // The log is given the targets of the job record itself, not the path typed into the
            // page.
            for (const QueuedTarget& t : job->Target)
                targets.push_back(t.Path);
            log.LogJobEnd(targets, job->Type, JobLog::Clock::now(), 0);
            logPath = log.AppLogPath();
        }
        EXPECT_NE(ReadFile(logPath).find("Page Number: " + std::to_string(pages)), std::string::npos)
            << ReadFile(logPath);
    }
}

TEST_F(MergeSplitRunner, ASplitMakesOneBookPerRange)
{
    SplitPageData page;
    page.source = U16(Path("scan.tif"));
    page.templateName = u"QUIR";
    // Start and end are both n, so each row asks for a single page: part-2.quir takes page 2
    // alone.
    for (int n = 1; n <= 3; ++n)
        page.rows.push_back({U16(Path("part-" + std::to_string(n) + ".quir")), n, n});
    std::unique_ptr<JobStartRecord> job = MakeSplitJob(page, 20072);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(RunJob(*job), 0);
    // Each output is opened on its own, so a part that is missing or holds extra pages is reported
    // by its path.
    for (const SplitRowData& row : page.rows) {
        const std::string book = Book(U8(row.path));
        EXPECT_NE(book.find("PAGES 1\n"), std::string::npos) << U8(row.path) << "\n" << book;
    }
}

TEST_F(MergeSplitRunner, TheCoverGoesToTheFirstPartOrToEveryPart)
{
    // The same split runs twice, differing only in allCovers. The file stem differs too, so the
    // second run cannot pass on books left by the first.
    for (bool all : {false, true}) {
        SplitPageData page;
        page.source = U16(Path("scan.tif"));
        page.templateName = u"QUIR";
        page.cover = U16(Path("picture.jpg"));
        page.allCovers = all;
        const std::string stem = all ? "all-" : "first-";
        for (int n = 1; n <= 3; ++n)
            page.rows.push_back({U16(Path(stem + std::to_string(n) + ".quir")), n, n});
        std::unique_ptr<JobStartRecord> job = MakeSplitJob(page, 20074);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(RunJob(*job), 0);
        for (std::size_t i = 0; i < page.rows.size(); ++i) {
            const std::string book = RunOutput("/usr/bin/python3 " DRAVO_SOURCE_DIR "/job-runner/tests/quir_book.py "
                                               "--cover " DRAVO_SOURCE_DIR "/builder-kernel/package/tests/xda_reader.py "
                                               DRAVO_BIN_DIR "/qob_sxc_decode '" + U8(page.rows[i].path) + "' 2>&1");
            const bool covered = book.find("COVER ") != std::string::npos;
            // With allCovers false only row 0 may have a cover, so the expected values are true,
            // false, false; with it true all three are true.
            EXPECT_EQ(covered, all || i == 0) << U8(page.rows[i].path) << "\n" << book;
        }
    }
}

TEST_F(MergeSplitRunner, AnOfficeSourceFailsTheMergeAsNotSupported)
{
    // The file has the leading bytes of a ZIP container, as a real .docx would, but no valid
    // content. The blank after \x04 also ends the hex escape.
    WriteFile(Path("letter.docx"), "PK\x03\x04 not really");
    MeldPageData page;
    page.rows = {Row("photo a.png"), Row("letter.docx")};
    page.output = U16(Path("office.quir"));
    std::unique_ptr<JobStartRecord> job = MakeMeldJob(page, 20073);
    ASSERT_NE(job, nullptr);
    // The record is still made for an Office source; the refusal comes when the job runs, as a
    // nonzero exit status with no output book left behind.
    EXPECT_EQ(job->Kind, 1);
    EXPECT_NE(RunJob(*job), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("office.quir")));
}

}  // namespace
