#pragma once
// A fixture that points the per-user data folder and the machine settings at
// a private temporary folder for each test.
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"

class EnvFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the machine settings file with the InstallInfo values given
    // (null leaves a value out).
    void SetMachineSettings(const char* appDataFolder, const char* installDir = nullptr);
    // The per-user data folder (UTF-8, ending in '/'), created with its
    // Sysdata/ and ParamTPL/ unless `create` is false.
    std::string UserFolder(bool create = true) const;

    TempFolder temp;

private:
    std::string m_savedConfig, m_savedRegistry;
    bool m_hadConfig = false, m_hadRegistry = false;
};
