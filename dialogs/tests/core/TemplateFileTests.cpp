/*
 * Builds a real folder tree with a neighbour file, a subfolder and a symbolic link, then deletes
 * templates by their listed names. Deletion accepts a bare name or a full path directly inside the
 * folder and refuses whatever leads elsewhere. The checks after the loop confirm that a refusal
 * also left the disk untouched.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "Helpers.h"
#include "TemplateFiles.h"

using namespace dravoui;
namespace fs = std::filesystem;

TEST(TemplateFiles, DeleteRemovesExactlyTheListedFileInsideTheFolder)
{
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the X's in place, so root holds the real folder name afterwards.
    std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravoui-delete-XXXXXX";
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    std::string folder = root + "/ParamTPL";
    fs::create_directories(folder + "/sub");
    for (const char* f : {"/A.tplx", "/ABCDX.tplx", "/sub/S.tplx"})
        std::ofstream(folder + f) << "x";
    std::ofstream(root + "/outside.tplx") << "x";
    fs::create_symlink(root + "/outside.tplx", folder + "/link.tplx");
    const std::u16string f16 = FromUtf8(folder);
    struct Case {
        std::u16string listed;
        TemplateDeleteResult result;
    };
    // The order matters: A.tplx is deleted by its full path in the second row, so the third finds
    // it gone and expects Failed, not Refused.
    const Case cases[] = {
        {u"ABCDX.tplx", TemplateDeleteResult::Deleted},
        {f16 + u"/A.tplx", TemplateDeleteResult::Deleted},
        {u"A.tplx", TemplateDeleteResult::Failed},  // gone already: reported
        {u"../outside.tplx", TemplateDeleteResult::Refused},
        {f16 + u"/../outside.tplx", TemplateDeleteResult::Refused},
        {u"sub/S.tplx", TemplateDeleteResult::Refused},
        {u"sub", TemplateDeleteResult::Refused},
        {u"link.tplx", TemplateDeleteResult::Refused},
        {u"", TemplateDeleteResult::Refused},
        {u"..", TemplateDeleteResult::Refused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeleteUserTemplateFile(f16 + u"/", c.listed), c.result) << ToUtf8(c.listed);
    EXPECT_TRUE(fs::exists(root + "/outside.tplx"));
    EXPECT_TRUE(fs::exists(folder + "/sub/S.tplx"));
    // is_symlink looks at the link itself, where exists would follow it to the outside file.
    EXPECT_TRUE(fs::is_symlink(folder + "/link.tplx"));
    EXPECT_FALSE(fs::exists(folder + "/ABCDX.tplx"));
    fs::remove_all(root);
}
