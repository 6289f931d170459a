/*
 * Checks the Word and Office option sheets from outside: keys go in through RunDialog, and the
 * answer line printed by the runner must match. SetUp prepares the sandbox with Chinese as the
 * language; tests that need templates or English call Templates or Language first, because the
 * files must be in place before the child starts. Most key tests pair an accepted run with an
 * Escape run, which must give the starting values back.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "DialogGuiSupport.h"

using dravo::guitest::Sandbox;
using dravoui_gui::RunDialog;

namespace {

// A sandbox whose installation data folder is its per-user folder, with the
// interface language given.
class Sheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sandbox.WriteFile(sandbox.RegistryFile(),
                          "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo]\nAppDataFolder=User\n");
        Language("CHS");
    }
    void Language(const std::string& value)
    {
        // Each RunDialog starts a new process, so a test can switch the language between two
        // sheets by calling this again.
        sandbox.WriteFile(sandbox.DataFolder() + "Sysdata/SysParam.ini", "[LanguageVersion]\nLanguage=" + value + "\n");
    }
    void Templates(const std::string& layouts)
    {
        // The layouts go into the shell command as they are, so each entry must bring its own
        // single quotes, as in 'a.tplx=Alpha:1'.
        std::string command = "python3 " DRAVO_SOURCE_DIR "/dialogs/tests/core/write_templates.py '" +
                              sandbox.DataFolder() + "ParamTPL' " + layouts;
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    Sandbox sandbox;
};

}  // namespace

TEST_F(Sheet, WordOptionsSpaceAndEnterKeepTheChoiceAndTheFourthValue)
{
    // Space toggles the box that has the focus at the start, so 0 1 0 becomes 1 1 0. The 7 belongs
    // to no box and must come back unchanged.
    auto r = RunDialog(sandbox, {"word", "0", "1", "0", "7"}, "Vemra Dravo", {"space", "Return"});
    ASSERT_TRUE(r.closed);
    EXPECT_EQ(r.output, "word 1 1 0 7\n");
}

TEST_F(Sheet, WordOptionsEscapeLeavesTheBlock)
{
    auto r = RunDialog(sandbox, {"word", "0", "1", "0", "7"}, "Vemra Dravo", {"space", "Escape"});
    ASSERT_TRUE(r.closed);
    EXPECT_EQ(r.output, "word 0 1 0 7\n");
}

TEST_F(Sheet, WordOptionsDefaultsChecksAllThree)
{
    // Focus starts on the first box; three tabs reach Defaults, which moves
    // the focus to OK.
    auto r = RunDialog(sandbox, {"word", "0", "0", "0", "5"}, "Vemra Dravo", {"Tab Tab Tab", "space", "Return"});
    ASSERT_TRUE(r.closed);
    EXPECT_EQ(r.output, "word 1 1 1 5\n");
    // The same keys up to the last one: Defaults has ticked the boxes by then, yet Escape must
    // still answer 0 0 0.
    auto cancelled = RunDialog(sandbox, {"word", "0", "0", "0", "5"}, "Vemra Dravo", {"Tab Tab Tab", "space", "Escape"});
    ASSERT_TRUE(cancelled.closed);
    EXPECT_EQ(cancelled.output, "word 0 0 0 5\n");
}

TEST_F(Sheet, OfficeParametersChoiceChangedByKeysAndEnter)
{
    Templates("'QUIR.tpdx=-:1' 'a.tplx=Alpha:1' 'b.tplx=Beta:1'");
    // Down moves the selection without opening the list (the first press may
    // only settle the focus); the last entry stops further presses.
    auto r = RunDialog(sandbox, {"office", "3", "ALPHA"}, "Vemra Dravo", {"Down", "Down", "Down", "Return"});
    ASSERT_TRUE(r.closed);
    EXPECT_EQ(r.output, "office 3 BETA\n");
    // The selection has moved just as before, but Escape drops it and the answer is the name
    // passed in.
    auto escaped = RunDialog(sandbox, {"office", "3", "ALPHA"}, "Vemra Dravo", {"Down", "Down", "Down", "Escape"});
    ASSERT_TRUE(escaped.closed);
    EXPECT_EQ(escaped.output, "office 3 ALPHA\n");
}

TEST_F(Sheet, OfficeParametersDefaultsAndAnUnlistedName)
{
    Templates("'QUIR.tpdx=-:1' 'a.tplx=Alpha:1'");
    // The drop-down list takes the first tab itself; the second reaches Defaults.
    auto r = RunDialog(sandbox, {"office", "9", "ALPHA"}, "Vemra Dravo", {"Tab", "Tab", "space", "Return"});
    ASSERT_TRUE(r.closed);
    EXPECT_EQ(r.output, "office 9 QUIR\n");
    // No template is called Nowhere. Return alone, with no selection made, must then answer QUIR
    // and not the unknown name.
    auto unlisted = RunDialog(sandbox, {"office", "1", "Nowhere"}, "Vemra Dravo", {"Return"});
    ASSERT_TRUE(unlisted.closed);
    EXPECT_EQ(unlisted.output, "office 1 QUIR\n");
}

TEST_F(Sheet, ScreenshotsInBothLanguagesShowTheirTexts)
{
    Language("ENU");
    auto english = RunDialog(sandbox, {"word", "1", "0", "1", "0"}, "Vemra Dravo", {"Escape"}, "dravoui-word-eng");
    ASSERT_TRUE(english.closed);
    std::string text = dravo::guitest::RecognisedText(english.screenshot);
    // Stops here when the OCR gave nothing, instead of reporting every label as missing.
    ASSERT_FALSE(text.empty()) << "tesseract read nothing";
    for (const char* label : {"outline", "hyperlinks", "cross-references", "Defaults", "Cancel"})
        EXPECT_NE(text.find(label), std::string::npos) << label << " in " << text;
    Language("CHS");
    auto chinese = RunDialog(sandbox, {"word", "1", "0", "1", "0"}, "Vemra Dravo", {"Escape"}, "dravoui-word-chs");
    ASSERT_TRUE(chinese.closed);
    std::string chi = dravoui_gui::RecognisedChinese(chinese.screenshot);
    ASSERT_FALSE(chi.empty()) << "tesseract read nothing";
    // RecognisedChinese removes all blanks, so labels added here must be written without any.
    for (const char* label : {"保留大纲", "保留超链接", "取消"})
        EXPECT_NE(chi.find(label), std::string::npos) << label << " in " << chi;
    Templates("'QUIR.tpdx=-:1'");
    // Back to English, since this picture is read with RecognisedText and compared with English
    // labels.
    Language("ENU");
    auto office = RunDialog(sandbox, {"office", "1", "QUIR"}, "Vemra Dravo", {"Escape"}, "dravoui-office-eng");
    ASSERT_TRUE(office.closed);
    std::string officeText = dravo::guitest::RecognisedText(office.screenshot);
    for (const char* label : {"template", "QUIR", "Defaults"})
        EXPECT_NE(officeText.find(label), std::string::npos) << label << " in " << officeText;
}
