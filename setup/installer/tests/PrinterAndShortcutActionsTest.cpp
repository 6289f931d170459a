// The installer's actions on printer files, shortcuts and the print server:
// the files they copy and delete, the queues of a private print server
// across a stop and a start, and the uninstall steps that take it all away.
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "platform/PrintServer.h"
#include "zulinstaller/InstallSession.h"

namespace printer_actions_test {

namespace fs = std::filesystem;

// Drives the installer's actions through an in-memory session against a temporary folder tree and
// compares what is left on disk. The fixture points the environment at that tree before each test
// and restores it afterwards, so actions that take only a session still work inside the tree. The
// print server tests share state on disk: what one step leaves in the spool folder is what the
// next start finds. The last test runs the same actions through the command line tool, which
// inherits the environment.
void Put(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A file that cannot be opened reads as an empty string, the same as an empty file. The tests
// compare with non-empty text, so a missing file still fails them.
std::string Get(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lists one level only, and a link appears under its own name whether or not its target exists.
// The set makes comparisons independent of the order in which the folder is read.
std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    // With the error code, a folder that does not exist gives an empty range instead of an
    // exception, so the result is an empty set.
    for (const auto& entry : fs::directory_iterator(folder, ec))
        names.insert(entry.path().filename().string());
    return names;
}

// Keeps a property that was never set (nullopt) apart from one set to an empty string; the copy
// test uses both. A question, warning or error message fails the test, because these actions are
// expected to run silently.
struct PropertySession final : zulinstall::IInstallSession {
    std::map<std::string, std::string> properties;
    std::optional<std::string> GetProperty(const std::string& name) override
    {
        auto found = properties.find(name);
        return found == properties.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    void SetProperty(const std::string& name, const std::string& value) override { properties[name] = value; }
    bool Ask(const std::u16string&, const std::u16string&) override
    {
        // ADD_FAILURE records the failure and carries on, so the action still needs an answer and
        // gets No.
        ADD_FAILURE() << "no question expected";
        return false;
    }
    void Warn(const std::u16string&, const std::u16string&) override { ADD_FAILURE() << "no warning expected"; }
    void ShowError(const std::u16string&, const std::u16string&) override { ADD_FAILURE() << "no error expected"; }
    std::optional<std::string> BrowseFolder() override { return std::nullopt; }
    std::optional<std::vector<zulinstall::RunningProcess>> Processes() override { return std::nullopt; }
};

// A folder of the test's own as HOME, runtime, data and settings folders.
class InstallerFiles : public testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp replaces the X characters in this string
        // itself, so afterwards the pattern holds the real folder name.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zulfiles-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                                 "XDG_DESKTOP_DIR", "DRAVO_REGISTRY"}) {
            const char* value = std::getenv(name);
            // An unset variable is saved as nullopt, so that TearDown unsets it again instead of
            // leaving it set to an empty string. The saving has to come before the setenv calls
            // below.
            m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        fs::create_directories(m_root + "/run");
        setenv("HOME", (m_root + "/home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root + "/home/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root + "/home/.local/share").c_str(), 1);
        setenv("XDG_DATA_DIRS", (m_root + "/share:/usr/share").c_str(), 1);
        setenv("DRAVO_REGISTRY", (m_root + "/registry.ini").c_str(), 1);
        // A desktop folder inherited from the tester's own session would take precedence over the
        // test's home folder, and the shortcut actions would then delete there.
        unsetenv("XDG_DESKTOP_DIR");
    }
    void TearDown() override
    {
        // A server this test started ends with it, its folder too.
        platform::StopPrivatePrintServer();
        // Comes after the stop above, because the server's folder lies under the test's runtime
        // folder and the environment must still name it then.
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    std::string Spool() const { return m_root + "/run/Dravo"; }
    // The machine name is asked for at run time, so the expected path fits the host: on an x86_64
    // machine it ends in Dravo/drivers/x86_64.
    std::string DriverFolder() const
    {
        utsname system{};
        uname(&system);
        return Spool() + "/drivers/" + system.machine;
    }

    std::string m_root;
    std::map<std::string, std::optional<std::string>> m_saved;
};

constexpr const char* kDriverFiles[] = {"QUIRGraphics.dll", "HPGL2PEN.PCD", "QUIRInterface.dll", "PLOTUI.HLP"};

TEST_F(InstallerFiles, CopyPrintFileForX64CopiesTheFourDriverFiles)
{
    PropertySession none;
    // Without INSTALLDIR the action succeeds and does not even create the drivers folder.
    EXPECT_EQ(CopyPrintFileForX64(&none), 0);
    EXPECT_FALSE(fs::exists(Spool() + "/drivers"));

    const std::string install = m_root + "/Vemra Dravo 5.0";
    for (const char* name : kDriverFiles)
        Put(install + "/bin/" + name, std::string("driver ") + name);
    // Lies beside the driver files, so copying the whole bin folder would show up in the exact
    // comparison of names below.
    Put(install + "/bin/Other.dll", "not a driver file");
    // Files already there are replaced; a link in the way is replaced, not followed.
    Put(DriverFolder() + "/QUIRGraphics.dll", "old");
    Put(m_root + "/outside.txt", "keep");
    fs::create_symlink(m_root + "/outside.txt", DriverFolder() + "/HPGL2PEN.PCD");

    // The separator is not doubled when the folder ends with one, in either spelling.
    for (const std::string& dir : {install + "/", install, std::string("C:") + install + "\\"}) {
        std::string stored = dir;
        if (dir.starts_with("C:"))
            for (char& c : stored)
                c = c == '/' ? '\\' : c;
        PropertySession s;
        s.properties["INSTALLDIR"] = stored;
        EXPECT_EQ(CopyPrintFileForX64(&s), 0) << stored;
        for (const char* name : kDriverFiles)
            EXPECT_EQ(Get(DriverFolder() + "/" + name), std::string("driver ") + name) << stored;
        EXPECT_EQ(Names(DriverFolder()),
                  (std::set<std::string>{"QUIRGraphics.dll", "HPGL2PEN.PCD", "QUIRInterface.dll", "PLOTUI.HLP"}));
        // Removes one file so that the next round must copy it again; otherwise later spellings
        // could pass on what the first one left.
        fs::remove(DriverFolder() + "/PLOTUI.HLP");
    }
    EXPECT_FALSE(fs::is_symlink(DriverFolder() + "/HPGL2PEN.PCD"));
    // Writing through the link would have put driver text into this file.
    EXPECT_EQ(Get(m_root + "/outside.txt"), "keep");
    struct stat st {};
    ASSERT_EQ(stat(Spool().c_str(), &st), 0);
    // The mask drops the file type bits; the spool folder is open to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A missing driver file is skipped; the others are still copied.
    fs::remove(install + "/bin/PLOTUI.HLP");
    // Starts from an empty driver folder, so the three names found below come from this call.
    fs::remove_all(Spool() + "/drivers");
    PropertySession partial;
    partial.properties["INSTALLDIR"] = install;
    EXPECT_EQ(CopyPrintFileForX64(&partial), 0);
    EXPECT_EQ(Names(DriverFolder()), (std::set<std::string>{"QUIRGraphics.dll", "HPGL2PEN.PCD", "QUIRInterface.dll"}));

    // A relative or empty folder names no installation: nothing is copied.
    fs::remove_all(Spool() + "/drivers");
    for (const char* stored : {"", "Vemra Dravo 5.0", "bin"}) {
        PropertySession s;
        s.properties["INSTALLDIR"] = stored;
        EXPECT_EQ(CopyPrintFileForX64(&s), 0);
        EXPECT_FALSE(fs::exists(Spool() + "/drivers")) << stored;
    }
}

TEST_F(InstallerFiles, DeletePrinterFileRemovesOnlyTheEarlierVersionsFiles)
{
    PropertySession s;
    EXPECT_EQ(DeletePrinterFile(&s), 0);  // nothing there

    // Paths are relative to the spool folder. kvResSimpChinc.dll is listed in two folders, and
    // both copies must go.
    const std::vector<std::string> old = {
        "drivers/32x86/2/kvResSimpChinc.dll", "STDQ7K.TBL",          "VIVIDQ7K.TBL",
        "prtprocs/w32x86/ToVRBNT.dll",        "prtprocs/w32x86/KVQ7000.PPD",   "prtprocs/w32x86/KVQ7K.DRV",
        "prtprocs/w32x86/KVQ7K.hlp",          "prtprocs/w32x86/KVQ7K.MFM",     "prtprocs/w32x86/KVQ7KRES.DLL",
        "prtprocs/w32x86/kvResSimpChinc.dll", "prtprocs/w32x86/PS_KV.HLP",     "prtprocs/w32x86/PS_KVC.DLL",
        "prtprocs/w32x86/PSUI_KVC.DLL",       "prtprocs/w32x86/kvResEnglishc.dll"};
    for (const std::string& file : old)
        Put(Spool() + "/" + file, "old");
    // A read-only file goes too; a link goes without what it names.
    chmod((Spool() + "/STDQ7K.TBL").c_str(), 0400);
    // The regular file has to go first, as create_symlink fails when the name is taken.
    fs::remove(Spool() + "/prtprocs/w32x86/PS_KV.HLP");
    Put(m_root + "/outside.hlp", "keep");
    fs::create_symlink(m_root + "/outside.hlp", Spool() + "/prtprocs/w32x86/PS_KV.HLP");
    // The new version's driver files, the print job folder, other names and a
    // folder of an old file's name stay.
    for (const char* name : kDriverFiles)
        Put(DriverFolder() + "/" + name, "new");
    Put(Spool() + "/PRINTERS/Dravo/QUIRPRINTER.ini", "[PrintConfig]\n");
    // Differs from KVQ7K.DRV only in case, so it shows that names are matched exactly.
    Put(Spool() + "/prtprocs/w32x86/kvq7k.drv", "other case");
    fs::remove(Spool() + "/prtprocs/w32x86/KVQ7K.MFM");
    fs::create_directories(Spool() + "/prtprocs/w32x86/KVQ7K.MFM");

    EXPECT_EQ(DeletePrinterFile(&s), 0);
    for (const std::string& file : old) {
        if (file != "prtprocs/w32x86/KVQ7K.MFM") {
            // symlink_status looks at the link itself, so a leftover link would be noticed even if
            // its target were gone.
            EXPECT_FALSE(fs::exists(fs::symlink_status(Spool() + "/" + file))) << file;
        }
    }
    EXPECT_TRUE(fs::is_directory(Spool() + "/prtprocs/w32x86/KVQ7K.MFM"));
    EXPECT_EQ(Get(m_root + "/outside.hlp"), "keep");
    EXPECT_EQ(Get(Spool() + "/prtprocs/w32x86/kvq7k.drv"), "other case");
    EXPECT_EQ(Get(Spool() + "/PRINTERS/Dravo/QUIRPRINTER.ini"), "[PrintConfig]\n");
    for (const char* name : kDriverFiles)
        EXPECT_EQ(Get(DriverFolder() + "/" + name), "new");
}

TEST_F(InstallerFiles, ShortcutActionsRemoveTheEarlierVersionsDesktopEntries)
{
    const std::string entry = "[Desktop Entry]\nType=Application\nName=Vemra Dravo\nExec=VemraDravo\n";
    const std::string common = m_root + "/share/applications";
    const std::string apps = m_root + "/home/.local/share/applications";
    const std::string desktop = m_root + "/home/Schreibtisch";
    // The desktop folder as xdg-user-dirs names it.
    Put(m_root + "/home/.config/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                                 "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n");
    // Each of the four folders gets all seven versions, so whatever an action leaves out or takes
    // too much of shows in the lists below.
    for (const std::string& folder : {common, apps, desktop, m_root + "/home/Desktop"})
        for (const char* version : {"3.0", "3.1", "3.2", "4.0", "4.1", "4.2", "5.0"})
            Put(folder + "/Vemra Dravo " + version + ".desktop", entry);
    Put(apps + "/vemra dravo 4.0.desktop", entry);  // another name
    fs::remove(apps + "/Vemra Dravo 4.2.desktop");
    // The link carries a version 4 name but points at a 5.0 entry, which tells deleting by the
    // link's name from deleting its target.
    fs::create_symlink(common + "/Vemra Dravo 5.0.desktop", apps + "/Vemra Dravo 4.2.desktop");
    fs::remove(desktop + "/Vemra Dravo 4.1.desktop");
    fs::create_directories(desktop + "/Vemra Dravo 4.1.desktop");

    PropertySession s;
    EXPECT_EQ(DeleteShortCuts(&s), 0);
    // DeleteShortCuts takes 3.0, 3.1 and 3.2 from the common folder: seven entries less three
    // leaves these four.
    EXPECT_EQ(Names(common), (std::set<std::string>{"Vemra Dravo 4.0.desktop", "Vemra Dravo 4.1.desktop",
                                                    "Vemra Dravo 4.2.desktop", "Vemra Dravo 5.0.desktop"}));
    // Seven versions plus the lower-case name make eight; the link stands in for the 4.2 entry it
    // replaced.
    EXPECT_EQ(Names(apps).size(), 8u);  // the user's entries are not the common ones

    // The counterpart for the user's own folders: takes 4.0, 4.1 and 4.2 from applications and
    // desktop, and leaves 3.x and 5.0.
    EXPECT_EQ(DeleteDravo4ShortCuts(&s), 0);
    const std::set<std::string> userLeft = {"Vemra Dravo 3.0.desktop", "Vemra Dravo 3.1.desktop",
                                            "Vemra Dravo 3.2.desktop", "Vemra Dravo 5.0.desktop"};
    std::set<std::string> appsLeft = userLeft;
    appsLeft.insert("vemra dravo 4.0.desktop");
    EXPECT_EQ(Names(apps), appsLeft);
    std::set<std::string> desktopLeft = userLeft;
    desktopLeft.insert("Vemra Dravo 4.1.desktop");  // a folder stays
    EXPECT_EQ(Names(desktop), desktopLeft);
    EXPECT_EQ(Get(common + "/Vemra Dravo 5.0.desktop"), entry);  // a link's target stays
    EXPECT_EQ(Names(m_root + "/home/Desktop").size(), 7u);      // not the desktop folder

    // Without user-dirs.dirs the desktop is $HOME/Desktop; the environment's
    // XDG_DESKTOP_DIR comes first.
    fs::remove(m_root + "/home/.config/user-dirs.dirs");
    // The applications folder was already cleared by the earlier call, so this also shows that
    // absent entries are no error.
    EXPECT_EQ(DeleteDravo4ShortCuts(&s), 0);
    EXPECT_EQ(Names(m_root + "/home/Desktop"), userLeft);
    Put(m_root + "/elsewhere/Vemra Dravo 4.0.desktop", entry);
    setenv("XDG_DESKTOP_DIR", (m_root + "/elsewhere").c_str(), 1);
    EXPECT_EQ(DeleteDravo4ShortCuts(&s), 0);
    EXPECT_TRUE(Names(m_root + "/elsewhere").empty());
}

// Installation and removal on a print server of the test's own: the server
// stopped keeps its queues for the next start, the driver files are copied
// while it is stopped, and removal takes queue, files and server away.
TEST_F(InstallerFiles, SpoolerActionsStopAndStartThePrivatePrintServer)
{
    PropertySession s;
    EXPECT_EQ(StopSpooler(&s), 0);  // none running: nothing to stop
    EXPECT_FALSE(platform::PrivatePrintServerRunning());

    ASSERT_EQ(StartSpooler(&s), 0);
    ASSERT_TRUE(platform::PrivatePrintServerRunning());
    EXPECT_EQ(platform::PrivatePrintServerSocket(), Spool() + "/PrintServer/cups.sock");
    EXPECT_TRUE(platform::HasPrintBackend("dravo"));
    EXPECT_EQ(StartSpooler(&s), 0);  // a running server is kept
    // Added before the stop, so that finding it after the next start proves the queue was kept on
    // disk.
    ASSERT_EQ(platform::AddPrintQueue("Korrind_QUIR_Converter", "Korrind QUIR Converter", "dravo:/quir"), 0);

    EXPECT_EQ(StopSpooler(&s), 0);
    EXPECT_FALSE(platform::PrivatePrintServerRunning());
    EXPECT_TRUE(platform::PrivatePrintServerSocket().empty());

    const std::string install = m_root + "/install";
    for (const char* name : kDriverFiles)
        Put(install + "/bin/" + name, name);
    s.properties["INSTALLDIR"] = install;
    EXPECT_EQ(CopyPrintFileForX64(&s), 0);

    ASSERT_EQ(StartSpooler(&s), 0);
    std::error_code ec;
    // The error code is printed if the lookup fails, which helps tell a server that cannot be
    // reached from a queue that is missing.
    std::optional<platform::PrintQueue> queue = platform::FindPrintQueue("Korrind_QUIR_Converter", ec);
    ASSERT_TRUE(queue) << ec.message();
    EXPECT_EQ(queue->deviceUri, "dravo:/quir");
    EXPECT_EQ(queue->description, "Korrind QUIR Converter");
    EXPECT_EQ(Names(DriverFolder()).size(), 4u);

    // Removal: the queue, then the server; the driver folder is the spool's.
    EXPECT_EQ(platform::RemovePrintQueue("Korrind_QUIR_Converter"), 0);
    EXPECT_FALSE(platform::FindPrintQueue("Korrind_QUIR_Converter", ec));
    EXPECT_EQ(StopSpooler(&s), 0);
    // A further start shows that the removal was stored too, and the queue does not come back.
    EXPECT_EQ(StartSpooler(&s), 0);
    EXPECT_FALSE(platform::FindPrintQueue("Korrind_QUIR_Converter", ec));
    EXPECT_EQ(StopSpooler(&s), 0);
    // StopSpooler has already ended the server but keeps its folder for the next start. This call
    // succeeds with no server running and takes the folder away.
    EXPECT_EQ(platform::StopPrivatePrintServer(), 0);
    EXPECT_FALSE(fs::exists(Spool() + "/PrintServer"));
}

// The maintainer scripts' road: zulinstaller starts the server, which outlives it.
TEST_F(InstallerFiles, ZulinstallerStartsAndStopsTheServer)
{
    const std::string tool = std::string(DRAVO_BIN_DIR) + "/zulinstaller";
    // The quotes keep a tool path with spaces in one piece for the shell. A run that did not exit
    // normally, such as one ended by a signal, gives -1 and so matches no expected status.
    auto run = [&](const std::string& args) {
        int rc = std::system(("'" + tool + "' " + args + " >/dev/null 2>&1").c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    // The tool drops the leading underscore and everything from the @, so this runs StartSpooler.
    // Its exit status is 0 only when the action returns 0.
    EXPECT_EQ(run("_StartSpooler@4"), 0);
    // Asked from the test's process after the tool has exited, so the running state must be
    // visible across processes.
    EXPECT_TRUE(platform::PrivatePrintServerRunning());
    EXPECT_EQ(run("_StopSpooler@4"), 0);
    EXPECT_FALSE(platform::PrivatePrintServerRunning());
    EXPECT_TRUE(fs::exists(Spool() + "/PrintServer/cupsd.conf"));
    EXPECT_EQ(run("_DeletePrinterFile@4"), 0);
    EXPECT_EQ(run("_DeleteShortCuts@4"), 0);
    EXPECT_EQ(run("_DeleteDravo4ShortCuts@4"), 0);
    // The root has no bin folder, so there is no driver file to copy, and the action still reports
    // success.
    EXPECT_EQ(run("_CopyPrintFileForX64@4 --prop INSTALLDIR=" + m_root), 0);
}

}  // namespace printer_actions_test
