/*
 * Checks the reader of machine settings kept as INI text, where a section is a registry key and
 * its lines are named values. Most cases parse one shared sample and look up strings or 32-bit
 * numbers in it, with an empty optional for whatever is absent or malformed. The others go through
 * a file, found by the DRAVO_REGISTRY variable or under the install prefix, and check which files
 * Load turns down.
 */
#include "platform/Registry.h"

#include "platform/Folders.h"

#include "Scratch.h"

namespace {

const char kInstallInfo[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo";

// Each line is one parsing case, and the tables below depend on them: a byte order mark, mixed
// line ends, spaces around names and values, a repeated name, comments, lines without a name or an
// equals sign, and an unclosed section header. A changed line needs its expected values changed as
// well.
const char kSample[] =
    "\xEF\xBB\xBF; machine settings\r\n"
    "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\r\n"
    "InstallPath = /opt/dravo \r\n"
    "Quoted=\"  padded  \"\n"
    "Build = dword:0000000a\n"
    "Hex=0x1F\n"
    "Dec=4294967295\n"
    "TooBig=4294967296\n"
    "LongHex=dword:100000000\n"
    "Junk=12abc\n"
    "Negative=-1\n"
    "Empty=\n"
    "InstallPath=/second/wins/not\n"
    "# comment = no\n"
    "no equals sign\n"
    "=nameless\n"
    "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Version]\n"
    "Version=5.0.1.2\n"
    "[broken\n"
    "Lost=1\n";

// Keys and names match in any case, and the first InstallPath wins over the later one. Quotes keep
// the inner spaces that are trimmed from plain values. Empty gives an empty string, which differs
// from the nullopt of a missing name.
TEST(RegistryFile, ReadsStringsCaseInsensitively) {
    platform::RegistryFile file = platform::RegistryFile::Parse(kSample);
    struct Case {
        const char* key;
        const char* name;
        std::optional<std::string> value;
    } cases[] = {
        {kInstallInfo, "InstallPath", "/opt/dravo"},
        {"hklm\\software\\korrind\\vemra dravo\\5.0\\installinfo", "INSTALLPATH", "/opt/dravo"},
        {kInstallInfo, "Quoted", "  padded  "},
        {kInstallInfo, "Empty", ""},
        {kInstallInfo, "comment", std::nullopt},
        {kInstallInfo, "no equals sign", std::nullopt},
        {kInstallInfo, "Version", std::nullopt},
        {"HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Version", "Version", "5.0.1.2"},
        {"broken", "Lost", std::nullopt},
        {"[broken", "Lost", std::nullopt},
        {"HKLM\\SOFTWARE\\Other", "InstallPath", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file.GetString(c.key, c.name), c.value) << c.key << " " << c.name;
}

// Accepted are dword: with hex digits (0000000a is 10), 0x hex (0x1F is 31) and plain decimal.
// 4294967295 is the largest uint32_t; 4294967296 and dword:100000000 are both one more and give no
// value instead of wrapping to 0.
TEST(RegistryFile, ReadsDwordsInTheirThreeForms) {
    platform::RegistryFile file = platform::RegistryFile::Parse(kSample);
    struct Case {
        const char* name;
        std::optional<uint32_t> value;
    } cases[] = {
        {"Build", 10u}, {"Hex", 31u}, {"Dec", 4294967295u}, {"TooBig", std::nullopt},
        {"LongHex", std::nullopt}, {"Junk", std::nullopt}, {"Negative", std::nullopt},
        {"Empty", std::nullopt}, {"InstallPath", std::nullopt}, {"Missing", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file.GetDword(kInstallInfo, c.name), c.value) << c.name;
}

TEST(RegistryFile, FileIsFoundThroughTheEnvironment) {
    ScratchFolder scratch;
    WriteFile(scratch / "registry.ini", kSample);
    ScopedEnv env("DRAVO_REGISTRY", scratch / "registry.ini");
    EXPECT_EQ(platform::RegistryPath(), scratch / "registry.ini");
    EXPECT_EQ(platform::RegistryReadString(kInstallInfo, "InstallPath"), "/opt/dravo");
    EXPECT_EQ(platform::RegistryReadDword(kInstallInfo, "Build"), 10u);

    // The variable now names a file that does not exist. The same reads must come back empty, so
    // values read through the earlier path may not linger.
    ScopedEnv missing("DRAVO_REGISTRY", scratch / "missing.ini");
    EXPECT_EQ(platform::RegistryReadString(kInstallInfo, "InstallPath"), std::nullopt);
    EXPECT_EQ(platform::RegistryReadDword(kInstallInfo, "Build"), std::nullopt);
}

TEST(RegistryFile, DefaultsToTheInstallPrefix) {
    // A variable without a value and one set to an empty string both lead to the default path.
    for (std::optional<std::string> value : {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedEnv env("DRAVO_REGISTRY", value);
        EXPECT_EQ(platform::RegistryPath(), platform::InstallPrefix() + "/etc/registry.ini");
    }
}

TEST(RegistryFile, RefusesWhatIsNotASmallFile) {
    ScratchFolder scratch;
    EXPECT_FALSE(platform::RegistryFile::Load(scratch.path()));
    // One byte over the limit. The content is a single long comment, so the size alone is the
    // reason to refuse it.
    WriteFile(scratch / "huge.ini", std::string(platform::RegistryFile::kMaxFileSize + 1, ';'));
    EXPECT_FALSE(platform::RegistryFile::Load(scratch / "huge.ini"));
    // The explicit length of 10 keeps the NUL and the line end after it; built from the bare
    // literal, the string would stop after 8 bytes. A NUL does not make Load refuse the file.
    WriteFile(scratch / "nul.ini", std::string("[k]\nv=1\n\0\n", 10));
    auto file = platform::RegistryFile::Load(scratch / "nul.ini");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetDword("k", "v"), 1u);
}

}  // namespace
