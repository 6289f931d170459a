// The merge and split jobs over real files: the checks at Start with their
// messages, file identity, the queued records, the file history and the job
// model, written by JobDeck and read back (xmllint and the independent reader).
#include "RulesTestSupport.h"

#include <sys/file.h>
#include <fcntl.h>

#include <filesystem>

#include "JobStart.h"
#include "MergeSplitJobs.h"
#include "SameFile.h"
#include "jobdeck/JobDeck.h"
#include "jobdeck/JobModel.h"
#include "platform/CodePage.h"

namespace {

std::u16string U16(const std::string& s) { return platform::Utf8ToUtf16(s).value_or(std::u16string()); }
// A failed conversion gives an empty string here, which then fails the comparison with the
// expected path.
std::string U8(const std::u16string& s) { return platform::Utf16ToUtf8(s).value_or(std::string()); }

// What the checks showed, as "subject|message" lines; questions answer as set.
class RecordedMessages : public IPageMessages
{
public:
    // Messages are kept in the order they were shown, with the number as decimal text, so a test
    // can check the subject and the message in one comparison.
    void Show(const std::u16string& subject, int message) override
    {
        shown.push_back(U8(subject) + "|" + std::to_string(message));
    }
    // Questions are kept apart from messages, because several tests require that a refusal shows
    // no question or that a "No" shows no message.
    bool AskReplace(const std::u16string& subject) override
    {
        asked.push_back(U8(subject));
        return replace;
    }
    // Empty when nothing was shown, which lets the case tables use "" for checks that pass.
    std::string Last() const { return shown.empty() ? std::string() : shown.back(); }
    std::vector<std::string> shown, asked;
    bool replace = true;
};

// The delete call takes the whole set of lists a job script can hold. These tests build just the
// first two, so the other four are passed as empty.
void FreeModel(CZidJob*& zid, CPsJob*& ps)
{
    CPageMerge* merge = nullptr;
    SecuritySetRecord* security = nullptr;
    CWaterMarkSet* watermark = nullptr;
    CAttachmentFile* attachments = nullptr;
    PARAMS_DeltetAllJobList(&zid, &ps, &merge, &security, &watermark, &attachments);
}

class MergeSplitTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The files hold the word "data" and not real pictures, so the checks under test can judge
        // them by name, extension and presence but not by content.
        for (const char* name : {"a.png", "b.jpg", "c.tif", "cover.png", "report.docx"})
            WriteFile(Path(name), "data");
        std::filesystem::create_directories(Path("sub"));
        // A folder with a file's extension, for the case where a path exists but is no file.
        std::filesystem::create_directories(Path("folder.pdf"));
    }
    std::u16string P(const std::string& name) const { return U16(Path(name)); }
    MeldPageData Meld(std::initializer_list<MeldRowData> rows, const std::string& output)
    {
        MeldPageData page;
        page.rows = rows;
        page.output = P(output);
        return page;
    }
    // By default a row covers the whole file: it starts at page 1, and the end of -1 stands for
    // the last page.
    MeldRowData Row(const std::string& name, const char16_t* tpl = u"QUIR", int start = 1, int end = -1)
    {
        return MeldRowData{P(name), tpl, start, end};
    }
    // The targets get one page each in the order given, so three targets have the ranges 1-1, 2-2
    // and 3-3.
    SplitPageData Split(const std::string& source, std::initializer_list<std::string> targets)
    {
        SplitPageData page;
        page.source = P(source);
        page.templateName = u"QUIR";
        int n = 1;
        for (const std::string& t : targets) {
            page.rows.push_back({P(t), n, n});
            ++n;
        }
        return page;
    }
    RecordedMessages messages;
};

// A missing source or cover is reported with its own path, a missing output folder with the
// folder, and a conflict between rows with the output. Two rows of one file may not use different
// templates (40) or overlap in their pages (41). Pages 1-5 and 5-9 share page 5 and are refused,
// while 1-4 and 5-9 pass. An end of -1 reaches over everything behind the start, so 3-end overlaps
// 7-8 whichever row comes first.
TEST_F(MergeSplitTest, TheMergeChecksShowTheirMessagesInOrder)
{
    struct Case {
        const char* name;
        MeldPageData page;
        std::string message;  // "" when the checks pass
    };
    // The folder path comes with its closing slash, so names can be appended to it directly.
    const std::string p = Path("");
    MeldPageData coverMissing = Meld({Row("a.png")}, "out.quir");
    coverMissing.cover = P("nocover.png");
    const std::vector<Case> cases = {
        {"passes", Meld({Row("a.png"), Row("c.tif", u"QUIR", 2, 3)}, "out.quir"), ""},
        {"missing source", Meld({Row("a.png"), Row("none.png")}, "out.quir"), p + "none.png|39"},
        {"a folder is no file", Meld({Row("folder.pdf")}, "out.quir"), p + "folder.pdf|39"},
        {"bad extension", Meld({Row("a.png")}, "out.quir"), ""},
        {"missing cover", coverMissing, p + "nocover.png|39"},
        {"no output folder", Meld({Row("a.png")}, "nowhere/out.quir"), p + "nowhere/|44"},
        {"two templates", Meld({Row("a.png", u"QUIR"), Row("a.png", u"Normal", 5, 9)}, "out.quir"),
         p + "out.quir|40"},
        {"pages 1-5 and 5-9", Meld({Row("c.tif", u"QUIR", 1, 5), Row("c.tif", u"QUIR", 5, 9)}, "out.quir"),
         p + "out.quir|41"},
        {"pages 1-4 and 5-9", Meld({Row("c.tif", u"QUIR", 1, 4), Row("c.tif", u"QUIR", 5, 9)}, "out.quir"), ""},
        {"pages 3-end and 7-8", Meld({Row("c.tif", u"QUIR", 3, -1), Row("c.tif", u"QUIR", 7, 8)}, "out.quir"),
         p + "out.quir|41"},
        {"pages 7-8 and 3-end", Meld({Row("c.tif", u"QUIR", 7, 8), Row("c.tif", u"QUIR", 3, -1)}, "out.quir"),
         p + "out.quir|41"},
        {"an output without extension is no source", Meld({Row("a.png")}, "a.png"), ""},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        // The check may change the page it is given, since it completes the output's extension, so
        // it works on a copy.
        MeldPageData page = c.page;
        EXPECT_EQ(ValidateMeld(page, messages), c.message.empty()) << c.name;
        EXPECT_EQ(messages.Last(), c.message) << c.name;
    }
    WriteFile(Path("notes.xyz"), "x");
    MeldPageData bad = Meld({Row("notes.xyz")}, "out.quir");
    EXPECT_FALSE(ValidateMeld(bad, messages));
    EXPECT_EQ(messages.Last(), Path("notes.xyz") + "|11");
}

// The completed name is written back into the page, and the job made from that page later uses it.
// A path over the limit is refused with message 12 for a source as well as for the output.
TEST_F(MergeSplitTest, AMergeOutputGetsItsExtensionAndLongPathsAreRefused)
{
    MeldPageData page = Meld({Row("a.png")}, "book");
    EXPECT_TRUE(ValidateMeld(page, messages));
    EXPECT_EQ(U8(page.output), Path("book.quir"));

    // Two parts of about 150 characters are each short enough for a file name on common file
    // systems, but together they exceed the 259 units a path may have. The file therefore really
    // exists, and its length is the one thing wrong with it.
    const std::string longName = std::string(150, 'n') + "/" + std::string(150, 'm') + ".png";
    std::filesystem::create_directories(Path(std::string(150, 'n')));
    WriteFile(Path(longName), "x");
    MeldPageData longSource = Meld({Row(longName)}, "out.quir");
    EXPECT_FALSE(ValidateMeld(longSource, messages));
    EXPECT_EQ(messages.Last(), Path(longName) + "|12");
    // Making the job checks the length again and returns null, so a caller that left out the
    // checks can't queue a path that does not fit.
    EXPECT_EQ(MakeMeldJob(longSource, 20001), nullptr);

    MeldPageData longOutput = Meld({Row("a.png")}, std::string(300, 'o') + ".quir");
    EXPECT_FALSE(ValidateMeld(longOutput, messages));
    EXPECT_EQ(messages.Last(), U8(longOutput.output) + "|12");
}

TEST_F(MergeSplitTest, AnExistingMergeOutputIsComparedAsAFile)
{
    // Both files have the same content, but just src.quir is used as a source. Comparing contents
    // would wrongly treat old.quir as a source as well.
    WriteFile(Path("old.quir"), "book");
    WriteFile(Path("src.quir"), "book");
    // Other spellings of a source: a relative path, "..", a symbolic link, a hard link.
    std::filesystem::create_symlink(Path("a.png"), Path("link.quir"));
    // A hard link is a second name for the same file, and no resolving of paths shows that. It
    // takes the identity of the file itself to notice it.
    ASSERT_EQ(::link(Path("b.jpg").c_str(), Path("hard.quir").c_str()), 0);
    const std::vector<std::pair<std::u16string, std::u16string>> same = {
        {P("sub/../src.quir"), P("src.quir")},
        {P("link.quir"), P("a.png")},
        {P("hard.quir"), P("b.jpg")},
        {U16(Path("") + "/sub/.././/src.quir"), P("src.quir")},
    };
    for (const auto& [output, source] : same) {
        messages.shown.clear();
        MeldPageData page;
        page.rows = {MeldRowData{source, u"QUIR", 1, -1}};
        page.output = output;
        EXPECT_FALSE(ValidateMeld(page, messages)) << U8(output);
        // The message names the output as it was entered, not the resolved path or the source it
        // collides with.
        EXPECT_EQ(messages.Last(), U8(output) + "|46") << U8(output);
    }
    // The cover is a source too.
    std::filesystem::create_symlink(Path("cover.png"), Path("cov.quir"));
    MeldPageData cover = Meld({Row("a.png")}, "cov.quir");
    cover.cover = P("cover.png");
    EXPECT_FALSE(ValidateMeld(cover, messages));
    EXPECT_EQ(messages.Last(), Path("cov.quir") + "|46");

    // An existing output that is no source: the question; No ends without a box.
    messages.shown.clear();
    // "No" is the user's own decision, so the check fails without a further message.
    messages.replace = false;
    MeldPageData page = Meld({Row("a.png")}, "old.quir");
    EXPECT_FALSE(ValidateMeld(page, messages));
    EXPECT_TRUE(messages.shown.empty());
    // The list was not cleared since the test began, so a single entry also shows that the refused
    // outputs above raised no question.
    EXPECT_EQ(messages.asked, std::vector<std::string>{Path("old.quir")});
    messages.replace = true;
    EXPECT_TRUE(ValidateMeld(page, messages));

    // Held by another writer: message 45.
    int fd = ::open(Path("old.quir").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // A flock lock belongs to the opened file, not to the process. The check opens the file anew
    // and so meets this lock as if another program held it.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_FALSE(ValidateMeld(page, messages));
    EXPECT_EQ(messages.Last(), Path("old.quir") + "|45");
    ::close(fd);

    // A folder that cannot be written: message 99.
    std::filesystem::create_directories(Path("locked"));
    std::filesystem::permissions(Path("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // A user such as root can write in spite of the missing right, and then this part is skipped
    // because nothing would be refused.
    if (::access(Path("locked").c_str(), W_OK) != 0) {
        MeldPageData locked = Meld({Row("a.png")}, "locked/out.quir");
        EXPECT_FALSE(ValidateMeld(locked, messages));
        EXPECT_EQ(messages.Last(), Path("locked/out.quir") + "|99");
    }
    std::filesystem::permissions(Path("locked"), std::filesystem::perms::owner_all);
}

// Existing files are compared as files, and paths that don't exist yet by their resolved form, so
// a folder link or ".." makes no difference. When just one of the two exists they can't be the
// same. Two empty paths don't count as the same file, and names that differ in case are different
// files.
TEST_F(MergeSplitTest, FilesAreTheSameByIdentityNotBySpelling)
{
    std::filesystem::create_symlink(Path("sub"), Path("alias"));
    struct Case {
        std::string a, b;
        bool same;
    };
    const std::vector<Case> cases = {
        {Path("a.png"), Path("a.png"), true},
        {Path("a.png"), Path("sub/../a.png"), true},
        {Path("a.png"), Path("b.jpg"), false},
        {Path("new.quir"), Path("sub/../new.quir"), true},      // neither exists: canonical paths
        {Path("alias/new.quir"), Path("sub/new.quir"), true},   // through a folder link
        {Path("sub/new.quir"), Path("sub/new.quir/"), true},
        {Path("new.quir"), Path("New.quir"), false},
        {Path("new.quir"), Path("a.png"), false},               // one exists, one does not
        {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSameFile(U16(c.a), U16(c.b)), c.same) << c.a << " / " << c.b;
    // A relative path is taken from the working folder.
    const std::filesystem::path here = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back below; otherwise later
    // tests with relative paths would run in a folder that is gone.
    std::filesystem::current_path(Dir());
    EXPECT_TRUE(IsSameFile(u"a.png", P("a.png")));
    EXPECT_TRUE(IsSameFile(u"sub/../x.quir", P("x.quir")));
    std::filesystem::current_path(here);
}

// A target that repeats another one gives 320, and one that is the source or the cover gives 321,
// both found by file identity. The message names the target as it was spelled in the later row. A
// missing folder is reported here as 99 with the target's path, unlike the merge check, which
// gives 44 with the folder.
TEST_F(MergeSplitTest, TheSplitChecksCompareTargetsWithTheSourceAndEachOther)
{
    struct Case {
        const char* name;
        SplitPageData page;
        std::string message;
    };
    const std::string p = Path("");
    SplitPageData withCover = Split("c.tif", {"p1.quir", "cover.png"});
    withCover.cover = P("cover.png");
    SplitPageData missingCover = Split("c.tif", {"p1.quir"});
    missingCover.cover = P("gone.png");
    // The link gives the source a second name with a target's extension, so the collision can't be
    // seen from the text.
    std::filesystem::create_symlink(Path("c.tif"), Path("ctif.quir"));
    const std::vector<Case> cases = {
        {"passes", Split("c.tif", {"p1.quir", "p2.quir", "p3.quir"}), ""},
        {"missing source", Split("none.tif", {"p1.quir"}), p + "none.tif|39"},
        {"missing cover", missingCover, p + "gone.png|39"},
        {"a target twice", Split("c.tif", {"p1.quir", "p2.quir", "sub/../p1.quir"}), p + "sub/../p1.quir|320"},
        {"a target is the source", Split("c.tif", {"p1.quir", "ctif.quir"}), p + "ctif.quir|321"},
        {"the source by another spelling", Split("c.tif", {"sub/../c.tif"}), p + "sub/../c.tif|321"},
        {"a target is the cover", withCover, p + "cover.png|321"},
        {"no folder", Split("c.tif", {"nowhere/p1.quir"}), p + "nowhere/p1.quir|99"},
    };
    for (const Case& c : cases) {
        messages.shown.clear();
        messages.asked.clear();
        EXPECT_EQ(ValidateSplit(c.page, messages), c.message.empty()) << c.name;
        EXPECT_EQ(messages.Last(), c.message) << c.name;
        // Refusals have to come before questions; otherwise the user would agree to replace a file
        // for a split that is then refused anyway.
        EXPECT_TRUE(c.message.empty() || messages.asked.empty()) << c.name << ": a question before the refusal";
    }
    WriteFile(Path("p2.quir"), "old");
    messages.replace = false;
    messages.shown.clear();
    EXPECT_FALSE(ValidateSplit(Split("c.tif", {"p1.quir", "p2.quir"}), messages));
    EXPECT_TRUE(messages.shown.empty());
    // p1.quir does not exist yet, so the question is asked for p2.quir alone.
    EXPECT_EQ(messages.asked, std::vector<std::string>{Path("p2.quir")});
}

// The same rules as in the full check, but for one path about to be added: the result is the
// message number, and 0 means the target can be added. Nothing is shown from here.
TEST_F(MergeSplitTest, AnAddedSplitTargetIsRefusedWhenItIsAlreadyThereOrTheSource)
{
    SplitPageData page = Split("c.tif", {"p1.quir"});
    page.cover = P("cover.png");
    EXPECT_EQ(SplitTargetConflict(page, P("p1.quir")), 320);
    EXPECT_EQ(SplitTargetConflict(page, P("sub/../p1.quir")), 320);
    EXPECT_EQ(SplitTargetConflict(page, P("c.tif")), 321);
    EXPECT_EQ(SplitTargetConflict(page, P("sub/../c.tif")), 321);
    EXPECT_EQ(SplitTargetConflict(page, P("cover.png")), 321);
    EXPECT_EQ(SplitTargetConflict(page, P("p2.quir")), 0);
}

// The record is a copy of the page in the queue's form: one source entry per row in row order, one
// target, and the cover as the picture file. A new job waits and has no process yet, which is
// written as -1.
TEST_F(MergeSplitTest, AMergeJobHoldsTheRowsInOrderAndMarksOfficeSources)
{
    MeldPageData page = Meld({Row("a.png", u"QUIR"), Row("b.jpg", u"Normal"), Row("c.tif", u"QUIR", 2, 3)}, "out.quir");
    page.cover = P("cover.png");
    std::unique_ptr<JobStartRecord> job = MakeMeldJob(page, 20042);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Type, kJobMerge);
    EXPECT_EQ(job->JobId, 20042);
    EXPECT_EQ(job->State, kJobWaiting);
    EXPECT_EQ(job->ProcessId, -1);
    EXPECT_EQ(job->Kind, 0);
    EXPECT_EQ(U8(job->TargetPath), Path("out.quir"));
    EXPECT_EQ(U8(job->PictureFile), Path("cover.png"));
    // A merge has one output, so the cover applies once and the all-covers mark stays 0 even
    // though a cover is set.
    EXPECT_EQ(job->AddAllCover, 0);
    std::vector<std::string> rows;
    for (const QueuedSource& s : job->Sources)
        rows.push_back(U8(s.Path) + "|" + U8(s.TemplateName) + "|" + std::to_string(s.PageNumberStart) + "|" +
                       std::to_string(s.PageNumberEnd));
    EXPECT_EQ(rows, (std::vector<std::string>{Path("a.png") + "|QUIR|1|-1", Path("b.jpg") + "|Normal|1|-1",
                                              Path("c.tif") + "|QUIR|2|3"}));
    ASSERT_EQ(job->Target.size(), 1u);
    EXPECT_EQ(U8(job->Target.front().Path), Path("out.quir"));

    page.rows.push_back(Row("report.docx"));
    // One office document among the rows is enough to change Kind from 0 to 1 for the whole job.
    EXPECT_EQ(MakeMeldJob(page, 20043)->Kind, 1);

    FileHistoryRecord history;
    // The history cuts a long template name to 127 units, whereas the job paths are refused when
    // they are too long. File and folder are taken from the first row.
    page.rows[0].templateName = std::u16string(200, u't');
    RecordMeldHistory(page, history);
    EXPECT_EQ(U8(history.FileName), Path("a.png"));
    EXPECT_EQ(history.QUIRTpl, std::u16string(127, u't'));
    EXPECT_EQ(U8(history.Directory), Path(""));
}

// The source file is entered once per range, so three targets give three sources with the same
// path. Source and target at the same position carry the same pages, and the two lists have to
// stay in step. The single target path is that of the first range.
TEST_F(MergeSplitTest, ASplitJobHasOneSourceAndOneTargetPerRange)
{
    SplitPageData page = Split("c.tif", {"p1.quir", "p2.quir", "p3.quir"});
    page.cover = P("cover.png");
    page.allCovers = true;
    std::unique_ptr<JobStartRecord> job = MakeSplitJob(page, 20050);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->Type, kJobSplit);
    EXPECT_EQ(U8(job->TargetPath), Path("p1.quir"));
    EXPECT_EQ(job->AddAllCover, 1);
    std::vector<std::string> sources, targets;
    for (const QueuedSource& s : job->Sources)
        sources.push_back(U8(s.Path) + "|" + std::to_string(s.PageNumberStart) + "-" +
                          std::to_string(s.PageNumberEnd));
    for (const QueuedTarget& t : job->Target)
        targets.push_back(U8(t.Path) + "|" + std::to_string(t.PageNumberStart) + "-" +
                          std::to_string(t.PageNumberEnd));
    const std::string c = Path("c.tif");
    EXPECT_EQ(sources, (std::vector<std::string>{c + "|1-1", c + "|2-2", c + "|3-3"}));
    EXPECT_EQ(targets, (std::vector<std::string>{Path("p1.quir") + "|1-1", Path("p2.quir") + "|2-2",
                                                 Path("p3.quir") + "|3-3"}));
    // The all-covers box means nothing without a cover.
    page.cover.clear();
    EXPECT_EQ(MakeSplitJob(page, 20051)->AddAllCover, 0);

    FileHistoryRecord history;
    // Moving just the last target to another folder shows which row counts: the target folder in
    // the history follows the last row, while the other folder is that of the source.
    page.rows.back().path = P("sub/p3.quir");
    RecordSplitHistory(page, history);
    EXPECT_EQ(U8(history.FileName), c);
    EXPECT_EQ(U8(history.DstDirectory), Path("sub/"));
    EXPECT_EQ(U8(history.Directory), Path(""));
}

// The saved form through JobDeck and back, and the files it writes.
class JobModelTest : public MergeSplitTest
{
protected:
    std::string Save(CZidJob* zid, CPsJob* ps, int type, const std::string& name)
    {
        const std::string file = Path(name);
        // The function returns a value, so it has to use EXPECT; GoogleTest's ASSERT macros return
        // without a value and work in void functions only.
        EXPECT_EQ(PARAMS_CreatJobDeck(file.c_str(), zid, ps, nullptr, type, nullptr, nullptr, nullptr), 1);
        EXPECT_EQ(Run("xmllint --noout '" + file + "'"), 0);
        return file;
    }
    // Returns the type number found in the script, which the tests compare with the one given to
    // Save. The first two lists go to the caller, who has to free them.
    int Open(const std::string& file, CZidJob** zid, CPsJob** ps)
    {
        CPageMerge* merge = nullptr;
        SecuritySetRecord* security = nullptr;
        CWaterMarkSet* watermark = nullptr;
        CAttachmentFile* attachments = nullptr;
        int type = PARAMS_ParserJobDeck(file.c_str(), zid, ps, &merge, &security, &watermark, &attachments);
        CZidJob* noZid = nullptr;
        CPsJob* noPs = nullptr;
        PARAMS_DeltetAllJobList(&noZid, &noPs, &merge, &security, &watermark, &attachments);
        return type;
    }
    // Reads the script with a separate Python program. A mistake that JobDeck made both when
    // writing and when reading would cancel itself out in a round trip, but not here.
    std::string Dump(const std::string& file)
    {
        return RunOutput("/usr/bin/python3 '" + std::string(DRAVO_SOURCE_DIR) +
                         "/job-scripts/tests/jobscript_dump.py' '" + file + "'");
    }
};

std::string Rows(const MeldPageData& page)
{
    std::string text;
    for (const MeldRowData& r : page.rows)
        text += U8(r.path) + "|" + U8(r.templateName) + "|" + std::to_string(r.start) + "|" + std::to_string(r.end) +
                "\n";
    return text;
}

// c.tif appears twice with a.png in between, so the model has to group by file for the templates
// and still keep the order of the rows. Both must come back after saving and opening.
TEST_F(JobModelTest, AMergePageRoundTripsThroughAJobScript)
{
    MeldPageData page = Meld({Row("c.tif", u"Normal", 1, 1), Row("a.png", u"QUIR"), Row("c.tif", u"Normal", 2, 3)},
                             "out.quir");
    page.cover = P("cover.png");
    CZidJob* zid = nullptr;
    CPsJob* ps = nullptr;
    ASSERT_TRUE(BuildMeldJobModel(page, &zid, &ps));
    // One CZidJob with the cover first and a CPsJob per file.
    ASSERT_NE(zid, nullptr);
    EXPECT_EQ(zid->Next, nullptr);
    int items = 0;
    for (CPsFileItem* item = zid->PsFiles; item; item = item->Next)
        ++items;
    // The cover and the three rows make 4 items in one list, with the cover in front.
    EXPECT_EQ(items, 4);
    EXPECT_EQ(zid->PsFiles->IsCover, 1);
    ASSERT_NE(ps, nullptr);
    ASSERT_NE(ps->Next, nullptr);
    EXPECT_EQ(ps->Next->Next, nullptr);
    const std::string file = Save(zid, ps, 2, "merge.job");
    // The built model is released before the same two pointers receive the opened one; otherwise
    // the first model would be lost.
    FreeModel(zid, ps);

    const std::string dump = Dump(file);
    EXPECT_NE(dump.find(Path("c.tif")), std::string::npos) << dump;
    EXPECT_NE(dump.find("Normal"), std::string::npos) << dump;

    ASSERT_EQ(Open(file, &zid, &ps), 2);
    std::vector<std::u16string> resolved;
    // Reading the model asks this function for the template to use under a stored name. Here it
    // returns the name unchanged and notes the calls.
    MeldPageData back = ReadMeldJobModel(zid, ps, [&](const std::u16string& name) {
        resolved.push_back(name);
        return name;
    });
    FreeModel(zid, ps);
    EXPECT_EQ(Rows(back), Rows(page));
    EXPECT_EQ(back.output, page.output);
    EXPECT_EQ(back.cover, page.cover);
    // Three rows lead to two calls, because the question is asked once per file and not once per
    // row.
    EXPECT_EQ(resolved, (std::vector<std::u16string>{u"Normal", u"QUIR"}));
}

TEST_F(JobModelTest, ReopenedMergeRowsOfOneFileShareTheResolvedTemplate)
{
    MeldPageData page = Meld({Row("c.tif", u"Gone", 1, 1), Row("a.png", u"QUIR"), Row("c.tif", u"Gone", 2, 3)},
                             "out.quir");
    CZidJob* zid = nullptr;
    CPsJob* ps = nullptr;
    ASSERT_TRUE(BuildMeldJobModel(page, &zid, &ps));
    MeldPageData back = ReadMeldJobModel(zid, ps, [](const std::u16string& name) {
        // Stands for a template that no longer exists and is replaced when the job is opened. Both
        // rows of c.tif must show the replacement, though another file's row lies between them.
        return name == u"Gone" ? std::u16string(u"Normal") : name;
    });
    FreeModel(zid, ps);
    ASSERT_EQ(back.rows.size(), 3u);
    EXPECT_EQ(back.rows[0].templateName, u"Normal");
    EXPECT_EQ(back.rows[1].templateName, u"QUIR");
    EXPECT_EQ(back.rows[2].templateName, u"Normal");
    // The same file told apart only by case counts as one CPsJob.
    MeldPageData cased = Meld({Row("a.png"), Row("A.PNG")}, "out.quir");
    ASSERT_TRUE(BuildMeldJobModel(cased, &zid, &ps));
    EXPECT_EQ(ps->Next, nullptr);
    FreeModel(zid, ps);
}

// Runs once with the cover on all targets and once with it on the first alone, since the two are
// stored differently: the cover is an item in the file list of those targets that get it.
TEST_F(JobModelTest, ASplitPageRoundTripsWithItsCovers)
{
    for (bool all : {true, false}) {
        SplitPageData page = Split("c.tif", {"p1.quir", "p2.quir", "p3.quir"});
        // The last range is left open, so the round trip also has to preserve an end of -1.
        page.rows[2].end = -1;
        page.cover = P("cover.png");
        page.allCovers = all;
        page.templateName = u"Normal";
        CZidJob* zid = nullptr;
        CPsJob* ps = nullptr;
        ASSERT_TRUE(BuildSplitJobModel(page, &zid, &ps));
        std::vector<int> covers;
        // There is one CZidJob per target, and a cover, where there is one, is the first item of
        // its file list.
        for (CZidJob* job = zid; job; job = job->Next)
            covers.push_back(job->PsFiles->IsCover);
        EXPECT_EQ(covers, all ? (std::vector<int>{1, 1, 1}) : (std::vector<int>{1, 0, 0}));
        EXPECT_EQ(ps->AddAllCover, all ? 1 : 0);
        const std::string file = Save(zid, ps, 3, all ? "all.job" : "first.job");
        FreeModel(zid, ps);
        const std::string dump = Dump(file);
        EXPECT_NE(dump.find(Path("cover.png")), std::string::npos) << dump;

        ASSERT_EQ(Open(file, &zid, &ps), 3);
        SplitPageData back = ReadSplitJobModel(zid, ps);
        FreeModel(zid, ps);
        EXPECT_EQ(back.source, page.source);
        EXPECT_EQ(back.templateName, page.templateName);
        EXPECT_EQ(back.cover, page.cover);
        EXPECT_EQ(back.allCovers, all);
        ASSERT_EQ(back.rows.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(back.rows[i].path, page.rows[i].path);
            EXPECT_EQ(back.rows[i].start, page.rows[i].start);
            EXPECT_EQ(back.rows[i].end, page.rows[i].end);
        }
    }
}

// The model holds its paths in the ANSI code page, here GBK, which has no place for the emoji.
// Building fails as a whole and leaves both pointers null, so there is nothing to free and no path
// with a replacement character gets into a script.
TEST_F(JobModelTest, APathTheAnsiPageCannotHoldMakesNoModel)
{
    MeldPageData page = Meld({Row("a.png")}, "out.quir");
    page.rows[0].path = P("\U0001F600.png");
    CZidJob* zid = nullptr;
    CPsJob* ps = nullptr;
    EXPECT_FALSE(BuildMeldJobModel(page, &zid, &ps));
    EXPECT_EQ(zid, nullptr);
    EXPECT_EQ(ps, nullptr);
    SplitPageData split = Split("c.tif", {"p1.quir"});
    split.rows[0].path = P("\U0001F600.quir");
    EXPECT_FALSE(BuildSplitJobModel(split, &zid, &ps));
    EXPECT_EQ(zid, nullptr);
    // Chinese paths are held by GBK.
    split.rows[0].path = P("\u5206\u5272.quir");
    ASSERT_TRUE(BuildSplitJobModel(split, &zid, &ps));
    // The path is compared after reading it back, which shows that the conversion to the code page
    // and back loses nothing.
    EXPECT_EQ(ReadSplitJobModel(zid, ps).rows[0].path, split.rows[0].path);
    FreeModel(zid, ps);
}

// Follows queued jobs all the way: page to record, record to script, script back to the parameters
// a runner reads. In these parameters a merge has Kind 1 and a split Kind 2, while the page
// scripts above use the types 2 and 3.
TEST_F(JobModelTest, TheQueuedJobsScriptsCarryTheRowsAndReadBack)
{
    std::filesystem::create_directories(Path("work"));
    JobStartFolders folders;
    folders.work = U16(Path("work/"));
    // The work folder also serves as the program folder. No runner lies in it, and preparing a job
    // does not need one.
    folders.program = U16(Path("work/"));
    MeldPageData meld = Meld({Row("a.png"), Row("b.jpg", u"Normal"), Row("c.tif", u"QUIR", 2, 3)}, "out.quir");
    std::unique_ptr<JobStartRecord> job = MakeMeldJob(meld, 20061);
    PreparedJob prepared = PrepareJobStart(*job, folders, 3000);
    ASSERT_TRUE(prepared.ok) << U8(prepared.error);
    const std::string script = U8(prepared.jobFile);
    // Both the expression and the file name stand in single quotes for the shell, so an expression
    // must not contain one itself. The line end that xmllint prints is removed for exact
    // comparisons.
    auto xpath = [&](const std::string& expression) {
        std::string out = RunOutput("xmllint --xpath '" + expression + "' '" + script + "' 2>/dev/null");
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    };
    EXPECT_EQ(xpath("count(/Merge/ZIDItem/PSFile)"), "3");
    // The brackets around the path make [2] count through the whole document. Without them it
    // would ask for the second PSFile inside a single ZIDItem.
    EXPECT_EQ(xpath("string((/Merge/ZIDItem/PSFile)[2])"), Path("b.jpg"));
    EXPECT_EQ(xpath("string((/Merge/ZIDItem/PageNumberStart)[3])"), "2");
    EXPECT_EQ(xpath("string((/Merge/ZIDItem/PageNumberEnd)[3])"), "3");
    EXPECT_EQ(xpath("string(/Merge/ZIDItem/ZIDFile)"), Path("out.quir"));
    EXPECT_NE(xpath("//JobParameter").find("Normal"), std::string::npos);
    const std::string dump = Dump(script);
    for (const char* name : {"a.png", "b.jpg", "c.tif", "out.quir"})
        EXPECT_NE(dump.find(Path(name)), std::string::npos) << name << "\n" << dump;

    // Set to zero first, so the lists are null before the parser fills them. What it fills is
    // released below by the matching delete call.
    JobParamEx run{};
    ASSERT_EQ(PARAMS_ParserJobDeck_Ex(prepared.jobFile.c_str(), &run), 1);
    EXPECT_EQ(run.Kind, 1);
    std::vector<std::string> rows;
    for (JobSourceItem* s = run.Sources; s; s = s->Next)
        rows.push_back(U8(s->Path) + "|" + U8(s->TemplateName) + "|" + std::to_string(s->PageNumberStart) + "|" +
                       std::to_string(s->PageNumberEnd));
    EXPECT_EQ(rows, (std::vector<std::string>{Path("a.png") + "|QUIR|1|-1", Path("b.jpg") + "|Normal|1|-1",
                                              Path("c.tif") + "|QUIR|2|3"}));
    ASSERT_NE(run.Targets, nullptr);
    EXPECT_EQ(U8(run.Targets->Path), Path("out.quir"));
    PARAMS_DeleteJobParam_Ex(&run);
    std::filesystem::remove(script);

    SplitPageData split = Split("c.tif", {"p1.quir", "p2.quir", "p3.quir"});
    split.cover = P("cover.png");
    split.allCovers = true;
    job = MakeSplitJob(split, 20062);
    prepared = PrepareJobStart(*job, folders, 3000);
    ASSERT_TRUE(prepared.ok) << U8(prepared.error);
    JobParamEx unbind{};
    ASSERT_EQ(PARAMS_ParserJobDeck_Ex(prepared.jobFile.c_str(), &unbind), 1);
    EXPECT_EQ(unbind.Kind, 2);
    EXPECT_EQ(U8(unbind.CoverFile), Path("cover.png"));
    // The all-covers mark set on the page has to survive the whole way, because in this form the
    // cover is a single file name and not an item per target.
    EXPECT_EQ(unbind.AddAllCover, 1);
    std::vector<std::string> targets;
    for (JobTargetItem* t = unbind.Targets; t; t = t->Next)
        targets.push_back(U8(t->Path) + "|" + std::to_string(t->PageNumberStart) + "-" +
                          std::to_string(t->PageNumberEnd));
    // Order and page ranges must match the rows, since the pages of a target are what tells the
    // parts of the split apart.
    EXPECT_EQ(targets, (std::vector<std::string>{Path("p1.quir") + "|1-1", Path("p2.quir") + "|2-2",
                                                 Path("p3.quir") + "|3-3"}));
    PARAMS_DeleteJobParam_Ex(&unbind);
    std::filesystem::remove(U8(prepared.jobFile));
}

}  // namespace
