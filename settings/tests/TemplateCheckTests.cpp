// A template file that cannot be used is named as such before its keys are
// read, never read as all defaults.
#include "settings/TemplateCheck.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "TestSupport.h"
#include "settings_env/FileIO.h"

namespace {

// One row of the table below: what to create at the path and which problem the check has to report
// for it.
struct CheckCase
{
    const char* label;
    std::string bytes;  // written to the file; a folder or FIFO when `kind` says so
    char kind;          // 'f' file, 'd' folder, 'p' FIFO, 'n' nothing
    TemplateProblem problem;
};

const std::string kUsable = "[GeneralInformation]\r\nParameterTemplateName=A\r\n[JobOptionGeneral]\r\nPageSizeWidth=210\r\n";

// Rows with NUL bytes pass an explicit length, since a plain literal would end at the first NUL.
// "\x7f" stands apart from "ELF" because the E would otherwise be read as another hex digit.
const CheckCase kCases[] = {
    {"Usable", kUsable, 'f', TemplateProblem::None},
    {"SectionsAnyCaseAndBlanks", "[ generalinformation ]\n[JOBOPTIONGENERAL]\n", 'f', TemplateProblem::None},
    {"GbkText", "[GeneralInformation]\r\nParameterTemplateName=\xcb\xce\xcc\xe5\r\n[JobOptionGeneral]\r\n", 'f',
     TemplateProblem::None},
    {"Missing", "", 'n', TemplateProblem::NotFound},
    {"Folder", "", 'd', TemplateProblem::NotAFile},
    {"Fifo", "", 'p', TemplateProblem::NotAFile},
    {"Empty", "", 'f', TemplateProblem::Empty},
    {"Utf16WithMark", std::string("\xFF\xFE[\0G\0]\0", 8), 'f', TemplateProblem::Utf16},
    {"Utf16WithoutMark", std::string("[\0G\0]\0\r\0", 8), 'f', TemplateProblem::Utf16},
    {"Binary", std::string("\x7f" "ELF\2\1\1\0\0\0\0\0", 12), 'f', TemplateProblem::Binary},
    {"OnlyOneSection", "[GeneralInformation]\r\nQUIRFileType=1\r\n", 'f', TemplateProblem::NoSections},
    {"NoSectionAtAll", "PageSizeWidth=100\r\n", 'f', TemplateProblem::NoSections},
};

class TemplateCheck : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(TemplateCheck, NamesWhatIsWrong)
{
    const CheckCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder.File("t.tplx");
    if (c.kind == 'f')
        WriteFile(path, c.bytes);
    else if (c.kind == 'd')
        std::filesystem::create_directory(path);
    else if (c.kind == 'p')
        mkfifo(path.c_str(), 0600);
    // Opening a FIFO for reading normally blocks until a writer appears, and this test has none,
    // so the check has to recognise the file type before a blocking open.
    EXPECT_EQ(CheckTemplateFile(path), c.problem);
    EXPECT_EQ(CheckTemplateFileAnsi(path), c.problem);
    // Both sides are booleans: the text is empty exactly when there is no problem, so every other
    // problem needs a message.
    EXPECT_EQ(TemplateProblemText(c.problem)[0] == '\0', c.problem == TemplateProblem::None);
}

// The label becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, TemplateCheck, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(TemplateCheckSize, AFileOverTheLimitIsRefusedUnread)
{
    TempFolder folder;
    const std::string path = folder.File("big.tplx");
    WriteFile(path, kUsable);
    // Growing the file keeps its usable beginning, so one byte over the limit is the only reason
    // left to refuse it.
    std::filesystem::resize_file(path, kSettingsMaxFileBytes + 1);
    EXPECT_EQ(CheckTemplateFile(path), TemplateProblem::TooLarge);
}

}  // namespace
