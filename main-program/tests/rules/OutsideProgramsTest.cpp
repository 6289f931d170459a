/*
 * Checks the code that deals with programs and data outside the application: the Office add-in
 * registrar, the updater, spawned processes and the system's fonts. The fixture tests steer it
 * through a registry.ini in their own data folder, rewritten before a call to change what the code
 * finds installed. Results are then compared as status numbers, copied files, argument lists or
 * addresses. The font test stands apart, using a private fontconfig setup and taking its expected
 * names from fc-list.
 */
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "OutsidePrograms.h"
#include "RulesTestSupport.h"
#include "TemplateLists.h"

namespace {

class OutsidePrograms : public DataFolderTest {
protected:
    // Replaces the whole file, so keys from an earlier call in the same test are gone.
    void Registry(const std::string& text) { WriteFile(Path("registry.ini"), text); }
    std::string Installed() const { return std::string(DRAVO_BIN_DIR) + "/LiveUpdate/"; }
};

TEST_F(OutsidePrograms, RegistrationWaitsForTheRegistrarsExit)
{
    Registry("");
    // The status follows the Office keys found: none gives 332, Microsoft's alone 329, and
    // Kingsoft's together with Microsoft's 328.
    EXPECT_EQ(RegisterOfficeAddins(DRAVO_BIN_DIR), 332);
    Registry("[HKLM\\SOFTWARE\\Microsoft\\Office\\16.0]\nPath=x\n");
    EXPECT_EQ(RegisterOfficeAddins(DRAVO_BIN_DIR), 329);
    Registry("[HKLM\\SOFTWARE\\Kingsoft\\Office]\nPath=x\n[HKLM\\SOFTWARE\\Microsoft\\Office]\nv=1\n");
    EXPECT_EQ(RegisterOfficeAddins(DRAVO_BIN_DIR), 328);
    ::setenv("DRAVO_OFFICE_REG_STATUS", "3", 1);
    // A registrar that reports failure and a folder without one both end in 331, even though the
    // Office keys are still present.
    EXPECT_EQ(RegisterOfficeAddins(DRAVO_BIN_DIR), 331);
    ::unsetenv("DRAVO_OFFICE_REG_STATUS");
    EXPECT_EQ(RegisterOfficeAddins(Dir()), 331);  // no registrar there
    // The key name must match in full: "OfficeX" merely begins like the known key and counts as no
    // Office at all.
    Registry("[HKLM\\SOFTWARE\\Kingsoft\\OfficeX]\nv=1\n");
    EXPECT_EQ(RegisterOfficeAddins(DRAVO_BIN_DIR), 332);
}

TEST_F(OutsidePrograms, TheUpdaterCopyIsKeptInStep)
{
    LiveUpdateProxy proxy;
    EXPECT_EQ(proxy.PrepareUpdater(), 0);  // no installed updater
    Registry("[HKLM\\Software\\Korrind\\Vemra LiveUpdate]\nPath=" + Installed() + "\n");
    // ASSERT is used because the rest of the test works on the folder this call fills.
    ASSERT_EQ(proxy.PrepareUpdater(), 1);
    std::string copy = proxy.UpdaterFolder();
    EXPECT_EQ(copy, Path("config") + "/Korrind/Vemra LiveUpdate/");
    for (const char* name : kUpdaterFiles)
        EXPECT_TRUE(std::filesystem::exists(copy + name)) << name;
    uint32_t high = 0, low = 0;
    ASSERT_TRUE(proxy.GetUpdaterFileVersion(copy + "LiveUpdater", high, low));
    // The version 5.1.1.2131 is packed as two 16-bit numbers per word: high is 5 * 65536 + 1 =
    // 327681 and low is 1 * 65536 + 2131 = 67667.
    EXPECT_EQ(high, (5u << 16) | 1u);
    EXPECT_EQ(low, (1u << 16) | 2131u);
    // A newer or equal copy stays; an older one (no version) is replaced.
    WriteFile(copy + "LiveUpdaterRes_CHS.txt", "mine");
    EXPECT_EQ(proxy.PrepareUpdater(), 1);
    EXPECT_EQ(ReadFile(copy + "LiveUpdaterRes_CHS.txt"), "mine");
    // Only the main program loses its version here, yet the resource file edited above is restored
    // too: the updater files are refreshed as a set.
    WriteFile(copy + "LiveUpdater", "no version");
    EXPECT_EQ(proxy.PrepareUpdater(), 1);
    EXPECT_EQ(ReadFile(copy + "LiveUpdaterRes_CHS.txt"), "chs\n");
    EXPECT_FALSE(proxy.GetUpdaterFileVersion(copy + "LiveUpdaterRes_CHS.txt", high, low));

    proxy.SetUpdaterLanguage(1);
    proxy.SetUpdaterTitle("Vemra Dravo Standard(x64)");
    proxy.AddProduct("Vemra Dravo Standard(x64)");
    proxy.AddProduct("Vemra Dravo Standard(x64)");
    proxy.AddProduct("");
    // The repeated product and the empty one leave no trace in the list, where the remaining name
    // is closed by a semicolon.
    EXPECT_EQ(proxy.UpdaterArguments(), (std::vector<std::string>{"/l", "enu", "/t", "Vemra Dravo Standard(x64)", "/p",
                                                                  "Vemra Dravo Standard(x64);"}));
    ASSERT_TRUE(proxy.RunUpdater());
    // The updater is a separate process, so its log may appear only after RunUpdater has returned.
    EXPECT_TRUE(WaitForFile(copy + "LiveUpdater.log"));
}

TEST_F(OutsidePrograms, TitlesAndAddresses)
{
    EXPECT_EQ(UpdateTitle("PRO", false), "Vemra Dravo Professional");
    // An unknown edition word falls back to Standard, and the flag adds the "(x64)" suffix.
    EXPECT_EQ(UpdateTitle("other", true), "Vemra Dravo Standard(x64)");
    bool wow64 = true;
    Registry("");
    EXPECT_FALSE(ReadVersionWord(wow64).has_value());
    // The key exists only in the Wow6432Node branch, so the word must be found there and the flag
    // must say so.
    Registry("[HKLM\\SOFTWARE\\Wow6432Node\\Korrind\\Vemra Dravo\\5.0\\Version]\nVersion=ent\n");
    EXPECT_EQ(ReadVersionWord(wow64), std::optional<std::string>("ent"));
    EXPECT_TRUE(wow64);
    EXPECT_EQ(VersionText(), "5.1.1.2131");
    EXPECT_NE(HelpPageUrl("/opt/d").find("/opt/d/Resource/Help/index.html?local=zh-cn&product=Dravo&version=5.0.0"),
              std::string::npos);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(ContactMailUrl().rfind("mailto:", 0), 0u);
    // An argument vector: a path with blanks and quotes is one argument, never a shell's.
    int pid = SpawnProgram({"/bin/sh", "-c", "exit 4", "x'; touch " + Path("pwned")});
    EXPECT_EQ(WaitProgram(pid, 5000), std::optional<int>(4));
    EXPECT_FALSE(std::filesystem::exists(Path("pwned")));
    // A program that cannot be started is reported by the spawn itself as -1, not by a later exit
    // status.
    EXPECT_EQ(SpawnProgram({Dir() + "/missing"}), -1);
}

TEST(FaceNames, EqualFcListFamiliesOfAPinnedFontSet)
{
    // The fonts of fonts-dejavu-core and fonts-liberation2 only.
    char folder[] = "/tmp/faces-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    std::string conf = std::string(folder) + "/fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
                           "<dir>/usr/share/fonts/truetype/dejavu</dir><dir>/usr/share/fonts/truetype/liberation2</dir>"
                           "<cachedir>"
                        << folder << "/cache</cachedir></fontconfig>";
    ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    // Other tests of this program (job scripts read templates and their fonts)
    // may have loaded the default configuration already.
    FcInitReinitialize();
    std::string listed;
    if (FILE* p = ::popen("fc-list : family", "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
            listed.append(buffer, n);
        ::pclose(p);
    }
    // Sets remove the repeats, as fc-list prints a family once for each of its styles, and make
    // the order irrelevant.
    std::set<std::string> expected;
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line);) {
        // fc-list joins the names of one family with commas; the first is its face name.
        std::string family = line.substr(0, line.find(','));
        if (!family.empty() && family[0] != '@')
            expected.insert(family);
    }
    std::vector<FontFaceEntry> faces;
    CollectFontFaceNames(faces);
    ::unsetenv("FONTCONFIG_FILE");
    // Loads the configuration again with the variable gone, so later tests do not keep the pinned
    // fonts, and does so before the folder is deleted.
    FcInitReinitialize();
    std::filesystem::remove_all(folder);
    std::set<std::string> got;
    for (const FontFaceEntry& f : faces) {
        EXPECT_NE(f.faceName[0], u'@');
        // Copying each UTF-16 unit into a char is exact only for ASCII, which the names of the
        // pinned families are.
        got.insert(std::string(f.faceName.begin(), f.faceName.end()));
    }
    // Without this check two empty sets would compare equal and the test would pass with no fonts
    // at all.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(got, expected);
}

}  // namespace
