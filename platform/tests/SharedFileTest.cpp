/*
 * Checks OpenSharedFile, which returns a C stream or null and adds rules of its own to the open: a
 * short set of modes, no folders, exclusion between openers, and truncation only where there is
 * something to remove. Each test starts with a fresh folder holding a file of 7 bytes. Open
 * streams matter to the results, since a writer keeps others out until it is closed.
 */
#include "platform/SharedFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test its own folder and a data file with the text "content".
class SharedFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "shared-file-XXXXXX").string();
        // mkdtemp writes the chosen name into the pattern itself, so the pattern is the folder's
        // path afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_file = (m_dir / "data").string();
        std::ofstream(m_file) << "content";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
    std::string m_file;
};

// Modes must match exactly: "r" without the b is refused, as is "a+b". A null or empty path gives
// null too, and a folder is refused even for reading.
TEST_F(SharedFileTest, RefusesUnknownModesAndFolders)
{
    EXPECT_EQ(platform::OpenSharedFile(m_file.c_str(), "r", false), nullptr);
    EXPECT_EQ(platform::OpenSharedFile(m_file.c_str(), "a+b", false), nullptr);
    EXPECT_EQ(platform::OpenSharedFile(nullptr, "rb", false), nullptr);
    EXPECT_EQ(platform::OpenSharedFile("", "rb", false), nullptr);
    EXPECT_EQ(platform::OpenSharedFile(m_dir.c_str(), "rb", true), nullptr);
}

TEST_F(SharedFileTest, ExclusiveWriterKeepsOthersOutWithoutLosingData)
{
    std::FILE* writer = platform::OpenSharedFile(m_file.c_str(), "r+b", false);
    ASSERT_NE(writer, nullptr);
    // While the writer is open, a reader and a second writer are both refused, whichever value
    // they pass as the last argument.
    EXPECT_EQ(platform::OpenSharedFile(m_file.c_str(), "rb", false), nullptr);
    EXPECT_EQ(platform::OpenSharedFile(m_file.c_str(), "wb", true), nullptr);
    // A plain fopen with "wb" empties the file as it opens. Here the refusal has to come before
    // any truncation, so all 7 bytes remain.
    EXPECT_EQ(std::filesystem::file_size(m_file), 7u) << "a refused writer truncates nothing";
    std::fclose(writer);
    // The same mode succeeds once the first writer is closed, and the file is empty before
    // anything is written.
    std::FILE* emptied = platform::OpenSharedFile(m_file.c_str(), "wb", false);
    ASSERT_NE(emptied, nullptr);
    EXPECT_EQ(std::filesystem::file_size(m_file), 0u);
    std::fclose(emptied);
}

// A writer from empty empties a file holding bytes; one that is empty already
// is not truncated at all (its modification time stays where it was), since a
// truncation makes ext4 write the file's data out when it is closed.
TEST_F(SharedFileTest, WritersFromEmptyTruncateOnlyFilesHoldingBytes)
{
    const std::string empty = (m_dir / "empty").string();
    std::ofstream(empty).close();
    // The access time, then the modification time, both far in the past. A truncation would set
    // the second to the present, which makes it visible.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    for (const char* mode : {"wb", "w+b"}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(utimensat(AT_FDCWD, empty.c_str(), old, 0), 0);
        std::FILE* file = platform::OpenSharedFile(empty.c_str(), mode, false);
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        struct stat info {};
        ASSERT_EQ(stat(empty.c_str(), &info), 0);
        EXPECT_EQ(info.st_size, 0);
        EXPECT_EQ(info.st_mtim.tv_sec, old[1].tv_sec) << "an empty file was truncated";

        // Written anew in each round, because the round before left "new" in the file.
        std::ofstream(m_file) << "content";
        file = platform::OpenSharedFile(m_file.c_str(), mode, false);
        ASSERT_NE(file, nullptr);
        // Measured while the stream is open: the old bytes go at the open, not at the close.
        EXPECT_EQ(std::filesystem::file_size(m_file), 0u);
        EXPECT_GE(std::fputs("new", file), 0);
        std::fclose(file);
        std::ifstream in(m_file);
        // Just the new text: no tail of the longer "content" is left behind it.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    }
}

// FD_CLOEXEC closes the descriptor on exec, so a program started meanwhile cannot keep the file
// open.
TEST_F(SharedFileTest, HandlesAreNotInherited)
{
    std::FILE* reader = platform::OpenSharedFile(m_file.c_str(), "rb", false);
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(fcntl(fileno(reader), F_GETFD) & FD_CLOEXEC, 0);
    std::fclose(reader);
}

}  // namespace
