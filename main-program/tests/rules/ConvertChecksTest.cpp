// The convert page's checks before Start and its drop rules.
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include "ConvertChecks.h"
#include "ConvertRules.h"
#include "RulesTestSupport.h"

namespace {

// Widens byte by byte, which is right for ASCII only, so the paths given to it must stay ASCII.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class ConvertChecks : public TempFolderTest
{
};

TEST_F(ConvertChecks, ChecksInTheirOrderWithTheirMessages)
{
    const std::string book = Path("book.pdf"), cover = Path("cover.png"), taken = Path("taken.quir"),
                      held = Path("held.quir"), notes = Path("notes.xyz");
    // A single byte is enough content even for the PDF and the picture, so the accepted rows rest
    // on names and file state, not on a valid document.
    for (const std::string& f : {book, cover, taken, held, notes})
        WriteFile(f, "x");
    // 260 characters are more than Linux allows in one file name. Message 12 is still expected for
    // this row, not the 99 of a target that cannot be created.
    const std::string longName(260, 'a');
    // Each refused row breaks one rule and keeps its other paths good, so the message can be tied
    // to that rule. Message 0 means no objection.
    struct Case {
        std::string source, target, cover;
        int message;
        std::string shown;  // the path before the message
        // An existing target is a question, not an error: taken.quir gives message 0 with ask set,
        // while the locked held.quir gives 45 and no question.
        bool ask;
    } cases[] = {
        {Path("missing.pdf"), Path("out.quir"), "", 39, Path("missing.pdf"), false},
        {Dir(), Path("out.quir"), "", 39, Dir(), false},  // a folder is no source
        {notes, Path("out.quir"), "", 11, notes, false},
        {book, Path("out.quir"), Path("nocover.png"), 39, Path("nocover.png"), false},
        {book, Path("no folder/out.quir"), "", 44, Path("no folder/"), false},
        {book, held, "", 45, held, false},
        {book, taken, "", 0, "", true},
        {book, "/proc/out.quir", "", 99, "/proc/out.quir", false},
        {book, Path(longName), "", 12, Path(longName) + ".quir", false},
        {book, Path("out"), cover, 0, "", false},
    };
    // The descriptor stays open until the loop is over, because closing it drops the lock. A flock
    // lock also conflicts with another open of the same file inside one process, so the test can
    // play the other program itself.
    const int holder = ::open(held.c_str(), O_RDWR);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);  // another program has it open
    for (const Case& c : cases) {
        ConvertCheck check = CheckConvertJob(U(c.source), U(c.target), U(c.cover));
        EXPECT_EQ(check.message, c.message) << c.source << " -> " << c.target;
        EXPECT_EQ(check.path, U(c.shown)) << c.target;
        EXPECT_EQ(check.askReplace, c.ask) << c.target;
    }
    ::close(holder);
    EXPECT_EQ(CheckConvertJob(U(book), U(Path("out")), u"").target, U(Path("out.quir")));
    // A file left here would also turn the next check of the same target into a question about
    // replacing it.
    EXPECT_FALSE(std::filesystem::exists(Path("out.quir")));  // the probe leaves nothing
}

TEST_F(ConvertChecks, PathsTheRecordsCannotHoldAreRefusedNotCut)
{
    EXPECT_TRUE(FitsJobRecord(u"/a/b.quir"));
    EXPECT_TRUE(FitsJobRecord(std::u16string(259, u'a')));
    EXPECT_FALSE(FitsJobRecord(std::u16string(260, u'a')));
    // 130 CJK characters fit in 259 units but take 260 bytes in the ANSI page.
    EXPECT_FALSE(FitsJobRecord(std::u16string(130, u'\u4e2d')));
    // 129 characters of two bytes each make 258 bytes, below the limit of 259.
    EXPECT_TRUE(FitsJobRecord(std::u16string(129, u'\u4e2d')));
    // The path is far below both limits, so it is refused for its characters alone.
    EXPECT_FALSE(FitsJobRecord(u"/a/\u00e9\u0100\u0101"));  // no GBK form
    EXPECT_EQ(WithQuirExtension(u"/out/book"), u"/out/book.quir");
    EXPECT_EQ(WithQuirExtension(u"/out/book.QUIR"), u"/out/book.QUIR");
    // The dot belongs to the folder, so the file name still counts as having no extension.
    EXPECT_EQ(WithQuirExtension(u"/out.d/book"), u"/out.d/book.quir");
}

TEST(ConvertDrops, FieldsPathsAndMessages)
{
    struct Case {
        int x, y;
        std::u16string path;
        ConvertField field;
        bool take;
        int message;
    } cases[] = {
        {10, 10, u"/in/book.pdf", ConvertField::Source, true, 0},
        {10, 10, u"/in/notes.xyz", ConvertField::Source, false, 11},
        {10, 50, u"/out/book.quir", ConvertField::Target, true, 0},
        {10, 50, u"/in/book.pdf", ConvertField::Target, false, 0},
        {400, 130, u"/in/pic.gif", ConvertField::Cover, false, 11},
        {400, 130, u"/in/pic.JPEG", ConvertField::Cover, true, 0},
        {10, 35, u"/in/book.pdf", ConvertField::None, false, 0},  // between the fields
        {480, 10, u"/in/book.pdf", ConvertField::None, false, 0},
    };
    // The point picks the field and the field picks the rule. A wrong file type gives message 11
    // on Source and Cover, but a refused drop on Target or outside the fields stays silent with 0.
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertFieldAt(c.x, c.y), c.field) << c.x << "," << c.y;
        DropOutcome out = DropOnField(ConvertFieldAt(c.x, c.y), c.path);
        EXPECT_EQ(out.take, c.take) << c.x << "," << c.y;
        EXPECT_EQ(out.message, c.message) << c.x << "," << c.y;
    }
    EXPECT_TRUE(IsAbsoluteDropPath(u"/in/a.pdf"));
    // Host and drive paths with backslashes count as absolute too, next to those starting with a
    // slash.
    EXPECT_TRUE(IsAbsoluteDropPath(u"\\\\host\\a.pdf"));
    EXPECT_TRUE(IsAbsoluteDropPath(u"D:\\in\\a.pdf"));
    EXPECT_FALSE(IsAbsoluteDropPath(u"in/a.pdf"));
    EXPECT_FALSE(IsAbsoluteDropPath(u""));
}

TEST(ConvertCommands, TextsWithAndWithoutABlankAfterTheLastPath)
{
    // The numbers in the command are path lengths, 12 and 11 here, which is how the second path
    // can contain a blank.
    const std::vector<std::u16string> two = {u"/in/book.pdf", u"/in/a b.txt"};
    EXPECT_EQ(ReadConvertCommand(u"Convert 12 /in/book.pdf 11 /in/a b.txt"), two);
    EXPECT_EQ(ReadConvertCommand(u"Convert 12 /in/book.pdf 11 /in/a b.txt "), two);
    EXPECT_EQ(DerivedTarget(u"/a/b.c/file"), u"/a/b.c/file.quir");
    EXPECT_EQ(DerivedTarget(u"/in/book.pdf"), u"/in/book.quir");
}

}  // namespace
