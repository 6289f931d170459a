/*
 * Checks the sweep that removes temporary folders whose owning process has died. A forked child
 * makes a folder and holds it, so the tests can sweep once while the owner lives and again after
 * killing it. Ownership shows in a marker file inside the folder; folders with no marker, with a
 * released one or with a link in its place must survive.
 */
#include "platform/OwnedTempFolders.h"

#include "Scratch.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A child process that makes an owned folder in `parent`, tells its path
// through a pipe and then waits to be killed.
class OwnerProcess {
public:
    // Blocks until the child has reported its path, so the folder exists once the constructor
    // returns. folder stays empty if the pipe fails or no path arrives, and the tests assert on
    // that.
    explicit OwnerProcess(const std::string& parent) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            std::error_code ec;
            std::string made = platform::CreateOwnedTempFolder(parent, "~XDAPAC", ec);
            made += '\n';
            if (write(fds[1], made.data(), made.size()) < 0)
                _exit(1);
            for (;;)
                pause();
        }
        // With this end still open, the read below would never see end of file if the child died
        // early.
        close(fds[1]);
        char buffer[4096];
        ssize_t got;
        while ((got = read(fds[0], buffer, sizeof buffer)) > 0) {
            folder.append(buffer, size_t(got));
            // The child keeps its end open while it pauses, so the newline, not end of file, marks
            // the end of the path.
            if (folder.back() == '\n')
                break;
        }
        close(fds[0]);
        if (!folder.empty())
            folder.pop_back();
    }
    ~OwnerProcess() { Kill(); }
    void Kill() {
        if (m_pid <= 0)
            return;
        // SIGKILL gives the child no chance to clean up. Waiting for it ensures that it is gone
        // before the next sweep, and resetting the pid makes the destructor's second call do
        // nothing.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    std::string folder;

private:
    pid_t m_pid = -1;
};

TEST(OwnedTempFolders, FoldersOfAKilledOwnerAreRemovedLater) {
    ScratchFolder scratch;
    OwnerProcess owner(scratch.path());
    ASSERT_FALSE(owner.folder.empty());
    ASSERT_TRUE(fs::exists(owner.folder + "/" + platform::kOwnerMarker));
    WriteFile(owner.folder + "/part.xml", "data");
    fs::create_directory(scratch / "unmarked");
    EXPECT_EQ(platform::RemoveAbandonedTempFolders(scratch.path()), 0u) << "the owner lives";
    EXPECT_TRUE(fs::exists(owner.folder));
    owner.Kill();
    EXPECT_EQ(platform::RemoveAbandonedTempFolders(scratch.path()), 1u);
    EXPECT_FALSE(fs::exists(owner.folder));
    EXPECT_TRUE(fs::exists(scratch / "unmarked")) << "folders without a marker are never touched";
}

TEST(OwnedTempFolders, FirstFolderOfAProcessInAParentCleansIt) {
    ScratchFolder scratch;
    OwnerProcess owner(scratch.path());
    ASSERT_FALSE(owner.folder.empty());
    owner.Kill();
    std::error_code ec;
    // The first folder made here also sweeps the parent, so the dead owner's folder is gone
    // without an explicit call. The trailing slash must not matter.
    std::string mine = platform::CreateOwnedTempFolder(scratch.path() + "/", "~XDAPAC", ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(mine.rfind(scratch / "~XDAPAC", 0), 0u) << mine;
    EXPECT_FALSE(fs::exists(owner.folder));
    // This process's own folders stay while it holds them, also for another sweep.
    EXPECT_EQ(platform::RemoveAbandonedTempFolders(scratch.path()), 0u);
    EXPECT_TRUE(fs::exists(mine + "/" + platform::kOwnerMarker));
    EXPECT_EQ(fs::status(mine).permissions() & fs::perms::all, fs::perms::owner_all);

    // A folder given up while it stays loses its marker and is left alone.
    platform::ReleaseOwnedTempFolder(mine + "/");
    EXPECT_FALSE(fs::exists(mine + "/" + platform::kOwnerMarker));
    EXPECT_EQ(platform::RemoveAbandonedTempFolders(scratch.path()), 0u);
    EXPECT_TRUE(fs::exists(mine));
}

TEST(OwnedTempFolders, MarkersThatAreLinksAreNotFollowed) {
    ScratchFolder scratch;
    fs::create_directory(scratch / "victim");
    fs::create_directory(scratch / "linked");
    WriteFile(scratch / "target", "x");
    // The marker name exists but is a link to a file outside the folder, so it must not count as a
    // marker.
    fs::create_symlink(scratch / "target", scratch / ("linked/" + std::string(platform::kOwnerMarker)));
    fs::create_directory_symlink(scratch / "victim", scratch / "folder-link");
    EXPECT_EQ(platform::RemoveAbandonedTempFolders(scratch.path()), 0u);
    EXPECT_TRUE(fs::exists(scratch / "linked"));
    EXPECT_TRUE(fs::exists(scratch / "target"));
    EXPECT_TRUE(fs::exists(scratch / "victim"));
}

}  // namespace
