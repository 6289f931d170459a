// Joining of text runs, directions, character distance and colour parameters,
// read back from the saved book.
#include <algorithm>
#include <cmath>
#include <limits>

#include "PrintTestSupport.h"

namespace {

// Counts only lines that begin with the prefix. The search includes the preceding newline, so the
// first line, which has none, is tested separately at the end: "TEXT 1 a" followed by "TEXT 1 b"
// gives one from the loop and one from that test.
int CountLines(const std::string& text, const std::string& prefix)
{
    int n = 0;
    size_t at = 0;
    while ((at = text.find("\n" + prefix, at)) != std::string::npos) {
        ++n;
        // Steps past the newline just found; without it the same match would be found for ever.
        ++at;
    }
    // With a start position of 0, rfind looks at the very beginning of the text and nowhere else.
    return n + (text.rfind(prefix, 0) == 0 ? 1 : 0);
}

class TextRunTest : public PrintTest {
protected:
    // Saves one page holding the runs (font ids from two registered faces).
    std::string SaveRuns(std::vector<TextRecord> runs)
    {
        // The path is the same on every call, so a test that saves twice replaces its first book
        // and has to use the returned listing.
        const std::string book = Path("out/runs.quir");
        auto settings = Settings(book);
        CPrnQUIRDoc* doc = Begin(*settings);
        CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
        EXPECT_EQ(page->StartPage(), 0);
        FontRecord a = MakeFont(u"DejaVu Sans"), b = MakeFont(u"DejaVu Serif");
        // Numbers are given in the order of registration. The tests write 1 and 2 directly into
        // their runs, so these two calls must stay in this order.
        EXPECT_EQ(page->UseFont(&a), 1);
        EXPECT_EQ(page->UseFont(&b), 2);
        for (const TextRecord& run : runs)
            page->AddText(&run, nullptr);
        page->EndPage();
        EXPECT_EQ(doc->FinalSave(), 0);
        int status = 0;
        std::string listing = ReadBook(book, "", &status);
        EXPECT_EQ(status, 0) << listing;
        return listing;
    }
};

}  // namespace

TEST_F(TextRunTest, JoinsRunsThatAgreeInEveryAttribute)
{
    // The two sizes bracket the tolerance: a difference of 0.005 still joins and 0.02 does not.
    struct Case {
        const char* name;
        double secondSize;
        int objects;
    } cases[] = {{"sizes 10.0 and 10.005 join", 10.005, 1}, {"sizes 10.0 and 10.02 do not", 10.02, 2}};
    for (const Case& c : cases) {
        const std::string listing = SaveRuns({MakeRun(u"ab", 1, 10.0, 100, 200), MakeRun(u"cd", 1, c.secondSize, 140, 200)});
        EXPECT_EQ(CountLines(listing, "TEXT 1 "), c.objects) << c.name << "\n" << listing;
        // The plain text reads the same whether the runs were joined or stay two objects.
        EXPECT_NE(listing.find("PLAIN 1 abcd"), std::string::npos) << c.name;
    }
}

TEST_F(TextRunTest, MatrixRunsNeverJoinAcrossATranslation)
{
    TextRecord first = MakeRun(u"ab", 1, 10.0, 0, 0), second = MakeRun(u"cd", 1, 10.0, 0, 0);
    for (TextRecord* run : {&first, &second}) {
        run->matrixFlag = 1;
        // An identity matrix whose last two entries are the offset, so only the translation can
        // tell the runs apart.
        run->matrix[0] = run->matrix[3] = 1;
        run->matrix[5] = 300;
    }
    first.matrix[4] = 100;
    second.matrix[4] = 140;
    // Both runs have origin 0, 0 and the same attributes; offsets of 100 and 140 alone keep them
    // separate. With equal offsets below they become one object.
    std::string listing = SaveRuns({first, second});
    EXPECT_EQ(CountLines(listing, "TEXT 1 "), 2) << listing;
    second.matrix[4] = 100;
    listing = SaveRuns({first, second});
    EXPECT_EQ(CountLines(listing, "TEXT 1 "), 1) << listing;
    EXPECT_NE(listing.find("CTM=[1 0 0 1 100 300]"), std::string::npos) << listing;
}

TEST_F(TextRunTest, UnknownFontIsDroppedWithoutBreakingTheJoin)
{
    const std::string listing =
        SaveRuns({MakeRun(u"ab", 1, 10.0, 100, 200), MakeRun(u"xx", 77, 10.0, 120, 200), MakeRun(u"cd", 1, 10.0, 140, 200)});
    EXPECT_EQ(CountLines(listing, "TEXT 1 "), 1) << listing;
    EXPECT_NE(listing.find("TEXT 1 2 ab|cd"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("xx"), std::string::npos);
}

TEST_F(TextRunTest, DirectionsAndCharDistance)
{
    TextRecord slanted = MakeRun(u"ab", 1, 10.0, 100, 200);
    // Of the two angles only the character direction of 270 reaches the book; a reading direction
    // of 45 is left out.
    slanted.readDirection = 45;
    slanted.charDirection = 270;
    TextRecord wide = MakeRun(u"cd", 2, 10.0, 100, 400);
    // The distances lie on either side of the limit: 0.11 is written, 0.1 is not.
    wide.charDistance = 0.11;
    TextRecord narrow = MakeRun(u"ef", 1, 12.0, 100, 600);
    narrow.charDistance = 0.1;
    const std::string listing = SaveRuns({slanted, wide, narrow});
    EXPECT_NE(listing.find("CharDirection=270"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("ReadDirection=45"), std::string::npos) << listing;
    EXPECT_EQ(CountLines(listing, "CODE 1 ") , 3);
    EXPECT_NE(listing.find("CharDistance=0.11"), std::string::npos) << listing;
    // The trailing space matters: without it the search would also hit the 0.11 that is rightly
    // there.
    EXPECT_EQ(listing.find("CharDistance=0.1 "), std::string::npos) << listing;
}

TEST_F(TextRunTest, OneDrawParameterPerStyleAndColour)
{
    TextRecord red1 = MakeRun(u"a", 1, 10.0, 100, 200), red2 = MakeRun(u"b", 2, 10.0, 100, 300);
    TextRecord blue = MakeRun(u"c", 1, 10.0, 100, 400), styled = MakeRun(u"d", 2, 10.0, 100, 500);
    // The lowest byte is red, so 0x0000FF comes back as 255 0 0 and 0xFF0000 as 0 0 255.
    red1.color = red2.color = styled.color = 0x0000FF;
    blue.color = 0xFF0000;
    styled.styleA = 3;
    const std::string listing = SaveRuns({red1, red2, blue, styled});
    EXPECT_EQ(CountLines(listing, "TEXT 1 "), 4) << listing;
    // Four runs need three parameters: the two plain red ones share one although their fonts
    // differ, blue has its own, and the red run with another style has a third.
    EXPECT_EQ(CountLines(listing, "DRAWPARAM "), 3) << listing;
    EXPECT_NE(listing.find("[R 255 0 0]"), std::string::npos) << listing;
    EXPECT_NE(listing.find("[R 0 0 255]"), std::string::npos) << listing;
}

TEST_F(TextRunTest, TextFieldsAreReadWithinTheirUnits)
{
    TextRecord run = MakeRun(u"", 1, 10.0, 100, 200);
    std::fill(std::begin(run.text), std::end(run.text), u'x');  // no terminator
    const std::string listing = SaveRuns({run});
    // With no terminator to stop at, reading must end at the field's bound, which gives 259
    // characters. The newline in the search makes the count exact, as one more x would break the
    // match.
    EXPECT_NE(listing.find("PLAIN 1 " + std::string(259, 'x') + "\n"), std::string::npos) << listing.substr(0, 400);
}

// One run has a size that is not a number, the other an infinite position. Both must vanish
// without failing the page or the save, and the valid run after them must still be written.
TEST_F(TextRunTest, RunsWithNumbersThatAreNotFiniteAreSkipped)
{
    TextRecord bad = MakeRun(u"bad", 1, std::nan(""), 100, 200);
    TextRecord far = MakeRun(u"far", 1, 10.0, std::numeric_limits<double>::infinity(), 200);
    const std::string listing = SaveRuns({bad, far, MakeRun(u"good", 1, 10.0, 100, 300)});
    EXPECT_EQ(CountLines(listing, "TEXT 1 "), 1) << listing;
    EXPECT_NE(listing.find("PLAIN 1 good"), std::string::npos) << listing;
}
