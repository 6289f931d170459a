/*
 * Gives tests a folder of their own and, on top of that, an environment that points the program's
 * data at this folder. TempFolderTest makes the folder in SetUp and removes it in TearDown, with
 * helpers for files, shell commands and waiting in between. DataFolderTest runs the base SetUp
 * first because its paths need the folder, and it puts the environment back before the folder
 * goes.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// A private folder per test, removed afterwards.
class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp needs the six X characters and overwrites them in place, so pattern then holds
        // the real name. An empty TMPDIR counts as unset.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/rules-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // A test may have taken away its own rights to the folder, and remove_all would then fail.
        // The error code keeps both calls from throwing.
        std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_dir, ec);
    }
    const std::string& Dir() const { return m_dir; }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    static void WriteFile(const std::string& path, const std::string& data)
    {
        // The temporary stream closes at the end of the statement, so the data can be read back at
        // once. The parent folder must exist already.
        std::ofstream(path, std::ios::binary) << data;
    }
    static std::string ReadFile(const std::string& path)
    {
        // A missing file reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // This is the raw status of system, not the exit code; compare it with 0 only.
    static int Run(const std::string& command) { return std::system(command.c_str()); }
    static std::string RunOutput(const std::string& command)
    {
        std::string out;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
                out.append(buffer, n);
            ::pclose(p);
        }
        return out;
    }
    // Polls every 10 ms up to 500 times, about five seconds. It waits for the name to appear, not
    // for the content to be complete.
    static bool WaitForFile(const std::string& path)
    {
        for (int i = 0; i < 500; ++i) {
            if (std::filesystem::exists(path))
                return true;
            ::usleep(10000);
        }
        return false;
    }
    static bool HaveTool(const std::string& tool) { return Run("command -v " + tool + " >/dev/null 2>&1") == 0; }

private:
    std::string m_dir;
};

// Points XDG_CONFIG_HOME, XDG_RUNTIME_DIR and DRAVO_REGISTRY at a test folder.
class DataFolderTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::filesystem::create_directories(Path("config"));
        std::filesystem::create_directories(Path("runtime"));
        Save("XDG_CONFIG_HOME", Path("config"));
        Save("XDG_RUNTIME_DIR", Path("runtime"));
        // Just the path is set; a test that needs registry values writes the file itself.
        Save("DRAVO_REGISTRY", Path("registry.ini"));
        m_data = Path("config") + "/Korrind/Vemra Dravo/5.0/";
        std::filesystem::create_directories(m_data + "ParamTPL");
        std::filesystem::create_directories(m_data + "Sysdata");
    }
    void TearDown() override
    {
        for (auto& [name, value] : m_saved) {
            // A variable that was unset before is removed again, since an empty value is not the
            // same as none.
            if (value.second)
                ::setenv(name.c_str(), value.first.c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        TempFolderTest::TearDown();
    }
    const std::string& Data() const { return m_data; }

private:
    void Save(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        // The old value is copied before setenv runs, which may invalidate the pointer from
        // getenv.
        m_saved.emplace_back(name, std::make_pair(old ? old : "", old != nullptr));
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::pair<std::string, std::pair<std::string, bool>>> m_saved;
    std::string m_data;
};
