/*
 * Checks the creation of temporary files and folders under fresh names made of a folder, a prefix,
 * a random part and, for files, an optional ending. The tests look at the objects on disk for
 * type, size and permissions, not only at the returned names. On failure the name is empty and the
 * error code says why. An empty folder argument selects a private folder below XDG_RUNTIME_DIR.
 */
#include "platform/TempNames.h"

#include "Scratch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

namespace {

TEST(TempNames, FilesAreNewPrivateAndDistinct) {
    ScratchFolder scratch;
    std::set<std::string> names;
    // The files are left in place, so each call has to avoid all the names made before it.
    for (int i = 0; i < 50; ++i) {
        std::error_code ec;
        std::string name = platform::CreateTempFile(scratch.path(), "~~XDA", ec);
        ASSERT_FALSE(ec) << ec.message();
        // rfind with position 0 matches only at the start, so this tests for a prefix.
        EXPECT_EQ(name.rfind(scratch / "~~XDA", 0), 0u) << name;
        struct stat st;
        // lstat does not follow links, so a link at the returned name would not pass as a regular
        // file.
        ASSERT_EQ(lstat(name.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        names.insert(name);
    }
    // A set drops duplicates, so 50 entries mean that no name came back twice.
    EXPECT_EQ(names.size(), 50u);
}

TEST(TempNames, HandsOverTheOpenDescriptor) {
    ScratchFolder scratch;
    std::error_code ec;
    // Starts at -1, so the check below shows that the call stored a descriptor. The caller then
    // owns it and has to close it.
    int fd = -1;
    // The trailing slash of the folder must not be doubled in the name.
    std::string name = platform::CreateTempFile(scratch.path() + "/", "w", ec, &fd);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(name.find("//"), std::string::npos);
    EXPECT_EQ(write(fd, "abc", 3), 3);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    close(fd);
    struct stat st;
    ASSERT_EQ(stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 3);
}

TEST(TempNames, FilesWithAFixedEnding) {
    ScratchFolder scratch;
    std::error_code ec;
    std::string a = platform::CreateTempFile(scratch.path(), "Job", ".tmp.job", ec);
    ASSERT_FALSE(ec) << ec.message();
    std::string b = platform::CreateTempFile(scratch.path(), "Job", ".tmp.job", ec);
    ASSERT_FALSE(ec);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind(scratch / "Job", 0), 0u) << a;
    // Six random characters stand between prefix and ending, and ".tmp.job" adds 8, so the length
    // is fixed.
    EXPECT_EQ(a.size(), (scratch / "Job").size() + 6 + 8) << a;
    EXPECT_EQ(a.substr(a.size() - 8), ".tmp.job");
    struct stat st;
    ASSERT_EQ(lstat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // An ending with a slash would place the file in another folder, so it is refused like a bad
    // prefix.
    EXPECT_TRUE(platform::CreateTempFile(scratch.path(), "Job", "/x", ec).empty());
    EXPECT_EQ(ec, std::errc::invalid_argument);
}

TEST(TempNames, FoldersArePrivate) {
    ScratchFolder scratch;
    std::error_code ec;
    std::string a = platform::CreateTempFolder(scratch.path(), "~XDAPAC", ec);
    std::string b = platform::CreateTempFolder(scratch.path(), "~XDAPAC", ec);
    ASSERT_FALSE(ec);
    EXPECT_NE(a, b);
    struct stat st;
    ASSERT_EQ(lstat(a.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Access for the owner alone; folders need the execute bit to be entered, hence 0700 where
    // files have 0600.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// With XDG_RUNTIME_DIR set to the scratch folder, names begin with its "Dravo" subfolder. The test
// does not create that folder, so the first call has to.
TEST(TempNames, EmptyFolderMeansThePrivateTemporaryFolder) {
    ScratchFolder scratch;
    ScopedEnv runtime("XDG_RUNTIME_DIR", scratch.path());
    std::error_code ec;
    std::string name = platform::CreateTempFile("", "t", ec);
    ASSERT_FALSE(ec);
    EXPECT_EQ(name.rfind(scratch / "Dravo/t", 0), 0u) << name;
    name = platform::CreateTempFolder("", "d", ec);
    ASSERT_FALSE(ec);
    EXPECT_EQ(name.rfind(scratch / "Dravo/d", 0), 0u) << name;
}

// A prefix may hold no slash, which could lead out of the folder, and no NUL, which would cut the
// path short in system calls. A missing folder is reported, not created.
TEST(TempNames, BadArgumentsGiveErrors) {
    ScratchFolder scratch;
    struct Case {
        std::string folder, prefix;
        std::errc error;
    } cases[] = {
        {scratch.path(), "../x", std::errc::invalid_argument},
        {scratch.path(), "a/b", std::errc::invalid_argument},
        {scratch.path(), std::string("a\0b", 3), std::errc::invalid_argument},
        {scratch / "missing", "x", std::errc::no_such_file_or_directory},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        // A value no call would return: finding -7 afterwards proves that a failed call leaves the
        // caller's descriptor variable alone.
        int fd = -7;
        EXPECT_EQ(platform::CreateTempFile(c.folder, c.prefix, ec, &fd), "");
        EXPECT_EQ(ec, std::make_error_code(c.error)) << c.prefix;
        EXPECT_EQ(fd, -7);
        EXPECT_EQ(platform::CreateTempFolder(c.folder, c.prefix, ec), "");
        EXPECT_EQ(ec, std::make_error_code(c.error)) << c.prefix;
    }
}

}  // namespace
