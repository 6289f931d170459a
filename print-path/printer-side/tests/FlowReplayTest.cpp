// The reflow structure of Word sources on trace replays: a Word structure
// file with paragraph areas and a template with WORDSac set; the book's
// structure read back by flow_book.py and judged by xmllint, the document
// kernel's structure check and zemtool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/TempNames.h"
#include "dravo_test/Shell.h"

namespace flowreplay {

// Keeps the lines that start with prefix, in listing order. The end of the prefix matters: "BLOCK
// 段落1/" with its slash does not match a line of 段落10.
std::vector<std::string> Lines(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

// One Word area: box in points, Word type and alignment, the two flags.
struct Area {
    // The tests fill this by position, so the order of the members is part of their meaning: {72,
    // 100, 172, 150, 1, 1} is left, top, right, bottom, type and align. Members left out are 0.
    double left, top, right, bottom;
    int type = 0, align = 0, previous = 0, next = 0;
};

std::string Number(double v)
{
    // A stream writes six significant digits, so 100 points, 352.777... page units, go into the
    // trace as 352.778.
    std::ostringstream out;
    out << v;
    return out.str();
}

// The Word structure file of pages of areas.
std::string WordInfo(const std::vector<std::vector<Area>>& pages)
{
    size_t count = 0;
    for (const auto& page : pages)
        count += page.size();
    std::string infos, bodies;
    for (size_t k = 0; k < pages.size(); ++k) {
        // OwnerPage counts from 1, while the vector counts from 0. The PageInfo elements are
        // gathered apart from the Page elements because they come first in the file.
        const std::string owner = std::to_string(k + 1);
        infos += "<PageInfo OwnerPage=\"" + owner + "\" SrcTop=\"50\" SrcLeft=\"50\" SrcRight=\"550\" SrcBottom=\"800\" "
                 "ParagraphCount=\"" + std::to_string(pages[k].size()) + "\" />";
        bodies += "<Page OwnerPage=\"" + owner + "\">";
        for (const Area& a : pages[k])
            bodies += "<Paragraph SrcTop=\"" + Number(a.top) + "\" SrcBottom=\"" + Number(a.bottom) + "\" SrcLeft=\"" +
                      Number(a.left) + "\" SrcRight=\"" + Number(a.right) + "\" IsTitle=\"0\" Type=\"" +
                      std::to_string(a.type) + "\" Align=\"" + std::to_string(a.align) +
                      "\" Indent=\"0\" IsPreviors=\"" + std::to_string(a.previous) + "\" IsNext=\"" +
                      std::to_string(a.next) + "\" IsListNum=\"0\" />";
        bodies += "</Page>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><WordInfo><StructureInfo ParagraphCount=\"" +
           std::to_string(count) + "\" PageCount=\"" + std::to_string(pages.size()) + "\">" + infos + bodies +
           "</StructureInfo></WordInfo>";
}

// A text run of the trace at (x, y) in page units.
std::string TextRun(const std::string& text, double x, double y, int color = 0)
{
    // The text goes into the JSON unescaped, so it must hold no quote, backslash or control
    // character. Font 1 refers to the UseFont record that Replay puts at the start of each page.
    return R"({"call": "AddText", "text": ")" + text + R"(", "font": 1, "size": 10, "x": )" + Number(x) +
           ", \"y\": " + Number(y) + ", \"color\": " + std::to_string(color) + "}";
}

// A closed square path with its centre at (x, y).
std::string Square(double x, double y)
{
    // The square reaches 10 units to each side of its centre, 20 units or about 5.7 points across.
    // To lie inside an area the centre must keep at least that half side from its edges.
    const std::string l = Number(x - 10), r = Number(x + 10), t = Number(y - 10), b = Number(y + 10);
    return R"({"call": "Draw", "paths": [{"paintMode": 3, "segments": [{"type": 0, "p": [)" + l + "," + t +
           R"(]}, {"type": 1, "p": [)" + r + "," + t + R"(]}, {"type": 1, "p": [)" + r + "," + b +
           R"(]}, {"type": 1, "p": [)" + l + "," + b + R"(]}, {"type": 6, "p": []}, {"type": 7, "p": []}]}]})";
}

// Gives each test a folder of its own with a runtime directory, a configuration directory and
// three templates, and points the XDG variables there. The printer side runs as a child process
// and inherits them, so the user's own settings neither affect a test nor are changed by it.
class FlowReplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        m_folder = platform::CreateTempFolder("", "flowreplay", ec);
        // A fatal failure here ends SetUp before the environment is touched, and the test body
        // does not run.
        ASSERT_FALSE(m_folder.empty());
        for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"}) {
            const char* old = std::getenv(name);
            // An unset variable is kept as nullopt, apart from an empty one, so that TearDown can
            // unset it again.
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        const std::string templates = m_folder + "/config/Korrind/Vemra Dravo/5.0/ParamTPL";
        std::system(("mkdir -p '" + m_folder + "/runtime' '" + templates + "'").c_str());
        ::setenv("XDG_RUNTIME_DIR", (m_folder + "/runtime").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
        // The map ties a template name to its file. Replay passes only the name as TplName, so a
        // template without a line here could not be found through the map.
        std::ofstream map(templates + "/dirtpl.map", std::ios::binary);
        map << "[TPLFileMap]\r\n";
        // Full with WORDSac, full without it, and M.
        const std::pair<const char*, const char*> kinds[] = {
            {"Flow", "QUIRFileType=1\r\n[NormalInformation]\r\nWORDSac=TRUE"},
            {"Fixed", "QUIRFileType=1\r\n[NormalInformation]\r\nWORDSac=FALSE"},
            {"Reflow", "QUIRFileType=3"}};
        for (const auto& [name, body] : kinds) {
            // Each kind gives one template file and one map line, for instance
            // Flow=<folder>/Flow.tplx. A further kind needs only a new entry in the list above.
            const std::string file = m_folder + "/" + name + ".tplx";
            std::ofstream(file, std::ios::binary) << "[GeneralInformation]\r\n" << body << "\r\n";
            map << name << "=" << file << "\r\n";
        }
    }
    void TearDown() override
    {
        // The old values come back before the next test, since setenv changes the whole test
        // process. A variable that was not set before is removed, not left empty.
        for (const auto& [name, value] : m_saved)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        std::system(("rm -rf '" + m_folder + "'").c_str());
    }
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    // Replays pages of trace records with the areas; the book's structure
    // listing, after the book passed the outside checks.
    std::string Replay(const std::vector<std::vector<Area>>& areas, const std::vector<std::vector<std::string>>& pages,
                       const std::string& tpl = "Flow", const std::string& xml = "")
    {
        const std::string info = Path("word.xml"), book = Path("flow.quir"), trace = Path("trace.json");
        // A non-empty xml replaces the file built from the areas, which lets a test hand over
        // broken input; areas is then ignored.
        std::ofstream(info, std::ios::binary) << (xml.empty() ? WordInfo(areas) : xml);
        std::ostringstream json;
        // Paths and template name are pasted in unescaped and must need no JSON quoting. The
        // settings name the structure file by WordInfoFile, which is how the areas reach the job.
        json << R"({"settings": {"DestFile": ")" << book << R"(", "TplName": ")" << tpl << R"(", "WordInfoFile": ")"
             << info << R"(", "JobID": 12000}, "finalSave": true, "pages": [)";
        for (size_t k = 0; k < pages.size(); ++k) {
            // Each page begins with UseFont, so the caller's records can draw text at once. The
            // comma before each further record is right because this one comes first.
            json << (k ? "," : "") << R"({"width": 2100, "height": 2970, "startPage": true, "endPage": true, "records": [)"
                 << R"({"call": "UseFont", "face": "DejaVu Sans"})";
            for (const std::string& record : pages[k])
                json << "," << record;
            json << "]}";
        }
        json << "]}";
        std::ofstream(trace, std::ios::binary) << json.str();
        int status = 0;
        const std::string replayed = dravo_test::Shell("'" DRAVO_BIN_DIR "/dravo-printer-side' --replay '" + trace + "'", &status);
        // The checks here are EXPECT and not ASSERT, because a fatal assertion needs a function
        // that returns void and this one returns the listing.
        EXPECT_EQ(status, 0) << replayed;
        struct stat gone {};
        // stat must fail: the structure file has to be gone after the print. It is therefore
        // written anew on each call.
        EXPECT_NE(::stat(info.c_str(), &gone), 0) << "the Word structure file goes with the job";
        const std::string parts = Path("parts");
        // A test may call Replay several times, so the folder is emptied first. Otherwise xmllint
        // could pass on parts left by an earlier book.
        std::system(("rm -rf '" + parts + "'; mkdir '" + parts + "'").c_str());
        const std::string readers = " --reader '" DRAVO_SOURCE_DIR "/builder-kernel/package/tests/xda_reader.py' --decoder '"
                                    DRAVO_BIN_DIR "/qob_sxc_decode' ";
        const std::string listing = dravo_test::Shell("python3 '" DRAVO_SOURCE_DIR "/print-path/capture/tests/flow_book.py'" +
                                              readers + "--parts '" + parts + "' '" + book + "'",
                                          &status);
        EXPECT_EQ(status, 0) << listing;
        // A book without a structure has nothing for the checks below to judge, so its listing
        // goes back at once, and the caller decides whether NOSTRUCTURE was expected.
        if (status != 0 || listing.find("NOSTRUCTURE") != std::string::npos)
            return listing;
        const std::string lint = dravo_test::Shell("xmllint --noout '" + parts + "/StructureRoot.xml' '" + parts + "/StyleTable.xml'", &status);
        EXPECT_EQ(status, 0) << lint;
        const std::string refs = dravo_test::Shell(
            "python3 '" DRAVO_SOURCE_DIR "/document-kernel/tests/tools/structure_refs_check.py'" + readers + "'" + book + "'",
            &status);
        EXPECT_EQ(status, 0) << refs;
        // The output is searched as well as the exit status, so a reported BAD reference fails the
        // test even when the script ends with 0.
        EXPECT_EQ(refs.find("BAD"), std::string::npos) << refs;
        const std::string model = dravo_test::Shell("'" DRAVO_BIN_DIR "/zemtool' dump-model '" + book + "' > /dev/null", &status);
        EXPECT_EQ(status, 0) << model;
        return listing;
    }

    std::string m_folder;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

}  // namespace flowreplay

using flowreplay::Area;
using flowreplay::FlowReplayTest;
using flowreplay::Lines;
using flowreplay::TextRun;

// Points to page units.
constexpr double kPt = 3.5277777777777772;

// The first area ends page one with its next flag, the second opens page two with its previous
// flag. Only the pair 1 and 1 joins them into one paragraph; a flag on one side alone leaves two.
TEST_F(FlowReplayTest, ParagraphContinuedOnTheNextPageNeedsBothFlags)
{
    struct Case {
        int next, previous;
        size_t paragraphs;
    } cases[] = {{1, 1, 1}, {1, 0, 2}, {0, 1, 2}};
    for (const Case& c : cases) {
        Area first{72, 700, 520, 780, 0, 0, 0, c.next}, second{72, 60, 520, 100, 0, 0, c.previous, 0};
        const std::string listing =
            Replay({{first}, {second}}, {{TextRun("end", 100 * kPt, 750 * kPt)}, {TextRun("rest", 100 * kPt, 80 * kPt)}});
        const std::vector<std::string> paragraphs = Lines(listing, "PARA ");
        ASSERT_EQ(paragraphs.size(), c.paragraphs) << listing;
        if (c.paragraphs == 1) {
            // The 2 after the name is the number of fragments: one paragraph with a part on either
            // page.
            EXPECT_EQ(paragraphs[0], "PARA 段落1 2") << listing;
            EXPECT_EQ(Lines(listing, "FRAG "),
                      (std::vector<std::string>{"FRAG 段落1 片段1 1 1", "FRAG 段落1 片段2 2 1"}))
                << listing;
        } else {
            // The second area is now the first fragment of a paragraph of its own, yet the number
            // after the fragment name is still 2. That number follows the page, not the count of
            // fragments.
            EXPECT_EQ(Lines(listing, "FRAG "),
                      (std::vector<std::string>{"FRAG 段落1 片段1 1 1", "FRAG 段落2 片段1 2 1"}))
                << listing;
        }
    }
}

// Both runs share font, size and baseline and lie in one area, so colour alone separates them.
// They stay in one fragment as 块1 and 块2, each with its own body style.
TEST_F(FlowReplayTest, RunsDifferingInColourAreTwoPiecesWithTwoStyles)
{
    const std::string listing =
        Replay({{{72, 72, 520, 100}}}, {{TextRun("black", 100 * kPt, 90 * kPt), TextRun("red", 200 * kPt, 90 * kPt, 255)}});
    EXPECT_EQ(Lines(listing, "PIECE "),
              (std::vector<std::string>{"PIECE 段落1/片段1/块1 Plain - 正文样式0 black",
                                        "PIECE 段落1/片段1/块2 Plain - 正文样式1 red"}))
        << listing;
}

TEST_F(FlowReplayTest, TableAreasShareOneStyleAndGrowByTheirMargin)
{
    // Three tables of 100 by 50 points with the same alignment, a paragraph
    // area between them; a path drawn in the first table goes inside its frame.
    const std::vector<Area> areas = {
        {72, 100, 172, 150, 1, 1}, {72, 170, 520, 190}, {72, 200, 172, 250, 1, 1}, {300, 200, 400, 250, 1, 1}};
    // The square's centre (150, 125) lies inside the first table, 72 to 172 by 100 to 150 points,
    // and it is drawn right after the text a. That is why the first piece reads a|<Path>.
    const std::string listing = Replay(
        {areas}, {{TextRun("a", 100 * kPt, 130 * kPt), flowreplay::Square(150 * kPt, 125 * kPt), TextRun("p", 100 * kPt, 185 * kPt),
                   TextRun("b", 100 * kPt, 230 * kPt), TextRun("c", 330 * kPt, 230 * kPt)}});
    // A margin of 6.645 units is added on both sides: 100 points are 352.778 units, plus 13.29
    // gives 366.068; 50 points are 176.389, plus 13.29 gives 189.679.
    EXPECT_EQ(Lines(listing, "FRAME "), std::vector<std::string>(3, "FRAME 366.068 189.679")) << listing;
    const std::vector<std::string> pieces = Lines(listing, "PIECE ");
    ASSERT_EQ(pieces.size(), 4u) << listing;
    EXPECT_EQ(pieces[0], "PIECE 段落1/片段1/块1 Table Center 表格样式0 a|<Path>") << listing;
    EXPECT_EQ(pieces[1], "PIECE 段落2/片段1/块1 Plain - 正文样式0 p") << listing;
    EXPECT_EQ(pieces[2], "PIECE 段落3/片段1/块1 Table Center 表格样式0 b") << listing;
    // b and c have the same top, 200 points, and the one further left in the areas comes first.
    // Three tables share 表格样式0, so the listing holds just two styles for four pieces.
    EXPECT_EQ(pieces[3], "PIECE 段落4/片段1/块1 Table Center 表格样式0 c") << listing;
    EXPECT_EQ(Lines(listing, "STYLE "), (std::vector<std::string>{"STYLE 表格样式0", "STYLE 正文样式0"})) << listing;
    // The frame's block lies 6.645 units outside the area on every side.
    EXPECT_EQ(Lines(listing, "BLOCK 段落1/"), (std::vector<std::string>{"BLOCK 段落1/片段1/块1 247.355 346.133 366.068 189.679"}))
        << listing;
}

TEST_F(FlowReplayTest, TextOutsideEveryAreaIsAParagraphOfItsOwn)
{
    // The second run sits at 500 points, far below the area's bottom at 100. It gets a paragraph
    // and a style of its own, although font, size and colour equal those of the first run.
    const std::string listing = Replay({{{72, 72, 520, 100}}}, {{TextRun("inside", 100 * kPt, 90 * kPt),
                                                                TextRun("outside", 100 * kPt, 500 * kPt)}});
    EXPECT_EQ(Lines(listing, "PIECE "),
              (std::vector<std::string>{"PIECE 段落1/片段1/块1 Plain - 正文样式0 inside",
                                        "PIECE 段落2/片段1/块1 Plain - 正文样式1 outside"}))
        << listing;
}

TEST_F(FlowReplayTest, TableRunAndTheNextParagraphRunNeverJoin)
{
    // Same font, size and colour on one baseline's neighbourhood: without
    // the areas the two runs would be one text object.
    const std::string listing = Replay({{{72, 100, 172, 150, 1}, {72, 160, 520, 200}}},
                                       {{TextRun("cell", 100 * kPt, 140 * kPt), TextRun("below", 140 * kPt, 170 * kPt)}});
    const std::vector<std::string> pieces = Lines(listing, "PIECE ");
    ASSERT_EQ(pieces.size(), 2u) << listing;
    // The space before the word matches the end of a PIECE line, where the text follows the style
    // name. The names are left out, since this test is only about the split and its order.
    EXPECT_NE(pieces[0].find(" cell"), std::string::npos) << listing;
    EXPECT_NE(pieces[1].find(" below"), std::string::npos) << listing;
}

TEST_F(FlowReplayTest, TableWithTheTopOfAnEarlierAreaFollowsIt)
{
    // Tables are chained by their top: the second of two tables with one
    // top follows the first, whatever the order of printing.
    const std::string listing =
        Replay({{{72, 50, 520, 90}, {72, 100, 172, 150, 1}, {320, 100, 420, 150, 1}}},
               {{TextRun("right", 330 * kPt, 140 * kPt), TextRun("left", 100 * kPt, 140 * kPt),
                 TextRun("top", 100 * kPt, 80 * kPt)}});
    // Printing order is right, left, top, the reverse of what is expected here. The body area
    // begins at 50 points and comes first; the two tables, both at 100, follow in the order of
    // their areas.
    const std::vector<std::string> pieces = Lines(listing, "PIECE ");
    ASSERT_EQ(pieces.size(), 3u) << listing;
    EXPECT_NE(pieces[0].find(" top"), std::string::npos) << listing;
    EXPECT_NE(pieces[1].find(" left"), std::string::npos) << listing;
    EXPECT_NE(pieces[2].find(" right"), std::string::npos) << listing;
}

TEST_F(FlowReplayTest, TemplatesDecideAndBadFilesGiveBodyParagraphs)
{
    // Without WORDSac there is no structure (subset A books, which never
    // carry one, need embedded fonts, which print capture does not write yet).
    for (const char* tpl : {"Fixed"}) {
        // An area is supplied, so the missing structure can come only from the template. The page
        // holds no record besides the font.
        const std::string listing = Replay({{{72, 72, 520, 100}}}, {{}}, tpl);
        EXPECT_NE(listing.find("NOSTRUCTURE"), std::string::npos) << tpl << ": " << listing;
    }
    // Truncated, hostile and deeply nested files: no areas, the text of the
    // page is a paragraph of its own, M books carry their structure.
    std::string nested = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><WordInfo><StructureInfo>";
    // The 2000 Page elements are opened and not closed, so the file is deeply nested and also
    // ill-formed.
    for (int k = 0; k < 2000; ++k)
        nested += "<Page OwnerPage=\"1\">";
    // The first file is cut after 150 characters, which falls inside its PageInfo element, so no
    // Paragraph is reached. The second is well-formed XML, but its numbers are huge, not a number
    // or not numeric at all.
    const std::string bad[] = {
        flowreplay::WordInfo({{{72, 72, 520, 100}}}).substr(0, 150),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><WordInfo><StructureInfo ParagraphCount=\"2000000000\" "
        "PageCount=\"1\"><PageInfo OwnerPage=\"1\" SrcTop=\"1e308\" SrcLeft=\"-1e308\" SrcRight=\"nan\" "
        "SrcBottom=\"0\" ParagraphCount=\"2000000000\" /><Page OwnerPage=\"1\"><Paragraph SrcTop=\"x\" /></Page>"
        "</StructureInfo></WordInfo>",
        nested};
    // Three files under two templates make six replays. Replay also expects exit status 0 and an
    // intact structure each time, so a bad file must not stop the job.
    for (const std::string& xml : bad)
        for (const char* tpl : {"Flow", "Reflow"}) {
            const std::string listing = Replay({}, {{TextRun("text", 100 * kPt, 90 * kPt)}}, tpl, xml);
            const std::vector<std::string> pieces = Lines(listing, "PIECE ");
            // A single piece shows that no area was taken from the file and that the text was
            // still kept.
            ASSERT_EQ(pieces.size(), 1u) << tpl << ": " << listing;
            EXPECT_NE(pieces[0].find(" text"), std::string::npos) << listing;
        }
}
