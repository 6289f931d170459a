// The printer panel dialog's rules: the output offered and the check of the
// output chosen.
#include <gtest/gtest.h>
#include <unistd.h>

#include "PanelRules.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"

namespace {

using namespace printerpanel;

// Checks the rules for an output path with one real temporary folder and one that does not exist.
// The offered path is the save folder, or the home folder when the first is missing, plus the
// title and an extension chosen by the flag: .quir for true, .zid for false. OutputProblem answers
// with an empty text for a usable path.
TEST(PanelRules, OutputOfferedFromSaveDirOrHome)
{
    std::error_code ec;
    const std::string folder = platform::CreateTempFolder("", "panel", ec);
    ASSERT_FALSE(folder.empty());
    const std::u16string dir = platform::Utf8ToUtf16(folder).value_or(u"");
    EXPECT_EQ(DefaultOutputPath(dir + u"/", u"/home/u", u"report", true), dir + u"/report.quir");
    // The slash in the title becomes an underscore, so it can't name a subfolder.
    EXPECT_EQ(DefaultOutputPath(dir, u"/home/u", u"a/b", false), dir + u"/a_b.zid");
    EXPECT_EQ(DefaultOutputPath(u"/no/such/folder/", u"/home/u", u"", true), u"/home/u/book.quir");
    EXPECT_EQ(OutputProblem(dir + u"/report.quir"), u"");
    EXPECT_NE(OutputProblem(dir), u"");                     // a folder
    EXPECT_NE(OutputProblem(u"report.quir"), u"");          // relative
    EXPECT_NE(OutputProblem(u"/no/such/folder/x.quir"), u"");
    EXPECT_NE(OutputProblem(u"/" + std::u16string(300, u'a')), u"");
    EXPECT_EQ(OutputProblem(u"/x.quir"), u"");
    ::rmdir(folder.c_str());
}

TEST(PanelRules, ExtensionAddedOnce)
{
    EXPECT_EQ(WithExtension(u"/b/report", true), u"/b/report.quir");
    // An extension in other letter case counts as present and is kept as typed.
    EXPECT_EQ(WithExtension(u"/b/report.QUIR", true), u"/b/report.QUIR");
    EXPECT_EQ(WithExtension(u"/b/report.quir", false), u"/b/report.quir.zid");
}

}  // namespace
