// Outline and links of Word sources: a Word structure file named by the job
// becomes the book's outline and link areas, read back from the saved book.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "PrintEnv.h"
#include "PrintTestSupport.h"
#include "platform/CodePage.h"

namespace {

// True for whatever stat can reach, folders included. A failure of stat for another reason than a
// missing file gives false too.
bool Exists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The order of the listing is kept, so tests can compare whole vectors or pick entries by index.
// getline takes off the line feed, so expected strings carry none.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

// A test builds its XML with the helpers below, may register a template, and then calls
// PrintWithWordInfo, which runs the job and lists the saved book through ReadWordBook.
class WordLinksTest : public PrintTest {
protected:
    // A template of the given file type, blank pages removed or not, by name.
    std::u16string Template(int fileType, bool removeBlank)
    {
        // The name carries both settings, "t1b" for type 1 with blank pages removed and "t2" for
        // type 2 without, so two different templates do not overwrite each other.
        const std::string name = "t" + std::to_string(fileType) + (removeBlank ? "b" : "");
        const std::string tpl = Path("config/" + name + ".tplx");
        WriteFile(tpl, "[GeneralInformation]\r\nQUIRFileType=" + std::to_string(fileType) +
                           "\r\n[AdvancedInfo]\r\nDeleteBlankPage=" + (removeBlank ? "1" : "0") + "\r\n");
        const std::string folder = Path("config/Korrind/Vemra Dravo/5.0/ParamTPL");
        std::system(("mkdir -p '" + folder + "'").c_str());
        // Appending keeps the templates registered before; the section header is simply written
        // again. The stream is a temporary that closes at the end of the statement, so the entry
        // is in the file before a job looks for it.
        std::ofstream(folder + "/dirtpl.map", std::ios::app) << "[TPLFileMap]\r\n" << name << "=" << tpl << "\r\n";
        // The job is given this short name, not the path; the map entry leads from one to the
        // other.
        return platform::Utf8ToUtf16(name).value_or(u"");
    }

    // Prints pages (true: a page with text, false: a blank one) with the
    // Word structure file and returns the book's outline and links.
    std::string PrintWithWordInfo(const std::string& xml, const std::vector<bool>& pages, const std::u16string& tpl,
                                  int* save = nullptr)
    {
        const std::string info = Path("word.xml");
        WriteFile(info, xml);
        const std::string book = Path("out/word.quir");
        auto settings = Settings(book, tpl);
        printcap::SetFieldText(settings->wordInfoFile, kPrintTextUnits, platform::Utf8ToUtf16(info).value_or(u""));
        CPrnQUIRDoc* doc = Begin(*settings);
        FontRecord font = MakeFont(u"DejaVu Sans");
        for (size_t k = 0; k < pages.size(); ++k) {
            CPrnPage* page = doc->NewPage(0, 0, 2100, 2970);
            page->StartPage();
            // A blank page is still started and ended, so it counts in the printed page numbers
            // that the structure file refers to.
            if (pages[k]) {
                // The digit comes from adding k to '1', which is right for up to nine pages.
                TextRecord run = MakeRun(u"page " + std::u16string(1, char16_t(u'1' + k)), page->UseFont(&font), 10,
                                         100, 100);
                page->AddText(&run, nullptr);
            }
            page->EndPage();
        }
        const int result = doc->FinalSave();
        // With a save pointer the caller judges the result; without one the save has to return 0.
        if (save)
            *save = result;
        else
            EXPECT_EQ(result, 0);
        // Checked for each job, so it also covers structure files that are cut short or are not
        // XML.
        EXPECT_FALSE(Exists(info)) << "the Word structure file is removed by the save";
        int status = 0;
        std::string listing = ReadWordBook(book, &status);
        EXPECT_EQ(status, 0) << listing;
        return listing;
    }

    // Standard error is joined to the output by 2>&1, so a failing checker's messages end up in
    // the listing that the test prints.
    std::string ReadWordBook(const std::string& book, int* status)
    {
        const std::string command = "python3 '" DRAVO_TEST_DATA "/word_book.py' --reader '" DRAVO_SOURCE_DIR
                                    "/builder-kernel/package/tests/xda_reader.py' --decoder '" DRAVO_BIN_DIR
                                    "/qob_sxc_decode' '" + book + "' 2>&1";
        std::string output;
        FILE* pipe = ::popen(command.c_str(), "r");
        char buffer[4096];
        size_t n;
        // Reads until the checker closes its end. If popen failed, the null pipe skips the loop
        // and the output stays empty.
        while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        // pclose returns a wait status, not the exit code, so it is decoded below. A failed popen
        // or a checker ended by a signal gives -1 and cannot pass for the 0 of success.
        const int raw = pipe ? ::pclose(pipe) : -1;
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return output;
    }
};

// Opens the root element, which WordInfo closes again.
constexpr char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><WordInfo>";


// Without inner entries the element closes itself; otherwise they are nested inside it. The title
// goes in unescaped, so callers write XML entities themselves. to_string gives a double six
// decimals: 72 becomes "72.000000".
std::string Outline(int level, const std::string& title, int page, double x, double y, const std::string& inner = "")
{
    return "<Outline Level=\"" + std::to_string(level) + "\" Title=\"" + title + "\" PageNum=\"" + std::to_string(page) +
           "\" PageMode=\"1\" Param1=\"" + std::to_string(x) + "\" Param2=\"" + std::to_string(y) + "\" Param3=\"0\"" +
           (inner.empty() ? " />" : ">" + inner + "</Outline>");
}

// The arguments run left, top, right, bottom, but the attributes are written top, bottom, left,
// right; mind the order when changing either.
std::string Goto(int owner, int left, int top, int right, int bottom, int dest)
{
    return "<GotoPageLink OwnerPage=\"" + std::to_string(owner) + "\" SrcTop=\"" + std::to_string(top) +
           "\" SrcBottom=\"" + std::to_string(bottom) + "\" SrcLeft=\"" + std::to_string(left) + "\" SrcRight=\"" +
           std::to_string(right) + "\" DispType=\"1\" DestPage=\"" + std::to_string(dest) +
           "\" Param1=\"50\" Param2=\"60\" Param3=\"0\" />";
}

// The area is fixed at (10, 20) to (110, 40), the same that most Goto calls here pass, so both
// kinds of link can be expected to give the same path.
std::string Address(int owner, const std::string& address)
{
    return "<AddressLink OwnerPage=\"" + std::to_string(owner) +
           "\" SrcTop=\"20\" SrcBottom=\"40\" SrcLeft=\"10\" SrcRight=\"110\" Address=\"" + address + "\" />";
}

// The counts are written as passed, not taken from the elements, so they must be kept in step by
// hand. Nested entries count too: two top entries with one nested inside make 3.
std::string WordInfo(int outlines, const std::string& outline, int gotos, const std::string& links, int addresses,
                     const std::string& addressLinks)
{
    return std::string(kHead) + "<Outlines Num=\"" + std::to_string(outlines) + "\" Level=\"0\">" + outline +
           "</Outlines><GotoPageLinks Num=\"" + std::to_string(gotos) + "\">" + links +
           "</GotoPageLinks><AddressLinks Num=\"" + std::to_string(addresses) + "\">" + addressLinks +
           "</AddressLinks></WordInfo>";
}

}  // namespace

TEST_F(WordLinksTest, OutlineAndLinksReachTheBook)
{
    // The area scales by 25.4 / 7.2: 10 gives 35.27, cut to 35; 20 gives 70, 110 gives 388 and 40
    // gives 141. The expected path runs from the top left corner clockwise and closes. The &amp;
    // in the address must come back as a plain &.
    const std::string xml =
        WordInfo(3, Outline(1, "Chapter 1", 1, 72, 100, Outline(2, "", 2, 72, 200)) + Outline(1, "第二章", 2, 50, 0), 1,
                 Goto(1, 10, 20, 110, 40, 2), 1, Address(2, "http://example.org/a?b=1&amp;c=2"));
    const std::string listing = PrintWithWordInfo(xml, {true, true}, u"QUIR");
    // The nested entry has an empty title, which comes back as a single blank; that is why its
    // expected line ends in two blanks.
    EXPECT_EQ(LinesStarting(listing, "OUTLINE "),
              (std::vector<std::string>{"OUTLINE 1 1 XYZ Chapter 1", "OUTLINE 2 2 XYZ  ", "OUTLINE 1 2 XYZ 第二章"}))
        << listing;
    // Points times 25.4 / 7.2, each corner cut to an integer; the first
    // link's draw parameter strokes in the record's colour (red).
    EXPECT_EQ(LinesStarting(listing, "LINK "),
              (std::vector<std::string>{
                  "LINK 1 GOTO 2 XYZ S_35_70_L_388_70_L_388_141_L_35_141_C [AR_255_255_0_0]",
                  "LINK 2 URI http://example.org/a?b=1&c=2 S_35_70_L_388_70_L_388_141_L_35_141_C [AR_255_255_0_0]"}))
        << listing;
}

TEST_F(WordLinksTest, PagesRemovedAsBlankMoveOutlineAndLinks)
{
    // Printed pages 1 and 3 hold text, 2 is blank: the book has pages 1 and 2.
    const std::string xml =
        WordInfo(4,
                 Outline(1, "one", 1, 0, 0) + Outline(1, "blank", 2, 0, 0) + Outline(1, "three", 3, 0, 0) +
                     Outline(1, "none", 0, 0, 0),
                 4,
                 Goto(3, 10, 20, 110, 40, 1) + Goto(1, 10, 20, 110, 40, 3) + Goto(2, 10, 20, 110, 40, 1) +
                     Goto(1, 10, 50, 110, 60, 2),
                 2, Address(3, "http://three.example/") + Address(9, "http://nowhere.example/"));
    // Type 1 with blank pages removed: printed page 3 becomes page 2 of the book, and printed page
    // 2 has no counterpart.
    const std::string listing = PrintWithWordInfo(xml, {true, false, true}, Template(1, true));
    EXPECT_NE(listing.find("PAGES 2\n"), std::string::npos) << listing;
    // An entry on the removed page and one on page 0 keep their titles and lead nowhere.
    EXPECT_EQ(LinesStarting(listing, "OUTLINE "),
              (std::vector<std::string>{"OUTLINE 1 1 XYZ one", "OUTLINE 1 - - blank", "OUTLINE 1 2 XYZ three",
                                        "OUTLINE 1 - - none"}))
        << listing;
    // The link printed on page 3 is carried by output page 2 (its printed
    // number finds it, not its translated one); links on the removed page,
    // to the removed page or on a page that was never printed are dropped.
    const std::vector<std::string> links = LinesStarting(listing, "LINK ");
    // Six links go in and three remain. Dropped are the one from page 2, the one from page 1 to
    // page 2, and the address on page 9. The ASSERT guards the indexes below.
    ASSERT_EQ(links.size(), 3u) << listing;
    // The listing follows the pages of the book, so the second Goto of the file, from page 1 to
    // printed page 3, comes first.
    EXPECT_EQ(links[0].rfind("LINK 1 GOTO 2 XYZ ", 0), 0u) << links[0];
    EXPECT_EQ(links[1].rfind("LINK 2 GOTO 1 XYZ ", 0), 0u) << links[1];
    EXPECT_EQ(links[2].rfind("LINK 2 URI http://three.example/ ", 0), 0u) << links[2];
}

TEST_F(WordLinksTest, FileTypeAKeepsGotoLinksOnly)
{
    // One link of each kind on the same page, so the single link left shows that the address was
    // dropped because of its kind and not its place.
    const std::string xml = WordInfo(1, Outline(1, "A", 1, 0, 0), 1, Goto(1, 10, 20, 110, 40, 1), 1,
                                     Address(1, "http://example.org/"));
    // Subset A books need their fonts embedded: the page holds no text.
    const std::string listing = PrintWithWordInfo(xml, {false}, Template(2, false));
    const std::vector<std::string> links = LinesStarting(listing, "LINK ");
    ASSERT_EQ(links.size(), 1u) << listing;
    EXPECT_EQ(links[0].rfind("LINK 1 GOTO 1 ", 0), 0u) << listing;
    // The outline is not affected by the file type; its one entry stays.
    EXPECT_EQ(LinesStarting(listing, "OUTLINE ").size(), 1u) << listing;
}

TEST_F(WordLinksTest, LinksWithoutOutlineAndBadFilesSaveTheBook)
{
    // Each case gives the numbers of outline entries and links the saved book must hold. The
    // truncated file breaks off within its first Outline tag, and nothing of it may be used. The
    // huge areas exceed a 32-bit integer once scaled; only the link's presence is checked, not its
    // corners.
    struct Case {
        const char* name;
        std::string xml;
        size_t outlines, links;
    } cases[] = {
        {"links, no outline", WordInfo(0, "", 1, Goto(1, 10, 20, 110, 40, 1), 0, ""), 0, 1},
        {"truncated", WordInfo(1, Outline(1, "A", 1, 0, 0), 1, Goto(1, 10, 20, 110, 40, 1), 0, "").substr(0, 120), 0, 0},
        {"not XML", std::string(300, '\x01'), 0, 0},
        {"empty address", WordInfo(0, "", 0, "", 1, Address(1, "")), 0, 0},
        {"areas beyond any number", WordInfo(0, "", 1, Goto(1, 2147483647, -2147483647, 5, 5, 1), 0, ""), 0, 1},
    };
    for (const Case& c : cases) {
        // No save pointer is passed, so each case must also save with 0, however bad its file is.
        const std::string listing = PrintWithWordInfo(c.xml, {true}, u"QUIR");
        EXPECT_EQ(LinesStarting(listing, "OUTLINE ").size(), c.outlines) << c.name << "\n" << listing;
        EXPECT_EQ(LinesStarting(listing, "LINK ").size(), c.links) << c.name << "\n" << listing;
        ::unlink(Path("out/word.quir").c_str());
    }
}

TEST_F(WordLinksTest, DeepAndLongOutlinesKeepTheirShape)
{
    // Nesting as deep as the file gives it; a title of 300 units keeps 255.
    std::string deep;
    // Built from the inside out: level 12 comes first, with nothing inside, and each round wraps
    // the result in the next level up, so level 1 ends as the outermost entry.
    for (int level = 12; level >= 1; --level)
        deep = Outline(level, "L" + std::to_string(level), 1, 0, 0, deep);
    std::string listing = PrintWithWordInfo(WordInfo(12, deep, 0, "", 0, ""), {true}, u"QUIR");
    const std::vector<std::string> entries = LinesStarting(listing, "OUTLINE ");
    ASSERT_EQ(entries.size(), 12u) << listing;
    // A parent is listed before its children, so the last of the twelve entries is the deepest
    // one.
    EXPECT_EQ(entries[11], "OUTLINE 12 1 XYZ L12");
    ::unlink(Path("out/word.quir").c_str());
    // A title over the limit is cut, not refused: the entry stays, with its first 255 characters.
    listing = PrintWithWordInfo(WordInfo(1, Outline(1, std::string(300, 'x'), 1, 0, 0), 0, "", 0, ""), {true}, u"QUIR");
    EXPECT_EQ(LinesStarting(listing, "OUTLINE "), (std::vector<std::string>{"OUTLINE 1 1 XYZ " + std::string(255, 'x')}))
        << listing;
}
