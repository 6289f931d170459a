// The standard PDF fonts' table against fontconfig's own answers on this machine.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "StandardFaces.h"
#include "dravo_test/ScopedEnv.h"
#include "dravo_test/Shell.h"

namespace {

using platform::fonts_detail::StandardFace;

bool Installed(const StandardFace& face)
{
    struct stat st {};
    return ::stat(std::string(face.file).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// fc-match's file, index and first family for the entry's request in a language.
std::string FcMatchAnswer(const StandardFace& face, const char* language)
{
    // 200 and 100 are the values of FC_WEIGHT_BOLD and FC_SLANT_ITALIC, which MatchFontconfigFace
    // asks for. Bold italic Times in Japanese becomes "Times:weight=200:slant=100:lang=ja".
    std::string pattern = std::string(face.family) + (face.bold ? ":weight=200" : "") +
                          (face.italic ? ":slant=100" : "") + ":lang=" + language;
    int status = 0;
    return dravo_test::Shell("fc-match -f '%{file}|%{index}|%{family[0]}' '" + pattern + "'", &status);
}

std::string TableAnswer(const StandardFace& face)
{
    // Laid out as the fc-match format above, with face index 0 as StandardFaceOf returns it.
    return std::string(face.file) + "|0|" + std::string(face.matched);
}

// Guards the table against drifting from fontconfig: an installed entry is compared with the
// library's match, with fc-match in five languages and at last with the public call.
TEST(StandardFaces, TableGivesFontconfigsAnswerForEveryInstalledEntry)
{
    if (!platform::fonts_detail::OnlySystemFontConfiguration())
        GTEST_SKIP() << "a fontconfig configuration or font folder of the user's or the site's is present";
    int checked = 0;
    for (const StandardFace& face : platform::fonts_detail::StandardFaceTable()) {
        // A missing file is not a mismatch, as StandardFaceOf gives nullopt for it.
        if (!Installed(face))
            continue;
        ++checked;
        const std::string what = std::string(face.family) + (face.bold ? " bold" : "") + (face.italic ? " italic" : "");
        // The library's answer, exact or not, with the style it reports.
        for (bool exact : {true, false}) {
            // Called directly because MatchSystemFace would answer from the table, which would
            // then be compared with itself.
            const auto match = platform::fonts_detail::MatchFontconfigFace(face.family, face.bold, face.italic, exact);
            ASSERT_TRUE(match) << what;
            EXPECT_EQ(match->file, face.file) << what;
            EXPECT_EQ(match->index, 0) << what;
            EXPECT_EQ(match->family, face.matched) << what;
            EXPECT_EQ(match->bold, face.bold) << what;
            EXPECT_EQ(match->italic, face.italic) << what;
        }
        // The same in the languages the suite's users work in.
        for (const char* language : {"en", "zh-cn", "zh-tw", "ja", "ko"})
            EXPECT_EQ(FcMatchAnswer(face, language), TableAnswer(face)) << what << " in " << language;
        const auto answered = platform::MatchSystemFace(face.family, face.bold, face.italic, true);
        ASSERT_TRUE(answered) << what;
        EXPECT_EQ(answered->file, face.file) << what;
        EXPECT_EQ(answered->family, face.matched) << what;
    }
    // With no entry compared a pass would say nothing, so the test is skipped.
    if (checked == 0)
        GTEST_SKIP() << "none of the table's files is installed";
}

TEST(StandardFaces, OnlyTheTablesNamesAreAnsweredByIt)
{
    if (!platform::fonts_detail::OnlySystemFontConfiguration() || !Installed(platform::fonts_detail::StandardFaceTable()[0]))
        GTEST_SKIP() << "the table does not answer on this machine";
    EXPECT_TRUE(platform::fonts_detail::StandardFaceOf("Times", false, false));
    // Near misses: other case, longer names, a trailing blank, and "Nimbus Roman", which the table
    // holds as a matched family and not as a name to ask for.
    for (const char* name : {"times", "TIMES", "Times-Roman", "Times New Roman", "Arial", "Nimbus Roman", "", "Helvetica "})
        EXPECT_FALSE(platform::fonts_detail::StandardFaceOf(name, false, false)) << name;
}

// A configuration or font folder besides the system's sends every request to fontconfig.
TEST(StandardFaces, AnotherConfigurationGoesToFontconfig)
{
    if (!platform::fonts_detail::OnlySystemFontConfiguration() || !Installed(platform::fonts_detail::StandardFaceTable()[0]))
        GTEST_SKIP() << "the table does not answer on this machine";
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path root =
        std::filesystem::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / "standard-faces-test";
    // Entries left by a run that stopped early would make the first expectation fail.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "home");
    const std::string home = (root / "home").string();
    {
        dravo_test::ScopedEnv homeVariable("HOME", home);
        dravo_test::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
        dravo_test::ScopedEnv data("XDG_DATA_HOME", std::nullopt);
        // The starting point: with an empty home the table answers, so a later refusal comes from
        // the one entry or variable just added.
        EXPECT_TRUE(platform::fonts_detail::StandardFaceOf("Helvetica", true, false));
        // Each of the user's folders and files that fontconfig reads.
        for (const char* entry : {".fonts", ".fonts.conf", ".fonts.conf.d", ".config/fontconfig", ".local/share/fonts"}) {
            // Makes a folder even of ".fonts.conf"; that is enough, as OnlySystemFontConfiguration
            // asks only whether something is there. The removal below leaves the parent ".config",
            // which is not looked at by itself.
            std::filesystem::create_directories(root / "home" / entry);
            EXPECT_FALSE(platform::fonts_detail::StandardFaceOf("Helvetica", true, false)) << entry;
            EXPECT_EQ(platform::MatchSystemFace("Helvetica", true, false, true)->file,
                      platform::fonts_detail::MatchFontconfigFace("Helvetica", true, false, true)->file);
            std::filesystem::remove_all(root / "home" / entry);
        }
        {
            // The XDG folders where the variables name them.
            dravo_test::ScopedEnv configHome("XDG_CONFIG_HOME", (root / "config").string());
            dravo_test::ScopedEnv dataHome("XDG_DATA_HOME", (root / "data").string());
            // The variables alone change nothing while the folders they name lack "fonts" and
            // "fontconfig".
            EXPECT_TRUE(platform::fonts_detail::StandardFaceOf("Helvetica", true, false));
            std::filesystem::create_directories(root / "data" / "fonts");
            EXPECT_FALSE(platform::fonts_detail::StandardFaceOf("Helvetica", true, false));
            // Gone before the config folder is made, so that the next refusal has that folder as
            // its only cause.
            std::filesystem::remove_all(root / "data");
            std::filesystem::create_directories(root / "config" / "fontconfig");
            EXPECT_FALSE(platform::fonts_detail::StandardFaceOf("Helvetica", true, false));
        }
        for (const char* variable : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"}) {
            // No file of that name exists: a variable that is set is enough for a refusal.
            dravo_test::ScopedEnv set(variable, (root / "fonts.conf").string());
            EXPECT_FALSE(platform::fonts_detail::StandardFaceOf("Helvetica", true, false)) << variable;
        }
        // The table answers again once the inner variables are out of scope, as no refusal is
        // remembered between calls.
        EXPECT_TRUE(platform::fonts_detail::StandardFaceOf("Helvetica", true, false));
    }
    std::filesystem::remove_all(root);
}

}  // namespace
