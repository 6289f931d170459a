// Writers report failed saves, and a failed save leaves the old file whole.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <functional>

#include "TestSupport.h"

namespace jobdeck::test {
namespace {

// The length matters as well as the content: these 136 bytes set the size limit in the failure
// test, and every writer's output has to exceed it.
const std::string kOldScript =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Convert><ZIDItem><ZIDFile Type=\"true\">/out/old.quir</ZIDFile>"
    "</ZIDItem><JobID>1</JobID></Convert>";

int WriteRunForm(const std::string& path)
{
    const JobLists lists({{"/in/a.pdf", "QUIR"}}, {{"/out/a.quir"}});
    return PARAMS_CreatJobDeck_Ex(U16(path).c_str(), lists.Sources(), lists.Targets(), 0, nullptr, 0, nullptr,
                                  nullptr, u"/work", u"/app", 20001, u"Vemra Dravo", u"3000", nullptr, nullptr, 0);
}

int WriteSavedForm(const std::string& path)
{
    // The file name of 200 letters makes the path 208 bytes long, more than the whole limit of 144
    // bytes, so the save under the limit can't fit.
    CPsJob job;
    job.PsFile = CopyJobText(("/in/" + std::string(200, 'n') + ".pdf").c_str());
    return PARAMS_CreatJobDeck(path.c_str(), nullptr, &job, nullptr, 0, nullptr, nullptr, nullptr);
}

// The return codes are the reverse of the two deck writers: 0 is success and 1 is failure. The
// server name has 42 characters, well over the 8 bytes of room that the limit leaves beyond the
// old script.
int Append(const std::string& path)
{
    return PARAMS_APPENDJOBPARAM(U16(path).c_str(), 20002, u"a server name long enough to grow the file");
}

struct WriterCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    std::function<int(const std::string&)> write;
    // Both codes are stored for each writer because the conventions differ, so no single
    // comparison with zero would suit all rows.
    int success;
    int failure;
};

const WriterCase kWriters[] = {
    {"RunForm", WriteRunForm, 1, 0},
    {"SavedForm", WriteSavedForm, 1, 0},
    {"AppendJobParam", Append, 0, 1},
};

// Files may not grow beyond `bytes` while the object lives (writes fail
// with EFBIG instead of raising SIGXFSZ); root is bound by it too.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The default action of SIGXFSZ ends the process, so it has to be ignored before the limit
        // takes effect.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Only the soft limit is lowered. The hard limit stays as it was, which lets an
        // unprivileged process raise the soft one again at the end.
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the constructor in reverse: the limit goes first, so no write can meet it once the
    // signal has its old handler back.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old {};
    void (*m_oldHandler)(int);
};

class Writers : public ::testing::TestWithParam<WriterCase>
{
protected:
    // Each test gets its own fixture object and so an empty folder, which lets the folder listings
    // expose temporary files left by a writer.
    TempFolder work;
};

TEST_P(Writers, FailedSaveIsReportedAndKeepsTheOldFile)
{
    const std::string path = work.File("job.job");
    WriteFile(path, kOldScript);
    {
        // The limit is 136 + 8 = 144 bytes, enough for the old script but not for what the writers
        // produce. The block lifts it before the results are checked.
        FileSizeLimit limit(kOldScript.size() + 8);
        EXPECT_EQ(GetParam().failure, GetParam().write(path));
    }
    EXPECT_EQ(kOldScript, ReadFile(path));
    EXPECT_EQ(std::vector<std::string>{"job.job"}, ListFolder(work.Path()));
}

TEST_P(Writers, RewriteReplacesTheFileAndKeepsItsMode)
{
    const std::string path = work.File("job.job");
    WriteFile(path, kOldScript);
    ::chmod(path.c_str(), 0640);
    // The inode number tells replacement from rewriting in place: a rename brings a new inode,
    // while truncating and writing keeps the old one.
    struct stat before {};
    ::stat(path.c_str(), &before);

    EXPECT_EQ(GetParam().success, GetParam().write(path));
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino);  // a new file renamed into place
    // A new file would get its mode from its creation and the umask, so the writer has to carry
    // 0640 over from the file it replaces.
    EXPECT_EQ(0640u, after.st_mode & 0777);
    EXPECT_NE(kOldScript, ReadFile(path));
    EXPECT_EQ(std::vector<std::string>{"job.job"}, ListFolder(work.Path()));
}

TEST_P(Writers, UnwritablePlacesAreFailures)
{
    ::mkdir(work.File("folder.job").c_str(), 0700);
    EXPECT_EQ(GetParam().failure, GetParam().write(work.File("no-such-folder/job.job")));
    // The target is an existing folder, which a regular file can't replace by renaming.
    EXPECT_EQ(GetParam().failure, GetParam().write(work.File("folder.job")));
}

INSTANTIATE_TEST_SUITE_P(All, Writers, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WriterArguments, NullPathsWriteNothing)
{
    EXPECT_EQ(0, PARAMS_CreatJobDeck_Ex(nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                        0, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(0, PARAMS_CreatJobDeck(nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr));
}

// A record whose text fills its field without a terminator is refused
// rather than read past its end.
TEST(WriterArguments, UnterminatedRecordTextIsRefused)
{
    TempFolder work;
    JobSourceItem source {};
    // Overwrites the zero at the end of the array too, so nothing inside the field ends the text.
    // The target is a valid short path, which leaves the source as the only cause of refusal.
    std::fill(std::begin(source.Path), std::end(source.Path), u'a');
    JobTargetItem target {};
    target.Path[0] = u'/';
    const std::string path = work.File("job.job");
    EXPECT_EQ(0, PARAMS_CreatJobDeck_Ex(U16(path).c_str(), &source, &target, 0, nullptr, 0, nullptr, nullptr,
                                        nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(FileExists(path));

    // The same check with the roles swapped: now the source is valid and the target lacks its
    // terminator.
    JobSourceItem fine {};
    fine.Path[0] = u'/';
    std::fill(std::begin(target.Path), std::end(target.Path), u'b');
    EXPECT_EQ(0, PARAMS_CreatJobDeck_Ex(U16(path).c_str(), &fine, &target, 0, nullptr, 0, nullptr, nullptr, nullptr,
                                        nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(FileExists(path));
}

}  // namespace
}  // namespace jobdeck::test
