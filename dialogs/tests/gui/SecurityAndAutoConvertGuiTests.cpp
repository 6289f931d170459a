/*
 * Runs the security and automatic conversion dialogs as a user would and checks what they hand
 * back. Each test gives RunDialog the runner's arguments, the window title to expect and the keys
 * to send, then compares the printed record, in which 1 stands for OK and 2 for a cancelled
 * dialog. The automatic conversion tests also read the settings file in the sandbox, since their
 * printed record holds only the result. Two tests check the labels by text recognition on a
 * screenshot.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "DialogGuiSupport.h"

using dravo::guitest::Sandbox;
using dravoui_gui::RunDialog;

namespace {

class Dialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be in place before a dialog starts: the label checks below look for English words.
        sandbox.WriteFile(sandbox.DataFolder() + "Sysdata/SysParam.ini", "[LanguageVersion]\nLanguage=ENU\n");
    }
    // The output keeps its line end, so expected values end in "\n". Errors are dropped, so a
    // missing file or key reads as an empty string.
    std::string Ini(const std::string& section, const std::string& key)
    {
        return dravo::guitest::RunCommand("crudini --get '" + sandbox.DataFolder() + "Sysdata/AutoConvert.ini' " +
                                          section + " " + key + " 2>/dev/null")
            .output;
    }
    Sandbox sandbox;
};

}  // namespace

TEST_F(Dialog, QuirSheetOkWithoutChangesKeepsTheValues)
{
    // Enter on the sheet (here on its first box) presses OK.
    auto r = RunDialog(sandbox, {"quir", "user12", "admin12", "0", "0", "1", "0", "0", "1", "0", "0"},
                       "Security Settings", {"Return"}, "dravoui-security-quir-eng");
    ASSERT_TRUE(r.closed);
    // Not a plain echo of the arguments: the fifth and eighth numbers go in as 0 and come back as
    // 1.
    EXPECT_EQ(r.output, "quir 1 [user12] [admin12] 0 0 1 0 1 1 0 1\n");
    std::string text = dravo::guitest::RecognisedText(r.screenshot);
    for (const char* label : {"QUIR Security", "User password", "Administrator password", "OK", "Cancel"})
        EXPECT_NE(text.find(label), std::string::npos) << label << " in " << text;
}

TEST_F(Dialog, QuirSheetNewPasswordIsTypedTwice)
{
    // The box puts the focus on the edit; Enter there presses OK, which asks
    // for the password again.
    auto r = RunDialog(sandbox, {"quir", "", "", "0", "0", "0", "0", "0", "0", "0", "0"}, "Security Settings",
                       {"space", "s e c r e t 1", "Return", "s e c r e t 1 Return"});
    ASSERT_TRUE(r.closed);
    EXPECT_EQ(r.output, "quir 1 [secret1] [] 0 0 0 0 1 0 0 0\n");
}

TEST_F(Dialog, QuirSheetCancelKeepsTheSetUpValues)
{
    auto r = RunDialog(sandbox, {"quir", "", "", "1", "0", "0", "0", "0", "0", "0", "0"}, "Security Settings",
                       {"space", "a b c d e f", "Escape"});
    ASSERT_TRUE(r.closed);
    // The typed text is dropped and the user password stays empty. The fifth number still turns
    // from 0 to 1, so that change doesn't depend on OK.
    EXPECT_EQ(r.output, "quir 2 [] [] 1 0 0 0 1 0 0 0\n");
}

TEST_F(Dialog, AutoConvertOkWritesTheSettingsFile)
{
    // The focus starts on the delete-older box, where Enter toggles it; in the
    // day count Enter presses OK.
    auto r = RunDialog(sandbox, {"autoconvert", "0", "1", "*.PDF", "*.txt"}, "Automatic Conversion Settings",
                       {"Return", "Tab", "Return"}, "dravoui-autoconvert-eng");
    ASSERT_TRUE(r.closed);
    EXPECT_EQ(r.output, "autoconvert 1\n");
    EXPECT_EQ(Ini("TimeInformation", "FileOlderDay"), "5\n");
    EXPECT_EQ(Ini("TimeInformation", "DeleteOlderFile"), "TRUE\n");
    EXPECT_EQ(Ini("SrcFileMoveInformation", "KeepFilePos"), "TRUE\n");
    EXPECT_EQ(Ini("SrcFileMoveInformation", "MoveToPosition"), "FALSE\n");
    // The type was passed as "*.PDF", so this also checks that it is stored in lower case.
    EXPECT_EQ(Ini("ConvertFileTypeInformation", "ConvertFile1"), "*.pdf\n");
    EXPECT_EQ(Ini("ConvertFileTypeInformation", "ConvertFileCount"), "2\n");
    // "*.xml" is not among the two types passed in, so this entry comes from the library's side.
    EXPECT_EQ(Ini("NewType", "NewType3"), "*.xml\n");
    std::string text = dravo::guitest::RecognisedText(r.screenshot);
    for (const char* label : {"Delete converted files", "File types to convert", "Browse"})
        EXPECT_NE(text.find(label), std::string::npos) << label << " in " << text;
}

TEST_F(Dialog, AutoConvertEscapeWritesNothing)
{
    auto r = RunDialog(sandbox, {"autoconvert", "1", "0", "*.pdf"}, "Automatic Conversion Settings", {"Escape"});
    ASSERT_TRUE(r.closed);
    EXPECT_EQ(r.output, "autoconvert 2\n");
    EXPECT_EQ(Ini("NewType", "NewTypeCount"), "");
}
