// Document security of printed jobs: the settings file (trusted only when it
// is the user's own, mode 0600), the permission table, the generated admin
// password, and protected books opened by the independent secured-book reader.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "PrintEnv.h"
#include "PrintSecurity.h"
#include "PrintTestSupport.h"
#include "platform/CodePage.h"

namespace {

// These helpers keep the tests on the outside of the code: a settings file goes in through
// SecurityFile, PrintJob prints with it, and ReadSecured judges the finished book in a separate
// process.
class PrintSecurityTest : public PrintTest {
protected:
    // Writes the section line itself, so callers pass only key lines, each ending in a newline.
    // The name is taken relative to the test's folder, and a subfolder in it must already exist.
    // The mode is set with chmod after the write because a newly created file gets its mode from
    // the umask, which would make the cases depend on the machine.
    std::string SecurityFile(const std::string& name, const std::string& keys, mode_t mode = 0600)
    {
        const std::string path = Path(name);
        WriteFile(path, "[QUIRSecurity]\n" + keys);
        ::chmod(path.c_str(), mode);
        return path;
    }
    // A one-page job with the security file; FinalSave's result.
    int32_t PrintJob(const std::string& book, const std::string& security, const std::u16string& tpl = u"QUIR")
    {
        auto settings = Settings(book, tpl);
        // The value() call throws if the path is not valid UTF-8, so a bad path ends the test here
        // instead of printing with an empty security field.
        printcap::SetFieldText(settings->securityFile, kPrintTextUnits, platform::Utf8ToUtf16(security).value());
        CPrnQUIRDoc* doc = Begin(*settings);
        FontRecord font = MakeFont(u"DejaVu Sans");
        CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
        EXPECT_EQ(page->StartPage(), 0);
        TextRecord run = MakeRun(u"Secret", page->UseFont(&font), 10.0, 100, 200);
        page->QueueText(&run);
        EXPECT_EQ(page->EndPage(), 0);
        // The result is returned and not checked, because one test expects a refusal. StartPage
        // and EndPage must give 0 even then: a refused settings file shows up in the save, not
        // while pages are printed.
        return doc->FinalSave();
    }
    // The passwords travel in a file, the user's on the first line and the admin's on the second,
    // and both lines are written even when empty. Error output is merged into the result, so a
    // failing check prints what the reader complained about.
    std::string ReadSecured(const std::string& book, const std::string& user, const std::string& admin, int* status)
    {
        const std::string passwords = Path("passwords.txt");
        WriteFile(passwords, user + "\n" + admin + "\n");
        const std::string command = "python3 '" DRAVO_SOURCE_DIR "/builder-kernel/builder/tests/secured_book_reader.py' "
                                    "--reader '" DRAVO_SOURCE_DIR "/builder-kernel/package/tests/xda_reader.py' "
                                    "--decoder '" DRAVO_BIN_DIR "/qob_sxc_decode' --passwords '" + passwords + "' '" +
                                    book + "' 2>&1";
        std::string output;
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[4096];
        size_t n;
        // Reads to the end of the output before closing the pipe, so the reader can finish
        // writing. A pipe that failed to open skips the loop and leaves the output empty.
        while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        // With -1 the low seven bits are all set, so WIFEXITED is false and the status becomes -1,
        // which no real exit code from 0 to 255 can equal.
        const int raw = pipe ? ::pclose(pipe) : -1;
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return output;
    }
};

// The vectors are compared element by element, so the table fixes the order of the flags as well
// as their set.
TEST(PrintPermissions, FlagTableOfVersionsOneAndTwo)
{
    struct Case {
        const char* name;
        printcap::SecuritySettings settings;
        int32_t version;
        std::vector<int32_t> bits;
    };
    // Applies a generic lambda to default settings, so each row names only the permissions it
    // turns on.
    auto with = [](auto set) {
        printcap::SecuritySettings s;
        set(s);
        return s;
    };
    // The value 1 stands in every row, even with nothing allowed. Version matters for two
    // permissions: editing gives 16 and 32 in version 2 but also 128 and 64 in version 1, and form
    // filling gives 128 in version 1 and nothing extra in version 2.
    const Case cases[] = {
        {"print v2", with([](auto& s) { s.allowPrint = true; }), 2, {1, 4}},
        {"edit v2", with([](auto& s) { s.allowEdit = true; }), 2, {1, 16, 32}},
        {"edit v1", with([](auto& s) { s.allowEdit = true; }), 1, {1, 16, 128, 32, 64}},
        {"fill form v1", with([](auto& s) { s.allowFillForm = true; }), 1, {1, 128}},
        {"fill form v2", with([](auto& s) { s.allowFillForm = true; }), 2, {1}},
        {"edit content, revise, export", with([](auto& s) {
             s.allowEditContent = s.allowRevisePage = s.allowExport = true;
         }), 2, {1, 16, 32, 8}},
        {"nothing", printcap::SecuritySettings {}, 1, {1}},
        {"everything v1", with([](auto& s) {
             // Editing alone already gives 1, 16, 128, 32, 64 in version 1, so the other
             // permissions add just 4 and 8. No value is repeated, and 4 comes after 16: the order
             // is not numeric.
             s.allowPrint = s.allowEditContent = s.allowFillForm = s.allowRevisePage = s.allowEdit = s.allowExport =
                 true;
         }), 1, {1, 16, 4, 128, 32, 64, 8}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printcap::PermissionOrder(c.settings, c.version), c.bits) << c.name;
}

// The limits leave room for chance. Lengths 6 to 24 are 19 possible values, of which at least 11
// must turn up in 200 draws, and up to four repeated passwords are tolerated.
TEST(PrintPermissions, GeneratedAdminPasswordsAreShortLowercaseHexAndDiffer)
{
    std::set<std::u16string> seen;
    std::set<size_t> lengths;
    for (int k = 0; k < 200; ++k) {
        const std::u16string password = printcap::GenerateAdminPassword();
        ASSERT_GE(password.size(), 6u);
        ASSERT_LE(password.size(), 24u);
        for (char16_t c : password)
            ASSERT_TRUE((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'));
        seen.insert(password);
        lengths.insert(password.size());
    }
    EXPECT_GT(seen.size(), 195u);
    EXPECT_GT(lengths.size(), 10u);
}

TEST_F(PrintSecurityTest, SettingsFileIsTrustedOnlyWhenPrivate)
{
    struct Case {
        const char* name;
        std::string keys;
        mode_t mode;
        // Two separate answers: enabled means the file asks for protection, refused means it was
        // there but not accepted. Both are false when no protection was asked for.
        bool enabled, refused;
    };
    // Viewing and annotation rights do not switch protection on, while a print right or a user
    // password does. Mode 0700 gives nothing to group or others and is still refused, so an extra
    // owner bit is enough.
    const Case cases[] = {
        {"view only", "QUIRAllowView=TRUE\nQUIRAllowEditAnnot=TRUE\n", 0600, false, false},
        {"print only", "QUIRAllowPrint=TRUE\n", 0600, true, false},
        {"user password", "QUIRUserPassword=abc\n", 0600, true, false},
        {"readable by others", "QUIRUserPassword=abc\n", 0644, false, true},
        {"group bits", "QUIRAllowPrint=TRUE\n", 0640, false, true},
        {"executable", "QUIRAllowPrint=TRUE\n", 0700, false, true},
    };
    for (const Case& c : cases) {
        // Each case rewrites the same file. This works because every mode in the table leaves the
        // owner write access; WriteFile would not report a failed write.
        const printcap::SecuritySettings s = printcap::ReadSecuritySettings(SecurityFile("sec.ini", c.keys, c.mode));
        EXPECT_EQ(s.enabled, c.enabled) << c.name;
        EXPECT_EQ(s.refused, c.refused) << c.name;
        if (s.refused) {
            // A refused file must hand over no password, so a caller cannot pick one up from it by
            // overlooking the flag.
            EXPECT_TRUE(s.userPassword.empty() && s.adminPassword.empty()) << c.name;
        }
    }
    const printcap::SecuritySettings missing = printcap::ReadSecuritySettings(Path("absent.ini"));
    // An absent file is no request for protection, which is different from a refusal.
    EXPECT_FALSE(missing.enabled || missing.refused);

    // A link is not followed; a folder others may write to is not the user's own.
    const std::string target = SecurityFile("real.ini", "QUIRUserPassword=abc\n");
    // The target is private and would be accepted under its own name, so the refusal can only come
    // from the link.
    ASSERT_EQ(::symlink(target.c_str(), Path("link.ini").c_str()), 0);
    EXPECT_TRUE(printcap::ReadSecuritySettings(Path("link.ini")).refused);
    ::mkdir(Path("open").c_str(), 0777);
    ::chmod(Path("open").c_str(), 0777);
    // The file itself has mode 0600; only its folder is open. The chmod after mkdir is needed
    // because the umask would otherwise strip the write bits for others.
    const std::string shared = SecurityFile("open/sec.ini", "QUIRUserPassword=abc\n");
    EXPECT_TRUE(printcap::ReadSecuritySettings(shared).refused);
    ::chmod(Path("open").c_str(), 0700);
    // The file is unchanged since the refusal above and only the folder's mode was tightened, so
    // the folder alone decided.
    const printcap::SecuritySettings own = printcap::ReadSecuritySettings(shared);
    EXPECT_TRUE(own.enabled);
    EXPECT_EQ(own.userPassword, u"abc");
}

TEST_F(PrintSecurityTest, ProtectedBookOpensOnlyWithItsPasswords)
{
    const std::string book = Path("out/secured.quir");
    const std::string security = SecurityFile(
        "sec.ini", "QUIRUserPassword=reader7\nQUIRAdminPassword=owner9\nQUIRAllowPrint=TRUE\n");
    ASSERT_EQ(PrintJob(book, security), 0);
    int status = 0;
    std::string output = ReadSecured(book, "reader7", "owner9", &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("USER ok"), std::string::npos) << output;
    EXPECT_NE(output.find("ADMIN ok"), std::string::npos) << output;
    EXPECT_EQ(output.find("unreadable"), std::string::npos) << output;
    EXPECT_EQ(output.find("CLEAR"), std::string::npos) << output;
    // The admin password is still the right one, so the mismatch and the unreadable content come
    // from the user password alone.
    output = ReadSecured(book, "wrong", "owner9", &status);
    EXPECT_NE(output.find("USER mismatch"), std::string::npos) << output;
    EXPECT_NE(output.find("unreadable"), std::string::npos) << output;
    // The password is nowhere in the book nor left in a log.
    std::ifstream in(book, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes.find("reader7"), std::string::npos);
    // A good save leaves no log beside the book; the refused save in the last test does.
    EXPECT_NE(::access((book + ".log").c_str(), F_OK), 0);
}

TEST_F(PrintSecurityTest, GeneratedAdminPasswordProtectsAndViewOnlyDoesNot)
{
    const std::string protectedBook = Path("out/print-only.quir");
    ASSERT_EQ(PrintJob(protectedBook, SecurityFile("print.ini", "QUIRAllowPrint=TRUE\n")), 0);
    int status = 0;
    std::string output = ReadSecured(protectedBook, "", "", &status);
    // The empty user password opens it; the generated admin password is not empty.
    EXPECT_NE(output.find("USER ok"), std::string::npos) << output;
    // The settings name no admin password, so a mismatch against the empty line shows that one was
    // set all the same.
    EXPECT_NE(output.find("ADMIN mismatch"), std::string::npos) << output;

    const std::string openBook = Path("out/view-only.quir");
    ASSERT_EQ(PrintJob(openBook, SecurityFile("view.ini", "QUIRAllowView=TRUE\n")), 0);
    status = 0;
    // ReadBook passes no passwords, so finding the printed text proves that the book was saved
    // unprotected.
    const std::string listing = ReadBook(openBook, "", &status);
    EXPECT_EQ(status, 0) << listing;
    EXPECT_NE(listing.find("TEXT 1 1 Secret"), std::string::npos) << listing;
}

TEST_F(PrintSecurityTest, UntrustedSecurityFileFailsTheSaveInsteadOfSavingOpen)
{
    const std::string book = Path("out/refused.quir");
    // The earlier content is a marker: the refused save must leave an existing file at the
    // destination as it was, neither emptied nor replaced.
    WriteFile(book, "earlier");
    EXPECT_EQ(PrintJob(book, SecurityFile("loose.ini", "QUIRUserPassword=abc\n", 0644)), kPrintNoSecurity);
    std::ifstream in(book, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "earlier");
    // The kept log names the code, never the password.
    std::ifstream log(book + ".log", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("19201"), std::string::npos) << text;
    EXPECT_EQ(text.find("abc"), std::string::npos) << text;
}

}  // namespace
