// The installer's actions over a scripted installation: property tables,
// questions answered Yes and No, processes ended only when asked about, and
// the removal of an old installation kept to the old product's folders.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "zulinstaller/InstallSession.h"

namespace {

namespace fs = std::filesystem;

// A temporary folder that lives as long as the object: it gets a unique name under $TMPDIR or /tmp
// and is removed with its contents at destruction, so one test's files do not reach the next.
class Folder {
public:
    Folder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zulinst-XXXXXX";
        // mkdtemp replaces the six X's inside pattern's own buffer, and the conditional makes sure
        // that this has happened before pattern is copied. On failure the path is "".
        m_path = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~Folder()
    {
        std::error_code ec;
        // The owner's rights are added first so that a folder left read-only can still be emptied.
        // Errors go into ec and are dropped, since a destructor must not throw.
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_path, ec);
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

void WriteFile(const std::string& path, const std::string& text)
{
    // Missing parent folders are made here, so a test can name a deep path at once; an existing
    // file is replaced as a whole.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string ReadFile(const std::string& path)
{
    // A missing file reads as "", so two missing files would compare equal; a test that compares
    // files must also check that one of them has content.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An installation played from data: a test fills properties, answers, browse and processes, runs
// an action on it, and then looks at the properties and at the recorded questions, warnings and
// errors.
struct Session final : zulinstall::IInstallSession {
    std::map<std::string, std::string> properties;
    std::deque<bool> answers;
    std::vector<std::u16string> questions, warnings, errors;
    std::optional<std::string> browse;
    // Unset by default, which stands for a process list that could not be had; the actions tell
    // this apart from an empty list where it matters.
    std::optional<std::vector<zulinstall::RunningProcess>> processes;

    std::optional<std::string> GetProperty(const std::string& name) override
    {
        auto found = properties.find(name);
        // An unset property must stay distinct from an empty one: DeleteDravo fails with 1603 when
        // DravoPath is unset but succeeds when it is "".
        return found == properties.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    void SetProperty(const std::string& name, const std::string& value) override { properties[name] = value; }
    bool Ask(const std::u16string& text, const std::u16string& caption) override
    {
        EXPECT_EQ(caption, u"Vemra Dravo 5.1 InstallShield Wizard");
        questions.push_back(text);
        // Answers are used from front to back, one for each question. Once they run out the answer
        // is No, so an unplanned question cannot get a program ended.
        bool yes = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        return yes;
    }
    void Warn(const std::u16string& text, const std::u16string&) override { warnings.push_back(text); }
    void ShowError(const std::u16string& text, const std::u16string&) override { errors.push_back(text); }
    std::optional<std::string> BrowseFolder() override { return browse; }
    std::optional<std::vector<zulinstall::RunningProcess>> Processes() override { return processes; }
};

// A machine-settings file and a user data folder of the test's own.
class Installer : public testing::Test {
protected:
    void SetUp() override
    {
        // The variables point the registry and both data folders into m_root, so the actions leave
        // the user's own settings alone. A program started by the test inherits them, which
        // CommandLineTool relies on.
        setenv("DRAVO_REGISTRY", (m_root / "registry.ini").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (m_root / "common").c_str(), 1);
        WriteFile(m_root / "registry.ini", "");
    }
    void TearDown() override
    {
        // The variables are removed, not set back to what they were before SetUp, so later code in
        // this process sees them unset.
        unsetenv("DRAVO_REGISTRY");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_CONFIG_DIRS");
    }
    void Registry(const std::string& text) { WriteFile(m_root / "registry.ini", text); }
    Folder m_root;
};

// Works out the machine's width apart from NativeSystemIs64Bit, so that the expected values below
// hold on 32-bit and 64-bit machines alike.
bool Native64()
{
    utsname u{};
    uname(&u);
    return std::string(u.machine) == "x86_64" || std::string(u.machine) == "ia64";
}

TEST_F(Installer, CheckDravoAndCheckDravo4)
{
    Session none;
    EXPECT_EQ(CheckDravo(&none), 5);
    EXPECT_EQ(CheckDravo4(&none), 5);
    EXPECT_TRUE(none.properties.empty());

    std::string old = m_root / "old4";
    fs::create_directories(old + "/bin");
    // The file is empty, so its name is all it offers: the "4.2" expected below matches the name's
    // suffix, while the registry's Number is 4.
    WriteFile(old + "/bin/libQUIRCore.so.4.2", "");
    const std::string v3 = "[HKLM\\Software\\Korrind\\Vemra Dravo\\3.0\\InstallInfo]\nInstallDir = \"/opt/Vemra Dravo 3.0/\"\n"
                           "[HKLM\\Software\\Korrind\\Vemra Dravo\\3.0\\Version]\nVersion = 3.2\n";
    const std::string v4 = "[HKLM\\Software\\Korrind\\Vemra Dravo\\4.0\\InstallInfo]\nInstallDir = \"" + old + "\"\n";
    struct Case {
        std::string registry;
        int dravo, dravo4;
        std::map<std::string, std::string> properties;
    };
    const Case cases[] = {
        {v3, 0, 5, {{"DravoVer", "3.2"}, {"DravoPath", "/opt/Vemra Dravo 3.0/"}}},
        // A Version key with its Number: the core's version.
        {v4 + "[HKLM\\Software\\Korrind\\Vemra Dravo\\4.0\\Version]\nNumber = 4\n", 5, 0,
         {{"Dravo4Exist", "TRUE"}, {"OLDDRAVO4VERSION", "Vemra Dravo 4.2"}, {"SameDravo4VersionNum", "FALSE"}}},
        // A Version key without Number: "4.0" whatever the core says.
        {v4 + "[HKLM\\Software\\Korrind\\Vemra Dravo\\4.0\\Version]\nOther = 1\n", 5, 0,
         {{"Dravo4Exist", "TRUE"}, {"OLDDRAVO4VERSION", "Vemra Dravo 4.0"}, {"SameDravo4VersionNum", "FALSE"}}},
        // No Version key: not found.
        {v4, 5, 5, {}},
        // A 200-character folder is read whole (the old limit cut it at 129).
        {"[HKLM\\Software\\Korrind\\Vemra Dravo\\3.0\\InstallInfo]\nInstallDir = /" + std::string(200, 'd') +
             "\n[HKLM\\Software\\Korrind\\Vemra Dravo\\3.0\\Version]\nVersion = 3.0\n",
         0, 5, {{"DravoVer", "3.0"}, {"DravoPath", "/" + std::string(200, 'd')}}},
    };
    for (const Case& c : cases) {
        Registry(c.registry);
        Session s;
        // Both actions run on one session, so the expected map is the union of what they set. For
        // the 3.x entries it also shows that CheckDravo4 adds nothing when it returns 5.
        EXPECT_EQ(CheckDravo(&s), c.dravo);
        EXPECT_EQ(CheckDravo4(&s), c.dravo4);
        // Comparing the whole map also catches a property that an action sets without need.
        EXPECT_EQ(s.properties, c.properties);
    }
}

TEST_F(Installer, OsVersionInstallDirAndOffice)
{
    const bool native64 = Native64();
    struct Case {
        const char* flags;
        const char* language;
        bool package64;
    };
    // The first two flags are those of a 64-bit package, in either letter case; "Release" is a
    // 32-bit one. Language 3076 is neither 1033 nor 2052 and must get the Chinese message.
    for (Case c : {Case{"X64", "1033", true}, Case{"x64_chs", "2052", true}, Case{"Release", "1033", false},
                   Case{"Release", "3076", false}}) {
        Session s;
        s.properties["ISReleaseFlags"] = c.flags;
        s.properties["ProductLanguage"] = c.language;
        int result = GetOsVer(&s);
        // OSVER is expected even when the package is then refused, so it has to be set before the
        // widths are compared.
        EXPECT_EQ(s.properties["OSVER"], native64 ? "64" : "32");
        if (c.package64 == native64) {
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(s.errors.empty());
        } else {
            EXPECT_EQ(result, 1603);
            ASSERT_EQ(s.errors.size(), 1u);
            const bool english = std::string(c.language) == "1033";
            // Four characters are enough to tell the two languages apart, so the rest of the
            // message can change without breaking this test.
            EXPECT_EQ(s.errors[0].substr(0, 4), english ? u"This" : u"本安装程");
        }
    }
    Session noFlags;
    // Without the release flags the action fails before it sets anything, OSVER included.
    EXPECT_EQ(GetOsVer(&noFlags), 1603);
    EXPECT_TRUE(noFlags.properties.empty());

    Session dir;
    // The same session is used before and after the registry is filled: 5 while no InstallDir is
    // stored, 1 once it has been found and copied to INSTALLDIR.
    EXPECT_EQ(SetInstallDir(&dir), 5);
    Registry("[HKLM\\Software\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nInstallDir = /opt/dravo\n"
             "[HKLM\\software\\Microsoft\\Office\\15.0\\Word\\InstallRoot]\nPath = x\n");
    EXPECT_EQ(SetInstallDir(&dir), 1);
    EXPECT_EQ(dir.properties, (std::map<std::string, std::string>{{"INSTALLDIR", "/opt/dravo"}}));
    Session office;
    EXPECT_EQ(CheckOffice97(&office), 0);
    EXPECT_TRUE(office.properties.empty());  // Office 2013 alone does not count
    // Registry replaces the whole file, so the 15.0 key is gone and the two properties expected
    // below come from the 11.0 and Kingsoft keys alone.
    Registry("[HKLM\\software\\Microsoft\\Office\\11.0\\Word\\InstallRoot]\nPath = x\n"
             "[HKLM\\software\\Kingsoft\\Office\\6.0\\Common]\nx = 1\n");
    EXPECT_EQ(CheckOffice97(&office), 0);
    EXPECT_EQ(office.properties,
              (std::map<std::string, std::string>{{"OfficeExist", "TRUE"}, {"WPSExist", "TRUE"}}));
    Session user;
    EXPECT_EQ(SetUserName(&user), 0);
    // The name depends on the account that runs the test, so nothing more than its presence is
    // checked.
    EXPECT_FALSE(user.properties["USERNAME"].empty());
}

TEST_F(Installer, InstallPath)
{
    fs::create_directories(m_root / "Apps");
    fs::create_directories(m_root / "x/Vemra Dravo 5.0");
    fs::create_directories(m_root / "locked");
    // Mode 0500 leaves the folder readable but takes away the right to write, which the action
    // must notice and warn about.
    chmod((m_root / "locked").c_str(), 0500);
    const bool root = geteuid() == 0;  // root writes anywhere
    struct Case {
        std::optional<std::string> chosen;
        const char* language;
        std::optional<std::string> path;
        bool warned;
    };
    // "Apps" and "Apps/" must both give "Apps/Vemra Dravo 5.0/", with one slash between. A chosen
    // folder that already ends in the product's name is taken as it is, without a second one below
    // it. A cancelled choice sets no path and gives no warning.
    const std::vector<Case> cases = {
        {m_root / "Apps", "1033", m_root / "Apps/Vemra Dravo 5.0/", false},
        {m_root / "Apps/", "1033", m_root / "Apps/Vemra Dravo 5.0/", false},
        {m_root / "x/Vemra Dravo 5.0", "1033", m_root / "x/Vemra Dravo 5.0", false},
        {std::nullopt, "1033", std::nullopt, false},
        {m_root / "missing", "1033", std::nullopt, true},
        {m_root / "missing", "2052", std::nullopt, true},
    };
    for (const Case& c : cases) {
        Session s;
        s.properties["ProductLanguage"] = c.language;
        s.browse = c.chosen;
        EXPECT_EQ(GetInstallPath(&s), 0);
        // Two optionals are compared, so an expected nullopt demands that the property is unset,
        // not merely empty.
        EXPECT_EQ(s.GetProperty("DravoInstallPath"), c.path);
        EXPECT_EQ(s.warnings.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(s.warnings[0], std::string(c.language) == "1033" ? u"Install folder specified have no write authority!"
                                                                       : u"指定的安装路径没有写权限！");
        }
    }
    // Mode bits do not stop root, so as root the locked folder would count as writable and this
    // part is left out.
    if (!root) {
        Session s;
        s.browse = m_root / "locked";
        EXPECT_EQ(GetInstallPath(&s), 0);
        EXPECT_FALSE(s.GetProperty("DravoInstallPath"));
        EXPECT_EQ(s.warnings.size(), 1u);
    }
    chmod((m_root / "locked").c_str(), 0700);
}

TEST_F(Installer, InstallLanguage)
{
    const std::string roaming = m_root / "config/Korrind/Vemra Dravo/5.0/Sysdata/SysParam.ini";
    const std::string common = m_root / "common/Korrind/Vemra Dravo/5.0/Sysdata/SysParam.ini";
    // The common data folder chosen: its SysParam.ini gets the language and
    // is copied to the user's folder.
    Registry("[HKLM\\Software\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder = AllUser\n");
    // The file starts with the opposite language and holds a second section, so the ENU found
    // afterwards must have been written by the action.
    WriteFile(common, "[LanguageVersion]\r\nLanguage=CHS\r\n[Other]\r\nKey=1\r\n");
    Session english;
    english.properties["ProductLanguage"] = "1033";
    EXPECT_EQ(GetInstallLanguage(&english), 0);
    EXPECT_NE(ReadFile(common).find("Language=ENU"), std::string::npos);
    // The user's file did not exist before, so equal contents show that the copy was made after
    // the language had been changed.
    EXPECT_EQ(ReadFile(roaming), ReadFile(common));
    // The one property is the ProductLanguage set above, so the action itself has added none.
    EXPECT_TRUE(english.properties.size() == 1);
    // A copy already there is never overwritten.
    WriteFile(roaming, "[LanguageVersion]\r\nLanguage=ENU\r\nMine=1\r\n");
    Session chinese;
    chinese.properties["ProductLanguage"] = "2052";
    EXPECT_EQ(GetInstallLanguage(&chinese), 0);
    EXPECT_NE(ReadFile(common).find("Language=CHS"), std::string::npos);
    // Mine=1 stands in the user's file but not in the common one; it would be gone if the common
    // file had been copied over it.
    EXPECT_NE(ReadFile(roaming).find("Mine=1"), std::string::npos);
    // Any other value than AllUser chooses the user's folder.
    Registry("[HKLM\\Software\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder = alluser\n");
    // "alluser" fails the exact comparison in ChosenDataFolder. The user's file was last written
    // with ENU, so finding CHS below shows that the action changed this file and not just the
    // common one.
    Session other;
    other.properties["ProductLanguage"] = "1041";  // neither: Chinese
    EXPECT_EQ(GetInstallLanguage(&other), 0);
    EXPECT_NE(ReadFile(roaming).find("Language=CHS"), std::string::npos);
}

// Copies of sleep under the names the actions look for, and decoys.
class Processes : public Installer {
protected:
    // Starts a child whose executable file bears the given name. The program is copied because
    // ListUserProcesses reads the /proc exe link, which names the real file: a symbolic link to
    // sleep would show up as sleep, whatever its argv[0].
    pid_t Start(const std::string& name)
    {
        std::string program = m_root / ("bin/" + name);
        // A second start under the same name reuses the copy, since a program file that is still
        // being executed cannot be opened for writing.
        if (!fs::exists(program)) {
            fs::create_directories(m_root / "bin");
            fs::copy_file("/bin/sleep", program);
        }
        pid_t pid = fork();
        if (pid == 0) {
            execl(program.c_str(), name.c_str(), "60", static_cast<char*>(nullptr));
            // Reached when execl fails. _exit ends the child without running the exit handlers and
            // buffers it shares with the test process.
            _exit(127);
        }
        m_children.push_back(pid);
        return pid;
    }
    // The process list of this user, kept to the test's own children.
    std::vector<zulinstall::RunningProcess> Snapshot()
    {
        // Between fork and execl a child still shows the test program's own name, so the list is
        // taken again until each child shows its new one, for at most 100 times 20 ms, or 2 s.
        for (int k = 0; k < 100; ++k) {
            std::vector<zulinstall::RunningProcess> mine;
            for (const auto& p : zulinstall::ListUserProcesses().value_or(std::vector<zulinstall::RunningProcess>{}))
                for (pid_t child : m_children)
                    if (p.pid == child && p.name != "zul_installer_tests")
                        mine.push_back(p);
            // The counts can match only while the children are alive, because an ended one has no
            // readable exe link. A child that was killed must therefore have left m_children
            // through Ended before the next snapshot.
            if (mine.size() == m_children.size())
                return mine;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "the children did not start";
        return {};
    }
    // True when the child was ended by a signal, false when it still runs.
    bool Ended(pid_t pid)
    {
        // Polls for at most 100 times 10 ms. Each expectation that a child still runs therefore
        // takes a full second, which also gives a late signal time to show.
        for (int k = 0; k < 100; ++k) {
            int status = 0;
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                // The child has been reaped and its id may be given to another process, so it must
                // leave the list before TearDown sends signals to the ids there.
                std::erase(m_children, pid);
                return WIFSIGNALED(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void TearDown() override
    {
        // Ends the children still running and waits for each, so that none outlives the test or
        // stays a zombie while the folder with their program files is removed.
        for (pid_t pid : m_children) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        Installer::TearDown();
    }
    std::vector<pid_t> m_children;
};

TEST_F(Processes, CheckProcessEndsOnlyWhatItAskedAbout)
{
    pid_t tray = Start("VemDravoTray");
    pid_t word1 = Start("WINWORD.EXE");
    // The name begins like the tray's and the main program's, so it would be ended if the actions
    // compared beginnings and not whole names.
    pid_t decoy = Start("VemDravoHelper");
    pid_t word2 = Start("winword");
    pid_t other = Start("sleepy");
    Session s;
    s.properties["ProductLanguage"] = "1033";
    // The list is fixed before the action runs, so the action walks exactly these five children
    // and not the user's real programs.
    s.processes = Snapshot();
    s.answers = {true, false};  // the first Word ended, the second refused
    // The result is 1 despite the refusal; the No shows in bCloseProcess alone.
    EXPECT_EQ(CheckProcess(&s), 1);
    EXPECT_EQ(s.properties["bCloseProcess"], "False");
    ASSERT_EQ(s.questions.size(), 2u);
    EXPECT_EQ(s.questions[0].substr(0, 60), std::u16string(u"To continue installation, you need to close all WINWORD process.").substr(0, 60));
    EXPECT_NE(s.questions[0].find(u"choose \"Yes\", to quit choose \"No\"."), std::u16string::npos);
    // This counts on the tray, which was started first, being listed before the refused Word: the
    // refusal ends the walk, and a tray after it would be left running.
    EXPECT_TRUE(Ended(tray));
    // The snapshot's order decides which Word comes first.
    const bool firstIsWord1 = s.processes->size() > 1 && [&] {
        // Finds which of the two Words the list names first. That one got the Yes and must have
        // ended; the other got the No and must still run.
        for (const auto& p : *s.processes)
            if (p.pid == word1 || p.pid == word2)
                return p.pid == word1;
        return true;
    }();
    EXPECT_TRUE(Ended(firstIsWord1 ? word1 : word2));
    EXPECT_FALSE(Ended(firstIsWord1 ? word2 : word1));
    EXPECT_FALSE(Ended(decoy));
    EXPECT_FALSE(Ended(other));
}

TEST_F(Processes, CheckProcessAllYesAndTheOtherActions)
{
    pid_t dravo = Start("VemDravo");
    pid_t old = Start("VemraDravo.exe");
    pid_t runner = Start("JobRunner");
    pid_t tray = Start("VemDravoTray");
    Session s;  // no ProductLanguage: Chinese
    s.processes = Snapshot();
    // Two answers for the two main programs; both are Yes, so the order of the list does not
    // matter. The tray uses up no answer.
    s.answers = {true, true};
    EXPECT_EQ(CheckProcess(&s), 1);
    EXPECT_EQ(s.properties["bCloseProcess"], "True");
    ASSERT_EQ(s.questions.size(), 2u);
    EXPECT_EQ(s.questions[0], u"需关闭Dravo程序才能继续安装，选\"是\"关闭Dravo继续安装，选\"否\"退出安装。");
    EXPECT_TRUE(Ended(dravo));
    EXPECT_TRUE(Ended(old));
    EXPECT_TRUE(Ended(tray));
    EXPECT_FALSE(Ended(runner));  // not one of CheckProcess's programs

    // The runner survived CheckProcess and is still in m_children, so the next snapshot holds
    // three processes: the runner and these two.
    pid_t dravo2 = Start("VemDravo");
    pid_t tray2 = Start("VemDravoTray");
    Session running;
    running.properties["ProductLanguage"] = "1033";
    running.processes = Snapshot();
    running.answers = {false};
    EXPECT_EQ(CheckDravoRunning(&running), 1);
    // "JobRunner" matches "jobrunner.exe" because the comparison ignores case and accepts a name
    // without the extension.
    EXPECT_TRUE(Ended(runner));
    EXPECT_TRUE(Ended(tray2));
    EXPECT_FALSE(Ended(dravo2));  // No leaves it running
    ASSERT_EQ(running.questions.size(), 1u);
    EXPECT_NE(running.questions[0].find(u"to ignore choose \"No\"."), std::u16string::npos);

    pid_t tray3 = Start("VemDravoTray");
    Session close;
    close.processes = Snapshot();
    EXPECT_EQ(CloseDravo(&close), 0);
    EXPECT_TRUE(Ended(tray3));
    EXPECT_FALSE(Ended(dravo2));
    // With no list at all CloseDravo reports failure, whereas CheckProcess returns 0 and leaves
    // bCloseProcess unset.
    Session noList;
    EXPECT_EQ(CloseDravo(&noList), 1603);
    EXPECT_EQ(CheckProcess(&noList), 0);
    EXPECT_TRUE(noList.properties.empty());
}

TEST_F(Installer, DeleteDravoKeepsToTheOldProduct)
{
    // A 3.0 folder of its own name goes whole; read-only files inside too.
    std::string whole = m_root / "Vemra Dravo 3.0";
    WriteFile(whole + "/Bin/VemraDravo.exe", "x");
    WriteFile(whole + "/Font/a.ttf", "x");
    // Deleting a file needs the right to write to its folder, not to the file, so mode 0400 must
    // not keep the tree from going.
    chmod((whole + "/Font/a.ttf").c_str(), 0400);
    // An installation in a folder of another name loses only its folders.
    std::string shared = m_root / "Tools";
    WriteFile(shared + "/Bin/VemraDravo.exe", "x");
    WriteFile(shared + "/HELP/h.txt", "x");
    WriteFile(shared + "/mine.txt", "x");
    WriteFile(shared + "/Other/keep.txt", "x");
    // A folder without the old program, and a link to an installation.
    std::string stranger = m_root / "Vemra Dravo 3.0 notes";
    // The name contains "Vemra Dravo 3.0" and there is a Bin folder, but the main program is
    // missing; neither the name nor the folder may be enough for deletion.
    WriteFile(stranger + "/Bin/readme.txt", "x");
    // The link leads to a valid installation, so it is refused for being a link and not for what
    // it holds.
    fs::create_symlink(shared, m_root / "link");

    struct Case {
        std::optional<std::string> path;
        int result;
    };
    // An unset property is the one failure here. The other paths are refused by OldInstallation
    // and still give 0, since an installation that is not there needs no removal; "relative/Bin"
    // fails for want of a leading slash.
    for (Case c : {Case{std::nullopt, 1603}, Case{"", 0}, Case{"/", 0}, Case{std::getenv("HOME") ? std::getenv("HOME") : "/root", 0},
                   Case{"/usr", 0}, Case{stranger, 0}, Case{m_root / "link", 0}, Case{"relative/Bin", 0}}) {
        Session s;
        if (c.path)
            s.properties["DravoPath"] = *c.path;
        EXPECT_EQ(DeleteDravo(&s), c.result);
    }
    EXPECT_TRUE(fs::exists(stranger + "/Bin/readme.txt"));
    EXPECT_TRUE(fs::exists(shared + "/Bin/VemraDravo.exe"));

    Session s;
    // The trailing slash must not matter: OldInstallation strips it before its lstat call, and the
    // version is looked for anywhere in the stored path.
    s.properties["DravoPath"] = whole + "/";
    EXPECT_EQ(DeleteDravo(&s), 0);
    EXPECT_FALSE(fs::exists(whole));
    // "Tools" does not contain "Vemra Dravo 3.0", so the action removes just the subfolders it
    // lists; Other and mine.txt are not among them and stay.
    s.properties["DravoPath"] = shared;
    EXPECT_EQ(DeleteDravo(&s), 0);
    EXPECT_FALSE(fs::exists(shared + "/Bin"));
    EXPECT_FALSE(fs::exists(shared + "/HELP"));
    EXPECT_TRUE(fs::exists(shared + "/mine.txt"));
    EXPECT_TRUE(fs::exists(shared + "/Other/keep.txt"));
}

TEST_F(Installer, DeleteTemplateAbsenceIsSuccess)
{
    // The registry is empty, so ChosenDataFolder falls back to the user's folder below
    // XDG_CONFIG_HOME.
    const std::string tpl = m_root / "config/Korrind/Vemra Dravo/5.0/ParamTPL/QUIRA.tpdx";
    Session s;
    EXPECT_EQ(DeleteQUIRAParamTPD(&s), 0);  // not there
    WriteFile(tpl, "x");
    EXPECT_EQ(DeleteQUIRAParamTPD(&s), 0);
    EXPECT_FALSE(fs::exists(tpl));
    // unlink then fails with an error other than ENOENT, which the action must report and not take
    // for an absent template.
    fs::create_directories(tpl);  // a folder of that name cannot be unlinked
    EXPECT_EQ(DeleteQUIRAParamTPD(&s), 1603);
}

TEST_F(Installer, CommandLineTool)
{
    Registry("[HKLM\\Software\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nInstallDir = /opt/dravo\n");
    const std::string props = m_root / "props.txt";
    WriteFile(props, "ProductLanguage=1033\n");
    // The answers file gives the folder that the session's folder question would otherwise ask a
    // user for.
    WriteFile(m_root / "answers.txt", (m_root / "Apps") + "\n");
    fs::create_directories(m_root / "Apps");
    std::string tool = std::string(DRAVO_BIN_DIR) + "/zulinstaller";
    // Gives the tool's exit status, or -1 when it did not exit by itself. Its output is dropped,
    // so the status and the properties file are all that is checked.
    auto run = [&](const std::string& args) {
        int rc = std::system(("'" + tool + "' " + args + " >/dev/null 2>&1").c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    // The action is named here in its decorated form and in the next call by its plain name; the
    // tool must accept both.
    EXPECT_EQ(run("_SetInstallDir@4 --props-file '" + props + "'"), 1);
    EXPECT_EQ(run("GetInstallPath --props-file '" + props + "' --answers '" + (m_root / "answers.txt") + "'"), 0);
    // "Nothing64" is not taken for a 64-bit package, so a 64-bit machine refuses it. An exit
    // status has eight bits, in which 1603 would wrap to 67; 255 is expected instead.
    EXPECT_EQ(run("GetOsVer --prop ISReleaseFlags=Nothing64 --props-file '" + props + "'"), Native64() ? 255 : 0);
    // The three runs share one properties file, so it holds what each of them set, sorted by name,
    // along with the value given by --prop.
    EXPECT_EQ(ReadFile(props), "DravoInstallPath=" + (m_root / "Apps") + "/Vemra Dravo 5.0/\nINSTALLDIR=/opt/dravo\n"
                                   "ISReleaseFlags=Nothing64\nOSVER=" + (Native64() ? "64" : "32") +
                                   "\nProductLanguage=1033\n");
    EXPECT_EQ(run("_NoSuchAction@4"), 1);
    EXPECT_EQ(run(""), 1);
}

}  // namespace

namespace {

TEST_F(Installer, RemoveRegKeepsKeysWithSubkeys)
{
    // The 3.0 key gets a subkey two levels down with no section for Other itself; DeleteLeafKey
    // looks for any section that begins with the key's path, so this one is enough to keep 3.0.
    Registry("[HKLM\\Software\\Korrind\\Vemra Dravo\\3.0\\InstallInfo]\nInstallDir = /old\n"
             "[HKLM\\Software\\Korrind\\Vemra Dravo\\3.0]\nx = 1\n"
             "[HKLM\\Software\\Korrind\\Vemra Dravo\\3.0\\Other\\Deep]\ny = 2\n"
             "[HKCU\\Software\\Korrind\\Vemra Dravo\\3.0\\version]\nv = 3\n"
             "[HKLM\\Software\\Microsoft\\Office\\Word\\Addins\\QVWordAddIn.Connect]\nLoadBehavior = 3\n"
             "[HKLM\\Software\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nInstallDir = /new\n");
    Session s;
    EXPECT_EQ(RemoveReg(&s), 0);
    std::string text = ReadFile(m_root / "registry.ini");
    EXPECT_EQ(text.find("3.0\\InstallInfo"), std::string::npos) << text;
    // The version key was the only one below HKCU, so no trace of that root may remain in the
    // file.
    EXPECT_EQ(text.find("HKCU"), std::string::npos) << text;
    EXPECT_EQ(text.find("QVWordAddIn"), std::string::npos) << text;
    // The 3.0 key keeps a subkey the list does not name, so it stays.
    EXPECT_NE(text.find("[HKLM\\Software\\Korrind\\Vemra Dravo\\3.0]\nx = \"1\""), std::string::npos) << text;
    EXPECT_NE(text.find("3.0\\Other\\Deep"), std::string::npos) << text;
    // The newer version's key must survive. Its value was written without quotes above and comes
    // back with them, because the file is written anew after the update.
    EXPECT_NE(text.find("InstallDir = \"/new\""), std::string::npos) << text;
}

}  // namespace
