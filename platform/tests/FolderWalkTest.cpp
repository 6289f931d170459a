/*
 * Deletes and lists folder trees in a scratch folder and checks that symbolic links are treated as
 * entries, never as ways into their targets. The deletion tests share a fixture with a tree to
 * remove and a folder outside it, whose files must survive whatever links point at them. Failures
 * are checked through both the result and the error code. The listing test compares names and
 * kinds with a fixed table.
 */
#include "platform/FolderWalk.h"

#include "Scratch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Uses lstat, so a dangling link still counts as existing and a link is not mistaken for its
// target.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// A tree to delete beside a folder outside it that links point into.
class RemoveTreeTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so nothing is deleted when there
    // is no scratch folder.
    void SetUp() override {
        ASSERT_FALSE(m_scratch.path().empty());
        m_tree = m_scratch / "tree";
        m_outside = m_scratch / "outside";
        fs::create_directories(m_tree + "/sub/deeper");
        fs::create_directories(m_outside + "/inner");
        WriteFile(m_outside + "/keep.txt", "keep");
        WriteFile(m_outside + "/inner/keep.txt", "keep");
        WriteFile(m_tree + "/a.txt", "a");
        WriteFile(m_tree + "/sub/deeper/b.txt", "b");
    }
    void ExpectOutsideIntact() {
        EXPECT_TRUE(Exists(m_outside + "/keep.txt"));
        EXPECT_TRUE(Exists(m_outside + "/inner/keep.txt"));
    }

    ScratchFolder m_scratch;
    std::string m_tree, m_outside;
};

TEST_F(RemoveTreeTest, RemovesNestedFoldersAndReadOnlyEntries) {
    // The modes are set from the inside out: once sub has mode 0, an ordinary user can no longer
    // reach deeper to change it. Removal has to cope with a folder it cannot write to and one it
    // cannot even enter.
    chmod((m_tree + "/a.txt").c_str(), 0444);
    chmod((m_tree + "/sub/deeper").c_str(), 0500);
    chmod((m_tree + "/sub").c_str(), 0);
    std::error_code ec;
    EXPECT_TRUE(platform::RemoveTree(m_tree, ec)) << ec.message();
    EXPECT_FALSE(Exists(m_tree));
}

TEST_F(RemoveTreeTest, UnlinksLinksWithoutFollowingThem) {
    ASSERT_EQ(symlink(m_outside.c_str(), (m_tree + "/to-outside").c_str()), 0);
    ASSERT_EQ(symlink((m_outside + "/inner").c_str(), (m_tree + "/sub/deeper/to-inner").c_str()), 0);
    ASSERT_EQ(symlink((m_outside + "/keep.txt").c_str(), (m_tree + "/sub/to-file").c_str()), 0);
    // A relative link is resolved from the folder holding it: from tree/sub, two steps up is the
    // scratch folder, so this one also leads to outside.
    ASSERT_EQ(symlink("../../outside", (m_tree + "/sub/relative").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent/target", (m_tree + "/dangling").c_str()), 0);
    std::error_code ec;
    // The trailing slash is accepted here because tree is a real folder; the next test shows it
    // must not help a link through.
    EXPECT_TRUE(platform::RemoveTree(m_tree + "/", ec)) << ec.message();
    EXPECT_FALSE(Exists(m_tree));
    ExpectOutsideIntact();
}

TEST_F(RemoveTreeTest, RefusesAFolderPathThatIsALink) {
    std::string link = m_scratch / "link";
    ASSERT_EQ(symlink(m_outside.c_str(), link.c_str()), 0);
    // With a slash at its end, a path makes the system follow the link and see a folder, so all
    // three spellings must be refused alike.
    for (const std::string& path : {link, link + "/", link + "//"}) {
        std::error_code ec;
        EXPECT_FALSE(platform::RemoveTree(path, ec)) << path;
        EXPECT_EQ(ec, std::make_error_code(std::errc::not_a_directory)) << path;
        ExpectOutsideIntact();
        EXPECT_TRUE(Exists(link));
    }
}

TEST_F(RemoveTreeTest, MissingOrEmptyPathFails) {
    std::error_code ec;
    EXPECT_FALSE(platform::RemoveTree(m_scratch / "missing", ec));
    EXPECT_EQ(ec, std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_FALSE(platform::RemoveTree("", ec));
    EXPECT_EQ(ec, std::make_error_code(std::errc::invalid_argument));
    // A plain file is not a tree: it is refused and must still be there afterwards.
    EXPECT_FALSE(platform::RemoveTree(m_tree + "/a.txt", ec));
    EXPECT_EQ(ec, std::make_error_code(std::errc::not_a_directory));
    EXPECT_TRUE(Exists(m_tree + "/a.txt"));
}

TEST(ListFolder, ReportsKindsWithoutFollowingLinks) {
    ScratchFolder scratch;
    fs::create_directory(scratch / "dir");
    WriteFile(scratch / "file", "x");
    ASSERT_EQ(symlink((scratch / "dir").c_str(), (scratch / "link-to-dir").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (scratch / "dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);

    std::error_code ec;
    std::vector<platform::FolderEntry> entries = platform::ListFolder(scratch.path(), ec);
    ASSERT_FALSE(ec);
    // The system gives entries in no fixed order, so they are sorted by name to line up with the
    // table below.
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
    struct Want {
        const char* name;
        platform::EntryKind kind;
    } want[] = {
        {"dangling", platform::EntryKind::Symlink}, {"dir", platform::EntryKind::Folder},
        {"fifo", platform::EntryKind::Other},       {"file", platform::EntryKind::File},
        {"link-to-dir", platform::EntryKind::Symlink},
    };
    // Stops on a wrong count, since the loop below indexes the table by the entries found.
    ASSERT_EQ(entries.size(), std::size(want));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, want[i].name);
        EXPECT_EQ(entries[i].kind, want[i].kind) << want[i].name;
    }

    // An empty folder and a missing one both give an empty list; only the error code tells them
    // apart.
    EXPECT_TRUE(platform::ListFolder(scratch / "dir", ec).empty());
    EXPECT_FALSE(ec);
    EXPECT_TRUE(platform::ListFolder(scratch / "missing", ec).empty());
    EXPECT_EQ(ec, std::make_error_code(std::errc::no_such_file_or_directory));
}

}  // namespace
