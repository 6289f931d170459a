/*
 * Checks the way from a queued job record to a started runner: PrepareJobStart turns a record and
 * a set of folders into a job file, a copy of it as the last task, and an argument list. The
 * second group feeds JobDeckItems with texts at and past the longest length and expects either
 * complete source and target lists or none. The third group looks at the record's own storage,
 * comparing text addresses taken while the record grows with those read afterwards. The first two
 * groups work on real files in a temp folder, and xmllint has to be installed for the script
 * check.
 */
#include "RulesTestSupport.h"

#include <filesystem>

#include "JobStart.h"
#include "jobdeck/JobDeck.h"
#include "platform/CodePage.h"

namespace {

// Text that can't be converted becomes an empty string, so a bad conversion shows up as a failed
// comparison and not as an exception.
std::u16string U16(const std::string& s) { return platform::Utf8ToUtf16(s).value_or(std::u16string()); }
std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s).value_or(std::string()); }

// The folder and file names hold blanks on purpose, so a path that gets split or quoted wrongly on
// its way into the script or the arguments makes a test fail.
class JobStartTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::filesystem::create_directories(Path("work dir"));
        std::filesystem::create_directories(Path("prog dir"));
        // Both folders are handed over with a closing slash, and the runner is expected at the
        // program folder's text followed directly by "JobRunner". The last task is a full file
        // path, not a folder.
        folders.work = U16(Path("work dir") + "/");
        folders.program = U16(Path("prog dir") + "/");
        folders.lastTask = U16(Path("LastJob.job"));
        record.JobId = 20007;
        record.AppendSource(U16(Path("in put.png")).c_str());
        record.AppendTarget(U16(Path("out put.quir")).c_str());
        // The record holds its output twice, as an entry of the target list and as the single
        // target path, so both are filled here.
        record.SetTargetPath(U16(Path("out put.quir")));
    }
    JobStartFolders folders;
    JobStartRecord record;
};

TEST_F(JobStartTest, WritesTheScriptTheLastTaskAndTheArguments)
{
    PreparedJob a = PrepareJobStart(record, folders, 3000);
    ASSERT_TRUE(a.ok) << U8(a.error);
    const std::string file = U8(a.jobFile);
    const std::string name = std::filesystem::path(file).filename().string();
    EXPECT_EQ(name.rfind("Job", 0), 0u) << name;
    // ".tmp.job" has 8 characters, so this compares the whole ending. Together with the "Job"
    // prefix it leaves the middle of the name free to differ between jobs.
    EXPECT_EQ(name.substr(name.size() - 8), ".tmp.job");
    EXPECT_EQ(std::filesystem::path(file).parent_path().string(), Path("work dir"));
    ASSERT_EQ(a.argv.size(), 3u);
    EXPECT_EQ(a.argv[0], Path("prog dir") + "/JobRunner");
    EXPECT_EQ(a.argv[1], "-j");
    // The path contains "work dir", yet it has to arrive as one argument; three arguments in total
    // show that the blank did not split it.
    EXPECT_EQ(a.argv[2], file);
    const std::string script = ReadFile(file);
    EXPECT_NE(script.find("20007"), std::string::npos);
    EXPECT_NE(script.find("3000"), std::string::npos);
    EXPECT_EQ(ReadFile(Path("LastJob.job")), script);
    // xmllint ends with 0 when the script is well-formed XML. The single quotes keep the path with
    // its blank together for the shell.
    EXPECT_EQ(std::system(("xmllint --noout '" + file + "' 2>/dev/null").c_str()), 0);

    // A second job in the same second gets a file of its own; the last task follows it.
    record.JobId = 20008;
    // The same record is used again with another id, so the two scripts share their source and
    // target and can't be told apart by those.
    PreparedJob b = PrepareJobStart(record, folders, 3001);
    ASSERT_TRUE(b.ok);
    EXPECT_NE(a.jobFile, b.jobFile);
    EXPECT_EQ(ReadFile(Path("LastJob.job")), ReadFile(U8(b.jobFile)));
    EXPECT_NE(ReadFile(U8(b.jobFile)).find("3001"), std::string::npos);
}

// The second record has no sources or targets of its own, just the path of an earlier script. The
// source name found in the result can therefore have come from that script alone, while the id and
// the server number must be the new ones.
TEST_F(JobStartTest, AQueuedScriptIsCopiedWithTheNewIdAndServer)
{
    PreparedJob first = PrepareJobStart(record, folders, 3000);
    ASSERT_TRUE(first.ok);
    JobStartRecord again;
    again.JobId = 21234;
    again.SetScriptPath(first.jobFile);
    PreparedJob copied = PrepareJobStart(again, folders, 4567);
    ASSERT_TRUE(copied.ok) << U8(copied.error);
    const std::string script = ReadFile(U8(copied.jobFile));
    EXPECT_NE(script.find("21234"), std::string::npos);
    EXPECT_NE(script.find("4567"), std::string::npos);
    EXPECT_NE(script.find("in put.png"), std::string::npos);
}

// A failed preparation reports itself in three ways at once: ok is false, error has a text, and
// argv is empty, so there is no command line left to start by mistake.
TEST_F(JobStartTest, AScriptThatCannotBeMadeStartsNoRunner)
{
    JobStartRecord missing;
    missing.JobId = 20009;
    missing.SetScriptPath(U16(Path("gone.job")));
    PreparedJob a = PrepareJobStart(missing, folders, 3000);
    EXPECT_FALSE(a.ok);
    EXPECT_FALSE(a.error.empty());
    EXPECT_TRUE(a.argv.empty());
    EXPECT_TRUE(std::filesystem::is_empty(Path("work dir")));  // no half-made job file stays

    // Only the copy gets the missing work folder. The record is the good one from SetUp, so the
    // failure comes from the folder.
    JobStartFolders noWork = folders;
    noWork.work = U16(Path("no such folder") + "/");
    PreparedJob b = PrepareJobStart(record, noWork, 3000);
    EXPECT_FALSE(b.ok);
    EXPECT_FALSE(b.error.empty());

    // The tests above prepare jobs successfully while the program folder is empty, so
    // PrepareJobStart does not look for the runner; whether it can be started is a question of its
    // own. A missing file and a file without the execute right both give false.
    EXPECT_FALSE(IsRunnableProgram(Path("prog dir") + "/JobRunner"));
    WriteFile(Path("prog dir") + "/JobRunner", "#!/bin/sh\n");
    EXPECT_FALSE(IsRunnableProgram(Path("prog dir") + "/JobRunner"));
    std::filesystem::permissions(Path("prog dir") + "/JobRunner", std::filesystem::perms::owner_all);
    EXPECT_TRUE(IsRunnableProgram(Path("prog dir") + "/JobRunner"));
    // A folder normally carries execute bits too, so looking at the mode bits alone would accept
    // it.
    EXPECT_FALSE(IsRunnableProgram(Path("prog dir")));
}

}  // namespace

namespace {

// The queue holds paths by length; the script's fixed fields take them whole
// or the job starts no runner (a path is never cut).
struct DeckFitCase {
    const char* name;
    // Lengths in UTF-16 units. 259 is the longest that fits in the cases below; 260 is refused for
    // a source, a template name and a picture, and the target is tried far above the limit with
    // 4000.
    std::size_t source, templateName, target, picture;
    bool fits;
};

// The temp folder is needed beside the parameter because the refused cases also run
// PrepareJobStart against a real work folder.
class JobDeckItemsTest : public TempFolderTest, public ::testing::WithParamInterface<DeckFitCase>
{
};

TEST_P(JobDeckItemsTest, PathsFitTheFieldsWholeOrNotAtAll)
{
    const DeckFitCase& c = GetParam();
    JobStartRecord record;
    record.JobId = 20011;
    QueuedSource& first = record.AppendSource(std::u16string(c.source, u's'), std::u16string(c.templateName, u't'));
    first.PageNumberStart = 2;
    first.PageNumberEnd = 5;
    // The second source keeps its default page range and has no template name. It checks the order
    // of the linked list and that the page numbers of the first source don't spill over.
    record.AppendSource(u"/second.png");
    record.AppendTarget(std::u16string(c.target, u'o'));
    record.SetPictureFile(std::u16string(c.picture, u'p'));
    record.SetTargetPath(record.Target.front().Path);
    const JobDeckItems items(record);
    EXPECT_EQ(items.Fits(), c.fits);
    if (c.fits) {
        ASSERT_NE(items.Sources(), nullptr);
        // The field is read up to its closing zero, so equality with the record's text proves both
        // that nothing was cut and that the text ends where it should.
        EXPECT_EQ(std::u16string(items.Sources()->Path), record.Sources[0].Path);
        EXPECT_EQ(std::u16string(items.Sources()->TemplateName), record.Sources[0].TemplateName);
        EXPECT_EQ(items.Sources()->PageNumberStart, 2);
        EXPECT_EQ(items.Sources()->PageNumberEnd, 5);
        ASSERT_NE(items.Sources()->Next, nullptr);
        EXPECT_EQ(std::u16string(items.Sources()->Next->Path), u"/second.png");
        EXPECT_EQ(items.Sources()->Next->PageNumberEnd, -1);
        EXPECT_EQ(items.Sources()->Next->Next, nullptr);
        ASSERT_NE(items.Targets(), nullptr);
        EXPECT_EQ(std::u16string(items.Targets()->Path), record.Target[0].Path);
        EXPECT_EQ(items.Targets()->Next, nullptr);
    } else {
        // One text that is too long empties both lists, even when the others fit: in LongPicture
        // the source has 9 units and the target 9, and still neither list is offered.
        EXPECT_EQ(items.Sources(), nullptr);
        EXPECT_EQ(items.Targets(), nullptr);
        // The work folder exists here, so the refusal has to come from the length of the texts and
        // not from a file that couldn't be written.
        JobStartFolders folders{U16(Path("") + "/"), U16(Path("") + "/"), u"", u"Vemra Dravo"};
        const PreparedJob job = PrepareJobStart(record, folders, 3000);
        EXPECT_FALSE(job.ok);
        EXPECT_FALSE(job.error.empty());
        EXPECT_TRUE(job.argv.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, JobDeckItemsTest,
                         ::testing::Values(DeckFitCase{"AllFit", 259, 259, 259, 259, true},
                                           DeckFitCase{"ShortPaths", 1, 0, 1, 0, true},
                                           DeckFitCase{"LongSource", 260, 4, 9, 0, false},
                                           DeckFitCase{"LongTemplate", 9, 260, 9, 0, false},
                                           DeckFitCase{"LongTarget", 9, 4, 4000, 0, false},
                                           DeckFitCase{"LongPicture", 9, 4, 9, 260, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A record keeps its texts and lists in blocks of its own: a record made to
// size takes them in its one allocation; one that outgrows it (or was made
// without room) adds blocks, and no text already set moves or changes.
struct RecordTextCase {
    const char* name;
    bool madeToSize;
    int sources;
    // Length before ".png" is added, so the stored path has 4 units more.
    std::size_t pathLength;
};

class JobRecordTextTest : public ::testing::TestWithParam<RecordTextCase>
{
};

TEST_P(JobRecordTextTest, TextsStayPutAsTheRecordGrows)
{
    const RecordTextCase& c = GetParam();
    // With a pathLength of 60 the size asked for is 2 * 61 + 6 = 128, whatever the number of
    // sources. One source and 40 sources thus start with the same room, and the 40 have to outgrow
    // it.
    std::unique_ptr<JobStartRecord> record =
        c.madeToSize ? JobStartRecord::Make(2 * (c.pathLength + 1) + 6) : std::make_unique<JobStartRecord>();
    std::vector<std::u16string> wanted;
    std::vector<const char16_t*> seen;
    for (int i = 0; i < c.sources; ++i) {
        // The letter follows the index, so neighbouring sources have different texts and a mix-up
        // between them is noticed. After 26 sources the letters start again.
        wanted.push_back(std::u16string(c.pathLength, static_cast<char16_t>(u'a' + i % 26)) + u".png");
        const QueuedSource& item = record->AppendSource(wanted.back(), u"QUIR");
        // The address is noted as soon as the text is stored and compared after all later
        // additions; other code may hold such pointers while the record grows.
        seen.push_back(item.Path.data());
    }
    record->AppendTarget(u"/out/book.quir");
    record->SetTargetPath(record->Target.front().Path);
    // The first three units of a longer text have no zero behind them, so pointing into the source
    // would not give a usable C string. The record has to make a copy here.
    record->SetScriptPath(std::u16string_view(record->Sources.front().Path).substr(0, 3));
    ASSERT_EQ(record->Sources.size(), static_cast<std::size_t>(c.sources));
    for (int i = 0; i < c.sources; ++i) {
        EXPECT_EQ(record->Sources[i].Path, wanted[i]) << i;
        EXPECT_EQ(record->Sources[i].Path.data(), seen[i]) << i;  // never moved
        EXPECT_EQ(record->Sources[i].Path.c_str()[wanted[i].size()], u'\0');
        EXPECT_EQ(record->Sources[i].TemplateName, u"QUIR");
        EXPECT_EQ(record->Sources[i].PageNumberEnd, -1);
    }
    // The target path is the target's own text, not a copy; a part of a
    // text is copied with an end of its own.
    EXPECT_EQ(record->TargetPath.data(), record->Target.front().Path.data());
    EXPECT_EQ(record->ScriptPath, wanted[0].substr(0, 3));
    EXPECT_EQ(record->ScriptPath.c_str()[3], u'\0');
    EXPECT_TRUE(record->PictureFile.empty());
    // A text that was never set still gives a pointer to a closing zero, not null, so it can be
    // read like the others.
    EXPECT_EQ(record->PictureFile.c_str()[0], u'\0');
    EXPECT_THROW(record->Sources.at(c.sources), std::out_of_range);
    const JobDeckItems items(*record);
    // The 4 stands for ".png": 60 + 4 = 64 fits, 4000 + 4 = 4004 does not. The record itself takes
    // both lengths; the limit belongs to the script's fields.
    EXPECT_EQ(items.Fits(), c.pathLength + 4 < 260);
}

INSTANTIATE_TEST_SUITE_P(Cases, JobRecordTextTest,
                         ::testing::Values(RecordTextCase{"MadeToSize", true, 1, 60},
                                           RecordTextCase{"OutgrowsItsRoom", true, 40, 60},
                                           RecordTextCase{"MadeWithoutRoom", false, 3, 60},
                                           RecordTextCase{"LongerThanABlock", false, 2, 4000}),
                         [](const ::testing::TestParamInfo<RecordTextCase>& info) { return info.param.name; });

}  // namespace
