/*
 * Checks the small rules the program rests on: file names and folders, job numbers, temp folder
 * cleanup, the single-instance lock, channel messages, input fields, button images and the process
 * list. Most tests call a rule with literal input and compare the result, so the literals are the
 * specification. Those that touch the disk derive from TempFolderTest and work inside its private
 * folder. The job number test also draws from two threads at once, and the process list test calls
 * back into the list during a walk over it.
 */
#include <gtest/gtest.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <cstring>
#include <mutex>
#include <thread>

#include "ButtonState.h"
#include "FieldChecks.h"
#include "InstanceLock.h"
#include "JobIds.h"
#include "PathRules.h"
#include "RulesTestSupport.h"
#include "TempFolderCleanup.h"
#include "WindowMessages.h"
#include "platform/OwnedTempFolders.h"

namespace {

// Widens char by char, which is right for ASCII only; a temp path with other characters would not
// survive it.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The last extension decides, whatever its case, and it needs its dot: "name.pdf.bak" and
// "Bookpdf" are refused, while ".pdf" passes with nothing before the dot.
TEST(SourceTypes, ExtensionListsAndNames)
{
    EXPECT_FALSE(IsSupportedSourceFile(u"a.b"));
    EXPECT_TRUE(IsSupportedSourceFile(u".pdf"));
    EXPECT_TRUE(IsSupportedSourceFile(u"Book.DJVU"));
    EXPECT_FALSE(IsSupportedSourceFile(u"Book.djv"));
    EXPECT_FALSE(IsSupportedSourceFile(u"Bookpdf"));
    EXPECT_FALSE(IsSupportedSourceFile(u"Book.ps"));
    EXPECT_FALSE(IsSupportedSourceFile(u"name.pdf.bak"));
    EXPECT_FALSE(IsSupportedSourceFile(u"name.tif.x"));
    EXPECT_TRUE(IsOfficeDocumentFile(u"Book.ps"));
    EXPECT_TRUE(IsOfficeDocumentFile(u"Book.S92"));
    EXPECT_TRUE(IsRedHeadFile(u"r.PPTX"));
    EXPECT_FALSE(IsRedHeadFile(u"r.txt"));
}

TEST(SourceTypes, ErrorFoldersForbiddenCharsAndNumberedNames)
{
    EXPECT_TRUE(IsInErrorFolder(u"/in/error/a.pdf"));
    EXPECT_FALSE(IsInErrorFolder(u"/in/ERROR/a.pdf"));
    // Upper-case ERROR counts here but not in the line above; this path also has a lower-case
    // "error" in an earlier folder name. Both lines are needed to pin the rule.
    EXPECT_TRUE(IsInErrorFolder(u"/error-files/ERROR/a.pdf"));
    EXPECT_TRUE(IsInErrorFolder(u"D:\\in\\error\\a.pdf"));
    EXPECT_FALSE(IsInErrorFolder(u"/in/errors/a.pdf"));
    EXPECT_FALSE(IsInErrorFolder(u"/error/in/a.pdf"));
    EXPECT_TRUE(HasForbiddenNameChar(u"a?b"));
    EXPECT_TRUE(HasForbiddenNameChar(u"a\\b"));
    EXPECT_FALSE(HasForbiddenNameChar(u"a/b"));
    EXPECT_EQ(MakeNumberedTargetName(u"/o/a.quir", 1), u"/o/a(1).quir");
    // A number already in the name is replaced, not followed by a second one: a(11) becomes a(12).
    EXPECT_EQ(MakeNumberedTargetName(u"/o/a(11).quir", 12), u"/o/a(12).quir");
    EXPECT_EQ(MakeNumberedTargetName(u"/o(x)/a.quir", 2), u"/o(2).quir");
    EXPECT_EQ(MakeNumberedTargetName(u"(a.quir", 2), u"(a.quir");
    std::u16string name, folder;
    SplitPathName(u"/o/p/a.pdf", name, folder);
    EXPECT_EQ(name, u"a.pdf");
    EXPECT_EQ(folder, u"/o/p/");
    // Without a separator both outputs receive the whole text, so an empty folder is no sign of a
    // bare name.
    SplitPathName(u"plain", name, folder);
    EXPECT_EQ(name, u"plain");
    EXPECT_EQ(folder, u"plain");
}

class FileChecks : public TempFolderTest {};

TEST_F(FileChecks, ProbesCreateExclusivelyAndRemoveOnlyTheirOwn)
{
    WriteFile(Path("user.txt"), "keep me");
    EXPECT_FALSE(ProbeCreateFile(U(Path("user.txt"))));
    EXPECT_EQ(ReadFile(Path("user.txt")), "keep me");
    EXPECT_TRUE(ProbeCreateFile(U(Path("new.quir"))));
    EXPECT_FALSE(std::filesystem::exists(Path("new.quir")));
    // A link counts as an existing name, so the probe must refuse it and leave the file it points
    // at alone.
    std::filesystem::create_symlink(Path("user.txt"), Path("link.quir"));
    EXPECT_FALSE(ProbeCreateFile(U(Path("link.quir"))));
    EXPECT_EQ(ReadFile(Path("user.txt")), "keep me");
    EXPECT_TRUE(IsWritableFolder(U(Dir())));
    EXPECT_FALSE(IsWritableFolder(U(Path("user.txt"))));
    EXPECT_FALSE(IsWritableFolder(U(Path("none"))));
    // The two entries are user.txt and link.quir; neither the file probes nor the folder probe
    // left anything behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir()), {}), 2);
}

TEST_F(FileChecks, CanOpenForWritingRespectsAnotherOpener)
{
    WriteFile(Path("t.quir"), "x");
    EXPECT_TRUE(CanOpenForWriting(U(Path("t.quir"))));
    EXPECT_FALSE(CanOpenForWriting(U(Path("missing.quir"))));
    int fd = ::open(Path("t.quir").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // flock locks belong to the open file, not to the process, so this shared lock stands in the
    // way of a second open in the same test. Closing the descriptor gives it up.
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    EXPECT_FALSE(CanOpenForWriting(U(Path("t.quir"))));
    ::close(fd);
    EXPECT_TRUE(CanOpenForWriting(U(Path("t.quir"))));
    // Missing parents are created too, and the trailing slash does no harm.
    CreateFolderPath(U(Path("a/b/c/")));
    EXPECT_TRUE(std::filesystem::is_directory(Path("a/b/c")));
}

TEST(JobIds, WrapFrom29999To20000AcrossThreads)
{
    JobIdCounter counter;
    EXPECT_EQ(counter.Next(), 20000);
    // The first call gave 20000 and these 9998 give 20001 to 29998, so the next one is the last
    // number before the wrap.
    for (int i = 1; i < 9999; ++i)
        counter.Next();
    EXPECT_EQ(counter.Next(), 29999);
    EXPECT_EQ(counter.Next(), 20000);
    // 5 lies outside the range of job numbers, so counting starts again at 20000.
    counter.Reset(5);
    EXPECT_EQ(counter.Next(), 20000);
    counter.Reset();
    std::set<int> seen;
    std::mutex m;
    auto draw = [&] {
        for (int i = 0; i < 2000; ++i) {
            // Drawn before the lock is taken: the mutex guards the set, and the counter has to
            // cope with both threads by itself.
            int id = counter.Next();
            std::lock_guard<std::mutex> lock(m);
            seen.insert(id);
        }
    };
    std::thread a(draw), b(draw);
    a.join();
    b.join();
    // Two threads draw 2000 numbers apiece, well under the 10000 in the range, so no wrap can
    // cause a repeat and any lost update shows as a smaller set.
    EXPECT_EQ(seen.size(), 4000u);
}

class TempCleanup : public TempFolderTest {};

TEST_F(TempCleanup, RemovesFilesAndEmptyFoldersOnly)
{
    namespace fs = std::filesystem;
    WriteFile(Path("Job1.job"), "j");
    WriteFile(Path("Message.ini"), "m");
    fs::create_directories(Path("JobXML"));
    WriteFile(Path("JobXML/a.xml"), "x");
    fs::create_directories(Path("empty"));
    fs::create_directories(Path("full/deep"));
    WriteFile(Path("full/deep/keep"), "k");
    fs::create_directories(Path("Channels"));
    WriteFile(Path(InstanceLock::FileName()), "");
    WriteFile(Path("outside"), "o");
    // This folder must exist for "inner/../link" to resolve. The link itself lands in the temp
    // folder, and inner stays empty and is removed with the other empty folder.
    fs::create_directories(Path("inner"));
    fs::create_symlink(Path("outside"), Path("inner/../link"));
    std::error_code ec;
    std::string owned = platform::CreateOwnedTempFolder(Dir(), "owned", ec);
    ASSERT_FALSE(owned.empty());
    ClearTempFolder(Dir());
    EXPECT_FALSE(fs::exists(Path("Job1.job")));
    EXPECT_FALSE(fs::exists(Path("Message.ini")));
    EXPECT_FALSE(fs::exists(Path("JobXML")));
    EXPECT_FALSE(fs::exists(Path("empty")));
    EXPECT_FALSE(fs::exists(Path("inner")));
    EXPECT_TRUE(fs::exists(Path("full/deep/keep")));
    // Channels is empty as well, yet it has to stay, as does the lock file below.
    EXPECT_TRUE(fs::exists(Path("Channels")));
    EXPECT_TRUE(fs::exists(Path(InstanceLock::FileName())));
    // is_symlink looks at the link itself, whereas exists would follow it and depend on the
    // target.
    EXPECT_TRUE(fs::is_symlink(Path("link")));
    EXPECT_TRUE(fs::exists(owned));
    // Released only after the check, since the cleanup has to spare the folder while it is owned.
    platform::ReleaseOwnedTempFolder(owned);
}

TEST_F(TempCleanup, OneInstanceHoldsTheMutex)
{
    InstanceLock first(Dir());
    EXPECT_TRUE(first.Acquired());
    // The first lock must still be alive here; the refusal comes from its hold on the same folder,
    // even within one process.
    InstanceLock second(Dir());
    EXPECT_FALSE(second.Acquired());
    EXPECT_TRUE(second.AlreadyRunning());
}

std::vector<uint8_t> Utf16Bytes(const std::u16string& s, bool terminate)
{
    std::vector<uint8_t> out;
    for (char16_t c : s) {
        // Low byte first, one pair for each 16-bit unit, so a character outside the basic plane
        // takes four bytes.
        out.push_back(c & 0xFF);
        out.push_back(c >> 8);
    }
    if (terminate)
        out.insert(out.end(), {0, 0});
    return out;
}

TEST(ChannelMessages, CommandTextsAndRecordsAreReadOnlyToTheirEnd)
{
    // The 14 is the length of "/tmp/a b/c.pdf", and that is how a path with a space stays in one
    // piece.
    auto text = Utf16Bytes(u"Meld 14 /tmp/a b/c.pdf", true);
    ChannelMessage m = DecodeChannelMessage(99, text.data(), text.size());
    ASSERT_EQ(m.kind, ChannelMessage::Kind::CommandText);
    std::u16string_view rest;
    EXPECT_EQ(ClassifyCommand(m.text, &rest), CommandKind::Meld);
    EXPECT_EQ(ParseCommandPairs(rest), std::vector<std::u16string>{u"/tmp/a b/c.pdf"});
    // Without an ending zero the text runs to the end of the buffer. Three bytes of it are
    // refused, as they do not make whole 16-bit units.
    auto unterminated = Utf16Bytes(u"Convert 3 a b", false);
    m = DecodeChannelMessage(99, unterminated.data(), unterminated.size());
    ASSERT_EQ(m.kind, ChannelMessage::Kind::CommandText);
    EXPECT_EQ(m.text, u"Convert 3 a b");
    EXPECT_EQ(DecodeChannelMessage(99, unterminated.data(), 3).kind, ChannelMessage::Kind::Refused);
    uint8_t zero[2] = {0, 0};
    EXPECT_EQ(DecodeChannelMessage(99, zero, 2).kind, ChannelMessage::Kind::Refused);
    EXPECT_EQ(DecodeChannelMessage(99, nullptr, 0).kind, ChannelMessage::Kind::Refused);
    std::vector<uint8_t> huge((kMaxCommandUnits + 1) * 2, 'a');
    EXPECT_EQ(DecodeChannelMessage(99, huge.data(), huge.size()).kind, ChannelMessage::Kind::Refused);

    std::vector<uint8_t> record(4194, 0);
    // The job number is read from offset 0, low byte first: 0x10 and 0x27 make 0x2710. The type
    // starts at offset 12, so 16 bytes are the least that hold both and 15 are refused.
    record[0] = 0x10;
    record[1] = 0x27;  // 10000
    record[12] = 6;
    m = DecodeChannelMessage(0, record.data(), record.size());
    ASSERT_EQ(m.kind, ChannelMessage::Kind::JobRecord);
    EXPECT_EQ(m.jobId, 10000);
    EXPECT_EQ(m.type, 6);
    EXPECT_EQ(DecodeChannelMessage(0, record.data(), 15).kind, ChannelMessage::Kind::Refused);
    std::vector<uint8_t> oversize(kMaxJobRecordBytes + 1, 0);
    EXPECT_EQ(DecodeChannelMessage(0, oversize.data(), oversize.size()).kind, ChannelMessage::Kind::Refused);
}

// Command words match by exact case. Pairs are a length and that many characters; parsing stops at
// the first bad pair and keeps those before it, so "1 a 999999999999 b" still gives "a".
TEST(ChannelMessages, FirstWordsAndPairs)
{
    EXPECT_EQ(ClassifyCommand(u"convert 3 abc"), CommandKind::None);
    EXPECT_EQ(ClassifyCommand(u"Batch"), CommandKind::Batch);
    EXPECT_EQ(ClassifyCommand(u"Convert"), CommandKind::Convert);
    EXPECT_EQ(ParseCommandPairs(u"10 C:\\a b.pdf"), std::vector<std::u16string>{u"C:\\a b.pdf"});
    EXPECT_EQ(ParseCommandPairs(u"1 a 2 bc"), (std::vector<std::u16string>{u"a", u"bc"}));
    EXPECT_TRUE(ParseCommandPairs(u"99 short").empty());
    EXPECT_TRUE(ParseCommandPairs(u"x 1").empty());
    EXPECT_EQ(ParseCommandPairs(u"1 a 999999999999 b"), std::vector<std::u16string>{u"a"});
    const char* argv[] = {"VemDravo", "Convert", "3", "a b"};
    // The program name is skipped and the rest is joined with single spaces and no quotes; the
    // length 3 is what keeps "a b" together.
    EXPECT_EQ(JoinCommandArguments(4, argv), u"Convert 3 a b");
}

TEST(ChannelMessages, EstimateDisplayRecordOfAPrintedPage)
{
    EstimateDisplayRecord r = MakePrintedPageDisplay(10001, 3);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&r);
    int32_t flag, size, jobId;
    // Read from raw offsets because the byte layout is what matters here, not the member names.
    // The job number ends at 544, which leaves four bytes of the 548. memcpy avoids reading
    // through a wrongly typed pointer.
    std::memcpy(&size, bytes, 4);
    std::memcpy(&flag, bytes + 4, 4);
    std::memcpy(&jobId, bytes + 540, 4);
    EXPECT_EQ(size, 548);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(jobId, 10001);
    EXPECT_EQ(r.PageCount, 3);
    EstimateDisplayRecord fresh;
    EXPECT_EQ(fresh.JobId, -1);
    EXPECT_EQ(fresh.PageCount, 1);
}

// Resolutions pass from 72 to 1200 inclusive, and text after the number is ignored, as in
// "300dpi". For the sizes, 558.7 still passes and 558.8 does not. The refusal codes differ for
// malformed text, for values that are too small and for values that are too large.
TEST(FieldChecks, ResolutionsSizesAndMargins)
{
    struct Case {
        int id;
        std::u16string text;
        FieldCheck expected;
    } cases[] = {
        {6114, u"72", FieldCheck::Pass},      {6115, u"1200", FieldCheck::Pass},
        {6116, u"71", FieldCheck::Refuse163}, {6114, u"1201", FieldCheck::Refuse163},
        {6114, u"300dpi", FieldCheck::Pass},  {6114, u" \t+300", FieldCheck::Pass},
        {6130, u"0", FieldCheck::Refuse219},  {6131, u"-5 mm", FieldCheck::Refuse219},
        {6130, u"0.1", FieldCheck::Pass},     {6132, u"558.7 mm", FieldCheck::Pass},
        {6133, u"558.8", FieldCheck::Refuse220}, {6134, u"-558.8 mm", FieldCheck::Refuse220},
        {6135, u"1.2.3", FieldCheck::Refuse163}, {6132, u"a1", FieldCheck::Refuse163},
        {6000, u"x", FieldCheck::NotChecked},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckFieldText(c.id, c.text, u" mm"), c.expected) << c.id;
    // These widths put the column edges at 100, 150, 190 and 230. So 120 hits the second column,
    // 160 the third and 200 the fourth, while 150 lies right on an edge and hits none.
    const int w[4] = {100, 50, 40, 40};
    EXPECT_EQ(HitListCell(6050, 120, w), ListCellAction::MeldTemplateCell);
    EXPECT_EQ(HitListCell(6050, 150, w), ListCellAction::None);
    EXPECT_EQ(HitListCell(6050, 160, w), ListCellAction::MeldPageCellFirst);
    EXPECT_EQ(HitListCell(6050, 200, w), ListCellAction::MeldPageCellLast);
    EXPECT_EQ(HitListCell(6053, 120, w), ListCellAction::SplitPageCellFirst);
    EXPECT_EQ(HitListCell(6096, 100, w), ListCellAction::None);
}

TEST(ButtonStates, MouseAndEnabledState)
{
    ButtonState b;
    b.OnEnter();
    EXPECT_EQ(b.Shown(), ButtonImage::Focus);
    b.Disable();
    EXPECT_EQ(b.Shown(), ButtonImage::Disabled);
    b.OnLeave();
    b.OnEnter();
    EXPECT_EQ(b.Shown(), ButtonImage::Disabled);
    // The pointer entered while the button was disabled, but enabling shows the normal image; the
    // focus image needs a new OnEnter.
    b.Enable();
    EXPECT_EQ(b.Shown(), ButtonImage::Normal);
    // With this off, leaving and entering do not replace the click image of a pressed button.
    // ShowNormal ends the press, and after that hovering shows again.
    b.hoverWhilePressed = false;
    b.OnLeftDown();
    b.OnLeave();
    b.OnEnter();
    EXPECT_EQ(b.Shown(), ButtonImage::Click);
    EXPECT_TRUE(b.Pressed());
    b.ShowNormal();
    EXPECT_FALSE(b.Pressed());
    b.OnEnter();
    EXPECT_EQ(b.Shown(), ButtonImage::Focus);
}

}  // namespace

#include "ProcessList.h"

namespace {

TEST(ProcessLists, CountsFollowTheEntriesOfEachKind)
{
    ProcessList list;
    int destroyed = 0;
    // The deleter counts how many handles have been let go, which shows when the list drops its
    // share. It has to cast, because a void pointer cannot be deleted.
    auto handle = [&] { return std::shared_ptr<void>(new int(0), [&](void* p) { delete static_cast<int*>(p); ++destroyed; }); };
    EXPECT_TRUE(list.AddProcess(100, 0, handle()));
    EXPECT_TRUE(list.AddProcess(101, 1, handle()));
    EXPECT_TRUE(list.AddProcess(102, 1, handle()));
    EXPECT_TRUE(list.AddProcess(0, 0, handle()));
    EXPECT_FALSE(list.AddProcess(103, 4));
    // Kind 0 asks for the total, not for entries added as kind 0: two of those and two of kind 1
    // make four.
    EXPECT_EQ(list.CountRunningProcesses(0), 4);
    EXPECT_EQ(list.CountRunningProcesses(1), 2);
    list.RemoveProcess(101);
    list.RemoveProcess(999);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(list.CountRunningProcesses(0), 3);
    EXPECT_EQ(list.CountRunningProcesses(1), 1);
    EXPECT_EQ(list.Size(), 3u);
    std::vector<int> running;
    // The entry with process id 0 is counted but not visited, so three entries give two calls.
    list.ForEachRunning([&](int pid) {
        running.push_back(pid);
        EXPECT_EQ(list.CountRunningProcesses(0), 3);  // the lock is free here
    });
    EXPECT_EQ(running, (std::vector<int>{100, 102}));
    // Must run before the test ends: the deleters write to destroyed, which goes out of scope
    // before list does.
    list.Clear();
    EXPECT_EQ(destroyed, 4);
    EXPECT_EQ(list.CountRunningProcesses(0), 0);
}

}  // namespace
