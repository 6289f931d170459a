// The CSS text parser against python3-tinycss2 on the fixtures and the sheets
// of pandoc's, python3-ebooklib's and Debian's books, the colour names against
// python3-webcolors, and what epubdump --css shows.
#include "EpubTestSupport.h"

#include "style/Vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace epubtest;

namespace {

std::string Script()
{
    return Python() + " " + Quote(std::string(DRAVO_TEST_DATA) + "/css_reference.py");
}

// The exit status of a bare import tells whether the module is there. A python that can't be run
// gives a non-zero status too, so both cases lead to a skip.
bool HaveTinycss2()
{
    int status = 0;
    RunCommand(Python() + " -c 'import tinycss2' 2>/dev/null", &status);
    return status == 0;
}

std::string DumpCss(const std::string& sheet, int* status = nullptr)
{
    return RunCommand(Quote(std::string(DRAVO_BIN_DIR) + "/epubdump") + " --css " + Quote(sheet), status);
}

// The "parsed" lines of epubdump --css in the reference's form: "rule", the
// selector texts, the known declarations with lower-case names and their
// values with white space collapsed and single quotes for double ones.
std::string Reduced(const std::string& dump)
{
    // Lines of the dump that match none of the four prefixes are dropped, which keeps the rule,
    // group and step lines out of the comparison.
    std::istringstream in(dump);
    std::string out, line;
    while (std::getline(in, line)) {
        // This exact match has to come before the prefix test below, since the line also starts
        // with "parsed " and would otherwise be reduced to a bare "rule".
        if (line == "parsed @font-face") {
            out += "rule @font-face\n";
        } else if (line.rfind("parsed ", 0) == 0) {
            out += "rule\n";
        } else if (line.rfind(" selector ", 0) == 0) {
            // Cuts the parsed steps off: " selector EM = [30-]" becomes " selector EM".
            out += line.substr(0, line.find(" = ")) + "\n";
        } else if (line.rfind(" decl ", 0) == 0) {
            // The prefix " decl " takes six characters, so the search from index 6 passes over the
            // one word after it, and the name starts behind the next space. The name then runs up
            // to the first ": ".
            const std::size_t name = line.find(' ', 6) + 1;
            const std::size_t colon = line.find(": ", name);
            std::string lower = line.substr(name, colon - name);
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Reading word by word folds runs of blanks, tabs and leading space into single
            // blanks, also inside quoted strings. The letter case of the value stays as it was.
            std::istringstream words(line.substr(colon + 2));
            std::string value, word;
            while (words >> word)
                value += (value.empty() ? "" : " ") + word;
            for (char& c : value)
                if (c == '"')
                    c = '\'';
            out += " decl " + lower + ": " + value + "\n";
        }
    }
    return out;
}

// Compares every sheet with the reference in one python run.
void ExpectAgreement(const std::vector<std::string>& sheets)
{
    // A fatal assertion here leaves just this helper, not the test that called it.
    ASSERT_FALSE(sheets.empty());
    std::string ours, paths;
    for (const std::string& sheet : sheets) {
        int status = 0;
        const std::string dump = DumpCss(sheet, &status);
        EXPECT_EQ(status, 0) << sheet;
        // The newline in front makes sure the text begins a line of the dump.
        EXPECT_NE(dump.find("\ncss 0 "), std::string::npos) << sheet;
        // The "== " heading keeps the sheets apart, and the paths are collected in the same order,
        // so both outputs list the sheets alike.
        ours += "== " + sheet + "\n" + Reduced(dump);
        paths += " " + Quote(sheet);
    }
    // Standard error is merged in, so a python traceback shows up in the mismatch.
    EXPECT_EQ(ours, RunCommand(Script() + paths + " 2>&1"));
}

// Has the script unpack the sheets of the books and returns the paths it prints, one per line.
// Error output is merged in, so a message would enter the list as if it were a path and show up as
// a failing sheet later.
std::vector<std::string> Extract(const std::vector<std::string>& books)
{
    std::string paths;
    for (const std::string& book : books)
        paths += " " + Quote(book);
    std::istringstream listed(RunCommand(Script() + " --extract " + Quote(BooksFolder()) + paths + " 2>&1"));
    std::vector<std::string> sheets;
    for (std::string line; std::getline(listed, line);)
        if (!line.empty())
            sheets.push_back(line);
    return sheets;
}

class CssAgreementTest : public testing::Test {
protected:
    // A skip raised in SetUp also keeps the test body from running.
    void SetUp() override
    {
        if (!HaveTinycss2() || BooksFolder().empty())
            GTEST_SKIP() << "python3-tinycss2 and python3-lxml are needed";
    }
};

}  // namespace

TEST_F(CssAgreementTest, FixtureSheets)
{
    std::vector<std::string> sheets;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(DRAVO_TEST_DATA) + "/css"))
        if (entry.path().extension() == ".css")
            sheets.push_back(entry.path().string());
    // The directory iterator gives no fixed order; sorting makes the report the same from run to
    // run.
    std::sort(sheets.begin(), sheets.end());
    ExpectAgreement(sheets);
}

TEST_F(CssAgreementTest, PandocAndEbooklibBooks)
{
    std::vector<std::string> books;
    const std::string folder = BooksFolder();
    if (HaveTool("pandoc")) {
        const std::string source = folder + "/css_pandoc.md";
        // The doubled backslashes leave \n for the shell's printf to turn into line breaks.
        RunCommand("printf '# Title\\n\\nText with *style*.\\n' > " + Quote(source));
        int status = 0;
        RunCommand("cd " + Quote(folder) + " && pandoc -t epub3 -o css_pandoc.epub css_pandoc.md 2>/dev/null", &status);
        ASSERT_EQ(status, 0);
        books.push_back(folder + "/css_pandoc.epub");
    }
    // Unlike a failing pandoc, a failing script is no error here: its book is left out, and the
    // test skips if no book remains at all.
    int status = 0;
    RunCommand(Python() + " " + Quote(std::string(DRAVO_TEST_DATA) + "/make_ebooklib_book.py") + " " +
                   Quote(folder + "/css_ebooklib.epub") + " 2>&1",
               &status);
    if (status == 0)
        books.push_back(folder + "/css_ebooklib.epub");
    if (books.empty())
        GTEST_SKIP() << "pandoc and python3-ebooklib are missing";
    ExpectAgreement(Extract(books));
}

// The Debian-packaged books (smoke set), when installed.
TEST_F(CssAgreementTest, DebianBooks)
{
    const std::vector<std::string> books = DebianBooks();
    if (books.empty())
        GTEST_SKIP() << "live-manual-epub and ubuntu-packaging-guide-epub are not installed";
    ExpectAgreement(Extract(books));
}

TEST(CssColourTest, ColourNamesAgreeWithWebcolors)
{
    int status = 0;
    RunCommand(Python() + " -c 'import webcolors' 2>/dev/null", &status);
    if (status != 0)
        GTEST_SKIP() << "python3-webcolors is needed";
    KernelScope kernel;
    std::string names, ours;
    // The names go to python in the order of this loop, so the two outputs line up without
    // sorting. They are not quoted, so a name has to be a single plain shell word.
    for (const auto& [name, colour] : Vocabulary()->colours) {
        const std::string text = U8(std::u16string(name.begin, name.end).c_str());
        names += " " + text;
        ours += text + " " + std::to_string(colour.alpha) + " " + std::to_string(colour.red) + " " +
                std::to_string(colour.green) + " " + std::to_string(colour.blue) + "\n";
    }
    // One line is written per colour, so this pins the size of the table.
    EXPECT_EQ(std::count(ours.begin(), ours.end(), '\n'), 136);
    // The name is lowered for the lookup but printed as given, so that it matches our line. The
    // result has no alpha, hence the constant 255. A name webcolors doesn't know raises an error,
    // whose text then breaks the equality.
    const std::string script =
        "import sys, webcolors\n"
        "for name in sys.argv[1:]:\n"
        "    c = webcolors.name_to_rgb(name.lower())\n"
        "    print(name, 255, c.red, c.green, c.blue)\n";
    EXPECT_EQ(ours, RunCommand(Python() + " -c " + Quote(script) + names + " 2>&1"));
}

TEST(CssDumpTest, ShowsSelectorsGroupsSheetsAndOrders)
{
    const std::string sheet = std::string(DRAVO_TEST_DATA) + "/css/tricky.css";
    int status = 0;
    const std::string dump = DumpCss(sheet, &status);
    EXPECT_EQ(status, 0);
    const std::string background =
        "  background color=- image=" + std::string(DRAVO_TEST_DATA) + "/css/img/a.png repeat=2 attachment=0 position=6:0,6:0\n";
    for (const std::string& line : std::vector<std::string>{
             "parsed order=3 scope=1 filled=1\n selector EM = [30-]\n selector STRONG > B ~ I = [75-]>[8-]~[45-]\n",
             "rule tag=45 sheet=1 order=3 steps=2 block=",
             " step tag=8 key=- combinator=~\n step tag=75 key=- combinator=>\n",
             "rule key=.warning sheet=1 order=4 steps=0 block=",
             "  font families=- style=0 weight=900 ",
             "  outline 2/-/3/- offset=-\n",
             background,
             "css 0 sheet=1\n",
         })
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    DumpCss("/nonexistent/sheet.css", &status);
    EXPECT_NE(status, 0);
}
