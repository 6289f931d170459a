// The security settings file: the password rule, sealed values (no password
// in the clear, tampering refused), the per-user key, what a write changes and
// keeps, and the file's mode.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "EnvFixture.h"
#include "settings/SecurityFile.h"

namespace {

// Gives each test the paths it needs: the inherited SetUp runs first, then the folder of the
// current user is recorded and the settings file's path is built from it. Subfolder names are
// appended without a separator, so the folder string has to end in a slash.
class SecurityFileTest : public EnvFixture
{
protected:
    void SetUp() override
    {
        EnvFixture::SetUp();
        folder = UserFolder();
        path = folder + "ParamTPL/Security.dat";
    }
    std::u16string Path() const { return U16(path.c_str()); }
    // Returns only the nine permission bits. When stat fails the result is 01000, a bit outside
    // the 0777 mask, so a missing file can never compare equal to an expected mode such as 0600.
    static unsigned Mode(const std::string& file)
    {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000;
    }
    std::string folder, path;
};

TEST(SecurityPasswordRule, LengthsAndCharacters)
{
    // The cases sit on both sides of each limit: 5 characters are too short and 6 pass, 24 pass
    // and 25 are too long. '!' and '~' pass while space, 0x7f and a letter beyond ASCII do not.
    // The empty password reports TooShort, not a result of its own.
    struct Case {
        const char16_t* password;
        PasswordCheck result;
    } cases[] = {
        {u"abcde", PasswordCheck::TooShort},
        {u"abcdef", PasswordCheck::Ok},
        {u"abcdefghijklmnopqrstuvwx", PasswordCheck::Ok},
        {u"abcdefghijklmnopqrstuvwxy", PasswordCheck::TooLong},
        {u"abc def", PasswordCheck::BadCharacter},
        {u"!~!~!~", PasswordCheck::Ok},
        {u"abcdef\u00e9", PasswordCheck::BadCharacter},
        {u"abcdef\x7f", PasswordCheck::BadCharacter},
        {u"", PasswordCheck::TooShort},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckSecurityPassword(c.password), c.result) << Utf8(c.password);
}

TEST(SecuritySealedValue, OpensOnlyUnderItsKeyAndName)
{
    // The two keys differ in every byte: key holds 0, 1, 2 and so on, other holds 1, 2, 3 and so
    // on.
    SecurityKey key{}, other{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(i);
        other[i] = static_cast<std::uint8_t>(i + 1);
    }
    std::string sealed = SealSecurityValue("secret-1", "QUIRUserPassword", key);
    ASSERT_EQ(sealed.rfind("v1:", 0), 0u);
    EXPECT_EQ(sealed.find("secret"), std::string::npos);
    EXPECT_NE(sealed, SealSecurityValue("secret-1", "QUIRUserPassword", key));  // a new IV each time
    std::string plain;
    EXPECT_TRUE(OpenSecurityValue(sealed, "QUIRUserPassword", key, plain));
    EXPECT_EQ(plain, "secret-1");
    EXPECT_FALSE(OpenSecurityValue(sealed, "QUIRAdminPassword", key, plain));  // swapped keys refused
    EXPECT_FALSE(OpenSecurityValue(sealed, "QUIRUserPassword", other, plain));
    std::string tampered = sealed;
    // Index 5 is the third character after the "v1:" prefix. Choosing 'B' when it is already 'A',
    // and 'A' otherwise, makes sure the text really changes.
    tampered[5] = tampered[5] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(OpenSecurityValue(tampered, "QUIRUserPassword", key, plain));
    EXPECT_FALSE(OpenSecurityValue("v1:", "QUIRUserPassword", key, plain));
    EXPECT_FALSE(OpenSecurityValue("v1:!!!!", "QUIRUserPassword", key, plain));
    // plain held "secret-1" after the successful open, so finding it empty here shows that a
    // refused open also clears the output and leaves no earlier plaintext behind.
    EXPECT_TRUE(plain.empty());
}

TEST_F(SecurityFileTest, WritesSealedPasswordsPrivatelyAndReadsThemBack)
{
    SecuritySettings loaded;
    // A missing file has its own result and leaves the settings equal to a default-constructed
    // object. That object then serves as the previous state for the first write.
    EXPECT_EQ(ReadSecuritySettings(Path(), loaded), SecurityReadResult::Missing);
    EXPECT_EQ(loaded, SecuritySettings());

    SecuritySettings set{u"user-pass1", u"Admin#Pass2", true, false, true};
    // The third argument is the state read before. The writer compares against it to decide which
    // passwords need sealing again, so pass what was last read from this file.
    ASSERT_TRUE(WriteSecuritySettings(Path(), set, loaded));
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Mode(folder + "Sysdata/Security.key"), 0600u);
    std::string text = ReadFile(path);
    // grep -c prints the number of matching lines, so "0" means neither password appears in the
    // clear. Only the output is compared, because grep exits with a nonzero status when nothing
    // matches.
    EXPECT_EQ(RunCommand("grep -c -e 'user-pass1' -e 'Admin#Pass2' '" + path + "'"), "0\n");
    EXPECT_NE(text.find("QUIRAllowPrint=1"), std::string::npos);
    EXPECT_NE(text.find("QUIRAllowEdit=0"), std::string::npos);

    SecuritySettings back;
    EXPECT_EQ(ReadSecuritySettings(Path(), back), SecurityReadResult::Ok);
    EXPECT_EQ(back, set);

    // An unchanged password is not written again; a cleared one becomes empty.
    std::string sealedUser = text.substr(text.find("QUIRUserPassword="));
    // Cutting at the carriage return leaves the key name with its sealed value. Sealing the same
    // password twice gives different text, so finding this exact string after the second write
    // proves that the old value was kept.
    sealedUser = sealedUser.substr(0, sealedUser.find('\r'));
    SecuritySettings cleared = set;
    cleared.adminPassword.clear();
    cleared.allowPrint = false;
    ASSERT_TRUE(WriteSecuritySettings(Path(), cleared, back));
    text = ReadFile(path);
    EXPECT_NE(text.find(sealedUser), std::string::npos);
    EXPECT_NE(text.find("QUIRAdminPassword=\r\n"), std::string::npos);
    ASSERT_EQ(ReadSecuritySettings(Path(), back), SecurityReadResult::Ok);
    EXPECT_EQ(back, cleared);
}

TEST_F(SecurityFileTest, KeepsOtherKeysAndReadsOlderFiles)
{
    // A file of an older program: passwords in the clear, keys of the print path.
    WriteFile(path, "[Other]\r\nA=1\r\n[QUIRSecurity]\r\nQUIRUserPassword=oldpass\r\nQUIRAdminPassword=\r\n"
                    "QUIRAllowPrint=1\r\nPrintKey=kept\r\n\r\n[Tail]\r\nB=2\r\n");
    ::chmod(path.c_str(), 0644);
    SecuritySettings loaded;
    // Clear-text passwords are accepted on reading, and the result is still Ok. QUIRAllowEdit is
    // absent from this file and reads as false.
    ASSERT_EQ(ReadSecuritySettings(Path(), loaded), SecurityReadResult::Ok);
    EXPECT_EQ(loaded.userPassword, u"oldpass");
    EXPECT_TRUE(loaded.allowPrint);
    EXPECT_FALSE(loaded.allowEdit);

    SecuritySettings set = loaded;
    set.userPassword = u"newpass";
    ASSERT_TRUE(WriteSecuritySettings(Path(), set, loaded));
    // The file was set to 0644 above, so this shows that a write also tightens the mode of a file
    // that already exists.
    EXPECT_EQ(Mode(path), 0600u);
    int status = 0;
    std::string dump = DumpGbkIni(path, &status);
    ASSERT_EQ(status, 0) << dump;
    for (const char* line : {"Other|A|1", "QUIRSecurity|PrintKey|kept", "Tail|B|2", "QUIRSecurity|QUIRAllowEdit|0",
                             "QUIRSecurity|QUIRAllowExport|0", "QUIRSecurity|QUIRAllowPrint|1"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    // The search is case-sensitive: it would match "oldpass" and "newpass", but not the key names,
    // which spell "Password" with a capital.
    EXPECT_EQ(dump.find("pass"), std::string::npos) << dump;
    // The new keys went into the section, before the section after it.
    EXPECT_LT(dump.find("QUIRSecurity|QUIRAllowEdit"), dump.find("Tail|B"));
    SecuritySettings back;
    ASSERT_EQ(ReadSecuritySettings(Path(), back), SecurityReadResult::Ok);
    EXPECT_EQ(back, set);
}

TEST_F(SecurityFileTest, RefusesTamperingAndForeignKeys)
{
    SecuritySettings set{u"user-pass1", u"", false, true, false};
    ASSERT_TRUE(WriteSecuritySettings(Path(), set, SecuritySettings()));
    std::string text = ReadFile(path);

    // The user's value put under the administrator's name is no password.
    std::string swapped = text;
    // 16 is the length of "QUIRUserPassword". Only the key name is replaced and the sealed value
    // after it stays intact, so the refusal comes from the name the value was sealed under.
    swapped.replace(swapped.find("QUIRUserPassword"), 16, "QUIRAdminPassword");
    WriteFile(path, swapped);
    SecuritySettings back;
    // Damaged does not mean that nothing was read: the password that failed to open comes back
    // empty, while the plain flag allowEdit still arrives as true.
    EXPECT_EQ(ReadSecuritySettings(Path(), back), SecurityReadResult::Damaged);
    EXPECT_TRUE(back.adminPassword.empty());
    EXPECT_TRUE(back.allowEdit);

    // Without the key the sealed value cannot be opened; a key others may read is refused.
    WriteFile(path, text);
    std::string key = folder + "Sysdata/Security.key";
    ::chmod(key.c_str(), 0644);
    // The key's bytes are unchanged here and only its mode is wider, yet both reading and writing
    // refuse it.
    EXPECT_EQ(ReadSecuritySettings(Path(), back), SecurityReadResult::Damaged);
    EXPECT_TRUE(back.userPassword.empty());
    EXPECT_FALSE(WriteSecuritySettings(Path(), {u"abcdefg", u"", false, false, false}, SecuritySettings()));
    EXPECT_EQ(ReadFile(path), text);  // nothing written
    ::chmod(key.c_str(), 0600);
    // Restoring 0600 makes the same file readable again, so the mode alone caused the refusals
    // above.
    EXPECT_EQ(ReadSecuritySettings(Path(), back), SecurityReadResult::Ok);
    EXPECT_EQ(back.userPassword, u"user-pass1");

    // Text that cannot be a stored password is refused before anything is written.
    EXPECT_FALSE(WriteSecuritySettings(Path(), {u"a\r\nb", u"", false, false, false}, SecuritySettings()));
    // A line break inside a value would split the INI line in two. Comparing the whole file shows
    // that the refused write left every byte as it was.
    EXPECT_EQ(ReadFile(path), text);
}

}  // namespace
