#include "platform/SharedFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace {

class SharedFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "shared-file-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_file = (m_dir / "data").string();
        std::ofstream(m_file) << "content";
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
    std::string m_file;
};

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
    EXPECT_EQ(platform::OpenSharedFile(m_file.c_str(), "rb", false), nullptr);
    EXPECT_EQ(platform::OpenSharedFile(m_file.c_str(), "wb", true), nullptr);
    EXPECT_EQ(std::filesystem::file_size(m_file), 7u) << "a refused writer truncates nothing";
    std::fclose(writer);
    std::FILE* emptied = platform::OpenSharedFile(m_file.c_str(), "wb", false);
    ASSERT_NE(emptied, nullptr);
    EXPECT_EQ(std::filesystem::file_size(m_file), 0u);
    std::fclose(emptied);
}

TEST_F(SharedFileTest, HandlesAreNotInherited)
{
    std::FILE* reader = platform::OpenSharedFile(m_file.c_str(), "rb", false);
    ASSERT_NE(reader, nullptr);
    EXPECT_NE(fcntl(fileno(reader), F_GETFD) & FD_CLOEXEC, 0);
    std::fclose(reader);
}

}  // namespace
