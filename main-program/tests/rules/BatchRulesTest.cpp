// The batch rules: settings of BatchConvert.ini and the dialog's lists, the
// folder pairs and their storage, source handling after a job, the clean-up
// of old outputs, the folder scan, watched-folder events, the job history
// and the kept answers of the confirm-start dialog.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>

#include "BatchFolders.h"
#include "BatchPageRules.h"
#include "BatchPaths.h"
#include "BatchScan.h"
#include "BatchSettings.h"
#include "ConfirmStartOptions.h"
#include "JobHistory.h"
#include "JobStart.h"
#include "MainIni.h"
#include "ProcessCounts.h"
#include "RulesTestSupport.h"
#include "SourceHandling.h"
#include "TaskDispatcher.h"
#include "WatchedFolders.h"
#include "jobdeck/JobDeck.h"
#include "platform/CodePage.h"

namespace {

namespace fs = std::filesystem;

// Text that cannot be converted becomes an empty string in both directions, so a wrong byte in a
// literal shows up as a failed comparison further on.
std::u16string U(const std::string& utf8) { return platform::Utf8ToUtf16(utf8).value_or(u""); }
std::string N(const std::u16string& text) { return platform::Utf16ToUtf8(text).value_or(""); }

// Reads a value back with a separate INI reader, so that a mistake shared by the program's own
// reading and writing cannot hide. A missing file or key gives an empty text.
std::string Crudini(const std::string& file, const std::string& section, const std::string& key)
{
    std::string out;
    const std::string command = "crudini --get '" + file + "' " + section + " " + key + " 2>/dev/null";
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            out.append(buffer, n);
        ::pclose(p);
    }
    // The settings files end their lines with CR LF, so both characters are cut before the value
    // is compared.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// Sets the access and modification time of a file to a moment in the past. The fraction of a
// second is dropped, which can only make the file slightly older: a file aged by exactly five days
// is never found a moment too young. With AT_SYMLINK_NOFOLLOW a link would be aged itself and not
// the file it points to.
void SetAge(const std::string& path, std::chrono::seconds age)
{
    const auto when = std::chrono::system_clock::now() - age;
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    struct timespec times[2] = {{secs, 0}, {secs, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Reports no running process for whatever it is asked, so the dispatcher's behaviour does not
// depend on what else runs on the machine.
class NoProcesses : public IProcessCounts
{
public:
    int CountRunningProcesses(int) const override { return 0; }
};

// Queues into a real dispatcher and keeps the rows, as the page's sink does.
class QueueSink : public IBatchJobSink
{
public:
    // Holds only a reference: the dispatcher must outlive the sink.
    explicit QueueSink(CTaskDispatcher& queue) : m_queue(queue) {}
    void QueueJob(std::unique_ptr<JobStartRecord> record, const BatchTaskRow& row) override
    {
        // The row is copied for the checks, while the record itself is handed over to the
        // dispatcher; after the move the test can reach it only through WithJob.
        rows.push_back(row);
        m_queue.AddJob(std::move(record));
    }
    void ReportScriptFailure(const std::u16string& script) override { failures.push_back(script); }
    void ReportRefusedFile(const std::u16string& path) override { refused.push_back(path); }

    std::vector<BatchTaskRow> rows;
    std::vector<std::u16string> failures, refused;

private:
    CTaskDispatcher& m_queue;
};

// Joins a real dispatcher, a recording sink and a table of reserved output names over the data
// folder of the base class. Tests call the rules with these and then compare the sink's rows with
// the records in the queue.
class BatchRules : public DataFolderTest
{
protected:
    void SetUp() override
    {
        // The base class prepares the folders first. The sink refers to the queue, so the queue is
        // made before it, and TearDown releases them in the opposite order.
        DataFolderTest::SetUp();
        m_queue = std::make_unique<CTaskDispatcher>(m_processes);
        m_sink = std::make_unique<QueueSink>(*m_queue);
    }
    void TearDown() override
    {
        m_sink.reset();
        m_queue.reset();
        DataFolderTest::TearDown();
    }
    // Creates the missing parent folders too, so a test can lay out a whole tree by naming its
    // files alone.
    std::string Make(const std::string& relative, const std::string& data = "data")
    {
        const std::string path = Path(relative);
        fs::create_directories(fs::path(path).parent_path());
        WriteFile(path, data);
        return path;
    }
    // The context refers to the fixture's sink and name table and counts job ids up from 20000. It
    // must not outlive the fixture. Contexts made in one test share m_names, so an output name
    // given once stays taken.
    BatchScanContext Context() { return {*m_sink, m_names, [this] { return m_nextId++; }}; }
    // Pairs each row's first source with its output path, in queue order; a row without a source
    // gives an empty first half.
    std::vector<std::pair<std::string, std::string>> Jobs() const
    {
        std::vector<std::pair<std::string, std::string>> jobs;
        for (const auto& row : m_sink->rows)
            jobs.emplace_back(row.sources.empty() ? "" : N(row.sources[0]), N(row.outputPath));
        return jobs;
    }
    std::string Settings() const { return Data() + "Sysdata/BatchConvert.ini"; }
    void WriteSettings(const std::string& text) { WriteFile(Settings(), text); }

    NoProcesses m_processes;
    std::unique_ptr<CTaskDispatcher> m_queue;
    std::unique_ptr<QueueSink> m_sink;
    CBatchTargetNames m_names;
    int m_nextId = 20000;
};

// ---- BatchConvert.ini and the settings dialog ----

TEST_F(BatchRules, SettingsReadTheCountedTypesTheDaysAndTheFirstTrueSourceKey)
{
    // MovePsFile is false, so DeletePsFile decides, and MoveToPosition no longer counts although
    // it is true as well. Both "1" and a lower-case "true" are accepted as true. The 45 days lie
    // outside the range 1..30 and are read as 5.
    WriteSettings("[HomeQUIRConvertFileType]\r\nConvertFileCount=3\r\nConvertFile11=*.pdf\r\nConvertFile13=*.txt\r\n"
                  "NoConvertFileCount=1\r\nNoConvertFile11=*.png\r\n[TimeInformation]\r\nDeleteOlderFile=1\r\n"
                  "FileOlderDay=45\r\n[SrcFileMoveInformation]\r\nMovePsFile=FALSE\r\nDeletePsFile=true\r\n"
                  "MoveToPosition=TRUE\r\nFolderName=/done\r\n");
    BatchSettings settings;
    ASSERT_TRUE(ReadBatchSettingsFile(U(Settings()), settings));
    // ConvertFile12 is missing inside the counted range: the list ends there.
    EXPECT_EQ(settings.convertTypes, (std::vector<std::u16string>{u"*.pdf"}));
    EXPECT_EQ(settings.noConvertTypes, (std::vector<std::u16string>{u"*.png"}));
    EXPECT_TRUE(settings.deleteOlder);
    EXPECT_EQ(settings.olderDays, 5);
    EXPECT_EQ(settings.sourceMode, kSourceDelete);
}

TEST_F(BatchRules, SourceModeDecodingTable)
{
    // The keys are tried in a fixed order, so a row with both MovePsFile and DeletePsFile set
    // gives the move. The folder is filled in only for the mode that uses it, and that mode falls
    // back to keeping the files when the folder is absent or unreadable.
    struct Case { const char* keys; int mode; const char16_t* folder; };
    const Case cases[] = {
        {"", kSourceKeep, u""},
        {"MovePsFile=TRUE\r\nDeletePsFile=TRUE\r\n", kSourceMoveToTarget, u""},
        {"DeletePsFile=1\r\n", kSourceDelete, u""},
        {"MoveToPosition=TRUE\r\nFolderName=/done\r\n", kSourceMoveToFolder, u"/done"},
        {"MoveToPosition=TRUE\r\n", kSourceKeep, u""},                       // no folder: files stay
        {"MoveToPosition=TRUE\r\nFolderName=\xff\xff\r\n", kSourceKeep, u""},  // not GBK text
        {"KeepFilePos=TRUE\r\nMovePsFile=yes\r\n", kSourceKeep, u""},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("[SrcFileMoveInformation]\r\n") + c.keys;
        // Starting from kSourceUnread shows that the reader really sets the mode: text without any
        // key gives kSourceKeep, while a file that is missing leaves kSourceUnread in place.
        int mode = kSourceUnread;
        std::u16string folder;
        ReadSourceFileModeFromText(text.c_str(), mode, folder);
        EXPECT_EQ(mode, c.mode) << c.keys;
        EXPECT_EQ(folder, c.folder) << c.keys;
    }
    // A missing file changes nothing.
    int mode = kSourceUnread;
    std::u16string folder;
    // Nothing is written to the two outputs here, so a caller keeps whatever mode it had before.
    ReadSourceFileMode(U(Path("missing.ini")), mode, folder);
    EXPECT_EQ(mode, kSourceUnread);
}

TEST_F(BatchRules, MovingATypeOutAndSavingRewritesTheCountsAsCrudiniReadsThem)
{
    // The file sets both MovePsFile and DeletePsFile. Saving writes a single mode, so only the one
    // that was in force stays TRUE.
    WriteSettings("[HomeQUIRConvertFileType]\r\nConvertFileCount=2\r\nConvertFile11=*.pdf\r\nConvertFile12=*.txt\r\n"
                  "NoConvertFileCount=1\r\nNoConvertFile11=*.png\r\n[SrcFileMoveInformation]\r\nMovePsFile=TRUE\r\n"
                  "DeletePsFile=TRUE\r\n");
    BatchSettings settings;
    ASSERT_TRUE(ReadBatchSettingsFile(U(Settings()), settings));
    BatchSettingsModel model;
    model.Load(settings);
    EXPECT_EQ(model.MoveLabel(), std::u16string(u">>"));
    ASSERT_TRUE(model.SelectConvert(0));  // "*.pdf" sorts first
    ASSERT_TRUE(model.MoveType());
    EXPECT_EQ(model.ConvertShown(), (std::vector<std::u16string>{u"*.txt"}));
    // The shown list is sorted, while the stored one keeps the order of arrival: "*.pdf" is shown
    // first but saved behind "*.png", as NoConvertFile12.
    EXPECT_EQ(model.NoConvertShown(), (std::vector<std::u16string>{u"*.pdf", u"*.png"}));
    EXPECT_EQ(model.Settings().sourceMode, kSourceMoveToTarget);
    ASSERT_TRUE(model.CanAccept());
    ASSERT_EQ(WriteBatchSettings(U(Settings()), model.Settings()), BatchSettingsWrite::Written);
    // The skip comes after the model's checks and the write, so these still run on a machine
    // without crudini.
    if (!HaveTool("crudini"))
        GTEST_SKIP() << "crudini missing";
    const std::string file = Settings();
    EXPECT_EQ(Crudini(file, "HomeQUIRConvertFileType", "ConvertFileCount"), "1");
    EXPECT_EQ(Crudini(file, "HomeQUIRConvertFileType", "ConvertFile11"), "*.txt");
    EXPECT_EQ(Crudini(file, "HomeQUIRConvertFileType", "ConvertFile12"), "*.txt");  // left, no longer counted
    EXPECT_EQ(Crudini(file, "HomeQUIRConvertFileType", "NoConvertFileCount"), "2");
    EXPECT_EQ(Crudini(file, "HomeQUIRConvertFileType", "NoConvertFile12"), "*.pdf");
    EXPECT_EQ(Crudini(file, "SrcFileMoveInformation", "MovePsFile"), "TRUE");
    EXPECT_EQ(Crudini(file, "SrcFileMoveInformation", "DeletePsFile"), "FALSE");
    EXPECT_EQ(Crudini(file, "SrcFileMoveInformation", "KeepFilePos"), "FALSE");
    EXPECT_EQ(Crudini(file, "SrcFileMoveInformation", "MoveToPosition"), "FALSE");
    // The file had no day count; the default of 5 is written out.
    EXPECT_EQ(Crudini(file, "TimeInformation", "FileOlderDay"), "5");
}

TEST_F(BatchRules, DialogEdgeCases)
{
    BatchSettings settings;
    // The list is given unsorted. The choice goes by the sorted view, so the first press moves
    // "*.bmp" and the second "*.png", which is also the order in which they are stored.
    settings.noConvertTypes = {u"*.png", u"*.bmp"};
    BatchSettingsModel model;
    model.Load(settings);
    // An empty convert list: the other list's first entry is chosen and the button reads "<<".
    EXPECT_FALSE(model.Direction());
    EXPECT_EQ(model.MoveLabel(), std::u16string(u"<<"));
    // There is no entry 0 in an empty list, so the selection is refused and the direction stays as
    // it was.
    EXPECT_FALSE(model.SelectConvert(0));
    // Repeated presses move the following types one by one.
    EXPECT_TRUE(model.MoveType());
    EXPECT_TRUE(model.MoveType());
    // After two moves the left-out list is empty, and a further press reports that nothing was
    // moved.
    EXPECT_FALSE(model.MoveType());
    EXPECT_EQ(model.ConvertShown(), (std::vector<std::u16string>{u"*.bmp", u"*.png"}));
    EXPECT_EQ(model.Settings().convertTypes, (std::vector<std::u16string>{u"*.bmp", u"*.png"}));

    // Mode 3 needs an existing folder that GBK can hold.
    model.SelectSourceMode(kSourceMoveToFolder);
    EXPECT_TRUE(model.FolderEnabled());
    EXPECT_FALSE(model.CanAccept());
    // A folder that does not exist blocks the dialog just as an empty field does.
    model.SetMoveFolder(U(Path("gone")));
    EXPECT_FALSE(model.CanAccept());
    model.SetMoveFolder(U(Dir()));
    EXPECT_TRUE(model.CanAccept());
    // The folder is really created, so the refusal can only come from its name and not from a
    // missing folder.
    fs::create_directories(Path("\xf0\x9f\x93\x81"));  // a folder named by an emoji
    model.SetMoveFolder(U(Path("\xf0\x9f\x93\x81")));
    EXPECT_FALSE(model.CanAccept());
    // Another mode clears the folder; days outside 1..30 become 5.
    model.SelectSourceMode(kSourceKeep);
    EXPECT_TRUE(model.Settings().moveFolder.empty());
    model.SetOlderDays(0);
    EXPECT_EQ(model.Settings().olderDays, 5);
    model.SetOlderDays(30);
    EXPECT_EQ(model.Settings().olderDays, 30);

    ASSERT_EQ(WriteBatchSettings(U(Settings()), model.Settings()), BatchSettingsWrite::Written);
    const std::string text = ReadFile(Settings());
    EXPECT_NE(text.find("KeepFilePos=TRUE"), std::string::npos);
    // The folder key is written for the move-to-folder mode only.
    EXPECT_EQ(text.find("FolderName"), std::string::npos);
}

TEST_F(BatchRules, ATextGbkCannotHoldIsRefusedBeforeAnythingIsWritten)
{
    BatchSettings settings;
    settings.convertTypes = {u"*.pdf"};
    settings.sourceMode = kSourceMoveToFolder;
    settings.moveFolder = U(Path("\xf0\x9f\x93\x81"));
    // The check covers every text before the file is opened. Were it done key by key, a refusal
    // could leave half of the new settings behind.
    EXPECT_EQ(WriteBatchSettings(U(Settings()), settings), BatchSettingsWrite::NotStorable);
    EXPECT_FALSE(fs::exists(Settings()));
}

TEST_F(BatchRules, CleanupSettingsAreOffWithoutTheFile)
{
    // The clean-up deletes files, so without a settings file it stays off.
    EXPECT_FALSE(ReadCleanupSettings(U(Settings())).enabled);
    WriteSettings("[TimeInformation]\r\nDeleteOlderFile=TRUE\r\nFileOlderDay=31\r\n");
    const CleanupSettings cleanup = ReadCleanupSettings(U(Settings()));
    EXPECT_TRUE(cleanup.enabled);
    // 31 is just past the upper limit of 30, so the default of 5 days applies in its place.
    EXPECT_EQ(cleanup.days, 5);
}

// ---- folder pairs ----

TEST(BatchFolderPairs, OverlapTable)
{
    // Two folders overlap when they are equal or one holds the other, whichever is named first.
    // Letter case is ignored, even for paths with slashes. Whole components are compared, so "/in"
    // and "/in2" are apart although one text begins with the other. An empty path overlaps
    // nothing.
    struct Case { const char16_t* a; const char16_t* b; bool overlap; };
    const Case cases[] = {
        {u"C:\\Data", u"c:\\data\\in", true}, {u"C:\\Data", u"C:\\", true},   {u"C:\\Data", u"C:\\Data2", false},
        {u"/in", u"/in/sub", true},           {u"/in", u"/IN", true},         {u"/in", u"/in2", false},
        {u"/in/", u"/in/x", true},            {u"/a/b", u"/a", true},         {u"", u"/a", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldersOverlap(c.a, c.b), c.overlap) << N(c.a) << " / " << N(c.b);
}

TEST_F(BatchRules, APairIsCheckedForFoldersWritingOverlapAndStorage)
{
    fs::create_directories(Path("in/sub"));
    fs::create_directories(Path("out"));
    fs::create_directories(Path("in2"));
    // One accepted pair, in to out, stands for the list that new pairs are checked against.
    std::vector<BatchFolderEntry> entries(1);
    ASSERT_TRUE(MakeBatchFolderEntry(U(Path("in")), U(Path("out")), u"QUIR", entries[0]));
    EXPECT_EQ(ValidateFolderPair(U(Path("missing")), U(Path("out")), u"QUIR", {}), FolderPairCheck::Missing);
    // The new source lies inside a folder that is already listed; its files would be queued twice.
    EXPECT_EQ(ValidateFolderPair(U(Path("in/sub")), U(Path("out")), u"QUIR", entries), FolderPairCheck::Overlaps);
    // The target is the same as that of the listed pair. Pairs may share an output folder, since
    // equal book names are numbered later.
    EXPECT_EQ(ValidateFolderPair(U(Path("in2")), U(Path("out")), u"QUIR", entries), FolderPairCheck::Accepted);
    fs::create_directories(Path("\xf0\x9f\x93\x81"));
    EXPECT_EQ(ValidateFolderPair(U(Path("\xf0\x9f\x93\x81")), U(Path("out")), u"QUIR", entries),
              FolderPairCheck::NotStorable);
    // A template name of 300 characters is refused and not cut to a shorter name.
    EXPECT_EQ(ValidateFolderPair(U(Path("in2")), U(Path("out")), std::u16string(300, u'x'), entries),
              FolderPairCheck::NotStorable);
    // The superuser can write in spite of the mode bits, so this check would fail if it ran as
    // root.
    if (::geteuid() != 0) {
        fs::create_directories(Path("locked"));
        ::chmod(Path("locked").c_str(), 0555);
        EXPECT_EQ(ValidateFolderPair(U(Path("in2")), U(Path("locked")), u"QUIR", {}), FolderPairCheck::NotWritable);
    }
}

TEST_F(BatchRules, TheFolderListSurvivesInTheMapAndAShorterListLeavesOldKeys)
{
    const std::u16string map = BatchFolderMapPath();
    // Three pairs are saved, then only the first. The second save lowers the count but leaves keys
    // such as Directory2 in the file, so a reader must go by the count and not by the keys it
    // finds.
    std::vector<BatchFolderEntry> three(3);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(MakeBatchFolderEntry(U("/in" + std::to_string(i)), U("/out" + std::to_string(i)),
                                         u"\u6a21\u677f", three[static_cast<std::size_t>(i)]));
    ASSERT_TRUE(SaveFolderList(map, three));
    std::vector<BatchFolderEntry> one(three.begin(), three.begin() + 1);
    ASSERT_TRUE(SaveFolderList(map, one));
    const std::string text = ReadFile(N(map));
    EXPECT_NE(text.find("Directory2=/in2"), std::string::npos);
    // The watch flag is added by hand, since it is not part of what SaveFolderList is given here.
    WriteFile(N(map), text + "[Option]\r\nWatchFolder=1\r\n");
    bool watch = false;
    auto read = ReadFolderList(map, &watch);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(std::u16string(read[0].SourceFolder), u"/in0");
    EXPECT_EQ(std::u16string(read[0].TargetFolder), u"/out0");
    EXPECT_EQ(std::u16string(read[0].TemplateName), u"\u6a21\u677f");
    // An entry read from the map starts as new, so the next scan takes it up.
    EXPECT_EQ(read[0].State, kFolderNew);
    EXPECT_TRUE(watch);
    // The template name is stored in GBK.
    EXPECT_NE(text.find("Template0=\xc4\xa3\xb0\xe5"), std::string::npos);
    // A missing map gives an empty list and no error.
    EXPECT_TRUE(ReadFolderList(U(Path("none.map"))).empty());
}

TEST(BatchFolderList, RowNumbersGoOnAndStatesFollowTheirEntry)
{
    // RemoveAt takes a position, SetState the number that Append returned. After entry 0 is
    // removed, row 1001 stands at position 0, and numbers are not given out again: the next entry
    // gets 1002 and not 1000. A late state change for a removed row can therefore never hit
    // another one.
    CBatchFolderList list;
    BatchFolderEntry entry;
    ASSERT_TRUE(MakeBatchFolderEntry(u"/a", u"/b", u"QUIR", entry));
    EXPECT_EQ(list.Append(entry), 1000);
    EXPECT_EQ(list.Append(entry), 1001);
    list.RemoveAt(0);
    list.SetState(1000, kFolderScanned);  // gone: nothing changes
    list.SetState(1001, kFolderScanned);
    EXPECT_EQ(list.Append(entry), 1002);
    auto snapshot = list.Snapshot();
    ASSERT_EQ(snapshot.size(), 2u);
    EXPECT_EQ(snapshot[0].State, kFolderScanned);
    EXPECT_EQ(snapshot[1].State, kFolderNew);
}

// ---- source files after their jobs ----

TEST_F(BatchRules, EveryModeAfterSuccessAndFailureLosesNoSource)
{
    // A result of 0 is success, any other a failure. A failed source goes to an "error" folder
    // below the place where a successful one would go, and in delete mode below the output folder,
    // so that it is not lost. The keep and unread modes touch nothing in either case.
    struct Case { int mode; int result; const char* where; };  // "" kept, "-" deleted
    const Case cases[] = {
        {kSourceMoveToTarget, 0, "out/a.pdf"},     {kSourceMoveToTarget, 5, "out/error/a.pdf"},
        {kSourceDelete, 0, "-"},                   {kSourceDelete, 5, "out/error/a.pdf"},
        {kSourceKeep, 0, ""},                      {kSourceKeep, 5, ""},
        {kSourceUnread, 5, ""},
        {kSourceMoveToFolder, 0, "done/a.pdf"},    {kSourceMoveToFolder, 5, "done/error/a.pdf"},
    };
    // The folders are emptied in each round. A file left by the round before would make the next
    // move choose a numbered name.
    for (const auto& c : cases) {
        fs::remove_all(Path("in"));
        fs::remove_all(Path("out"));
        fs::remove_all(Path("done"));
        // The mode is part of the contents, so the later comparison proves that this round's file
        // arrived whole.
        const std::string source = Make("in/a.pdf", "source bytes " + std::to_string(c.mode));
        fs::create_directories(Path("out"));
        fs::create_directories(Path("done"));
        // The last argument is the path of the book, which is never created here: only its folder
        // matters for where the source goes.
        const SourceAction action =
            HandleSourceAfterJob(c.mode, U(Path("done")), c.result, U(source), U(Path("out/a.quir")));
        const std::string what = std::to_string(c.mode) + "/" + std::to_string(c.result);
        if (std::string(c.where).empty()) {
            EXPECT_EQ(action.outcome, SourceOutcome::Kept) << what;
            EXPECT_EQ(ReadFile(source), "source bytes " + std::to_string(c.mode)) << what;
        } else if (std::string(c.where) == "-") {
            EXPECT_EQ(action.outcome, SourceOutcome::Deleted) << what;
            EXPECT_FALSE(fs::exists(source)) << what;
        } else {
            EXPECT_EQ(action.outcome, SourceOutcome::Moved) << what;
            EXPECT_EQ(N(action.destination), Path(c.where)) << what;
            EXPECT_FALSE(fs::exists(source)) << what;
            EXPECT_EQ(ReadFile(Path(c.where)), "source bytes " + std::to_string(c.mode)) << what;
        }
    }
}

TEST_F(BatchRules, AMoveNeverReplacesAFileAndAFileInItsFolderStays)
{
    // Both a.pdf and a(1).pdf are taken, so the moved file must become a(2).pdf. The three
    // contents are compared afterwards to show that neither earlier file was written over.
    Make("out/error/a.pdf", "earlier");
    Make("out/error/a(1).pdf", "earlier 1");
    const std::string source = Make("in/a.pdf", "now");
    SourceAction action = MoveFileToFolder(U(source), U(Path("out/error")));
    ASSERT_EQ(action.outcome, SourceOutcome::Moved);
    EXPECT_EQ(N(action.destination), Path("out/error/a(2).pdf"));
    EXPECT_EQ(ReadFile(Path("out/error/a.pdf")), "earlier");
    EXPECT_EQ(ReadFile(Path("out/error/a(1).pdf")), "earlier 1");
    EXPECT_EQ(ReadFile(Path("out/error/a(2).pdf")), "now");
    // Already in the destination folder: left alone.
    action = MoveFileToFolder(U(Path("out/error/a.pdf")), U(Path("out/error/")));
    EXPECT_EQ(action.outcome, SourceOutcome::Kept);
    // The destination's parent must exist (one level is created).
    const std::string other = Make("in/b.pdf", "b");
    action = MoveFileToFolder(U(other), U(Path("nowhere/deeper")));
    // A failed move leaves the source with its contents in place.
    EXPECT_EQ(action.outcome, SourceOutcome::Failed);
    EXPECT_EQ(ReadFile(other), "b");
    // An empty target in mode 0 leaves the source where it is.
    EXPECT_EQ(HandleSourceAfterJob(kSourceMoveToTarget, u"", 0, U(other), u"").outcome, SourceOutcome::Kept);
}

// The trees hold one file for each reason to delete or to spare, so the single count of 2 checks
// all the rules together: out/old.quir and out/sub/old.quir go, everything else stays.
TEST_F(BatchRules, TheCleanupDeletesOldQuirFilesOneLevelDeepAndFollowsNoLink)
{
    const std::string old = Make("out/old.quir");
    const std::string young = Make("out/young.quir");
    const std::string other = Make("out/old.pdf");
    const std::string sub = Make("out/sub/old.quir");
    const std::string deeper = Make("out/sub/deeper/old.quir");
    const std::string hidden = Make("out/.hidden/old.quir");
    const std::string outside = Make("elsewhere/old.quir");
    // One link leads to a folder, the other straight to a file. Both reach the same old book
    // outside the output tree, which must survive.
    fs::create_directory_symlink(Path("elsewhere"), Path("out/link"));
    fs::create_symlink(outside, Path("out/linked.quir"));
    // An age of exactly five days already counts as old; the young file misses the limit by one
    // hour.
    for (const auto& path : {old, other, sub, deeper, hidden, outside})
        SetAge(path, std::chrono::hours(24 * 5));
    SetAge(young, std::chrono::hours(24 * 5 - 1));
    std::vector<BatchFolderEntry> entries(1);
    ASSERT_TRUE(MakeBatchFolderEntry(U(Path("in")), U(Path("out")), u"QUIR", entries[0]));
    // With the switch off nothing is deleted, although old files are there.
    EXPECT_EQ(DeleteOlderOutputs(entries, false, 5, std::chrono::system_clock::now()), 0);
    EXPECT_EQ(DeleteOlderOutputs(entries, true, 5, std::chrono::system_clock::now()), 2);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(sub));
    // These stay for five reasons: too young, not a .quir file, two levels deep, in a folder whose
    // name begins with a dot, and reachable only through a link.
    for (const auto& path : {young, other, deeper, hidden, outside})
        EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_symlink(Path("out/linked.quir")));
    // A missing target folder ends the clean-up: later entries stay.
    entries.resize(2);
    // The first pair's target is missing on purpose, and the second one leads to the old book that
    // would otherwise be deleted.
    ASSERT_TRUE(MakeBatchFolderEntry(U(Path("in")), U(Path("gone")), u"QUIR", entries[0]));
    ASSERT_TRUE(MakeBatchFolderEntry(U(Path("in2")), U(Path("elsewhere")), u"QUIR", entries[1]));
    EXPECT_EQ(DeleteOlderOutputs(entries, true, 5, std::chrono::system_clock::now()), 0);
    EXPECT_TRUE(fs::exists(outside));
}

// ---- the folder scan ----

TEST_F(BatchRules, TheScanQueuesFilesBeforeSubfoldersInTheMirroredTree)
{
    // Four of the six files match: "*.doc" does not cover notes.docx, and the dot folder is not
    // entered. Only the last extension is replaced, so a.PDF.pdf becomes a.PDF.quir.
    Make("in/a.pdf");
    Make("in/sub/b.pdf");
    Make("in/sub/c.txt");
    Make("in/notes.docx");
    Make("in/.hidden/x.pdf");
    Make("in/a.PDF.pdf");
    CBatchFolderList list;
    BatchFolderEntry entry;
    ASSERT_TRUE(MakeBatchFolderEntry(U(Path("in")), U(Path("out")), u"T", entry));
    list.Append(entry);
    // The second pair has no source folder on disk; it must neither stop the scan nor be marked as
    // scanned.
    ASSERT_TRUE(MakeBatchFolderEntry(U(Path("missing")), U(Path("out2")), u"T", entry));
    list.Append(entry);
    BatchScanContext context = Context();
    EXPECT_EQ(QueueBatchFolders(list, {u"*.pdf", u"*.doc", u"*.txt"}, context), 4);
    auto jobs = Jobs();
    std::sort(jobs.begin(), jobs.begin() + 2);  // the listing order of one folder is the file system's
    EXPECT_EQ(jobs, (std::vector<std::pair<std::string, std::string>>{
                        {Path("in/a.PDF.pdf"), Path("out/a.PDF.quir")},
                        {Path("in/a.pdf"), Path("out/a.quir")},
                        {Path("in/sub/b.pdf"), Path("out/sub/b.quir")},
                        {Path("in/sub/c.txt"), Path("out/sub/c.quir")},
                    }));
    // The scan creates the matching subfolder in the output tree itself.
    EXPECT_TRUE(fs::is_directory(Path("out/sub")));
    EXPECT_EQ(m_queue->Size(), 4u);
    EXPECT_EQ(N(m_sink->rows[0].sources[0]).rfind(Path("in/"), 0), 0u);
    // Row 2 is the first file of the subfolder. Its record must carry the pair's template and the
    // mirrored output path, and be marked as a batch job.
    m_queue->WithJob(m_sink->rows[2].jobId, [&](const JobStartRecord* record) {
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Type, kJobBatch);
        EXPECT_EQ(record->Sources.front().TemplateName, u"T");
        EXPECT_EQ(N(record->TargetPath), Path("out/sub/b.quir"));
    });
    // The states decide what the next call does: the scanned folder is passed over, which is why a
    // second scan queues 0 files.
    auto states = list.Snapshot();
    EXPECT_EQ(states[0].State, kFolderScanned);
    EXPECT_EQ(states[1].State, kFolderNew);  // scanned again at the next Start
    // A second scan finds nothing new.
    EXPECT_EQ(QueueBatchFolders(list, {u"*.pdf"}, context), 0);
}

TEST_F(BatchRules, OutputNamesAreNumberedAgainstTheQueueThisRunAndTheFileSystem)
{
    // Three sources would all become out/a.quir, and none of these books exists yet, so only the
    // names reserved during the scan can keep them apart. For b.pdf the book on disk is what
    // forces b(1).quir.
    Make("in1/a.pdf");
    Make("in2/a.pdf");
    Make("in3/a.pdf");
    Make("in4/b.pdf");
    Make("out/b.quir", "a finished job's book");
    CBatchFolderList list;
    // The pairs are scanned in list order, so the plain name goes to in1 and the numbers follow in
    // turn.
    for (const char* in : {"in1", "in2", "in3", "in4"}) {
        BatchFolderEntry entry;
        ASSERT_TRUE(MakeBatchFolderEntry(U(Path(in)), U(Path("out")), u"QUIR", entry));
        list.Append(entry);
    }
    BatchScanContext context = Context();
    QueueBatchFolders(list, {u"*.pdf"}, context);
    std::vector<std::string> outputs;
    for (const auto& job : Jobs())
        outputs.push_back(job.second);
    EXPECT_EQ(outputs, (std::vector<std::string>{Path("out/a.quir"), Path("out/a(1).quir"), Path("out/a(2).quir"),
                                                 Path("out/b(1).quir")}));
}

TEST_F(BatchRules, TheScanMatchesNamesOnTheirBytesAndTakesTheKindFromTheType)
{
    Make("in/\xc3\xa9t\xc3\xa9.PDF");      // UTF-8 "été.PDF"
    Make("in/\xe4\xb9\xa6.pdf");            // UTF-8 "书.pdf"
    Make("in/report.Doc");
    Make("in/\xff\xfe.pdf");                 // not UTF-8: no path to hand on
    // This name and the next three must not match: a name without a dot, a longer extension, a
    // longer extension that ends in "pdf", and a name that is nothing but an extension.
    Make("in/pdf");
    Make("in/a.pdfx");
    Make("in/a.xpdf");
    Make("in/.pdf");
    CBatchFolderList list;
    BatchFolderEntry entry;
    ASSERT_TRUE(MakeBatchFolderEntry(U(Path("in")), U(Path("out")), u"T", entry));
    list.Append(entry);
    BatchScanContext context = Context();
    // "*.DOC" takes report.Doc, so letter case counts on neither side. With the two PDF names
    // outside ASCII that makes three.
    EXPECT_EQ(QueueBatchFolders(list, {u"*.pdf", u"*.DOC"}, context), 3);
    // Collected by file name, because the order of rows follows the listing of the folder. Both
    // PDFs get kind 0 and the Doc file kind 1, and the queued record must agree with its row.
    std::map<std::u16string, int> kinds;
    for (const auto& row : m_sink->rows) {
        ASSERT_EQ(row.sources.size(), 1u);
        kinds[BatchFileName(row.sources[0])] = row.kind;
        m_queue->WithJob(row.jobId, [&](const JobStartRecord* record) {
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->Kind, row.kind);
            EXPECT_EQ(record->TargetPath, row.outputPath);
        });
    }
    EXPECT_EQ(kinds, (std::map<std::u16string, int>{{u"\u00e9t\u00e9.PDF", 0}, {u"\u4e66.pdf", 0}, {u"report.Doc", 1}}));
    EXPECT_EQ(N(m_sink->rows[0].outputPath).rfind(Path("out/"), 0), 0u);
}

TEST(BatchTargetNamesTable, NamesStayTakenAsTheTableGrowsAndTakenOnesAreNumbered)
{
    CBatchTargetNames names;
    std::vector<std::u16string> taken;
    // The letter changes with i % 26 and the number of x with i / 26, so the 3000 names are
    // distinct: i = 27 gives "bookbx.quir", and i = 2999 gives a "j" followed by 115 x.
    for (int i = 0; i < 3000; ++i)
        taken.push_back(u"/out/book" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                        std::u16string(static_cast<std::size_t>(i / 26), u'x') + u".quir");
    names.AddTaken(taken);
    names.AddTaken(taken);  // adding a name twice keeps one
    for (const auto& name : taken)
        EXPECT_TRUE(names.IsTaken(name));
    EXPECT_FALSE(names.IsTaken(u"/out/none-such.quir"));
    // The cases run in order and build on each other, since each name given is taken from then on.
    // Asking for new.quir three times gives the plain name, then (1), then (2). The number goes
    // before the extension; the 5 characters cut in the last case are ".quir".
    const struct
    {
        std::u16string wanted, given;
    } cases[] = {
        {u"/out/new.quir", u"/out/new.quir"},        {u"/out/new.quir", u"/out/new(1).quir"},
        {u"/out/new.quir", u"/out/new(2).quir"},     {taken[0], u"/out/booka(1).quir"},
        {taken[2999], taken[2999].substr(0, taken[2999].size() - 5) + u"(1).quir"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names.ReserveListed(c.wanted), c.given);
    EXPECT_TRUE(names.IsTaken(u"/out/new(2).quir"));
}

// The scan as its own process: the job-script library is mapped only when
// the tree holds a script, and is found beside the program then.
TEST_F(BatchRules, TheScanToolReadsTheScriptsOfATreeThroughTheLibraryItLoadsOnUse)
{
    // Two pictures, one valid script and one broken one give different counts, depending on
    // whether scripts are among the types.
    Make("in/book.png", "png");
    Make("in/sub/page.png", "png");
    JobStartRecord record;
    record.AppendSource(U(Path("in/book.png")), u"QUIR");
    record.AppendTarget(U(Path("elsewhere/book.quir")));
    const JobDeckItems items(record);
    ASSERT_EQ(PARAMS_CreatJobDeck_Ex(U(Path("in/sub/run.job")).c_str(), items.Sources(), items.Targets(), 1, u"", 0,
                                     u"", nullptr, U(Dir()).c_str(), U(Dir()).c_str(), 20001, nullptr, u"3000",
                                     nullptr, nullptr, 0),
              1);
    Make("in/bad.job", "<not a job");
    // Callers quote each pattern, or the shell would expand "*.png" against its own folder. Error
    // output is joined to the normal one, so a message from the tool breaks the comparison and is
    // shown.
    auto run = [&](const std::string& types) {
        std::string out;
        const std::string command = std::string(DRAVO_BIN_DIR) + "/vemdravo-batch-scan '" + Path("in") + "' '" +
                                    Path("out") + "' " + types + " 2>&1";
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[256];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
                out.append(buffer, n);
            // 0 from pclose means that the tool ended by itself with status 0; a crash gives
            // another value.
            EXPECT_EQ(::pclose(p), 0) << out;
        }
        return out;
    };
    EXPECT_EQ(run("'*.png'"), "2\n");
    // The good script is queued as itself, the bad one is not.
    EXPECT_EQ(run("'*.png' '*.job'"), "3\n");
    EXPECT_TRUE(std::filesystem::is_directory(Path("out/sub")));
}

TEST_F(BatchRules, AJobScriptOfTheTypesIsQueuedAsItselfAndABadOneIsReported)
{
    Make("in/book.png", "png");
    const std::string script = Path("in/run.job");
    std::vector<BatchFolderEntry> entries;
    // A convert script written through the job-script library, naming the picture.
    JobStartRecord record;
    record.AppendSource(U(Path("in/book.png")).c_str(), u"QUIR");
    // The script's target lies outside the pair's output folder, which shows later whose target
    // wins.
    record.AppendTarget(U(Path("elsewhere/book.quir")).c_str());
    const JobDeckItems items(record);
    ASSERT_EQ(PARAMS_CreatJobDeck_Ex(U(script).c_str(), items.Sources(), items.Targets(), 1, u"", 0, u"", nullptr,
                                     U(Dir()).c_str(), U(Dir()).c_str(), 20001, nullptr, u"3000", nullptr, nullptr, 0),
              1);
    Make("in/bad.job", "<not a job");
    CBatchFolderList list;
    BatchFolderEntry entry;
    ASSERT_TRUE(MakeBatchFolderEntry(U(Path("in")), U(Path("out")), u"QUIR", entry));
    list.Append(entry);
    BatchScanContext context = Context();
    // Only scripts are asked for, so book.png is not queued on its own account, and the broken
    // script is reported to the sink but not counted.
    EXPECT_EQ(QueueBatchFolders(list, {u"*.job"}, context), 1);
    ASSERT_EQ(m_sink->rows.size(), 1u);
    EXPECT_EQ(N(m_sink->rows[0].scriptPath), script);
    EXPECT_EQ(m_sink->failures, (std::vector<std::u16string>{U(Path("in/bad.job"))}));
    // The record keeps the source and target that the script names: the book goes to elsewhere/
    // and not to the pair's out/. The type is still that of a batch job.
    m_queue->WithJob(m_sink->rows[0].jobId, [&](const JobStartRecord* queued) {
        ASSERT_NE(queued, nullptr);
        EXPECT_EQ(N(queued->ScriptPath), script);
        EXPECT_EQ(N(queued->TargetPath), Path("elsewhere/book.quir"));
        EXPECT_EQ(N(queued->Sources.front().Path), Path("in/book.png"));
        EXPECT_EQ(queued->Type, kJobBatch);
    });
}

TEST(BatchTypes, TheExtensionDecidesWithoutCase)
{
    // The entry "odd" has no "*." in front and matches nothing, not even a file of that very name.
    // An empty list matches nothing either.
    const std::vector<std::u16string> types = {u"*.pdf", u"*.doc", u"odd"};
    EXPECT_TRUE(IsConvertFileType(u"/in/A.PDF", types));
    EXPECT_FALSE(IsConvertFileType(u"/in/notes.docx", types));
    EXPECT_FALSE(IsConvertFileType(u"/in/odd", types));
    EXPECT_FALSE(IsConvertFileType(u"/in/a.pdf", {}));
}

// ---- watched folders ----

class WatchRules : public BatchRules
{
protected:
    // The folder list is handed over as a function and not as a value, so folders added after this
    // call are seen by the next event. The callbacks refer to the fixture, which must outlive the
    // context.
    WatchContext Watch()
    {
        return {*m_queue, *m_sink, m_names, [this] { return m_nextId++; }, [this] { return m_entries; },
                [](const std::u16string& path) { return IsConvertFileType(path, {u"*.png", u"*.pdf"}); },
                [this](int jobId) { removedRows.push_back(jobId); }};
    }
    // Neither folder is created on disk: the events below name files that do not exist and are
    // still queued, because the decision rests on the text of the paths.
    void AddFolder(const std::string& in, const std::string& out, const char16_t* name = u"T")
    {
        BatchFolderEntry entry;
        ASSERT_TRUE(MakeBatchFolderEntry(U(Path(in)), U(Path(out)), name, entry));
        m_entries.push_back(entry);
    }
    std::vector<BatchFolderEntry> m_entries;
    std::vector<int> removedRows;
};

TEST_F(WatchRules, AFileBelongsToTheLongestWatchedFolderThatHoldsItByWholeComponents)
{
    AddFolder("In", "Out");
    AddFolder("In2", "Out2");
    AddFolder("In/deep", "Deep");
    // The result is the position in the list, or -1. In2/a.pdf must not fall to In, whose name it
    // begins with; In/deep/x/a.pdf lies in both In and In/deep, and the longer one wins. A watched
    // folder does not hold itself.
    EXPECT_EQ(FindWatchedFolder(m_entries, U(Path("In2/a.pdf"))), 1);
    EXPECT_EQ(FindWatchedFolder(m_entries, U(Path("In/a.pdf"))), 0);
    EXPECT_EQ(FindWatchedFolder(m_entries, U(Path("In/deep/x/a.pdf"))), 2);
    EXPECT_EQ(FindWatchedFolder(m_entries, U(Path("Inx/a.pdf"))), -1);
    EXPECT_EQ(FindWatchedFolder(m_entries, U(Path("In"))), -1);
    WatchContext context = Watch();
    EXPECT_TRUE(DispatchWatchEvent(context, U(Path("In2/a.pdf")).c_str(), nullptr, kWatchAdded));
    ASSERT_EQ(m_sink->rows.size(), 1u);
    EXPECT_EQ(N(m_sink->rows[0].outputPath), Path("Out2/a.quir"));
    m_queue->WithJob(m_sink->rows[0].jobId, [&](const JobStartRecord* record) {
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Sources.front().TemplateName, u"T");
        EXPECT_EQ(record->Type, kJobBatch);
    });
}

TEST_F(WatchRules, IgnoredFilesAnswerTrueAndQueueNothing)
{
    AddFolder("In", "Out");
    WatchContext context = Watch();
    // One file for each reason to ignore an event: an error folder in either spelling, where
    // failed sources are put and would otherwise be queued again, no extension, a type not listed,
    // and a folder that is not watched.
    for (const char* file : {"In/error/b.pdf", "In/Error/b.pdf", "In/noext", "In/a.txt", "Other/a.pdf"})
        EXPECT_TRUE(DispatchWatchEvent(context, U(Path(file)).c_str(), nullptr, kWatchAdded)) << file;
    EXPECT_TRUE(m_sink->rows.empty());
    // True covers files that are passed over on purpose. False is the answer to an event code of 3
    // and to a null path.
    EXPECT_FALSE(DispatchWatchEvent(context, U(Path("In/a.pdf")).c_str(), nullptr, 3));
    EXPECT_FALSE(DispatchWatchEvent(context, nullptr, nullptr, kWatchAdded));
}

TEST_F(WatchRules, ARenameReplacesTheWaitingJobAndARemovalLeavesARunningJob)
{
    AddFolder("In", "Out");
    WatchContext context = Watch();
    const std::u16string x = U(Path("In/x.png")), y = U(Path("In/y.png")), z = U(Path("In/z.png"));
    DispatchWatchEvent(context, x.c_str(), nullptr, kWatchAdded);
    DispatchWatchEvent(context, z.c_str(), nullptr, kWatchAdded);
    // The lookup gives 0 when no job has this source, so 0 can never serve as a job id.
    const int xJob = m_queue->FindJobIdBySource(x);
    const int zJob = m_queue->FindJobIdBySource(z);
    ASSERT_NE(xJob, 0);
    // A rename drops the waiting job of the old name together with its row, and queues the new
    // name as a job of its own.
    EXPECT_TRUE(DispatchWatchEvent(context, x.c_str(), y.c_str(), kWatchRenamed));
    EXPECT_EQ(m_queue->FindJobIdBySource(x), 0);
    EXPECT_NE(m_queue->FindJobIdBySource(y), 0);
    EXPECT_EQ(removedRows, std::vector<int>{xJob});
    // A running job keeps its record (its end is still shown) and its row.
    m_queue->SetJobState(zJob, kJobStarted);
    EXPECT_TRUE(DispatchWatchEvent(context, z.c_str(), nullptr, kWatchRemoved));
    EXPECT_EQ(m_queue->FindJobIdBySource(z), zJob);
    EXPECT_EQ(removedRows, std::vector<int>{xJob});
    // The two jobs are the one for y.png and the running one for z.png, which the removal left
    // alone.
    EXPECT_EQ(m_queue->Size(), 2u);
    // The same name again never overwrites the first job's output.
    DispatchWatchEvent(context, z.c_str(), nullptr, kWatchAdded);
    EXPECT_EQ(N(m_sink->rows.back().outputPath), Path("Out/z(1).quir"));
}

// ---- the job history ----

TEST_F(BatchRules, TheHistoryKeepsUnfinishedJobsUnderNamesOfTheirOwnAndRunsThemAgain)
{
    // Scripts are saved in the first folder, ParamTPL, and run from the second one after they are
    // resumed.
    const JobHistoryFolders folders{U(Data() + "ParamTPL/"), U(Path("runtime/")), U(Dir() + "/")};
    // Two queued scripts of one name and a job without a script.
    for (const char* folder : {"s1", "s2"}) {
        // Both scripts are called job.xml, in folders of their own. Saved into one folder under
        // their old name, the second would replace the first.
        JobStartRecord script;
        script.AppendSource(U(Path(std::string(folder) + "/a.png")).c_str(), u"QUIR");
        script.AppendTarget(U(Path(std::string(folder) + "/a.quir")).c_str());
        fs::create_directories(Path(folder));
        const JobDeckItems items(script);
        ASSERT_EQ(PARAMS_CreatJobDeck_Ex(U(Path(std::string(folder) + "/job.xml")).c_str(), items.Sources(),
                                         items.Targets(), 1, u"", 0, u"", nullptr, folders.work.c_str(),
                                         folders.program.c_str(), 1, nullptr, u"3000", nullptr, nullptr, 0),
                  1);
        auto record = std::make_unique<JobStartRecord>();
        record->JobId = m_nextId++;
        record->SetScriptPath(U(Path(std::string(folder) + "/job.xml")));
        // One job is waiting and one stopped: both count as unfinished and are saved.
        record->State = std::string(folder) == "s1" ? kJobWaiting : kJobStopped;
        m_queue->AddJob(std::move(record));
    }
    auto plain = std::make_unique<JobStartRecord>();
    plain->JobId = m_nextId++;
    plain->AppendSource(U(Path("in/c.png")).c_str(), u"QUIR");
    plain->AppendTarget(U(Path("out/c.quir")).c_str());
    m_queue->AddJob(std::move(plain));
    auto finished = std::make_unique<JobStartRecord>();
    finished->JobId = m_nextId++;
    // A job that succeeded is left out, so 3 of the 4 queued jobs are written.
    finished->State = kJobSucceeded;
    m_queue->AddJob(std::move(finished));

    const std::u16string ini = JobHistoryPath();
    const JobHistoryWrite written = WriteJobHistory(*m_queue, ini, folders);
    EXPECT_TRUE(written.opened);
    ASSERT_EQ(written.written, 3);
    EXPECT_TRUE(written.refused.empty());
    const auto listed = ReadJobHistoryList(ini);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_NE(listed[0], listed[1]);
    for (const auto& file : listed) {
        EXPECT_EQ(N(file).rfind(Data() + "ParamTPL/", 0), 0u) << N(file);
        EXPECT_TRUE(fs::is_regular_file(N(file)));
        if (HaveTool("xmllint")) {
            EXPECT_EQ(Run("xmllint --noout '" + N(file) + "'"), 0);
        }
    }
    // A saved copy of an existing script is named "job-...", while the job without a script gets a
    // new one whose name begins with "Job".
    EXPECT_NE(N(listed[0]).find("/job-"), std::string::npos);
    EXPECT_NE(N(listed[2]).find("/Job"), std::string::npos);
    if (HaveTool("crudini")) {
        EXPECT_EQ(Crudini(N(ini), "JobHistory", "JobHistoryCount"), "3");
    }

    // A listed file outside ParamTPL/ is run but never deleted.
    const std::string outside = Path("s1/job.xml");
    // The entries are numbered from 0, so JobFile3 is the fourth, and the count must be raised to
    // 4 or it would not be read.
    IniWriteString("JobHistory", "JobFile3", platform::Utf16ToAnsi(U(outside)).value().c_str(),
                   platform::Utf16ToAnsi(ini).value().c_str());
    IniWriteInt("JobHistory", "JobHistoryCount", 4, platform::Utf16ToAnsi(ini).value().c_str());

    // A second dispatcher and sink play the part of the next program start; the first queue still
    // holds its jobs.
    CTaskDispatcher fresh(m_processes);
    QueueSink sink(fresh);
    int id = 21000;
    // All four are queued, the outside script included, and each row gets the state passed in
    // here.
    EXPECT_EQ(ResumeJobHistory(ini, folders, kJobStopped, sink, [&] { return id++; }), 4);
    EXPECT_EQ(fresh.Size(), 4u);
    // The saved copies are deleted once their jobs are queued, but the outside file is the user's
    // own and stays.
    for (const auto& file : listed)
        EXPECT_FALSE(fs::exists(N(file)));
    EXPECT_TRUE(fs::exists(outside));
    ASSERT_EQ(sink.rows.size(), 4u);
    EXPECT_EQ(sink.rows[0].state, kJobStopped);
    EXPECT_EQ(sink.rows[0].origin, kJobConvert);
    // The row names a script in the runtime folder: the job no longer depends on the saved copy,
    // which is gone.
    EXPECT_EQ(N(sink.rows[0].scriptPath).rfind(Path("runtime/"), 0), 0u);
    // This job had no script when it was saved, so its source path has come back through the
    // script written for it.
    EXPECT_EQ(N(sink.rows[2].sources[0]), Path("in/c.png"));
    // The list is emptied after the jobs are taken over, or the next start would queue them again.
    EXPECT_EQ(ReadJobHistoryList(ini).size(), 0u);
    for (const auto& row : sink.rows)
        fs::remove(N(row.scriptPath));
}

TEST_F(BatchRules, AHistoryThatCannotBeOpenedResumesNothing)
{
    CTaskDispatcher fresh(m_processes);
    QueueSink sink(fresh);
    const JobHistoryFolders folders{U(Data() + "ParamTPL/"), U(Path("runtime/")), U(Dir() + "/")};
    // The result is otherwise the number of jobs queued; -1 says that the history could not be
    // opened at all.
    EXPECT_EQ(ResumeJobHistory(U(Path("no/such/BatchJob.ini")), folders, 0, sink, [] { return 1; }), -1);
    EXPECT_FALSE(WriteJobHistory(fresh, U(Path("no/such/BatchJob.ini")), folders).opened);
}

// ---- the confirm-start dialog's kept answers ----

TEST_F(BatchRules, KeptAnswersOfBothModes)
{
    const std::u16string map = BatchFolderMapPath();
    // The stored value says whether the jobs are skipped, so Yes at the start (1) is written as
    // SkipStartJob=FALSE. At close the sense is the other way round: No (0) gives
    // IgnoreSkip=FALSE. The last argument decides only whether the answer is kept.
    ASSERT_TRUE(SaveConfirmOption(map, kConfirmAtStart, 1, true));  // Yes, kept
    KeptAnswer start = ReadKeptAnswer(map, kConfirmAtStart);
    EXPECT_TRUE(start.kept);
    EXPECT_FALSE(start.value);  // the jobs start
    ASSERT_TRUE(SaveConfirmOption(map, kConfirmAtClose, 0, false));  // No, not kept
    KeptAnswer close = ReadKeptAnswer(map, kConfirmAtClose);
    EXPECT_FALSE(close.kept);
    EXPECT_FALSE(close.value);
    const std::string text = ReadFile(N(map));
    EXPECT_NE(text.find("SkipStartJob=FALSE"), std::string::npos);
    EXPECT_NE(text.find("KeepSkipStartJobOperation=TRUE"), std::string::npos);
    EXPECT_NE(text.find("IgnoreSkip=FALSE"), std::string::npos);
    EXPECT_NE(text.find("KeepIgnoreSkipOperation=FALSE"), std::string::npos);
    // The folder of this map does not exist, so the save reports false to its caller.
    EXPECT_FALSE(SaveConfirmOption(U(Path("no/such/dirtpl.map")), kConfirmAtStart, 0, true));
}

}  // namespace

namespace {

// The page's rules over files of the test: Start's steps and a job's end.
TEST_F(BatchRules, StartReadsTheTypesAndAJobsEndReadsTheModeAgain)
{
    WriteSettings("[HomeQUIRConvertFileType]\r\nConvertFileCount=1\r\nConvertFile11=*.png\r\n"
                  "[TimeInformation]\r\nDeleteOlderFile=TRUE\r\nFileOlderDay=1\r\n");
    // Both files lie in the test's own folder, and the map does not exist until PrepareStart saves
    // the folder pair.
    CBatchPageRules rules(CBatchPageRules::Files{U(Path("dirtpl.map")), U(Settings())});
    fs::create_directories(Path("in"));
    const std::string old = Make("out/old.quir");
    // 30 hours are more than the one day set above, so the book is due for deletion.
    SetAge(old, std::chrono::hours(30));
    int row = 0;
    ASSERT_EQ(rules.AddPair(U(Path("in")), U(Path("out")), u"QUIR", &row), FolderPairCheck::Accepted);
    EXPECT_EQ(row, 1000);
    // The same pair a second time is refused, because its source overlaps the listed one.
    EXPECT_EQ(rules.AddPair(U(Path("in")), U(Path("out")), u"QUIR"), FolderPairCheck::Overlaps);
    EXPECT_EQ(rules.SourceMode(), kSourceUnread);
    // Start's steps run in this one call: the folder list is saved, the types and the source mode
    // are read, and old books are deleted. Queuing the files is a separate call that must follow,
    // since it uses the types read here.
    rules.PrepareStart();
    EXPECT_FALSE(fs::exists(old));  // the clean-up ran
    EXPECT_EQ(rules.BatchTypes(), std::vector<std::u16string>{u"*.png"});
    EXPECT_EQ(rules.SourceMode(), kSourceKeep);
    EXPECT_NE(ReadFile(Path("dirtpl.map")).find("Directory0=" + Path("in")), std::string::npos);
    Make("in/a.png");
    EXPECT_EQ(rules.QueueBatchFolders(*m_queue, *m_sink, [this] { return m_nextId++; }), 1);
    // The settings changed after Start: the job's end follows them.
    WriteSettings("[SrcFileMoveInformation]\r\nDeletePsFile=TRUE\r\n");
    // The mode read at Start was to keep the source. It is deleted now, because the settings are
    // read again when a job ends.
    EXPECT_EQ(rules.HandleSourceAfterJob(0, U(Path("in/a.png")), U(Path("out/a.quir"))).outcome,
              SourceOutcome::Deleted);
    EXPECT_EQ(rules.SourceMode(), kSourceDelete);
    // A watched file's type test reads the settings again: no types now.
    EXPECT_FALSE(rules.IsConvertFileType(U(Path("in/b.png"))));
}

}  // namespace

namespace {

// A script found in a batch folder names no window: its runner is told the
// main window, or its final record would never arrive and the job would fail.
TEST_F(BatchRules, AQueuedScriptsRunnerIsToldTheWindowOfItsEnd)
{
    // PrepareJobStart writes its job file into this folder, so the folder has to exist first.
    fs::create_directories(Path("work"));
    JobStartRecord script;
    script.AppendSource(U(Path("a.png")).c_str(), u"QUIR");
    script.AppendTarget(U(Path("a.quir")).c_str());
    const JobDeckItems items(script);
    ASSERT_EQ(PARAMS_CreatJobDeck_Ex(U(Path("user.job")).c_str(), items.Sources(), items.Targets(), 1, u"", 0, u"",
                                     nullptr, U(Dir()).c_str(), U(Dir()).c_str(), 1, nullptr, u"3000", nullptr,
                                     nullptr, 0),
              1);
    JobStartRecord queued;
    queued.JobId = 20010;
    queued.SetScriptPath(U(Path("user.job")));
    // The last entry is the title of the main window, which must turn up unchanged as the final
    // argument.
    const JobStartFolders folders{U(Path("work/")), U(Dir() + "/"), u"", u"Vemra Dravo"};
    const PreparedJob job = PrepareJobStart(queued, folders, 3000);
    ASSERT_TRUE(job.ok) << N(job.error);
    // The count is checked with an ASSERT, because the next lines index the list up to 4.
    ASSERT_EQ(job.argv.size(), 5u);
    EXPECT_EQ(job.argv[3], "-wnd");
    EXPECT_EQ(job.argv[4], "Vemra Dravo");
    // The prepared file is meant for a runner, and none is started here, so it is removed by hand.
    fs::remove(N(job.jobFile));
}

}  // namespace

namespace {

// Counts far beyond the keys a file holds: the lists end at their first
// missing key, so a damaged or hostile file costs no more than its keys.
TEST_F(BatchRules, HugeCountsEndAtTheFirstMissingKey)
{
    // The count promises two billion entries, but only three follow. The 4 MiB of filler behind
    // them make every search for a missing key slow, so a loop that went on to the count would not
    // end in any useful time.
    std::string map = "[Option]\r\nDirectoryCount=2000000000\r\n[DirTemplate]\r\n";
    for (int i = 0; i < 3; ++i)
        map += "Directory" + std::to_string(i) + "=/in" + std::to_string(i) + "\r\nDestination" + std::to_string(i) +
               "=/out\r\n";
    map += std::string(4 * 1024 * 1024, ';') + "\r\n";
    WriteFile(Path("dirtpl.map"), map);
    EXPECT_EQ(ReadFolderList(U(Path("dirtpl.map"))).size(), 3u);
    WriteFile(Path("BatchJob.ini"), "[JobHistory]\r\nJobHistoryCount=2000000000\r\nJobFile0=/a.job\r\n" +
                                        std::string(4 * 1024 * 1024, ';'));
    // One entry is returned although /a.job does not exist: the list reports what the file names
    // and does not look for the scripts.
    EXPECT_EQ(ReadJobHistoryList(U(Path("BatchJob.ini"))).size(), 1u);
    const std::string types = "[HomeQUIRConvertFileType]\r\nConvertFileCount=2000000000\r\nConvertFile11=*.pdf\r\n" +
                              std::string(4 * 1024 * 1024, ';');
    EXPECT_EQ(ReadConvertTypes(types.c_str()).size(), 1u);
}

// A job whose script path GBK cannot hold is refused, never stored as "?".
TEST_F(BatchRules, AHistoryScriptGbkCannotHoldIsRefusedAndLeavesNoFile)
{
    // The folder for saved scripts has a name outside GBK, so every script path in it is
    // impossible to store in the history file.
    const std::string folder = Path("\xf0\x9f\x93\x81");
    fs::create_directories(folder);
    const JobHistoryFolders folders{U(folder + "/"), U(Path("runtime/")), U(Dir() + "/")};
    auto record = std::make_unique<JobStartRecord>();
    record->JobId = 20001;
    record->AppendSource(U(Path("in/a.png")).c_str(), u"QUIR");
    record->AppendTarget(U(Path("out/a.quir")).c_str());
    m_queue->AddJob(std::move(record));
    const JobHistoryWrite written = WriteJobHistory(*m_queue, JobHistoryPath(), folders);
    EXPECT_TRUE(written.opened);
    // The history itself opens, so the refusal is about this one job. It is reported by its source
    // path, because a user knows the picture and not the name of the script.
    EXPECT_EQ(written.written, 0);
    ASSERT_EQ(written.refused.size(), 1u);
    EXPECT_EQ(N(written.refused[0]), Path("in/a.png"));
    // The script must not stay behind when its entry is refused, since no list would name it and
    // nothing would remove it later.
    EXPECT_TRUE(fs::is_empty(folder));
    // A conversion that puts "?" in place of unknown characters would leave one here, and the next
    // start would look for a path that does not exist.
    EXPECT_EQ(ReadFile(N(JobHistoryPath())).find('?'), std::string::npos);
}

}  // namespace
