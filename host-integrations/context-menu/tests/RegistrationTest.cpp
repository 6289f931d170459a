// The extension's registration in the registry stand-in, through the
// library's exports.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "context-menu/Registration.h"
#include "platform/Registry.h"

namespace {

using Export = int32_t (*)();

// Gives each test an empty folder of its own and points DRAVO_REGISTRY at a file in it that does
// not exist yet, so a test starts without settings unless it writes some.
class Registration : public testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ctxreg-XXXXXX";
        // mkdtemp replaces the XXXXXX inside pattern itself, so pattern holds the real folder name
        // once the call has succeeded.
        m_folder = mkdtemp(pattern.data()) ? pattern : "";
        m_registry = m_folder + "/registry.ini";
        setenv("DRAVO_REGISTRY", m_registry.c_str(), 1);
        // RTLD_NODELETE keeps the library mapped and no test closes it, so its static state
        // carries over from one test to the next.
        m_library = dlopen((std::string(DRAVO_BIN_DIR) + "/libZulContextMenu.so").c_str(),
                           RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        ASSERT_NE(m_library, nullptr) << dlerror();
    }
    void TearDown() override
    {
        unsetenv("DRAVO_REGISTRY");
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    // Finds the export by its plain name; a missing one fails the test and yields -1 instead of a
    // call through null.
    int32_t Call(const char* name)
    {
        auto f = reinterpret_cast<Export>(dlsym(m_library, name));
        EXPECT_NE(f, nullptr) << name;
        return f != nullptr ? f() : -1;
    }
    // Reads the file from disk again, so the checks see what the export really wrote. A file that
    // does not load counts as an empty registry.
    platform::RegistryFile Load()
    {
        return platform::RegistryFile::Load(m_registry).value_or(platform::RegistryFile::Parse(""));
    }
    std::string m_folder, m_registry;
    void* m_library = nullptr;
};

TEST_F(Registration, RegisterReplacesTheClassAndUnregisterRemovesIt)
{
    // The temporary stream is closed at the end of this statement, before the export opens the
    // file. It seeds an unrelated key that must survive and a Stale subkey that must go with the
    // old class.
    std::ofstream(m_registry) << "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nInstallDir = \"/opt/d\"\n"
                                 "[HKCR\\CLSID\\{C87AB0B5-E1DC-4FD7-AC8F-32153E0C5CF8}\\Stale]\nx = 1\n";
    EXPECT_EQ(Call("DllRegisterServer"), 0);
    platform::RegistryFile file = Load();
    const std::string cls = "HKCR\\CLSID\\{C87AB0B5-E1DC-4FD7-AC8F-32153E0C5CF8}";
    EXPECT_EQ(file.GetString(ctxmenu::kApprovedKey, ctxmenu::kClassId), "VemraDravo extension");
    EXPECT_EQ(file.GetString(cls, "@"), "ZulContextMenuExt Class");
    EXPECT_EQ(file.GetString(cls + "\\InprocServer32", "@"), std::string(DRAVO_BIN_DIR) + "/libZulContextMenu.so");
    EXPECT_EQ(file.GetString(cls + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(file.GetString(cls + "\\TypeLib", "@"), "{657CE191-41D9-4A89-B94B-DCED6B8AEAE7}");
    EXPECT_EQ(file.GetString(cls + "\\ProgID", "@"), "ZulContextMenu.ZulContextMenuExt.1");
    EXPECT_EQ(file.GetString("HKCR\\ZulContextMenu.ZulContextMenuExt\\CurVer", "@"), "ZulContextMenu.ZulContextMenuExt.1");
    EXPECT_EQ(file.GetString("HKCR\\ZulContextMenu.ZulContextMenuExt.1\\CLSID", "@"), ctxmenu::kClassId);
    // The lower-case hkcr also checks that key lookup ignores case.
    EXPECT_EQ(file.GetString("hkcr\\*\\ShellEx\\ContextMenuHandlers\\VemraDravo", "@"), ctxmenu::kClassId);
    EXPECT_FALSE(file.HasKey(cls + "\\Stale"));
    EXPECT_EQ(file.GetString("HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo", "InstallDir"), "/opt/d");

    EXPECT_EQ(Call("DllUnregisterServer"), 0);
    file = Load();
    EXPECT_FALSE(file.GetString(ctxmenu::kApprovedKey, ctxmenu::kClassId));
    EXPECT_FALSE(file.HasKey(cls));
    EXPECT_FALSE(file.HasKey("HKCR\\ZulContextMenu.ZulContextMenuExt"));
    EXPECT_FALSE(file.HasKey("HKCR\\*\\ShellEx\\ContextMenuHandlers\\VemraDravo"));
    // The checks for absence above would also pass on an empty or lost file; this value proves
    // that only the extension's entries went.
    EXPECT_EQ(file.GetString("HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo", "InstallDir"), "/opt/d");
    EXPECT_EQ(Call("DllCanUnloadNow"), 0);
}

TEST_F(Registration, UnwritableSettingsAreAccessDenied)
{
    // The folder "missing" is not created, so the settings cannot be written; the export must
    // report that and not create the folder itself.
    setenv("DRAVO_REGISTRY", (m_folder + "/missing/registry.ini").c_str(), 1);
    EXPECT_EQ(Call("DllRegisterServer"), ctxmenu::kAccessDenied);
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/missing"));
}

TEST(RegistryText, ValuesSurviveAWriteAndARead)
{
    platform::RegistryFile file = platform::RegistryFile::Parse("[A\\B]\nx = 1\n[a\\b\\C]\ny = \" two words \"\n");
    // Key and value name differ from the parsed ones in case only, so x changes from 1 to 3 and no
    // second entry appears.
    file.SetString("a\\B", "X", "3");
    file.SetString("A\\D", "@", "d");
    EXPECT_TRUE(file.DeleteValue("A\\B\\c", "y"));
    EXPECT_FALSE(file.DeleteValue("A\\B\\c", "y"));
    platform::RegistryFile again = platform::RegistryFile::Parse(file.Text());
    EXPECT_EQ(again.GetString("A\\B", "x"), "3");
    EXPECT_EQ(again.GetString("A\\D", "@"), "d");
    // y was the only value of this key, and without it the key does not come back from the written
    // text.
    EXPECT_FALSE(again.HasKey("A\\B\\C"));
    again.DeleteKeyTree("A\\B");
    EXPECT_FALSE(again.HasKey("A\\B"));
    EXPECT_TRUE(again.HasKey("A\\D"));
    // No section is named "a"; the call must still remove A\D, which lies below it.
    again.DeleteKeyTree("a");
    EXPECT_FALSE(again.HasKey("A\\D"));
}

}  // namespace
