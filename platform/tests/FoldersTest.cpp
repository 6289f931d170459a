/*
 * Checks how the program's folders are derived from the environment and from its own location.
 * Each test sets the variables through scoped objects, so the order of their declarations decides
 * which value holds. The tests for the private temporary folder place something at the expected
 * path first, then check whether it is taken over, narrowed or refused.
 */
#include "platform/Folders.h"

#include "Scratch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The structure is zeroed so that a failed lstat gives mode 0, which the checks on modes then
// reject. A link shows its own mode, not its target's.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode;
}

TEST(UserDataFolder, FollowsConfigHomeThenHome) {
    // The slash at the end must not appear doubled in the paths built from this value.
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg/home/");
    EXPECT_EQ(platform::UserDataFolder(), "/cfg/home/Korrind/Vemra Dravo/5.0");
    EXPECT_EQ(platform::UserSysdataFolder(), "/cfg/home/Korrind/Vemra Dravo/5.0/Sysdata");
    EXPECT_EQ(platform::UserParamTplFolder(), "/cfg/home/Korrind/Vemra Dravo/5.0/ParamTPL");

    ScopedEnv home("HOME", "/users/me");
    for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>(""),
                                             std::optional<std::string>("relative/cfg")}) {
        // Unset, empty and relative values all count as no setting, so the path falls back to
        // .config under HOME.
        ScopedEnv unset("XDG_CONFIG_HOME", value);
        EXPECT_EQ(platform::UserDataFolder(), "/users/me/.config/Korrind/Vemra Dravo/5.0");
    }
}

class PrivateTempFolderTest : public ::testing::Test {
protected:
    ScratchFolder m_scratch;
    // The user id keeps users of one shared temporary folder apart: id 1000 gives Dravo-1000.
    std::string Expected() const { return m_scratch / ("Dravo-" + std::to_string(geteuid())); }
};

TEST_F(PrivateTempFolderTest, UsesRuntimeFolderWhenItExists) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", m_scratch.path());
    std::error_code ec;
    std::string folder = platform::PrivateTempFolder(ec);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(folder, m_scratch / "Dravo");
    EXPECT_TRUE(S_ISDIR(ModeOf(folder)));
    // The mask 07777 takes in the set-id and sticky bits too, so the mode must be exactly 0700.
    EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
    // A second call finds the same folder.
    EXPECT_EQ(platform::PrivateTempFolder(ec), folder);
    EXPECT_FALSE(ec);
}

TEST_F(PrivateTempFolderTest, FallsBackToTmpdirWithTheUserId) {
    struct Case {
        std::optional<std::string> runtime;
    } cases[] = {{std::nullopt}, {""}, {"relative"}, {m_scratch / "missing"}};
    ScopedEnv tmpdir("TMPDIR", m_scratch.path());
    // The first turn creates the folder and the later ones must accept the one already there.
    for (const auto& c : cases) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
        std::error_code ec;
        EXPECT_EQ(platform::PrivateTempFolder(ec), Expected()) << c.runtime.value_or("(unset)");
        EXPECT_FALSE(ec);
    }
    EXPECT_EQ(ModeOf(Expected()) & 07777, 0700u);
}

TEST_F(PrivateTempFolderTest, NarrowsAnOpenFolderOfOurOwn) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv tmpdir("TMPDIR", m_scratch.path());
    ASSERT_EQ(mkdir(Expected().c_str(), 0777), 0);
    // The umask may have cut the mode given to mkdir, for example 0777 to 0755 under 022, so it is
    // set again in full.
    chmod(Expected().c_str(), 0777);
    std::error_code ec;
    EXPECT_EQ(platform::PrivateTempFolder(ec), Expected());
    EXPECT_EQ(ModeOf(Expected()) & 07777, 0700u);
}

TEST_F(PrivateTempFolderTest, RefusesALinkInItsPlace) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv tmpdir("TMPDIR", m_scratch.path());
    std::string elsewhere = m_scratch / "elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0755), 0);
    ASSERT_EQ(symlink(elsewhere.c_str(), Expected().c_str()), 0);
    std::error_code ec;
    EXPECT_EQ(platform::PrivateTempFolder(ec), "");
    EXPECT_TRUE(ec);
    // The unchanged mode shows that the link was not followed to narrow the folder behind it.
    EXPECT_EQ(ModeOf(elsewhere) & 07777, 0755u);
}

TEST_F(PrivateTempFolderTest, RefusesAFileInItsPlace) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv tmpdir("TMPDIR", m_scratch.path());
    WriteFile(Expected(), "x");
    std::error_code ec;
    EXPECT_EQ(platform::PrivateTempFolder(ec), "");
    EXPECT_TRUE(ec);
}

TEST_F(PrivateTempFolderTest, RefusesAFolderOfAnotherUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder away";
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv tmpdir("TMPDIR", m_scratch.path());
    ASSERT_EQ(mkdir(Expected().c_str(), 0700), 0);
    // The mode is already 0700, so the owner is the only reason left to refuse the folder.
    ASSERT_EQ(chown(Expected().c_str(), 65534, 65534), 0);
    std::error_code ec;
    EXPECT_EQ(platform::PrivateTempFolder(ec), "");
    EXPECT_EQ(ec, std::make_error_code(std::errc::permission_denied));
}

TEST(InstallFolder, IsTheFolderOfThisProgram) {
    // Links and dots in the built-in path are resolved before comparing. The prefix is one level
    // up: /opt/x/bin would give /opt/x.
    std::string bin = fs::weakly_canonical(DRAVO_BIN_DIR).string();
    EXPECT_EQ(platform::InstallFolder(), bin);
    EXPECT_EQ(platform::InstallPrefix(), fs::path(bin).parent_path().string());
}

}  // namespace
