/*
 * Tests the services below the template settings: data folders, resource strings, the message box
 * hook, in-place INI edits, the template name map and the installed data files. Folder and map
 * tests build on EnvFixture and so work below a temporary folder, while the profile tests need
 * just a folder of their own. Expected installation content is read from kBin. Tests that dump INI
 * files through external tools skip when a tool is missing. The resource language and the message
 * box handler outlive a single call, so the tests that change them set them back at the end.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EnvFixture.h"
#include "settings_env/DataFolders.h"
#include "settings_env/MessageBox.h"
#include "settings_env/ProfileFile.h"
#include "settings_env/ResourceStrings.h"
#include "settings_env/TemplateMap.h"

namespace {

// The slash at the end matters: the folder functions return paths ending in '/', and the tests
// compare them with this text exactly.
const std::string kBin = std::string(DRAVO_BIN_DIR) + "/";

using FoldersTest = EnvFixture;

TEST_F(FoldersTest, PerUserFolderFollowsConfigHome)
{
    // Nothing has created the folder at this point, so the path has to come out right without one
    // on the disk.
    EXPECT_EQ(Utf8(GetAppDataDir()), UserFolder(false));
}

TEST_F(FoldersTest, InstallationDataFolderFollowsMachineSetting)
{
    // Just the exact text AllUser, or no value at all, selects the folder beside the program. The
    // comparison minds case, and an empty value counts as a value, so it leads to the per-user
    // folder.
    struct Case { const char* value; bool beside; } cases[] = {
        {"AllUser", true}, {nullptr, true}, {"alluser", false}, {"AllUsers", false}, {"", false}};
    for (const auto& c : cases) {
        SetMachineSettings(c.value);
        std::string expected = c.beside ? kBin : UserFolder(false);
        EXPECT_EQ(Utf8(GetUserDataFolder()), expected) << (c.value ? c.value : "(none)");
    }
}

TEST_F(FoldersTest, InstallRootNeedsItsMarker)
{
    std::string root = temp.Path() + "/root/";
    std::filesystem::create_directories(root + "bin");
    SetMachineSettings("AllUser", root.c_str());
    std::u16string out;
    // The path is handed out even when the result is -1, so a caller has to look at the return
    // value and not at whether `out` was filled.
    EXPECT_EQ(GetInstallRoot(out), -1);
    EXPECT_EQ(Utf8(out), root);
    // An empty file is enough: the presence of the marker counts, not its content.
    WriteFile(root + "bin/libZidCore.so", "");
    EXPECT_EQ(GetInstallRoot(out), 0);
    EXPECT_EQ(Utf8(out), root);
}

TEST_F(FoldersTest, LanguageComesFromSysParam)
{
    std::string path = UserFolder() + "Sysdata/SysParam.ini";
    // Language 1 needs the exact text ENU under LanguageVersion. Lower case, another value, an
    // empty value or the key in a different section all give 0.
    struct Case { const char* text; int expected; } cases[] = {
        {"[LanguageVersion]\r\nLanguage=ENU\r\n", 1}, {"[LanguageVersion]\r\nLanguage=enu\r\n", 0},
        {"[LanguageVersion]\r\nLanguage=CHS\r\n", 0}, {"[LanguageVersion]\r\nLanguage=\r\n", 0},
        {"[Other]\r\nLanguage=ENU\r\n", 0}};
    for (const auto& c : cases) {
        WriteFile(path, c.text);
        EXPECT_EQ(GetUILanguage(), c.expected) << c.text;
    }
}

TEST_F(FoldersTest, MissingSysParamIsCopiedOnceFromTheInstallation)
{
    std::string path = UserFolder() + "Sysdata/SysParam.ini";
    ASSERT_TRUE(FileExists(kBin + "Sysdata/SysParam.ini"));
    // Asking for the language is what triggers the seed copy. UserFolder() above has already made
    // Sysdata, without which no copy would appear.
    EXPECT_EQ(GetUILanguage(), 0);
    ASSERT_TRUE(FileExists(path));
    EXPECT_EQ(ReadFile(path), ReadFile(kBin + "Sysdata/SysParam.ini"));
    // The target now differs from the installed file, so an overwrite by the next call would show
    // up as language 0 instead of 1.
    WriteFile(path, "[LanguageVersion]\nLanguage=ENU\n");
    // A marker value: a call that copies nothing must leave the caller's string alone.
    std::u16string out = u"unchanged";
    EXPECT_FALSE(CopyDataFileToUserFolder(u"Sysdata/SysParam.ini", out)) << "never overwrites";
    EXPECT_EQ(out, u"unchanged");
    EXPECT_EQ(GetUILanguage(), 1);
}

// The seed copy of a per-user settings file is made only into a folder that
// exists, never over a file, and leaves nothing beside what it copied.
TEST_F(FoldersTest, DataFileIsCopiedOnlyIntoAnExistingFolderAndLeavesNothingElse)
{
    // What stands at the per-user location before the copy: the complete folder, one lacking
    // Sysdata, nothing at all, or a plain file occupying the name Sysdata.
    enum class Place { Folder, NoSysdata, NoUserFolder, SysdataIsAFile };
    struct Case {
        const char* name;
        const char16_t* relative;
        Place place;
        const char* present;  // the target's text before the copy, or null
        bool copied;
    } cases[] = {
        {"copied into the folder", u"Sysdata/SysParam.ini", Place::Folder, nullptr, true},
        {"never over a file", u"Sysdata/SysParam.ini", Place::Folder, "[LanguageVersion]\nLanguage=ENU\n", false},
        {"no Sysdata folder", u"Sysdata/SysParam.ini", Place::NoSysdata, nullptr, false},
        {"no per-user folder", u"Sysdata/SysParam.ini", Place::NoUserFolder, nullptr, false},
        {"Sysdata is a file", u"Sysdata/SysParam.ini", Place::SysdataIsAFile, nullptr, false},
        {"nothing installed", u"Sysdata/NotInstalled.ini", Place::Folder, nullptr, false},
    };
    const std::string installed = ReadFile(kBin + "Sysdata/SysParam.ini");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string user = UserFolder(false);
        // Each case starts from an empty place; otherwise the file copied by the first case would
        // make the later ones pass or fail for the wrong reason.
        std::filesystem::remove_all(temp.Path() + "/config");
        if (c.place == Place::Folder)
            UserFolder(true);
        if (c.place == Place::NoSysdata)
            std::filesystem::create_directories(user);
        // With a plain file under that name no path below it can be opened, and the file itself
        // must survive the attempt.
        if (c.place == Place::SysdataIsAFile) {
            std::filesystem::create_directories(user);
            WriteFile(user + "Sysdata", "not a folder");
        }
        const std::string target = user + Utf8(c.relative);
        // Cases that set this text use Place::Folder, since the write needs Sysdata to exist.
        if (c.present)
            WriteFile(target, c.present);
        std::u16string out = u"unchanged";
        EXPECT_EQ(CopyDataFileToUserFolder(c.relative, out), c.copied);
        EXPECT_EQ(Utf8(out), c.copied ? target : "unchanged");
        if (c.copied) {
            EXPECT_EQ(ReadFile(target), installed);
        } else if (c.present) {
            EXPECT_EQ(ReadFile(target), c.present);
        } else {
            EXPECT_FALSE(FileExists(target));
        }
        if (c.place == Place::NoSysdata || c.place == Place::NoUserFolder) {
            EXPECT_FALSE(std::filesystem::exists(user + "Sysdata")) << "the folder is never made";
        }
        if (c.place == Place::NoUserFolder) {
            EXPECT_FALSE(std::filesystem::exists(user));
        }
        if (c.place == Place::SysdataIsAFile) {
            EXPECT_EQ(ReadFile(user + "Sysdata"), "not a folder");
        }
        if (c.place == Place::Folder) {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(user + "Sysdata"))
                names.push_back(entry.path().filename().string());
            // One name is expected when the file was copied or was there before, and an empty
            // listing when the installation had nothing to copy.
            const std::vector<std::string> expected =
                c.copied || c.present ? std::vector<std::string>{"SysParam.ini"} : std::vector<std::string>{};
            EXPECT_EQ(names, expected) << "no temporary file left beside the copy";
        }
    }
}

TEST_F(FoldersTest, NoSysdataFolderMeansChineseAndNoFile)
{
    // Builds the path without making the folder, so the seed copy has nowhere to go and the
    // language falls back to 0.
    UserFolder(false);
    EXPECT_EQ(GetUILanguage(), 0);
    EXPECT_FALSE(FileExists(UserFolder(false) + "Sysdata/SysParam.ini"));
}

TEST(HasExtensionTest, ComparesTheLastExtensionWithoutCase)
{
    // The dot is required, so "abcd" does not have the extension "abcd". Just the part after the
    // last dot counts, which rules out "x.tplx.bak", and a shorter or longer extension is no match
    // either.
    struct Case { const char16_t* name; const char16_t* ext; bool expected; } cases[] = {
        {u"x.tplx", u"tplx", true}, {u"X.TPLX", u"tplx", true}, {u"a.tplx", u"TPLX", true},
        {u"x.tplx.bak", u"tplx", false}, {u"abc", u"tpl", false}, {u"abcd", u"abcd", false},
        {u"a.b", u"b", false}, {u"x.tpl", u"tplx", false}, {u"x.tplx", u"tpl", false}};
    for (const auto& c : cases)
        EXPECT_EQ(HasExtension(c.name, c.ext), c.expected) << Utf8(c.name);
    // The extension matches here, but the name of 305 units is refused for its length.
    EXPECT_FALSE(HasExtension(std::u16string(300, u'a') + u".tplx", u"tplx"));
}

TEST(ResourceStringTest, LanguageSelectsTheTable)
{
    // This test has no fixture to choose a language for it, so it selects both itself and ends on
    // 0, the value EnvFixture also starts from.
    SelectResourceLanguage(1);
    EXPECT_EQ(LoadResourceString(kResTplStandard), u"Standard");
    EXPECT_EQ(LoadResourceString(kResQuirA), u"QUIR/A");
    SelectResourceLanguage(0);
    EXPECT_EQ(LoadResourceString(kResTplStandard), u"标准");
    EXPECT_EQ(LoadResourceString(kResQuirOcr), u"QUIR(OCR)");
    // An unknown id gives an empty text and not an error.
    EXPECT_EQ(LoadResourceString(9999), u"");
}

// The last box shown, as CaptureBox received it.
struct CapturedBox
{
    std::u16string caption, text;
    MessageBoxIcon icon = MessageBoxIcon::Information;
    void* owner = nullptr;
    int count = 0;
};
// Global because the handler's parameters offer no way to pass a target for the record.
CapturedBox g_box;

void CaptureBox(void* owner, const std::u16string& caption, const std::u16string& text, MessageBoxIcon icon)
{
    // The right side is built in full before the assignment, so the count is the old one plus 1
    // although the whole record is replaced.
    g_box = {caption, text, icon, owner, g_box.count + 1};
}

TEST(MessageBoxTest, HandlerReceivesTitleAndText)
{
    SetMessageBoxHandler(CaptureBox);
    SetTPMMessageBoxTitle(u"Caption");
    // The variable merely supplies a distinct address, to show that the owner pointer reaches the
    // handler unchanged.
    int owner = 0;
    ShowTPMMessageBox(&owner, u"Text", MessageBoxIcon::Warning);
    EXPECT_EQ(g_box.caption, u"Caption");
    EXPECT_EQ(g_box.text, u"Text");
    EXPECT_EQ(g_box.icon, MessageBoxIcon::Warning);
    EXPECT_EQ(g_box.owner, &owner);
    // A null title is taken as an empty one.
    SetTPMMessageBoxTitle(nullptr);
    EXPECT_EQ(GetTPMMessageBoxTitle(), u"");
    // Takes the handler out again, so that boxes shown by later tests do not end up in g_box.
    SetMessageBoxHandler(nullptr);
}

class ProfileFileTest : public ::testing::Test
{
protected:
    // The profile functions take UTF-16 paths, while TempFolder gives narrow ones.
    std::u16string Path() const { return U16(dir.File("p.ini").c_str()); }
    TempFolder dir;
};

TEST_F(ProfileFileTest, EditsInPlaceKeepingOtherLines)
{
    WriteFile(dir.File("p.ini"), "; head\r\n[One]\r\na = 1\r\n\r\n[Two]\r\nb=2\r\n");
    // Sections and keys are found without regard to case, but the line is rewritten with the
    // caller's spelling and no blanks: "a = 1" becomes "A=10", while the header stays [One].
    EXPECT_EQ(WriteProfileText(Path(), u"one", u"A", u"10"), kProfileOk);
    // A new key goes after the section's last key and before the blank line that follows it; a new
    // section, as in the next call, goes to the end of the file.
    EXPECT_EQ(WriteProfileText(Path(), u"One", u"c", u"3"), kProfileOk);
    EXPECT_EQ(WriteProfileText(Path(), u"Three", u"d", u"4"), kProfileOk);
    EXPECT_EQ(ReadFile(dir.File("p.ini")),
              "; head\r\n[One]\r\nA=10\r\nc=3\r\n\r\n[Two]\r\nb=2\r\n[Three]\r\nd=4\r\n");
    // A null key removes the section with its header and keys. A null value, as in the call after
    // it, removes a single key.
    EXPECT_EQ(WriteProfileText(Path(), u"Two", nullptr, nullptr), kProfileOk);
    EXPECT_EQ(WriteProfileText(Path(), u"One", u"a", nullptr), kProfileOk);
    EXPECT_EQ(ReadFile(dir.File("p.ini")), "; head\r\n[One]\r\nc=3\r\n\r\n[Three]\r\nd=4\r\n");
}

TEST_F(ProfileFileTest, ReadsTrimmedUnquotedAndBounded)
{
    WriteFile(dir.File("p.ini"), "[S]\r\nq = \"  x  \"\r\nname=" + Gbk("模板") + "\r\nlong=abcdef\r\n");
    // The blanks around the quoted value are trimmed first and then the quotes go, so the blanks
    // inside the quotes remain.
    EXPECT_EQ(GetProfileText(Path(), u"s", u"Q", u"d", 260), u"  x  ");
    EXPECT_EQ(GetProfileText(Path(), u"S", u"name", u"d", 260), u"模板");
    // The limit includes the terminating zero: 4 leaves three characters, so "abcdef" reads as
    // "abc". The default is cut in the same way, from "default" to "def".
    EXPECT_EQ(GetProfileText(Path(), u"S", u"long", u"d", 4), u"abc");
    EXPECT_EQ(GetProfileText(Path(), u"S", u"none", u"default", 4), u"def");
    EXPECT_EQ(GetProfileText(U16(dir.File("missing.ini").c_str()), u"S", u"k", u"d", 260), u"d");
}

// A status file written without the flush to the disk is replaced as a kept
// one is: the edit whole, the permission bits kept, no temporary file left.
TEST_F(ProfileFileTest, TransientAndDurableWritesReplaceTheFileAlike)
{
    for (FileDurability durability : {FileDurability::Durable, FileDurability::Transient}) {
        SCOPED_TRACE(durability == FileDurability::Durable ? "durable" : "transient");
        WriteFile(dir.File("p.ini"), "[ConvertMessage]\r\nSuccess=0\r\nOther=x\r\n");
        // A mode that a newly created file would not normally get, so the check below can tell
        // kept permission bits from fresh ones.
        std::filesystem::permissions(dir.File("p.ini"), std::filesystem::perms(0640));
        EXPECT_EQ(WriteProfileText(Path(), u"ConvertMessage", u"Success", u"1", durability), kProfileOk);
        EXPECT_EQ(ReadFile(dir.File("p.ini")), "[ConvertMessage]\r\nSuccess=1\r\nOther=x\r\n");
        EXPECT_EQ(std::filesystem::status(dir.File("p.ini")).permissions(), std::filesystem::perms(0640));
        // Counts whatever lies beside p.ini, which would include a temporary file that was not
        // renamed or removed.
        size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            entries += entry.path().filename() == "p.ini" ? 0 : 1;
        EXPECT_EQ(entries, 0u);
        // The parent folder does not exist; both kinds of write must report that and not create
        // it.
        EXPECT_EQ(WriteProfileText(U16(dir.File("no/such.ini").c_str()), u"S", u"k", u"v", durability),
                  kProfileIoError);
        // Removed so that the second round starts with a new file and does not inherit the mode
        // set in the first.
        std::filesystem::remove(dir.File("p.ini"));
    }
}

// A write that leaves the text as it was keeps the file itself: no new file
// renamed over it (its bytes and line ends stay); a change, also of a key's
// case, still replaces it; a write to a missing file creates it, and one that
// adds nothing leaves no file behind.
TEST_F(ProfileFileTest, WriteOfWhatTheFileHoldsKeepsTheFile)
{
    // A descriptor held on the file keeps its inode from being reused: the
    // path names another inode exactly when the file was replaced.
    auto replaced = [&](int held) {
        // The descriptor still refers to the old file after a rename over the path. Inode numbers
        // are unique within one device only, hence the comparison of both fields.
        struct stat was {}, now {};
        return ::fstat(held, &was) == 0 && ::stat(dir.File("p.ini").c_str(), &now) == 0 &&
               (was.st_ino != now.st_ino || was.st_dev != now.st_dev);
    };
    // Bare line feeds and no line end after x=2: a rewrite turns them into CRLF and adds the last
    // one, so even a rewrite with equal values would change these bytes.
    const std::string start = "[ConvertMessage]\nSuccess=1\n[Other]\nx=2";
    WriteFile(dir.File("p.ini"), start);
    std::filesystem::permissions(dir.File("p.ini"), std::filesystem::perms(0640));
    const int held = ::open(dir.File("p.ini").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The first entry sets the value already stored and the second deletes a key that is not
    // there, so the batch as a whole changes nothing.
    const ProfileEntry same[] = {{u"Success", u"1"}, {u"Missing", nullptr}};
    for (FileDurability durability : {FileDurability::Durable, FileDurability::Transient}) {
        // The section is spelled in another case than in the file. That alone is no change,
        // because an existing header is not rewritten.
        EXPECT_EQ(WriteProfileText(Path(), u"convertmessage", u"Success", u"1", durability), kProfileOk);
        EXPECT_EQ(WriteProfileText(Path(), u"ConvertMessage", u"Missing", nullptr, durability), kProfileOk);
        EXPECT_EQ(WriteProfileText(Path(), u"NoSuchSection", nullptr, nullptr, durability), kProfileOk);
        EXPECT_EQ(WriteProfileTexts(Path(), u"ConvertMessage", same, durability), kProfileOk);
    }
    EXPECT_FALSE(replaced(held));
    EXPECT_EQ(ReadFile(dir.File("p.ini")), start);

    // The value is the same and just the key's case differs, which is enough to replace the file.
    // The expected text shows that untouched lines get CRLF ends too.
    EXPECT_EQ(WriteProfileText(Path(), u"ConvertMessage", u"success", u"1", FileDurability::Transient), kProfileOk);
    EXPECT_EQ(ReadFile(dir.File("p.ini")), "[ConvertMessage]\r\nsuccess=1\r\n[Other]\r\nx=2\r\n");
    EXPECT_EQ(std::filesystem::status(dir.File("p.ini")).permissions(), std::filesystem::perms(0640));
    EXPECT_TRUE(replaced(held));
    ::close(held);

    // Now the file is missing: the two deletions succeed without creating it, and the first real
    // value does create it.
    std::filesystem::remove(dir.File("p.ini"));
    EXPECT_EQ(WriteProfileText(Path(), u"S", u"k", nullptr), kProfileOk);
    EXPECT_EQ(WriteProfileText(Path(), u"S", nullptr, nullptr), kProfileOk);
    EXPECT_FALSE(FileExists(dir.File("p.ini")));
    EXPECT_EQ(WriteProfileText(Path(), u"S", u"k", u"v"), kProfileOk);
    EXPECT_EQ(ReadFile(dir.File("p.ini")), "[S]\r\nk=v\r\n");
}

// Several keys in one write edit the file as the writes one by one do; a
// refused key leaves the file as it was.
TEST_F(ProfileFileTest, SeveralKeysInOneWriteEditAsOneByOne)
{
    const std::string start = "; head\r\n[One]\r\na = 1\r\nb=2\r\n\r\n[Two]\r\nc=3\r\n";
    // In order: a replacement that also changes the key's case, a deletion, an addition, a
    // deletion of an absent key and a second value for the added key. Entries take effect one
    // after the other, so "new" ends as "y".
    const ProfileEntry entries[] = {{u"A", u"10"}, {u"b", nullptr}, {u"new", u"x"}, {u"missing", nullptr},
                                    {u"new", u"y"}};
    // The first name finds [One] despite its case, the second finds a section that holds none of
    // these keys, and the third has to be created.
    for (const char16_t* section : {u"one", u"Two", u"Three"}) {
        SCOPED_TRACE(std::string(section, section + std::char_traits<char16_t>::length(section)));
        WriteFile(dir.File("p.ini"), start);
        for (const ProfileEntry& entry : entries)
            ASSERT_EQ(WriteProfileText(Path(), section, entry.key, entry.value), kProfileOk);
        // The result of the single writes serves as the expected text, so this test ties the two
        // functions together without spelling out the format again.
        const std::string oneByOne = ReadFile(dir.File("p.ini"));
        WriteFile(dir.File("p.ini"), start);
        EXPECT_EQ(WriteProfileTexts(Path(), section, entries), kProfileOk);
        EXPECT_EQ(ReadFile(dir.File("p.ini")), oneByOne);
    }
    WriteFile(dir.File("p.ini"), start);
    // The first entry is valid and the second holds a line break. The file must still read "a = 1"
    // afterwards, so a batch is applied completely or not at all.
    const ProfileEntry refused[] = {{u"a", u"5"}, {u"b", u"x\ny"}};
    EXPECT_EQ(WriteProfileTexts(Path(), u"One", refused), kProfileBadArgument);
    // Inside a batch a null key is refused; it does not remove the section as it does in
    // WriteProfileText.
    const ProfileEntry noKey[] = {{u"a", u"5"}, {nullptr, u"v"}};
    EXPECT_EQ(WriteProfileTexts(Path(), u"One", noKey), kProfileBadArgument);
    EXPECT_EQ(WriteProfileTexts(Path(), u"", entries), kProfileBadArgument);
    EXPECT_EQ(ReadFile(dir.File("p.ini")), start);
    EXPECT_EQ(WriteProfileTexts(U16(dir.File("no/such.ini").c_str()), u"S", entries), kProfileIoError);
    // No keys: the file is written as it was read.
    EXPECT_EQ(WriteProfileTexts(Path(), u"One", std::span<const ProfileEntry>()), kProfileOk);
    EXPECT_EQ(ReadFile(dir.File("p.ini")), start);
}

TEST_F(ProfileFileTest, RefusesLineBreaksAndBadPaths)
{
    EXPECT_EQ(WriteProfileText(Path(), u"S", u"k", u"a\r\nb"), kProfileBadArgument);
    EXPECT_EQ(WriteProfileText(Path(), u"", u"k", u"v"), kProfileBadArgument);
    // A name of 300 characters is turned down as a bad argument, whereas a well-formed path into a
    // missing folder gives an I/O error.
    std::u16string longPath = U16(dir.Path().c_str()) + u"/" + std::u16string(300, u'x');
    EXPECT_EQ(WriteProfileText(longPath, u"S", u"k", u"v"), kProfileBadArgument);
    EXPECT_EQ(WriteProfileText(U16(dir.File("no/such.ini").c_str()), u"S", u"k", u"v"), kProfileIoError);
    // None of the refused writes may leave even an empty file.
    EXPECT_FALSE(FileExists(dir.File("p.ini")));
}

class TemplateMapTest : public EnvFixture
{
protected:
    // UserFolder() creates ParamTPL on the way, so asking for this path also prepares the folder
    // that a rebuild needs.
    std::string MapPath() { return UserFolder() + "ParamTPL/dirtpl.map"; }
    std::string MapText()
    {
        // Starts at a failure value, so a dump that never reports its status cannot pass as a
        // success.
        int status = -1;
        std::string out = DumpGbkIni(MapPath(), &status);
        EXPECT_EQ(status, 0);
        return out;
    }
};

TEST_F(TemplateMapTest, BuiltInsOnlyWithoutUserTemplates)
{
    if (!HaveTool("python3"))
        GTEST_SKIP() << "python3 missing";
    // The rebuild must drop the stale entry "Old" from TPLFileMap yet keep the unrelated Option
    // section in the same file.
    WriteFile(MapPath(), "[Option]\r\nWatchFolder=1\r\n[TPLFileMap]\r\nOld=/gone.tplx\r\n");
    ASSERT_EQ(RebuildTemplateMap(), kProfileOk);
    std::string p = kBin + "ParamTPL/";
    // The dump has one line per key in the form section|key|value, so this comparison also proves
    // that no further entry is present.
    EXPECT_EQ(MapText(), "Option|WatchFolder|1\n"
                         "TPLFileMap|QUIR|" + p + "QUIR.tpdx\nTPLFileMap|QUIR/A|" + p + "QUIRA.tpdx\n"
                         "TPLFileMap|QUIR/M|" + p + "QUIRM.tpdx\nTPLFileMap|QUIR(OCR)|" + p + "QUIR(OCR).tpdx\n");
    // Lookups ignore case, and a name that is not in the map gives an empty path.
    EXPECT_EQ(Utf8(LookupTemplateMap(u"quir/a")), p + "QUIRA.tpdx");
    EXPECT_EQ(LookupTemplateMap(u"Old"), u"");
}

TEST_F(TemplateMapTest, UserTemplatesByNameOrFileName)
{
    std::string user = UserFolder() + "ParamTPL/";
    // Takes the name of a built-in template on purpose; the map must then lead to this file and no
    // longer to the installed one.
    WriteFile(user + "mine.tplx", "[GeneralInformation]\r\nParameterTemplateName=QUIR\r\n");
    WriteFile(user + "unnamed.tplx", "[GeneralInformation]\r\nQUIRFileType=2\r\n");
    WriteFile(user + "empty.tplx", "[GeneralInformation]\r\nParameterTemplateName=\r\n");
    WriteFile(user + "chinese.tplx", "[GeneralInformation]\r\nParameterTemplateName=" + Gbk("我的模板") + "\r\n");
    WriteFile(user + "other.tpl", "[GeneralInformation]\r\nParameterTemplateName=Old\r\n");
    ASSERT_EQ(RebuildTemplateMap(), kProfileOk);
    EXPECT_EQ(Utf8(LookupTemplateMap(u"QUIR")), user + "mine.tplx") << "a later equal name wins";
    // A file without the ParameterTemplateName key is entered under its file name without the
    // extension.
    EXPECT_EQ(Utf8(LookupTemplateMap(u"unnamed")), user + "unnamed.tplx");
    EXPECT_EQ(Utf8(LookupTemplateMap(u"我的模板")), user + "chinese.tplx");
    // A key that is present but empty is another matter than a missing one: the file is left out
    // and its file name is not used instead.
    EXPECT_EQ(LookupTemplateMap(u"empty"), u"");
    // The name is valid, but the file ends in .tpl, and just .tplx files are taken from the user's
    // folder here.
    EXPECT_EQ(LookupTemplateMap(u"Old"), u"");
}

TEST_F(TemplateMapTest, MissingFolderIsReported)
{
    // Makes no folder, so the rebuild finds no ParamTPL in which it could write the map.
    UserFolder(false);
    EXPECT_EQ(RebuildTemplateMap(), kProfileIoError);
}

}  // namespace

namespace {

TEST(InstalledDataTest, EveryFileIsGbkIniThatConfigparserReads)
{
    if (!HaveTool("python3") || !HaveTool("iconv"))
        GTEST_SKIP() << "python3 or iconv missing";
    int files = 0;
    for (const char* folder : {"Sysdata", "ParamTPL"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kBin + folder)) {
            // Counted before the skip below, so the plain name list is part of the expected total.
            ++files;
            if (entry.path().filename() == "748FontNames.ini")
                continue;  // a plain name list (a count line, one name a line)
            int status = -1;
            std::string out = DumpGbkIni(entry.path().string(), &status);
            EXPECT_EQ(status, 0) << entry.path();
            EXPECT_FALSE(out.empty()) << entry.path();
        }
    }
    // An exact total: adding or removing an installed file in either folder means changing this
    // number too.
    EXPECT_EQ(files, 21);
    std::string sysParam = DumpGbkIni(kBin + "Sysdata/SysParam.ini", nullptr);
    EXPECT_NE(sysParam.find("LanguageVersion|Language|CHS\n"), std::string::npos);
    EXPECT_NE(sysParam.find("ConvertPrcoessInfo|ProcessLimit|100\n"), std::string::npos);
    // The installed file is GBK while this literal is UTF-8, so a match also shows that the dump
    // converted the text.
    EXPECT_NE(DumpGbkIni(kBin + "ParamTPL/QUIR.tpdx", nullptr).find("InputPlugIn0|FONTNAME|宋体\n"), std::string::npos);
}

}  // namespace
