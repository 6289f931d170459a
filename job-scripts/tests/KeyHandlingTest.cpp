// Keys reach the job without entering the script: key files, their checks,
// and the decoding through CipherWrap.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "TestSupport.h"
#include "keys/CipherWrapKey.h"

namespace jobdeck::test {
namespace {

constexpr char16_t kKeyText[] = u"c2EagyO6ZUrhjF==";  // Base64 of "secret-key"
// The terminator is not part of the key: strlen gives 10, the length the reader must report.
constexpr char kKeyBytes[] = "secret-key";

// Gives each test its own folders, and helpers to write a script with a key, to see which key
// files exist and to make a script that names a chosen file.
class KeyHandling : public ::testing::Test
{
protected:
    IsolatedFolders folders;
    TempFolder work;

    // Only the path and the key vary, so differing results between tests come from these two.
    // Returns the writer's result, 1 for a saved script and 0 for a failed one.
    int WriteScript(const std::string& path, const char16_t* key)
    {
        const JobLists lists({{"/in/a.pdf"}}, {{"/out/a.quir"}});
        return PARAMS_CreatJobDeck_Ex(U16(path).c_str(), lists.Sources(), lists.Targets(), 0, nullptr, 0, nullptr,
                                      nullptr, nullptr, nullptr, 20001, nullptr, u"3000", nullptr, key, 1);
    }

    std::vector<std::string> KeyFiles() const
    {
        std::vector<std::string> keys;
        for (const std::string& name : ListFolder(folders.PrivateFolder())) {
            // rfind with position 0 can match only at the start, which makes it a prefix test.
            if (name.rfind("jobkey-", 0) == 0)
                keys.push_back(folders.PrivateFolder() + name);
        }
        return keys;
    }

    // Writes to the same path each time, so a script must be read before the next one is made.
    std::string ScriptWithKeyFile(const std::string& keyFile)
    {
        const std::string path = work.File("crafted.job");
        WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Convert><ZIDItem/><EncryKeyFile>" + keyFile +
                            "</EncryKeyFile></Convert>");
        return path;
    }
};

// Follows a key from writing to reading: the script holds only the key file's path, the first read
// takes the key and removes the file, and a later read of a copy finds no key.
TEST_F(KeyHandling, KeyGoesToAPrivateFileThatTheReaderRemoves)
{
    const std::string path = work.File("job.job");
    ASSERT_EQ(1, WriteScript(path, kKeyText));

    const std::string script = ReadFile(path);
    // These eight characters are the Base64 form of "secret", so even the first part of the key
    // would be noticed.
    EXPECT_EQ(std::string::npos, script.find("c2VjcmV0")) << script;
    EXPECT_EQ(std::string::npos, script.find("<EncryKey>")) << script;
    const std::vector<std::string> keys = KeyFiles();
    ASSERT_EQ(1u, keys.size());
    EXPECT_NE(std::string::npos, script.find("<EncryKeyFile>" + keys[0] + "</EncryKeyFile>")) << script;
    struct stat info {};
    ASSERT_EQ(0, ::stat(keys[0].c_str(), &info));
    // The mask drops the file type bits; what is left must be read and write for the owner alone.
    EXPECT_EQ(0600u, info.st_mode & 0777);
    // The file holds the Base64 text; decoding happens when the job is read.
    EXPECT_EQ("c2EagyO6ZUrhjF==", ReadFile(keys[0]));

    // The copy the main program keeps as LastJob.job carries no key either.
    const std::string lastJob = work.File("LastJob.job");
    std::filesystem::copy_file(path, lastJob);

    ReadJob read;
    ASSERT_EQ(1, PARAMS_ParserJobDeck_Ex(U16(path).c_str(), read.job.get()));
    ASSERT_EQ(static_cast<int>(std::strlen(kKeyBytes)), read->KeyLength);
    EXPECT_EQ(0, std::memcmp(kKeyBytes, read->KeyData, std::strlen(kKeyBytes)));
    EXPECT_TRUE(KeyFiles().empty());

    ReadJob again;
    ASSERT_EQ(1, PARAMS_ParserJobDeck_Ex(U16(lastJob).c_str(), again.job.get()));
    // The copy still names the removed key file. The job is read all the same, just without key
    // data.
    EXPECT_EQ(nullptr, again->KeyData);
}

TEST_F(KeyHandling, EmptyKeyTextStillGivesAZeroByteKey)
{
    const std::string path = work.File("job.job");
    ASSERT_EQ(1, WriteScript(path, u""));
    ReadJob read;
    ASSERT_EQ(1, PARAMS_ParserJobDeck_Ex(U16(path).c_str(), read.job.get()));
    // A non-null pointer with length 0 marks an empty key, as distinct from the null pointer of a
    // job without one.
    EXPECT_NE(nullptr, read->KeyData);
    EXPECT_EQ(0, read->KeyLength);
}

TEST_F(KeyHandling, FailedSaveLeavesNoKeyFile)
{
    EXPECT_EQ(0, WriteScript(work.File("missing-folder/job.job"), kKeyText));
    // The script cannot be saved because its folder is missing, so a key file left behind would
    // have no script naming it and no reader to remove it.
    EXPECT_TRUE(KeyFiles().empty());
}

TEST_F(KeyHandling, KeyElementOfOtherWritersIsStillDecoded)
{
    // The key stands in the script itself here, so no key file is involved, and KeyType must come
    // through as well.
    const std::string path = work.File("legacy.job");
    WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Convert><ZIDItem/>"
                    "<EncryKey>c2EagyO6ZUrhjF==</EncryKey><KeyType>2</KeyType></Convert>");
    ReadJob read;
    ASSERT_EQ(1, PARAMS_ParserJobDeck_Ex(U16(path).c_str(), read.job.get()));
    ASSERT_EQ(10, read->KeyLength);
    EXPECT_EQ(0, std::memcmp(kKeyBytes, read->KeyData, 10));
    EXPECT_EQ(2, read->KeyType);
}

// A script is outside input: the file it names is taken (and removed) only
// when it is a key file of this user in the private folder.
TEST_F(KeyHandling, KeyFilesOutsideThePrivateFolderAreLeftAlone)
{
    // Each path breaks a different rule: a file elsewhere, a symbolic link to it, a file others
    // may read, a path that climbs out with "..", and the folder itself. The first and the
    // climbing one have mode 0600, so their place alone must rule them out.
    const std::string victim = work.File("victim");
    WriteFile(victim, "c2EagyO6ZUrhjF==");
    ::chmod(victim.c_str(), 0600);
    ::mkdir(folders.PrivateFolder().c_str(), 0700);
    const std::string link = folders.PrivateFolder() + "jobkey-link";
    ASSERT_EQ(0, ::symlink(victim.c_str(), link.c_str()));
    const std::string open = folders.PrivateFolder() + "jobkey-open";
    WriteFile(open, "c2EagyO6ZUrhjF==");
    ::chmod(open.c_str(), 0644);
    const std::string above = folders.Root().File("runtime/jobkey-above");
    WriteFile(above, "c2EagyO6ZUrhjF==");
    ::chmod(above.c_str(), 0600);

    // The path with "../" begins with the private folder's name, so a mere prefix test would let
    // it through.
    for (const std::string& named :
         {victim, link, open, folders.PrivateFolder() + "../jobkey-above", folders.PrivateFolder()}) {
        ReadJob read;
        // A refused key file does not spoil the script: the result is still 1, only the key is
        // missing.
        EXPECT_EQ(1, PARAMS_ParserJobDeck_Ex(U16(ScriptWithKeyFile(named)).c_str(), read.job.get())) << named;
        EXPECT_EQ(nullptr, read->KeyData) << named;
    }
    EXPECT_TRUE(FileExists(victim));
    EXPECT_TRUE(FileExists(link));
    EXPECT_TRUE(FileExists(open));
    EXPECT_TRUE(FileExists(above));
}

TEST_F(KeyHandling, DecodingThroughCipherWrapAndItsFailures)
{
    // The build must define this folder and place both libraries named below in it.
    const std::string folder = DRAVO_BIN_DIR;
    struct Case
    {
        const char* name;
        std::string library;
        std::string text;
        bool hasData;
        int length;
    };
    const Case cases[] = {
        {"decodes", folder + "/libCipherWrap.so", "c2EagyO6ZUrhjF==", true, 10},
        {"bad Base64 gives an empty key", folder + "/libCipherWrap.so", "!!!", true, 0},
        {"library without the decoder", folder + "/libCipherWrapNoDecode.so", "c2EagyO6ZUrhjF==", true, 0},
        {"no library", folder + "/libNoSuchCipher.so", "c2EagyO6ZUrhjF==", false, 0},
    };
    for (const Case& c : cases) {
        ReadJob read;
        // Called directly, because a script offers no way to choose the library. Once a library
        // loads, a failed decoding gives an empty key; with no library there is no key data at
        // all.
        DecodeKeyText(c.library, c.text, read.job.get());
        EXPECT_EQ(c.hasData, read->KeyData != nullptr) << c.name;
        EXPECT_EQ(c.length, read->KeyLength) << c.name;
    }
    EXPECT_EQ(folder + "/libCipherWrap.so", CipherWrapPath());
}

}  // namespace
}  // namespace jobdeck::test
