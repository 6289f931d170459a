#pragma once
// A private world for one add-in test: the per-user data folder, the machine
// settings (with an installation folder) and helpers for small files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/CodePage.h"
#include "platform/TempNames.h"

namespace addintest {

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline void MakeFolders(const std::string& path)
{
    for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at)
        ::mkdir(path.substr(0, at).c_str(), 0700);
    ::mkdir(path.c_str(), 0700);
}

inline std::u16string U(const std::string& text)
{
    return platform::Utf8ToUtf16(text).value_or(u"");
}

class AddinFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        m_root = platform::CreateTempFolder("", "addin", ec);
        ASSERT_FALSE(m_root.empty());
        m_user = m_root + "/config/Korrind/Vemra Dravo/5.0/";
        MakeFolders(m_user + "Sysdata");
        MakeFolders(m_user + "ParamTPL");
        setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        // The private temporary folder (job folder, channels) goes with the test.
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            m_runtime = runtime;
        if (m_ownRuntime) {
            ::mkdir((m_root + "/run").c_str(), 0700);
            setenv("XDG_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        }
        setenv("DRAVO_REGISTRY", (m_root + "/registry.ini").c_str(), 1);
        SetInstallDir(m_root + "/install");
    }
    void TearDown() override
    {
        unsetenv("DRAVO_REGISTRY");
        unsetenv("XDG_CONFIG_HOME");
        if (m_ownRuntime)
            setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        std::string command = "rm -rf '" + m_root + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    void SetInstallDir(const std::string& dir)
    {
        WriteText(m_root + "/registry.ini",
                  "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nInstallDir = \"" + dir +
                      "\"\nAppDataFolder = User\n");
    }
    std::string m_root, m_user, m_runtime;
    // False for tests that reach the run's print server (it lies in the run's folder).
    bool m_ownRuntime = true;
};

}  // namespace addintest
