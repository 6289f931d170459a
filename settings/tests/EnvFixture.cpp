/*
 * Gives each test its own environment: SetUp saves the two variables, points them into the
 * temporary folder, writes default machine settings and selects resource language 0. TearDown puts
 * the saved values back, so nothing set here reaches the next test through the environment.
 */
#include "EnvFixture.h"

#include <cstdlib>
#include <filesystem>

#include "settings_env/ResourceStrings.h"

void EnvFixture::SetUp()
{
    // The flag tells a variable that was unset from one that was set but empty; TearDown needs it
    // to choose between unsetenv and setenv.
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) {
        m_hadConfig = true;
        m_savedConfig = v;
    }
    if (const char* v = std::getenv("DRAVO_REGISTRY")) {
        m_hadRegistry = true;
        m_savedRegistry = v;
    }
    setenv("XDG_CONFIG_HOME", (temp.Path() + "/config").c_str(), 1);
    setenv("DRAVO_REGISTRY", (temp.Path() + "/registry.ini").c_str(), 1);
    SetMachineSettings("AllUser");
    SelectResourceLanguage(0);
}

void EnvFixture::TearDown()
{
    if (m_hadConfig)
        setenv("XDG_CONFIG_HOME", m_savedConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (m_hadRegistry)
        setenv("DRAVO_REGISTRY", m_savedRegistry.c_str(), 1);
    else
        unsetenv("DRAVO_REGISTRY");
}

void EnvFixture::SetMachineSettings(const char* appDataFolder, const char* installDir)
{
    std::string text = "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\n";
    if (appDataFolder)
        text += std::string("AppDataFolder = \"") + appDataFolder + "\"\n";
    if (installDir)
        text += std::string("InstallDir = \"") + installDir + "\"\n";
    WriteFile(temp.File("registry.ini"), text);
}

std::string EnvFixture::UserFolder(bool create) const
{
    std::string folder = temp.Path() + "/config/Korrind/Vemra Dravo/5.0/";
    // Folders that already exist are accepted, so a test may call this repeatedly.
    if (create) {
        std::filesystem::create_directories(folder + "Sysdata");
        std::filesystem::create_directories(folder + "ParamTPL");
    }
    return folder;
}
