// The LibreOffice host against the office's own output: a .docx made from an
// HTML fixture with headings, links, bookmarks and a table; its headings and
// links against word/document.xml (xmllint), its pages and paragraph boxes
// against the office's PDF export (pdftotext). One helper serves the
// program; the document stays unchanged and no office process is left.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dravo_test/ScopedEnv.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/PrintServer.h"
#include "platform/Process.h"
#include "platform/TempNames.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/HelperTransport.h"
#include "platform/automation/HostSteps.h"
#include "platform/automation/LibreOfficeHost.h"
#include "platform/automation/ProtocolHost.h"

namespace {

namespace fs = std::filesystem;
using platform::automation::AutoArg;
using platform::automation::AutomationError;
using platform::automation::AutoVariant;
using platform::automation::DispatchLite;
using platform::automation::LibreOfficeHost;

// Reads until the stream ends instead of asking for a size first, so it also serves the files
// under /proc, which report a size of zero. A file that cannot be opened gives an empty string,
// and callers meet that as a failed comparison or a search without a hit.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program; its standard output, or nullopt when it failed.
std::optional<std::string> Output(const std::vector<std::string>& argv, const std::string& folder,
                                  int timeoutMs = 120000)
{
    // The output goes through one fixed file name in the folder, so two runs in the same folder
    // must not overlap. The callers here run one tool after another.
    platform::ProcessOptions options;
    options.standardOutput = folder + "/stdout.txt";
    options.workingFolder = folder;
    // The home, temporary, runtime, configuration and cache folders point into the test's folder,
    // so what the office and the tools write under them goes away when that folder is removed.
    options.environment = {"HOME=" + folder, "TMPDIR=" + folder, "XDG_RUNTIME_DIR=" + folder,
                           "XDG_CONFIG_HOME=" + folder + "/config", "XDG_CACHE_HOME=" + folder};
    std::error_code ec;
    const auto status = platform::RunProcess(argv, options, timeoutMs, ec);
    // The output is read and its file removed before the status is looked at, so a failed run
    // leaves no stdout.txt behind for the next one. A run without a status and one with a non-zero
    // status both give nullopt.
    std::string out = ReadAll(options.standardOutput);
    fs::remove(options.standardOutput);
    if (!status || *status != 0)
        return std::nullopt;
    return out;
}

// Text that cannot be converted becomes an empty string, so a comparison with the expected words
// fails with a message instead of the helper throwing.
std::string Utf8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text).value_or(std::string());
}

// The processes whose command line names the text (the office of a profile).
std::vector<pid_t> ProcessesNaming(const std::string& text)
{
    // Arguments in /proc/<pid>/cmdline are separated by NUL bytes, so the text is found when it
    // lies within one argument. A process that ended between the listing and the read, or one that
    // is a zombie, shows an empty command line and is not counted. Callers use an empty result as
    // proof that a helper and its office have gone.
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return found;
    while (const dirent* e = ::readdir(proc)) {
        // Entries such as "self" or "meminfo" give 0 from atoi and are passed over, which leaves
        // the numbered folders of processes.
        const pid_t pid = pid_t(std::atoi(e->d_name));
        if (pid <= 0)
            continue;
        std::string cmdline = ReadAll("/proc/" + std::string(e->d_name) + "/cmdline");
        if (cmdline.find(text) != std::string::npos)
            found.push_back(pid);
    }
    ::closedir(proc);
    return found;
}

// The processes naming the text once one does, waiting at most ten seconds: a
// process just spawned shows its parent's command line until its exec.
std::vector<pid_t> ProcessesNamingSoon(const std::string& text)
{
    // The first look comes before the clock is checked, so a process that already shows the text
    // is found without a sleep. When the time runs out the result is empty, and the caller's
    // expectation reports it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<pid_t> found = ProcessesNaming(text);
    while (found.empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        found = ProcessesNaming(text);
    }
    return found;
}

// The names of the office pipes (sockets named OSL_PIPE_...) the processes
// hold.
std::vector<std::string> PipeNamesHeldBy(const std::vector<pid_t>& pids)
{
    // Works in two steps because no single table links a process to a socket's path: the links
    // under /proc/<pid>/fd give the inode numbers of its sockets, and /proc/net/unix gives the
    // path for an inode.
    std::set<std::string> inodes;
    for (const pid_t pid : pids) {
        // With the error code, a process that has ended or whose fd folder cannot be opened adds
        // nothing instead of throwing.
        std::error_code ec;
        for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
            // A socket's link reads like "socket:[12345]", 14 characters long. Skipping the 8 of
            // "socket:[" and taking 14 - 9 = 5 characters leaves "12345", without the closing
            // bracket.
            const std::string target = fs::read_symlink(fd.path(), ec).string();
            if (!ec && target.rfind("socket:[", 0) == 0)
                inodes.insert(target.substr(8, target.size() - 9));
        }
    }
    std::vector<std::string> names;
    std::istringstream table(ReadAll("/proc/net/unix"));
    std::string line;
    while (std::getline(table, line)) {
        // A row has eight columns, the seventh the inode and the eighth the path. A socket without
        // a path fails at the eighth read and is skipped, and so is the heading row, whose word in
        // the inode column is no number that was collected.
        std::istringstream fields(line);
        std::string num, refs, protocol, flags, type, state, inode, path;
        if (fields >> num >> refs >> protocol >> flags >> type >> state >> inode >> path && inodes.count(inode) &&
            path.find("/OSL_PIPE_") != std::string::npos)
            names.push_back(path);
    }
    return names;
}

// Edges are in points from the page's top left with y growing downwards, the system PointRect uses
// too. The text is taken as it stands in pdftotext's markup, so an escaped character stays
// escaped.
struct WordBox {
    double xMin, yMin, xMax, yMax;
    std::string text;
};

// The words of each page of `pdftotext -bbox-layout`, in reading order.
std::vector<std::vector<WordBox>> PdfWords(const std::string& html)
{
    // Goes line by line, as pdftotext writes each page tag and each word on a line of its own. A
    // page tag opens a new list even when no words follow, so index k is page k + 1. Words ahead
    // of the first page tag would be dropped.
    std::vector<std::vector<WordBox>> pages;
    const std::regex page("<page "), word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::istringstream lines(html);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, page))
            pages.emplace_back();
        else if (!pages.empty() && std::regex_search(line, m, word))
            pages.back().push_back({std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
    return pages;
}

// Splits at white space, so a text of blanks alone gives no words. The tests use that to pass over
// empty paragraphs, and RunOf relies on the same splitting to compare a text with the PDF's words.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream s(text);
    std::string w;
    while (s >> w)
        words.push_back(w);
    return words;
}

// The conversions and the office's start are slow, so they happen once for the suite and the tests
// share one host, application and open document. What a test changes there, such as the active
// printer, must be put back for the next one. The selection is not put back, so a test selects
// what it needs first. The last test releases the shared objects, so tests that use them have to
// stand before it.
class LibreOfficeHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Makes the reference data before the host exists: a .docx from each text fixture, then
        // the office's PDF of that .docx, then the words read out of the PDF. The host is started
        // last and opens the same .docx. A failed assertion leaves this function at that point,
        // with the later members still at their defaults.
        std::error_code ec;
        folder = platform::CreateTempFolder("", "lohost", ec);
        ASSERT_FALSE(folder.empty());
        // The fixture is copied first, so the office puts its output and lock files beside the
        // copy and not in the test data folder.
        fs::copy_file(DRAVO_TEST_DATA "/structured.html", folder + "/structured.html");
        // A profile of its own keeps a conversion from being handed to an office already running
        // on the user's profile. The conversions share it one after another, and it is removed
        // before the host starts.
        const std::string profile = "-env:UserInstallation=file://" + folder + "/convert-profile";
        ASSERT_TRUE(Output({"soffice", profile, "--headless", "--convert-to", "docx:MS Word 2007 XML",
                            "structured.html"},
                           folder));
        docx = folder + "/structured.docx";
        ASSERT_TRUE(fs::exists(docx));
        // The PDF is made from the .docx and not from the HTML, so the reference shows the layout
        // of the very file the host will open.
        ASSERT_TRUE(Output({"soffice", profile, "--headless", "--convert-to", "pdf", "structured.docx"}, folder));
        const auto bbox = Output({"pdftotext", "-bbox-layout", "structured.pdf", "-"}, folder);
        ASSERT_TRUE(bbox);
        pdfWords = PdfWords(*bbox);
        // The text is taken a second time with -layout because the search for a heading needs
        // whole lines, which the list of boxes does not give.
        const auto text = Output({"pdftotext", "-layout", "structured.pdf", "-"}, folder);
        ASSERT_TRUE(text);
        std::string page;
        for (char c : *text) {
            // pdftotext ends each page with a form feed, so a page is stored when one is met.
            // "A\fB\f" gives the two pages "A" and "B", and pdfPages.size() is the document's page
            // count.
            if (c == '\f') {
                pdfPages.push_back(page);
                page.clear();
            } else {
                page += c;
            }
        }
        // Taken before the host opens the file. The tests compare the file with these bytes to
        // show that reading and closing left it unchanged.
        docxBytes = ReadAll(docx);
        // A table, a shape and two text columns, with the office's own PDF.
        fs::copy_file(DRAVO_TEST_DATA "/columns.fodt", folder + "/columns.fodt");
        ASSERT_TRUE(Output({"soffice", profile, "--headless", "--convert-to", "docx:MS Word 2007 XML", "columns.fodt"},
                           folder));
        columnsDocx = folder + "/columns.docx";
        ASSERT_TRUE(Output({"soffice", profile, "--headless", "--convert-to", "pdf", "columns.docx"}, folder));
        const auto columnsBox = Output({"pdftotext", "-bbox-layout", "columns.pdf", "-"}, folder);
        ASSERT_TRUE(columnsBox);
        columnsWords = PdfWords(*columnsBox);
        columnsBytes = ReadAll(columnsDocx);
        // An upright page and a landscape one with two shapes, one placed by
        // offsets and one centred on the page.
        fs::copy_file(DRAVO_TEST_DATA "/landscape.fodt", folder + "/landscape.fodt");
        ASSERT_TRUE(Output({"soffice", profile, "--headless", "--convert-to", "docx:MS Word 2007 XML",
                            "landscape.fodt"},
                           folder));
        landscapeDocx = folder + "/landscape.docx";
        ASSERT_TRUE(Output({"soffice", profile, "--headless", "--convert-to", "pdf", "landscape.docx"}, folder));
        const auto landscapeBox = Output({"pdftotext", "-bbox-layout", "landscape.pdf", "-"}, folder);
        ASSERT_TRUE(landscapeBox);
        landscapeWords = PdfWords(*landscapeBox);
        landscapeBytes = ReadAll(landscapeDocx);
        for (const char* name : {"depths.csv", "slides.fodp"})
            fs::copy_file(std::string(DRAVO_TEST_DATA "/") + name, folder + "/" + name);
        ASSERT_TRUE(Output({"soffice", profile, "--headless", "--convert-to", "xlsx", "depths.csv"}, folder));
        ASSERT_TRUE(Output({"soffice", profile, "--headless", "--convert-to", "pptx", "slides.fodp"}, folder));
        // The conversions are done, so their profile can go. The host's office runs on a profile
        // in its own folder.
        fs::remove_all(folder + "/convert-profile");

        host = std::make_shared<LibreOfficeHost>();
        // The pid and the folder are copied now because the last test still needs them once the
        // host has been released.
        helper = host->HelperPid();
        officeFolder = host->Folder();
        app = DispatchLite(host, host->Create(u"Word.Application"));
        DispatchLite documents = app.GetObject(6, "Documents");
        // Open takes the file's name, then whether to confirm conversions, then whether to open
        // read-only. The path is widened byte by byte to UTF-16, which holds for ASCII paths, so
        // the temporary folder's path has to be ASCII.
        std::vector<AutoArg> open = {{AutoVariant(std::u16string(docx.begin(), docx.end())), false},
                                     {AutoVariant(false), false},
                                     {AutoVariant(true), false}};
        document = documents.Wrap(documents.Call(19, "Open", open), "Open");
    }

    static void TearDownTestSuite()
    {
        // The document and the application go before the host because they are objects of it, and
        // the folder goes last, when no office has files open there. After the last test the three
        // are already empty and these lines change nothing.
        document = DispatchLite();
        app = DispatchLite();
        host.reset();
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // Runs an xpath over word/document.xml.
    static std::string DocumentXPath(const std::string& xpath)
    {
        // Unpacks word/document.xml afresh at each call, so the answer comes from the file as it
        // is now on disk. A tool that fails gives an empty string, which atoi turns into 0 in the
        // callers that count.
        const auto xml = Output({"unzip", "-p", docx, "word/document.xml"}, folder);
        if (!xml)
            return {};
        // The stream is a temporary that closes at the end of this statement, so the XML is
        // completely written before xmllint opens it.
        std::ofstream(folder + "/document.xml") << *xml;
        std::string value = Output({"xmllint", "--xpath", xpath, folder + "/document.xml"}, folder).value_or("");
        // xmllint ends its output with a line break, which would spoil the comparisons of whole
        // strings.
        while (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    }

    // A snapshot of plain values beside one live object. Levels 1 to 9 are headings, and body text
    // lies outside that range. Pages count from 1, so page p has its words in pdfWords[p - 1].
    struct Paragraph {
        std::string text;
        int32_t level;
        int32_t page;
        bool inTable;
        // Still answers from the open document, so it is of use only while that document and its
        // host live.
        DispatchLite range;
    };
    // Reads the whole document in one walk, and its order is the document's, which the tests rely
    // on when they match the n-th entry with the n-th XML element or with another host's n-th
    // paragraph.
    static std::vector<Paragraph> Paragraphs()
    {
        std::vector<Paragraph> out;
        const DispatchLite paragraphs = document.GetObject(16, "Paragraphs");
        const int32_t count = paragraphs.Get(2, "Count").AsInt32("Count");
        DispatchLite p;
        for (int32_t i = 1; i <= count; ++i) {
            // Item counts from 1. The first paragraph comes from the collection and the others
            // from their predecessor by Next, and the count ends the loop so that Next is not
            // asked after the last one.
            p = i == 1 ? paragraphs.CallObject(0, "Item", {i}) : p.CallObject(324, "Next", {int32_t(1)});
            Paragraph para;
            para.range = p.GetObject(0, "Range");
            para.level = p.Get(202, "OutlineLevel").AsInt32("OutlineLevel");
            std::string text = Utf8(para.range.Get(0, "Text").AsString("Text"));
            // Word's text of a paragraph includes its closing mark, a carriage return, which
            // neither the XML nor the PDF has. It is taken off so the texts compare equal.
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            para.text = text;
            // Information answers different questions by number: here 3 is the page and 12 tells
            // whether the range lies in a table.
            para.page = para.range.Get(313, "Information", {{int32_t(3), false}}).AsInt32("Information");
            para.inTable = para.range.Get(313, "Information", {{int32_t(12), false}}).AsBool("Information");
            out.push_back(std::move(para));
        }
        return out;
    }

    // Static, so that SetUpTestSuite can fill them for the tests. The ...Bytes members hold a
    // file's content from before the host opened it, the ...Docx members its path.
    static inline std::string folder, docx, docxBytes, officeFolder, columnsDocx, columnsBytes, landscapeDocx,
        landscapeBytes;
    // Outer index is the page less one, inner index the word in reading order.
    static inline std::vector<std::vector<WordBox>> pdfWords, columnsWords, landscapeWords;
    static inline std::vector<std::string> pdfPages;
    static inline std::shared_ptr<LibreOfficeHost> host;
    static inline pid_t helper = -1;
    static inline DispatchLite app, document;
};

// A heading's style name ("Heading2"), links to other files and to bookmarks.
const char kStyleOf[] = "/*[local-name()='pPr']/*[local-name()='pStyle']/@*[local-name()='val']";
// The expressions compare local-name() because xmllint's --xpath option has no way to bind the
// prefixes that WordprocessingML uses. A link to another file carries an id of a relationship, a
// link within the document an anchor with the bookmark's name.
const char kExternalLinks[] = "count(//*[local-name()='hyperlink'][@*[local-name()='id']])";
const char kInternalLinks[] = "count(//*[local-name()='hyperlink'][@*[local-name()='anchor']])";

// Selects whole paragraphs by their style. Callers put it in brackets before adding an index, as
// "(...)[2]": without them the index would count within each parent element instead of over the
// document.
const char kHeadings[] =
    "//*[local-name()='p'][*[local-name()='pPr']/*[local-name()='pStyle'][starts-with(@*[local-name()='val'],"
    "'Heading')]]";

// Three sources have to agree: the host's outline levels and pages, the style names in the XML,
// and the page of the exported PDF that shows the heading's text.
TEST_F(LibreOfficeHostTest, HeadingsAreTheDocumentsWithTheirLevelsAndPages)
{
    std::vector<Paragraph> headings;
    for (Paragraph& p : Paragraphs())
        if (p.level >= 1 && p.level <= 9)
            headings.push_back(std::move(p));
    // A failed query counts as 0 and stops at the assertion on the fixture's five headings, so the
    // loop below cannot pass by comparing nothing.
    const int count = std::atoi(DocumentXPath(std::string("count(") + kHeadings + ")").c_str());
    ASSERT_EQ(count, 5);
    ASSERT_EQ(int(headings.size()), count);
    for (int i = 0; i < count; ++i) {
        const std::string nth = "(" + std::string(kHeadings) + ")[" + std::to_string(i + 1) + "]";
        EXPECT_EQ(headings[size_t(i)].text, DocumentXPath("string(" + nth + ")")) << i;
        // For a style named "Heading2" the part after "Heading" is "2", which atoi turns into the
        // expected level 2.
        const std::string level =
            DocumentXPath("substring-after(" + nth + kStyleOf + ",'Heading')");
        EXPECT_EQ(headings[size_t(i)].level, std::atoi(level.c_str())) << headings[size_t(i)].text;
        // The page on which the office's own PDF shows the heading.
        int pdfPage = 0;
        // Takes the first page containing the text and stays at 0 when no page has it, which then
        // differs from the host's page. A heading's words must therefore not turn up in the text
        // of an earlier page of the fixture.
        for (size_t k = 0; k < pdfPages.size() && pdfPage == 0; ++k)
            if (pdfPages[k].find(headings[size_t(i)].text) != std::string::npos)
                pdfPage = int(k) + 1;
        EXPECT_EQ(headings[size_t(i)].page, pdfPage) << headings[size_t(i)].text;
    }
    EXPECT_EQ(headings[3].page, 2) << "the fixture's page break";
}

// Looks up each paragraph's words in the PDF and asks the host for two independent things: the
// rectangle from GetPoint, which must hold the words, and the position of the selection, which
// must be the first word's top left corner.
TEST_F(LibreOfficeHostTest, ParagraphBoxesHoldTheirWordsOnThePdfPage)
{
    const DispatchLite window = document.GetObject(42, "ActiveWindow");
    int measured = 0;
    for (const Paragraph& p : Paragraphs()) {
        const std::vector<std::string> words = Words(p.text);
        // An empty paragraph has no word to compare with, and a page outside the PDF's would index
        // past pdfWords.
        if (words.empty() || p.page < 1 || size_t(p.page) > pdfWords.size())
            continue;
        const std::vector<WordBox>& page = pdfWords[size_t(p.page - 1)];
        // The paragraph's words on its page: a run, or in a table cell that
        // wraps, in order with the neighbouring cells' words between.
        std::vector<size_t> at;
        // The gap is how far a word may lie behind the last match before the attempt ends. With 1
        // the next word must match at once, which demands an unbroken run. With 3, two foreign
        // words may lie between: for the words "A B" the page "A x y B" is accepted and "A x y z
        // B" is not.
        const size_t gap = p.inTable ? 3 : 1;
        // Tries each word of the page as the start and stops at the first complete match, so a
        // text that occurs twice on its page is measured against the first place. An attempt ends
        // at once when the word at k is not the paragraph's first word, because nothing has
        // matched yet.
        for (size_t k = 0; k < page.size() && at.size() != words.size(); ++k) {
            at.clear();
            for (size_t w = k; w < page.size() && at.size() < words.size(); ++w) {
                if (page[w].text == words[at.size()])
                    at.push_back(w);
                else if (w - (at.empty() ? k : at.back()) >= gap || at.empty())
                    break;
            }
        }
        ASSERT_EQ(at.size(), words.size()) << p.text;
        // The first four arguments are passed for writing back: after the call they hold left,
        // top, width and height in pixels. The fifth is the object to measure.
        std::vector<AutoArg> rect = {{int32_t(0), true}, {int32_t(0), true}, {int32_t(0), true}, {int32_t(0), true},
                                     {AutoVariant(p.range.Handle()), false}};
        window.Call(112, "GetPoint", rect);
        // Screen pixels at 96 per inch, from the page's top left.
        const double scale = 72.0 / 96.0, tolerance = 2.0;
        const double left = rect[0].value.AsInt32("GetPoint") * scale, top = rect[1].value.AsInt32("GetPoint") * scale;
        const double right = left + rect[2].value.AsInt32("GetPoint") * scale;
        const double bottom = top + rect[3].value.AsInt32("GetPoint") * scale;
        for (size_t w = 0; w < words.size(); ++w) {
            const WordBox& b = page[at[w]];
            EXPECT_GE(b.xMin, left - tolerance) << p.text << " / " << b.text;
            EXPECT_GE(b.yMin, top - tolerance) << p.text << " / " << b.text;
            EXPECT_LE(b.xMax, right + tolerance) << p.text << " / " << b.text;
            EXPECT_LE(b.yMax, bottom + tolerance) << p.text << " / " << b.text;
        }
        // The start of the paragraph (Information 5 and 6) is its first word's.
        p.range.Call(65535, "Select");
        const DispatchLite selection = app.GetObject(5, "Selection");
        const double x = selection.Get(401, "Information", {{int32_t(5), false}}).AsDouble("Information");
        const double y = selection.Get(401, "Information", {{int32_t(6), false}}).AsDouble("Information");
        EXPECT_NEAR(x, page[at[0]].xMin, tolerance) << p.text;
        EXPECT_NEAR(y, page[at[0]].yMin, tolerance) << p.text;
        ++measured;
    }
    // The loop passes over paragraphs it cannot measure, so this lower bound makes sure enough of
    // them were compared.
    EXPECT_GE(measured, 12);
}

// The totals from the XML are first held against the fixture's known two and two, so that a query
// that finds nothing cannot agree with a host that finds nothing.
TEST_F(LibreOfficeHostTest, LinksAndBookmarksAreCountedAsInTheDocument)
{
    const int external = std::atoi(DocumentXPath(kExternalLinks).c_str());
    const int internal = std::atoi(DocumentXPath(kInternalLinks).c_str());
    // Word's hidden bookmarks ("_GoBack", "_Ref...") begin with '_'.
    const int marks = std::atoi(
        DocumentXPath("count(//*[local-name()='bookmarkStart'][not(starts-with(@*[local-name()='name'],'_'))])")
            .c_str());
    EXPECT_EQ(external, 2);
    EXPECT_EQ(internal, 2);
    const DispatchLite hyperlinks = document.GetObject(61, "Hyperlinks");
    const int32_t count = hyperlinks.Get(1, "Count").AsInt32("Count");
    EXPECT_EQ(count, external + internal);
    int addresses = 0, inside = 0;
    for (int32_t i = 1; i <= count; ++i) {
        const DispatchLite link = hyperlinks.CallObject(0, "Item", {i});
        // A link with an address counts as external even if it names a place too, and one with
        // just a sub-address counts as internal. One with neither adds to no total, and the two
        // comparisons below would show it.
        if (!link.Get(1004, "Address").AsString("Address").empty())
            ++addresses;
        else if (!link.Get(1003, "SubAddress").AsString("SubAddress").empty())
            ++inside;
    }
    EXPECT_EQ(addresses, external);
    EXPECT_EQ(inside, internal);
    const DispatchLite bookmarks = document.GetObject(4, "Bookmarks");
    EXPECT_EQ(bookmarks.Get(2, "Count").AsInt32("Count"), marks);
    // The bookmark an internal link names lies on the second page; a
    // missing one is an automation error (the passes fall back).
    bookmarks.CallObject(0, "Item", {std::u16string(u"tides")}).Call(65535, "Select");
    EXPECT_EQ(app.GetObject(5, "Selection").Get(401, "Information", {{int32_t(3), false}}).AsInt32("Information"), 2);
    EXPECT_THROW(bookmarks.CallObject(0, "Item", {std::u16string(u"no such mark")}), AutomationError);
}

// A selection held while ranges are selected answers for the range selected
// last: its paragraphs (offered with it, taken back on a move) and its page.
TEST_F(LibreOfficeHostTest, ASelectionHeldAcrossMovesAnswersForWhereItIs)
{
    // Fetched once and kept through the moves below, because the test is about this one object.
    // Where it is fetched anew, that is to compare the held one with a fresh one.
    const DispatchLite selection = app.GetObject(5, "Selection");
    const DispatchLite hyperlinks = document.GetObject(61, "Hyperlinks");
    hyperlinks.CallObject(0, "Item", {int32_t(1)}).GetObject(1006, "Range").Call(65535, "Select");
    // Taken while the link is selected and asked again after the whole text was selected: a
    // collection already handed out keeps its own range, while the selection follows the move.
    const DispatchLite linkParagraphs = selection.GetObject(59, "Paragraphs");
    EXPECT_EQ(linkParagraphs.Get(2, "Count").AsInt32("Count"), 1);
    // The whole text: many paragraphs, as a selection asked afresh counts them.
    document.GetObject(0, "Content").Call(65535, "Select");
    const int32_t all = selection.GetObject(59, "Paragraphs").Get(2, "Count").AsInt32("Count");
    EXPECT_GT(all, 1);
    EXPECT_EQ(app.GetObject(5, "Selection").GetObject(59, "Paragraphs").Get(2, "Count").AsInt32("Count"), all);
    EXPECT_EQ(linkParagraphs.Get(2, "Count").AsInt32("Count"), 1) << "the link's paragraphs stay the link's";
    // A bookmark's page comes with its place; the page of a character after it.
    const DispatchLite bookmarks = document.GetObject(4, "Bookmarks");
    bookmarks.CallObject(0, "Item", {std::u16string(u"tides")}).Call(65535, "Select");
    EXPECT_EQ(selection.Get(401, "Information", {{int32_t(3), false}}).AsInt32("Information"), 2);
    const DispatchLite first = document.GetObject(16, "Paragraphs").CallObject(0, "Item", {int32_t(1)});
    // Goes from the bookmark on page 2 back to the second character of the first paragraph. Had
    // the page that came with the bookmark been kept, the held selection would still answer 2 here
    // instead of 1.
    first.GetObject(0, "Range").GetObject(53, "Characters").CallObject(0, "Item", {int32_t(2)}).Call(65535, "Select");
    EXPECT_EQ(selection.Get(401, "Information", {{int32_t(3), false}}).AsInt32("Information"), 1);
    EXPECT_EQ(selection.GetObject(59, "Paragraphs").Get(2, "Count").AsInt32("Count"), 1);
}

TEST_F(LibreOfficeHostTest, PageSetupTablesAndTheWordPageCount)
{
    EXPECT_EQ(platform::automation::WordPageCount(document), int32_t(pdfPages.size()));
    const DispatchLite setup = document.GetObject(1101, "PageSetup");
    // A4 in points: 210 mm / 25.4 * 72 = 595.3 and 297 mm gives 841.9.
    EXPECT_NEAR(setup.Get(1003, "PageWidth").AsDouble("PageWidth"), 595.3, 0.5);
    EXPECT_NEAR(setup.Get(1004, "PageHeight").AsDouble("PageHeight"), 841.9, 0.5);
    const DispatchLite tables = document.GetObject(6, "Tables");
    ASSERT_EQ(tables.Get(2, "Count").AsInt32("Count"), 1);
    const DispatchLite table = tables.CallObject(0, "Item", {int32_t(1)});
    EXPECT_EQ(table.GetObject(101, "Rows").Get(2, "Count").AsInt32("Count"), 3);
    EXPECT_EQ(table.GetObject(100, "Columns").Get(2, "Count").AsInt32("Count"), 2);
    // Cell takes the row and then the column, both from 1, so this is the first cell of the second
    // row. Its text ends with a carriage return and a bell character, Word's mark for the end of a
    // cell, which must be part of the answer.
    const DispatchLite cell = table.CallObject(17, "Cell", {int32_t(2), int32_t(1)});
    EXPECT_EQ(Utf8(cell.GetObject(0, "Range").Get(0, "Text").AsString("Text")), "North 1\r\a");
    EXPECT_TRUE(cell.GetObject(0, "Range").Get(313, "Information", {{int32_t(12), false}}).AsBool("Information"));
    const DispatchLite range = table.GetObject(0, "Range");
    EXPECT_EQ(range.Get(313, "Information", {{int32_t(3), false}}).AsInt32("Information"), 1);
    EXPECT_TRUE(range.Get(313, "Information", {{int32_t(12), false}}).AsBool("Information"));
    // Information 4 is the number of pages of the whole document, whichever range it is asked of.
    // Number 3 above is the page of the range itself.
    EXPECT_EQ(range.Get(313, "Information", {{int32_t(4), false}}).AsInt32("Information"), int32_t(pdfPages.size()));
}

// A call the host cannot answer has to arrive as an AutomationError with a code and the member's
// name. The four kinds tried are an unknown member, a member asked of the wrong object, an index
// past the end and a call with too few arguments.
TEST_F(LibreOfficeHostTest, UnmappedMembersAreAutomationErrors)
{
    try {
        document.Get(999, "SmartTags");
        FAIL() << "no error";
    } catch (const AutomationError& e) {
        EXPECT_EQ(e.Code(), platform::automation::kMemberNotFound);
        EXPECT_EQ(e.Member(), "SmartTags");
    }
    EXPECT_THROW(document.GetObject(16, "Paragraphs").Get(313, "Information", {{int32_t(3), false}}), AutomationError);
    EXPECT_THROW(document.GetObject(16, "Paragraphs").CallObject(0, "Item", {int32_t(10000)}), AutomationError);
    EXPECT_THROW(document.GetObject(42, "ActiveWindow").Call(112, "GetPoint", {int32_t(1)}), AutomationError);
}

TEST_F(LibreOfficeHostTest, PrintToFileWritesPostScript)
{
    const std::string out = folder + "/printed.ps";
    // PrintOut's arguments go by position, so those not used are filled with the value for a
    // left-out argument. Index 0 turns background printing off, which lets the file be read as
    // soon as the call returns, index 3 is the output file and index 10 asks for printing to a
    // file.
    std::vector<AutoArg> print(11, AutoArg{AutoVariant::MissingArgument(), false});
    print[0].value = false;
    print[3].value = std::u16string(out.begin(), out.end());
    print[10].value = true;
    document.Call(445, "PrintOut", print);
    const std::string ps = ReadAll(out);
    // The size is checked first so that an empty result stops here. PostScript starts with "%!PS",
    // and its Pages comment must give the same number of pages as the exported PDF.
    ASSERT_GT(ps.size(), 100u);
    EXPECT_EQ(ps.substr(0, 4), "%!PS");
    EXPECT_NE(ps.find("%%Pages: " + std::to_string(pdfPages.size())), std::string::npos);
    // The exported PDF is gone from the office's folder.
    for (const auto& e : fs::directory_iterator(officeFolder))
        EXPECT_NE(e.path().extension(), ".pdf") << e.path();
    fs::remove(out);
}

TEST_F(LibreOfficeHostTest, PrintingToAPrinterWithoutAQueueIsAnAutomationError)
{
    // The name is accepted when it is put, and the error is expected from PrintOut, where the
    // queue is needed.
    app.Put(66, "ActivePrinter", AutoVariant(u"No Such Printer On This Machine"));
    EXPECT_THROW(document.Call(445, "PrintOut", {false}), AutomationError);
    // The application is shared by the suite, so the printer is put back to none for the tests
    // that follow. The folder is then looked at to see that the failed print also left no exported
    // PDF.
    app.Put(66, "ActivePrinter", AutoVariant(u""));
    for (const auto& e : fs::directory_iterator(officeFolder))
        EXPECT_NE(e.path().extension(), ".pdf") << e.path();
}

// Printing to a printer: the office's export reaches the private print
// server's queue whose description the active printer names, and completes.
TEST_F(LibreOfficeHostTest, PrintingReachesTheActivePrintersQueue)
{
    const std::string socket = platform::PrivatePrintServerSocket();
    if (socket.empty())
        GTEST_SKIP() << "needs the private print server (the print_server fixture)";
    // The process id in the name keeps the queues of test programs running side by side apart.
    const std::string queue = "dravo_lo_word_" + std::to_string(::getpid());
    // The queue gets a description that differs from its name, and the active printer is set to
    // the description, so the host has to find the queue by it. The output of the queue goes to
    // /dev/null.
    ASSERT_TRUE(Output({"lpadmin", "-h", socket, "-p", queue, "-D", "Korrind LibreOffice Test Printer", "-E", "-v",
                        "file:/dev/null"},
                       folder));
    app.Put(66, "ActivePrinter", AutoVariant(u"Korrind LibreOffice Test Printer"));
    // Six arguments reach as far as the last page: index 4 is the first page to print and index 5
    // the last, both passed as text. Nothing asks for a file, so the job goes to the printer.
    std::vector<AutoArg> print(6, AutoArg{AutoVariant::MissingArgument(), false});
    print[0].value = false;
    // Pages 2 to 3 of the document.
    print[4].value = std::u16string(u"2");
    print[5].value = std::u16string(u"3");
    EXPECT_NO_THROW(document.Call(445, "PrintOut", print));
    app.Put(66, "ActivePrinter", AutoVariant(u""));
    // One job completes, a PDF of the two pages (the queue's size in bytes).
    std::string completed;
    // The server completes the job in its own time, so the list of completed jobs is asked up to
    // 150 times with a tenth of a second between, about 15 seconds and the time of the calls
    // themselves.
    for (int k = 0; k < 150 && completed.find(queue + "-") == std::string::npos; ++k) {
        completed = Output({"lpstat", "-h", socket, "-W", "completed", "-o", queue}, folder).value_or("");
        if (completed.find(queue + "-") == std::string::npos)
            ::usleep(100000);
    }
    // A line of lpstat starts with the job's id, the queue's name with a number after a dash, then
    // the user and the size in bytes. The third field is therefore the size, and more than 1000
    // bytes shows that real content arrived.
    const std::vector<std::string> fields = Words(completed);
    ASSERT_GE(fields.size(), 3u) << completed;
    EXPECT_EQ(fields[0].rfind(queue + "-", 0), 0u) << completed;
    EXPECT_GT(std::stoll(fields[2]), 1000) << completed;
    for (const auto& e : fs::directory_iterator(officeFolder))
        EXPECT_NE(e.path().extension(), ".pdf") << e.path();
    Output({"lpadmin", "-h", socket, "-x", queue}, folder);
}

// The file run of the Word structure library (docinfo-tool extract) through
// the LibreOffice host: its outline is the document's headings on the PDF's
// pages, its links those of the document.
TEST_F(LibreOfficeHostTest, ExtractionThroughTheHostGivesTheHeadingsAndLinks)
{
    // The tool is a process of its own and starts its own host, so the choice of LibreOffice has
    // to reach it through a registry file that DRAVO_REGISTRY names. The objects of the suite play
    // no part in this run.
    std::ofstream(folder + "/registry.ini") << "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Automation]\nHost=libreoffice\n";
    fs::create_directories(folder + "/config");
    platform::ProcessOptions options;
    options.environment = {"DRAVO_REGISTRY=" + folder + "/registry.ini", "XDG_CONFIG_HOME=" + folder + "/config"};
    std::error_code ec;
    const std::string xml = folder + "/info.xml";
    // The document named from the working folder (the office opens it by
    // its full path).
    options.workingFolder = folder;
    // The document is given by its bare file name, which has a meaning only in the working folder
    // set above. The XML file is given by its full path.
    const auto status = platform::RunProcess({DRAVO_BIN_DIR "/docinfo-tool", "extract", fs::path(docx).filename().string(), xml},
                                             options, 300000, ec);
    ASSERT_TRUE(status && *status == 0);
    // The counterpart of DocumentXPath for the tool's output. A query that fails gives an empty
    // text, which differs from the expected numbers and titles.
    const auto query = [&](const std::string& xpath) {
        std::string value = Output({"xmllint", "--xpath", xpath, xml}, folder).value_or("");
        while (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    };
    const int count = std::atoi(DocumentXPath(std::string("count(") + kHeadings + ")").c_str());
    ASSERT_EQ(query("count(//Outline)"), std::to_string(count));
    for (int i = 1; i <= count; ++i) {
        const std::string nth = "(" + std::string(kHeadings) + ")[" + std::to_string(i) + "]";
        const std::string title = DocumentXPath("string(" + nth + ")");
        const std::string outline = "(//Outline)[" + std::to_string(i) + "]";
        EXPECT_EQ(query("string(" + outline + "/@Title)"), title);
        EXPECT_EQ(query("string(" + outline + "/@Level)"),
                  DocumentXPath("substring-after(" + nth + kStyleOf + ",'Heading')"));
        // Its page and place: where the PDF shows the title's first word.
        const std::string first = Words(title).front();
        const int page = std::atoi(query("string(" + outline + "/@PageNum)").c_str());
        ASSERT_TRUE(page >= 1 && size_t(page) <= pdfWords.size()) << title;
        const WordBox* word = nullptr;
        for (const WordBox& b : pdfWords[size_t(page - 1)])
            if (!word && b.text == first)
                word = &b;
        ASSERT_NE(word, nullptr) << title << " is not on page " << page;
        // Param1 is the distance from the page's left edge and Param2 that from its top, both in
        // points, so they are compared with the word's xMin and yMin.
        EXPECT_NEAR(std::atof(query("string(" + outline + "/@Param1)").c_str()), word->xMin, 2.0) << title;
        EXPECT_NEAR(std::atof(query("string(" + outline + "/@Param2)").c_str()), word->yMin, 2.0) << title;
    }
    EXPECT_EQ(query("string(//AddressLinks/@Num)"), DocumentXPath(kExternalLinks));
    EXPECT_EQ(query("string(//GotoPageLinks/@Num)"), DocumentXPath(kInternalLinks));
    // The link to the bookmark goes to its page.
    EXPECT_EQ(query("string((//GotoPageLink)[1]/@DestPage)"), "2");
    EXPECT_EQ(ReadAll(docx), docxBytes);
}

// A rectangle in points from GetPoint's pixels at 96 per inch.
struct PointRect {
    double left, top, right, bottom;
    // Allows each edge to be passed by the tolerance: with left at 100 a word that starts at 98.5
    // is still held, one that starts at 97.5 is not.
    bool Holds(const WordBox& b, double tolerance = 2.0) const
    {
        return b.xMin >= left - tolerance && b.yMin >= top - tolerance && b.xMax <= right + tolerance &&
               b.yMax <= bottom + tolerance;
    }
};

// Turns GetPoint's left, top, width and height into edges. An object that can no longer be
// measured makes the call throw AutomationError, which the test of the deleted marker relies on.
PointRect PointsOf(const DispatchLite& window, const DispatchLite& object)
{
    std::vector<AutoArg> rect = {{int32_t(0), true}, {int32_t(0), true}, {int32_t(0), true}, {int32_t(0), true},
                                 {AutoVariant(object.Handle()), false}};
    window.Call(112, "GetPoint", rect);
    const double scale = 72.0 / 96.0;
    const double left = rect[0].value.AsInt32("GetPoint") * scale, top = rect[1].value.AsInt32("GetPoint") * scale;
    return {left, top, left + rect[2].value.AsInt32("GetPoint") * scale,
            top + rect[3].value.AsInt32("GetPoint") * scale};
}

// The PDF words of a text, in a run on a page (empty when not found).
std::vector<WordBox> RunOf(const std::vector<WordBox>& page, const std::string& text)
{
    const std::vector<std::string> words = Words(text);
    // The bound k + words.size() <= page.size() keeps page[k + n] within the page, also for a page
    // shorter than the text. A text without words would match at once, so it is kept out and gives
    // an empty result. The first match is returned.
    for (size_t k = 0; k + words.size() <= page.size() && !words.empty(); ++k) {
        size_t n = 0;
        while (n < words.size() && page[k + n].text == words[n])
            ++n;
        if (n == words.size())
            return {page.begin() + std::ptrdiff_t(k), page.begin() + std::ptrdiff_t(k + n)};
    }
    return {};
}

// What the structure pass asks of shapes, table cells and text columns,
// against the office's PDF of a document with a floating shape, a table and
// a section of two columns.
TEST_F(LibreOfficeHostTest, ShapesTableCellsAndTextColumns)
{
    // Opens a second document beside the suite's. Window, shapes and tables are taken from this
    // document's own object, and the selection comes from the application because it follows what
    // was selected last.
    const DispatchLite documents = app.GetObject(6, "Documents");
    std::vector<AutoArg> open = {{AutoVariant(std::u16string(columnsDocx.begin(), columnsDocx.end())), false},
                                 {AutoVariant(false), false},
                                 {AutoVariant(true), false}};
    DispatchLite doc = documents.Wrap(documents.Call(19, "Open", open), "Open");
    ASSERT_EQ(columnsWords.size(), 1u);
    const std::vector<WordBox>& page = columnsWords[0];
    const DispatchLite window = doc.GetObject(42, "ActiveWindow");
    const DispatchLite shapes = doc.GetObject(62, "Shapes");
    ASSERT_EQ(shapes.Get(2, "Count").AsInt32("Count"), 1);
    {
        // The shape: selected, its page is the selection's; its rectangle
        // holds its text as the PDF shows it.
        const DispatchLite shape = shapes.CallObject(0, "Item", {int32_t(1)});
        // Select has one optional argument, passed here as left out.
        std::vector<AutoArg> select = {{AutoVariant::MissingArgument(), true}};
        shape.Call(21, "Select", select);
        const DispatchLite selection = app.GetObject(5, "Selection");
        EXPECT_EQ(selection.Get(401, "Information", {{int32_t(3), false}}).AsInt32("Information"), 1);
        const std::vector<WordBox> words = RunOf(page, "Lighthouse beacon");
        ASSERT_EQ(words.size(), 2u);
        const PointRect r = PointsOf(window, shape);
        for (const WordBox& w : words)
            EXPECT_TRUE(r.Holds(w)) << w.text << " " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
        // 4.5 cm by 2.5 cm.
        EXPECT_NEAR(r.right - r.left, 127.6, 1.5);
        EXPECT_NEAR(r.bottom - r.top, 70.9, 1.5);
        EXPECT_EQ(selection.GetObject(400, "Range").Get(313, "Information", {{int32_t(3), false}}).AsInt32("Information"),
                  1);
    }
    {
        // The marker: at the page's top left, deleted once, never in the document.
        std::vector<AutoArg> add = {{int32_t(1), false}, {0.0f, false}, {0.0f, false}, {0.0f, false}, {0.0f, false},
                                    {AutoVariant::MissingArgument(), true}};
        const DispatchLite marker = shapes.Wrap(shapes.Call(17, "AddShape", add), "AddShape");
        const PointRect r = PointsOf(window, marker);
        EXPECT_EQ(r.left, 0.0);
        EXPECT_EQ(r.top, 0.0);
        EXPECT_EQ(shapes.Get(2, "Count").AsInt32("Count"), 1);
        marker.Call(11, "Delete");
        EXPECT_THROW(marker.Call(11, "Delete"), AutomationError);
        EXPECT_THROW(PointsOf(window, marker), AutomationError);
    }
    {
        // The table: its cells in Word's order, the first cell's alignment
        // put and put back, and the table's rectangle holding its words.
        const DispatchLite table = doc.GetObject(6, "Tables").CallObject(0, "Item", {int32_t(1)});
        const DispatchLite range = table.GetObject(0, "Range");
        const DispatchLite cells = range.GetObject(57, "Cells");
        ASSERT_EQ(cells.Get(2, "Count").AsInt32("Count"), 4);
        // The cells count along the rows, so the fourth of a table with two rows of two is the one
        // at the bottom right.
        const DispatchLite last = cells.CallObject(0, "Item", {int32_t(4)});
        EXPECT_EQ(Utf8(last.GetObject(0, "Range").Get(0, "Text").AsString("Text")), "Harbour closed\r\a");
        const DispatchLite first = cells.CallObject(0, "Item", {int32_t(1)}).GetObject(0, "Range");
        const DispatchLite paragraphs = first.GetObject(59, "Paragraphs");
        // The alignment is kept as the very value the host gave and passed back unchanged. It is
        // then read through a collection fetched anew, so the check does not rest on what the
        // first object remembers.
        const AutoVariant saved = paragraphs.Get(101, "Alignment");
        EXPECT_EQ(saved.AsInt32("Alignment"), 1) << "centred";
        paragraphs.Put(101, "Alignment", int32_t(0));
        EXPECT_EQ(paragraphs.Get(101, "Alignment").AsInt32("Alignment"), 0);
        paragraphs.Put(101, "Alignment", saved);
        EXPECT_EQ(first.GetObject(59, "Paragraphs").Get(101, "Alignment").AsInt32("Alignment"), 1);
        EXPECT_THROW(paragraphs.Put(101, "Alignment", int32_t(77)), AutomationError);
        const PointRect r = PointsOf(window, range);
        for (const char* text : {"Signal", "Meaning", "Red flag", "Harbour closed"})
            for (const WordBox& w : RunOf(page, text))
                EXPECT_TRUE(r.Holds(w)) << w.text;
        // 6 cm / 2.54 * 72 = 170.1 points.
        EXPECT_NEAR(last.Get(6, "Width").AsDouble("Width"), 170.1, 1.0);
    }
    {
        // Text columns: a paragraph of the section flows in two columns of
        // equal width 1 cm apart, its box within its column; one outside
        // the section has one column.
        const DispatchLite paragraphs = doc.GetObject(16, "Paragraphs");
        const int32_t count = paragraphs.Get(2, "Count").AsInt32("Count");
        int inColumns = 0;
        for (int32_t i = 1; i <= count; ++i) {
            const DispatchLite range = paragraphs.CallObject(0, "Item", {i}).GetObject(0, "Range");
            // Paragraphs in the table were covered by the block above and do not flow in the
            // section's columns.
            if (range.Get(313, "Information", {{int32_t(12), false}}).AsBool("Information"))
                continue;
            std::string text = Utf8(range.Get(0, "Text").AsString("Text"));
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            // The columns hang on the page setup of the range and not on that of the document,
            // since the section's two columns and the single column around them stand on one page.
            const DispatchLite columns = range.GetObject(1101, "PageSetup").GetObject(119, "TextColumns");
            const int32_t n = columns.Get(2, "Count").AsInt32("Count");
            const std::vector<WordBox> words = RunOf(page, text);
            if (text.rfind("Approach", 0) == 0 || text.rfind("Vessels", 0) == 0 || text.rfind("Tugs", 0) == 0) {
                ASSERT_EQ(n, 2) << text;
                const double width = columns.CallObject(0, "Item", {int32_t(1)}).Get(100, "Width").AsDouble("Width");
                // SpaceAfter of the first column is the gap between the two. 1 cm is 28.35 points,
                // and 17 cm of text width are 481.9, so a column comes to (481.9 - 28.35) / 2 =
                // 226.8 points.
                const double gap = columns.CallObject(0, "Item", {int32_t(1)}).Get(101, "SpaceAfter").AsDouble("SpaceAfter");
                EXPECT_NEAR(gap, 28.35, 0.5);
                EXPECT_NEAR(columns.CallObject(0, "Item", {int32_t(2)}).Get(100, "Width").AsDouble("Width"), width, 0.5);
                EXPECT_NEAR(2 * width + gap, 481.9, 1.0) << "the text area's width";
                ASSERT_FALSE(words.empty()) << text;
                const PointRect r = PointsOf(window, range);
                for (const WordBox& w : words)
                    EXPECT_TRUE(r.Holds(w)) << text << " / " << w.text;
                // Half of the A4 width of 595.3 points. The middle lies in the gap between the
                // columns, so a rectangle within one column ends before it or starts after it.
                const double middle = 297.6;
                EXPECT_TRUE(r.right <= middle || r.left >= middle) << text << ": " << r.left << " to " << r.right;
                ++inColumns;
            } else if (text.rfind("Pilots", 0) == 0 || text.rfind("The notes", 0) == 0) {
                EXPECT_EQ(n, 1) << text;
                EXPECT_NEAR(columns.CallObject(0, "Item", {int32_t(1)}).Get(100, "Width").AsDouble("Width"), 481.9, 1.0);
            }
        }
        // Shows that the three paragraphs of the section were met by their first words. Without it
        // a changed text would leave the checks of the columns unused.
        EXPECT_EQ(inColumns, 3);
    }
    // The argument tells Close not to save, and the bytes on disk are compared afterwards.
    doc.Call(1105, "Close", {false});
    EXPECT_EQ(ReadAll(columnsDocx), columnsBytes);
}

// An item of the structure pass's pages: its box and type.
struct StructureItem {
    PointRect r;
    // The tests below take 4 as a shape and 1 as a table.
    int type;
};

// The structure pass through the host (docinfo-tool extract-logged with the
// structure): the XML and its items page by page.
std::vector<std::vector<StructureItem>> StructureItems(const std::string& folder, const std::string& document,
                                                       std::string& info)
{
    // Gives the items by page and hands the whole XML back through info. A tool that fails or a
    // page number out of range gives an empty list, which the callers meet at their check of the
    // page count. The registry file is written anew at each call, with the same content.
    std::ofstream(folder + "/registry.ini") << "[HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Automation]\nHost=libreoffice\n";
    fs::create_directories(folder + "/config");
    platform::ProcessOptions options;
    options.environment = {"DRAVO_REGISTRY=" + folder + "/registry.ini", "XDG_CONFIG_HOME=" + folder + "/config"};
    std::error_code ec;
    const std::string xml = folder + "/structure.xml";
    const auto status =
        platform::RunProcess({DRAVO_BIN_DIR "/docinfo-tool", "extract-logged", document, xml, "1"}, options, 300000, ec);
    if (!status || *status != 0)
        return {};
    info = ReadAll(xml);
    // The name is the same for each run in the folder, so the file is removed once read. A later
    // run cannot then be judged by the output of an earlier one.
    fs::remove(xml);
    // The page's body is taken up to the nearest closing tag. The dot of this regex grammar does
    // not match a line break, so a page element has to stand on one line to be found.
    const std::regex page(R"re(<Page OwnerPage="([0-9]+)">(.*?)</Page>)re");
    // The attributes must come in this order. The groups are top, bottom, left and right, while
    // PointRect wants left, top, right and bottom, which is why they are read below as 3, 1, 4 and
    // 2.
    const std::regex item(R"re(<Paragraph SrcTop="([-0-9.]+)" SrcBottom="([-0-9.]+)" SrcLeft="([-0-9.]+)" SrcRight="([-0-9.]+)" IsTitle="[01]" Type="([0-9])")re");
    std::vector<std::vector<StructureItem>> pages;
    for (auto p = std::sregex_iterator(info.begin(), info.end(), page); p != std::sregex_iterator(); ++p) {
        // Pages are stored by their number and not by their order in the XML, and a page without
        // an element stays an empty list. The limit of 1000 keeps an odd number from growing the
        // list without bound.
        const size_t number = size_t(std::stoi((*p)[1]));
        if (number < 1 || number > 1000)
            return {};
        pages.resize(std::max(pages.size(), number));
        // The body is copied into a named string because the iterator below keeps pointing into
        // it, and a temporary would be gone after the first step.
        const std::string body = (*p)[2];
        for (auto it = std::sregex_iterator(body.begin(), body.end(), item); it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            pages[number - 1].push_back(
                {{std::stod(m[3]), std::stod(m[1]), std::stod(m[4]), std::stod(m[2])}, std::stoi(m[5])});
        }
    }
    return pages;
}

// Every word of the office's PDF lies in an item of its page.
void ExpectWordsHeld(const std::vector<std::vector<WordBox>>& pdf, const std::vector<std::vector<StructureItem>>& items)
{
    // The counts must agree before items is indexed by the PDF's pages. As this is a helper, the
    // assertion leaves the helper and not the test that called it.
    ASSERT_EQ(items.size(), pdf.size());
    for (size_t k = 0; k < pdf.size(); ++k)
        for (const WordBox& w : pdf[k]) {
            // One holding item is enough, since items can overlap, as a floating shape may with
            // the text around it.
            bool held = false;
            for (const StructureItem& i : items[k])
                held = held || i.r.Holds(w);
            EXPECT_TRUE(held) << w.text << " at " << w.xMin << "," << w.yMin << " on page " << k + 1;
        }
}

// The structure pass runs through on the host: the shape and the table are
// items of their own, no paragraph item spans both text columns, every word
// lies in an item, and the document is unchanged.
TEST_F(LibreOfficeHostTest, TheStructurePassRunsThroughOnTheHost)
{
    std::string info;
    const std::vector<std::vector<StructureItem>> pages = StructureItems(folder, columnsDocx, info);
    ASSERT_NE(info.find("<StructureInfo ParagraphCount=\"11\" PageCount=\"1\">"), std::string::npos) << info;
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 11u);
    ExpectWordsHeld(columnsWords, pages);
    int shapes = 0, tables = 0;
    // The items are sorted by type and not by position: the shape and the table must hold their
    // known words, and the rest are checked against the columns. Counting to exactly one of each
    // shows that neither was lost nor split.
    for (const StructureItem& i : pages[0]) {
        if (i.type == 4) {
            ++shapes;
            for (const WordBox& w : RunOf(columnsWords[0], "Lighthouse beacon"))
                EXPECT_TRUE(i.r.Holds(w)) << w.text;
        } else if (i.type == 1) {
            ++tables;
            for (const WordBox& w : RunOf(columnsWords[0], "Harbour closed"))
                EXPECT_TRUE(i.r.Holds(w)) << w.text;
        } else if (i.r.top > 180 && i.r.bottom < 356) {
            // Reached for items that lie wholly between 180 and 356 points from the top. Items
            // above or below, where the text runs over the full width, are left out, as they may
            // cross the middle.
            EXPECT_TRUE(i.r.right <= 297.6 || i.r.left >= 297.6) << i.r.left << " to " << i.r.right;
        }
    }
    EXPECT_EQ(shapes, 1);
    EXPECT_EQ(tables, 1);
    EXPECT_NE(info.find("Title=\"Approach in two columns\""), std::string::npos);
    EXPECT_EQ(ReadAll(columnsDocx), columnsBytes);

    // The document of headings, links and a table over two pages.
    const std::vector<std::vector<StructureItem>> structured = StructureItems(folder, docx, info);
    ASSERT_NE(info.find("<StructureInfo ParagraphCount="), std::string::npos) << info;
    ExpectWordsHeld(pdfWords, structured);
    EXPECT_EQ(ReadAll(docx), docxBytes);
}

TEST_F(LibreOfficeHostTest, SpreadsheetsAndPresentations)
{
    // A second application from the same host: one helper serves Word, Excel and PowerPoint
    // objects side by side while the suite's document stays open.
    DispatchLite excel(host, host->Create(u"Excel.Application"));
    const std::string xlsx = folder + "/depths.xlsx";
    const DispatchLite book = excel.GetObject(0x23c, "Workbooks")
                                  .CallObject(0x783, "Open", {std::u16string(xlsx.begin(), xlsx.end())});
    const DispatchLite sheets = book.GetObject(0x1ee, "Worksheets");
    // A CSV file becomes a workbook with one sheet that bears the file's name, "depths". Visible
    // answers -1 for a sheet that is shown.
    ASSERT_EQ(sheets.Get(0x76, "Count").AsInt32("Count"), 1);
    const DispatchLite sheet = sheets.CallObject(0xaa, "Item", {int32_t(1)});
    EXPECT_EQ(sheet.Get(0x6e, "Name").AsString("Name"), u"depths");
    EXPECT_EQ(sheet.Get(0x22e, "Visible").AsInt32("Visible"), -1);
    const DispatchLite used = sheet.GetObject(0x19c, "UsedRange");
    EXPECT_EQ(used.GetObject(0x102, "Rows").Get(0x76, "Count").AsInt32("Count"), 4);
    EXPECT_EQ(used.GetObject(0xf1, "Columns").Get(0x76, "Count").AsInt32("Count"), 3);
    // Printed to a file: PrintToFile (6) with PrToFileName (8).
    const std::string out = folder + "/sheet.ps";
    // The positions 6 and 8 count from one, so they are the indexes 5 and 7 here. Excel's argument
    // list differs from Word's, where the file stands at index 3 and the switch at index 10.
    std::vector<AutoArg> print(8, AutoArg{AutoVariant::MissingArgument(), false});
    print[5].value = true;
    print[7].value = std::u16string(out.begin(), out.end());
    book.Call(0x389, "PrintOut", print);
    EXPECT_EQ(ReadAll(out).substr(0, 4), "%!PS");
    fs::remove(out);
    // The office could open this file as text, so the host has to refuse it as a workbook. The
    // book opened before stays usable and is closed next.
    EXPECT_THROW(excel.GetObject(0x23c, "Workbooks").Call(0x783, "Open", {std::u16string(docx.begin(), docx.end())}),
                 AutomationError)
        << "a text document is no workbook";
    book.Call(0x115, "Close", {false});

    DispatchLite powerpoint(host, host->Create(u"PowerPoint.Application"));
    const std::string pptx = folder + "/slides.pptx";
    const DispatchLite show = powerpoint.GetObject(2001, "Presentations")
                                  .CallObject(2005, "Open", {std::u16string(pptx.begin(), pptx.end())});
    EXPECT_EQ(show.GetObject(2011, "Slides").Get(2, "Count").AsInt32("Count"), 2);
    const DispatchLite size = show.GetObject(2013, "PageSetup");
    EXPECT_GT(size.Get(2004, "SlideWidth").AsDouble("SlideWidth"), size.Get(2005, "SlideHeight").AsDouble("SlideHeight"));
    show.Call(2018, "Close");
}

// Shapes on a landscape page after an upright one, one placed by offsets
// from its paragraph and one centred on the page: each is on the page of its
// selection and its rectangle holds its words as the office's PDF shows
// them; the page setup of each page tells its orientation; the structure
// pass makes an item of each.
TEST_F(LibreOfficeHostTest, ShapesOnALandscapePageByOffsetsAndByOrientation)
{
    const DispatchLite documents = app.GetObject(6, "Documents");
    std::vector<AutoArg> open = {{AutoVariant(std::u16string(landscapeDocx.begin(), landscapeDocx.end())), false},
                                 {AutoVariant(false), false},
                                 {AutoVariant(true), false}};
    DispatchLite doc = documents.Wrap(documents.Call(19, "Open", open), "Open");
    ASSERT_EQ(landscapeWords.size(), 2u);
    const DispatchLite window = doc.GetObject(42, "ActiveWindow");
    const DispatchLite shapes = doc.GetObject(62, "Shapes");
    ASSERT_EQ(shapes.Get(2, "Count").AsInt32("Count"), 2);
    // In the order of the shapes in the document. Item counts from 1 and the array from 0, hence
    // texts[k - 1] in the loop.
    const char* const texts[] = {"Lantern gallery", "Compass rose"};
    for (int32_t k = 1; k <= 2; ++k) {
        const DispatchLite shape = shapes.CallObject(0, "Item", {k});
        std::vector<AutoArg> select = {{AutoVariant::MissingArgument(), true}};
        shape.Call(21, "Select", select);
        const DispatchLite selection = app.GetObject(5, "Selection");
        EXPECT_EQ(selection.Get(401, "Information", {{int32_t(3), false}}).AsInt32("Information"), 2);
        // Index 1 is the second page, the landscape one, where both shapes lie.
        const std::vector<WordBox> words = RunOf(landscapeWords[1], texts[k - 1]);
        ASSERT_EQ(words.size(), 2u) << texts[k - 1];
        const PointRect r = PointsOf(window, shape);
        for (const WordBox& w : words)
            EXPECT_TRUE(r.Holds(w)) << w.text << " " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
    }
    {
        // 6 cm wide, centred on the 29.7 cm page.
        const PointRect r = PointsOf(window, shapes.CallObject(0, "Item", {int32_t(2)}));
        // 6 cm are 170.1 points. The page is 29.7 cm or 841.9 points wide, so the middle of the
        // shape belongs at 420.95.
        EXPECT_NEAR(r.right - r.left, 170.1, 1.5);
        EXPECT_NEAR((r.left + r.right) / 2, 841.9 / 2, 1.5);
    }
    const DispatchLite paragraphs = doc.GetObject(16, "Paragraphs");
    // Orientation is 0 for upright and 1 for landscape. Width and height change places with it, so
    // asking for the page setup of a paragraph must give the values of its own page and not those
    // of the document's first.
    const struct {
        int32_t paragraph, orientation;
        double width, height;
    } pages[] = {{1, 0, 595.3, 841.9}, {2, 1, 841.9, 595.3}};
    for (const auto& p : pages) {
        const DispatchLite range = paragraphs.CallObject(0, "Item", {p.paragraph}).GetObject(0, "Range");
        const DispatchLite setup = range.GetObject(1101, "PageSetup");
        EXPECT_EQ(setup.Get(107, "Orientation").AsInt32("Orientation"), p.orientation) << p.paragraph;
        EXPECT_NEAR(setup.Get(105, "PageWidth").AsDouble("PageWidth"), p.width, 0.5);
        EXPECT_NEAR(setup.Get(106, "PageHeight").AsDouble("PageHeight"), p.height, 0.5);
    }
    doc.Call(1105, "Close", {false});

    std::string info;
    const std::vector<std::vector<StructureItem>> items = StructureItems(folder, landscapeDocx, info);
    ASSERT_EQ(items.size(), 2u) << info;
    ExpectWordsHeld(landscapeWords, items);
    int shapeItems = 0;
    for (const StructureItem& i : items[1])
        if (i.type == 4) {
            ++shapeItems;
            // The order of the shape items is not assumed: it is enough that an item holds the
            // words of one of the two texts completely. The count after the loop demands two such
            // items.
            bool holdsOne = false;
            for (const char* text : texts) {
                bool all = true;
                for (const WordBox& w : RunOf(landscapeWords[1], text))
                    all = all && i.r.Holds(w);
                holdsOne = holdsOne || all;
            }
            EXPECT_TRUE(holdsOne) << i.r.left << "," << i.r.top << " " << i.r.right << "," << i.r.bottom;
        }
    EXPECT_EQ(shapeItems, 2);
    for (const StructureItem& i : items[0])
        EXPECT_NE(i.type, 4);
    EXPECT_EQ(ReadAll(landscapeDocx), landscapeBytes);
}

// What the paragraph pass reads of each paragraph, in its order: whether
// it is in a table, its characters' count, its last and first characters'
// pages, its format, its count of numbered items, its page setup, its
// place once selected and its rectangle.
// With a host counted, rectangles of ranges that took an exchange are
// counted into asked.
std::vector<double> ParagraphPassReadings(const DispatchLite& application, const DispatchLite& doc,
                                          const platform::automation::ProtocolHost* counted = nullptr,
                                          size_t* asked = nullptr)
{
    // Whether a rectangle cost an exchange is seen from the host's counter before and after the
    // measurement. With counted given, asked must point to a number, since it is raised without a
    // check.
    const auto measured = [&](const DispatchLite& window, const DispatchLite& range) {
        const uint64_t before = counted ? counted->Exchanges() : 0;
        const PointRect r = PointsOf(window, range);
        if (counted && counted->Exchanges() != before)
            ++*asked;
        return r;
    };
    // The readings are laid in one flat list, so two walks can be compared with a single equality.
    // A paragraph in a table adds one value, one without characters two, and any other 22, so
    // walks that differ in a paragraph's kind differ in length as well.
    std::vector<double> found;
    const DispatchLite window = doc.GetObject(42, "ActiveWindow");
    const DispatchLite paragraphs = doc.GetObject(16, "Paragraphs");
    const int32_t count = paragraphs.Get(2, "Count").AsInt32("Count");
    DispatchLite p;
    for (int32_t i = 1; i <= count; ++i) {
        // Walks by Next like the helper Paragraphs, and the order of the readings below is part of
        // the test: the host offers values ahead for this walk, and other orders would not meet
        // them.
        p = i == 1 ? paragraphs.CallObject(0, "Item", {i}) : p.CallObject(324, "Next", {int32_t(1)});
        const DispatchLite range = p.GetObject(0, "Range");
        const bool inTable = range.Get(313, "Information", {{int32_t(12), false}}).AsBool("Information");
        found.push_back(inTable);
        if (inTable)
            continue;
        // Many calls here pass 0 as the member's id, and PageWidth is asked in this program with
        // 1003, with 105 and with 0. The member's name must be enough for the host to find it.
        const DispatchLite characters = range.GetObject(0, "Characters");
        const int32_t n = characters.Get(2, "Count").AsInt32("Count");
        found.push_back(n);
        if (n == 0)
            continue;
        for (const char* end : {"Last", "First"})
            found.push_back(characters.GetObject(0, end).Get(313, "Information", {{int32_t(3), false}}).AsInt32("Information"));
        const DispatchLite format = p.GetObject(0, "Format");
        found.push_back(format.Get(0, "Alignment").AsInt32("Alignment"));
        found.push_back(format.Get(0, "SpaceBefore").AsDouble("SpaceBefore"));
        std::vector<AutoArg> numbered = {{int32_t(3), true}, {AutoVariant::MissingArgument(), true}};
        found.push_back(range.GetObject(0, "ListFormat").Call(0, "CountNumberedItems", numbered).AsInt32("Count"));
        const DispatchLite setup = range.GetObject(1101, "PageSetup");
        for (const char* size : {"TopMargin", "LeftMargin", "PageWidth", "PageHeight"})
            found.push_back(setup.Get(0, size).AsDouble(size));
        found.push_back(setup.GetObject(119, "TextColumns").Get(2, "Count").AsInt32("Count"));
        // Selected before the position is read, because numbers 5 and 6 are asked of the selection
        // and describe what was selected last.
        range.Call(0, "Select");
        const DispatchLite selection = application.GetObject(0, "Selection");
        for (int32_t what : {5, 6})
            found.push_back(selection.Get(313, "Information", {{what, false}}).AsDouble("Information"));
        const PointRect r = measured(window, range);
        found.insert(found.end(), {r.left, r.top, r.right, r.bottom});
        // A paragraph over pages: its last character selected, then measured.
        const DispatchLite lastCharacter = characters.GetObject(0, "Last");
        // Gives the second rectangle of the paragraph. A paragraph read in full therefore measures
        // two, which the count of rectangles in the test below builds on.
        lastCharacter.Call(0, "Select");
        const PointRect last = measured(window, lastCharacter);
        found.insert(found.end(), {last.left, last.top, last.right, last.bottom});
    }
    return found;
}

// The values the host offers as the paragraph pass walks a document (each
// paragraph's range, last character's page, count of numbered items, page
// setup, place once selected) are those it answers when every call is
// asked.
TEST_F(LibreOfficeHostTest, OfferedParagraphValuesAreThoseTheHostAnswersWhenAsked)
{
    std::error_code ec;
    // This host is built by hand from a transport, with a folder made here and passed to the
    // helper, so the test removes the folder itself at the end.
    const std::string office = platform::CreateTempFolder("", "loasked", ec);
    ASSERT_FALSE(office.empty());
    auto transport = std::make_unique<platform::automation::HelperTransport>(
        std::vector<std::string>{"/usr/bin/python3", platform::automation::LibreOfficeHelperPath(), "--folder", office},
        120000);
    // Taken before the transport is moved into the host, after which the pointer is empty.
    const pid_t askedHelper = transport->Pid();
    auto askedHost = std::make_shared<platform::automation::ProtocolHost>(std::move(transport));
    // Opens the file read-only in the given application, walks it and closes it, so each walk
    // starts from a newly opened document and the two hosts are treated alike.
    const auto readings = [](const DispatchLite& application, const std::string& file,
                             const platform::automation::ProtocolHost* counted = nullptr, size_t* asked = nullptr) {
        const DispatchLite books = application.GetObject(6, "Documents");
        std::vector<AutoArg> open = {{AutoVariant(std::u16string(file.begin(), file.end())), false},
                                     {AutoVariant(false), false},
                                     {AutoVariant(true), false}};
        const DispatchLite doc = books.Wrap(books.Call(19, "Open", open), "Open");
        std::vector<double> found = ParagraphPassReadings(application, doc, counted, asked);
        doc.Call(1105, "Close", {false});
        return found;
    };
    {
        // The application object lives in this block so that it is released before the host is
        // reset below and the helper's end is checked.
        const DispatchLite askedApp(askedHost, askedHost->Create(u"Word.Application"));
        for (const std::string& file : {docx, columnsDocx}) {
            // The counter runs on over the host's life, so the exchanges of one file are the
            // difference.
            const uint64_t before = askedHost->Exchanges();
            const std::vector<double> asked = readings(askedApp, file);
            const uint64_t askedExchanges = askedHost->Exchanges() - before;
            const std::vector<double> offered = readings(app, file);
            ASSERT_GT(asked.size(), 40u) << file;
            // The numbers must be equal to the last bit, not merely near: an offered value is
            // meant to be the same answer, sent earlier. The length check before it makes sure
            // that two short or empty lists cannot pass.
            EXPECT_EQ(offered, asked) << file;
            EXPECT_GT(askedExchanges, asked.size() / 2) << "every call was asked";
        }
        // Batched, the rectangles of the ranges the host measured are
        // offered keyed by the range: most need no exchange, and each
        // equals the one asked for.
        askedHost->SetBatching(true);
        // Counted in the second of the two walks, where the host and the counter are handed over.
        size_t rectangles = 0;
        const std::vector<double> asked = readings(askedApp, docx);
        const std::vector<double> offered = readings(askedApp, docx, askedHost.get(), &rectangles);
        EXPECT_EQ(offered, asked);
        // Counts the paragraphs that get as far as the rectangles, which are those outside the
        // table with a text. Two rectangles belong to each, and at most two in the whole walk may
        // need an exchange of their own.
        size_t paragraphs = 0;
        for (const Paragraph& p : Paragraphs())
            paragraphs += p.inTable || p.text.empty() ? 0 : 1;
        EXPECT_LE(rectangles, 2u) << "asked for, of " << 2 * paragraphs << " rectangles";
    }
    askedHost.reset();
    // Signal 0 is not delivered and just tests whether the pid exists. A helper that had ended
    // without being waited for would still be found, so a failure here means that the host ended
    // it and collected it as well.
    EXPECT_NE(::kill(askedHelper, 0), 0);
    EXPECT_TRUE(ProcessesNaming(office).empty());
    fs::remove_all(office, ec);
}

// A helper whose model cannot be loaded into the office serves it through
// the UNO pipe: the same answers, and nothing left behind.
TEST_F(LibreOfficeHostTest, ThePipeModelAnswersAsTheModelInsideTheOffice)
{
    // The helper's files beside each other in a folder of the test, the
    // model asking the office for a loader it does not have.
    const std::string helper = platform::automation::LibreOfficeHelperPath();
    const std::string helperFolder = fs::path(helper).parent_path().string();
    // The model is changed as text in a copy, and the helper's own files stay as they are. The
    // assertion below makes sure the loader's name was found: otherwise the copy would load inside
    // the office and the test would compare that way with itself.
    std::string model = ReadAll(helperFolder + "/dravo_lo_model.py");
    const std::string loader = "\"com.sun.star.loader.Python\"";
    const size_t at = model.find(loader);
    ASSERT_NE(at, std::string::npos);
    model.replace(at, loader.size(), "\"com.sun.star.loader.NoSuchLoader\"");
    fs::create_directory(folder + "/pipe-helper");
    std::ofstream(folder + "/pipe-helper/dravo_lo_model.py") << model;
    // The three files go into one folder because the helper script finds the others beside itself.
    // The script is started from there further down.
    fs::copy_file(helperFolder + "/dravo_lo_office.py", folder + "/pipe-helper/dravo_lo_office.py");
    fs::copy_file(helper, folder + "/pipe-helper/dravo-lo-host.py");
    std::error_code ec;
    const std::string office = platform::CreateTempFolder("", "lopipe", ec);
    ASSERT_FALSE(office.empty());
    auto transport = std::make_unique<platform::automation::HelperTransport>(
        std::vector<std::string>{"/usr/bin/python3", folder + "/pipe-helper/dravo-lo-host.py", "--folder", office}, 120000);
    const pid_t pipeHelper = transport->Pid();
    auto pipeHost = std::make_shared<platform::automation::ProtocolHost>(std::move(transport));
    pipeHost->SetBatching(true);
    // Read from the suite's host, whose model runs inside the office. The ranges kept in it are
    // asked again in the loop, so both hosts answer during the comparison.
    const std::vector<Paragraph> inside = Paragraphs();
    {
        const DispatchLite pipeApp(pipeHost, pipeHost->Create(u"Word.Application"));
        const DispatchLite documents = pipeApp.GetObject(6, "Documents");
        std::vector<AutoArg> open = {{AutoVariant(std::u16string(docx.begin(), docx.end())), false},
                                     {AutoVariant(false), false},
                                     {AutoVariant(true), false}};
        const DispatchLite pipeDocument = documents.Wrap(documents.Call(19, "Open", open), "Open");
        const DispatchLite paragraphs = pipeDocument.GetObject(16, "Paragraphs");
        ASSERT_EQ(paragraphs.Get(2, "Count").AsInt32("Count"), int32_t(inside.size()));
        DispatchLite p;
        for (size_t i = 0; i < inside.size(); ++i) {
            p = i == 0 ? paragraphs.CallObject(0, "Item", {int32_t(1)}) : p.CallObject(324, "Next", {int32_t(1)});
            const DispatchLite range = p.GetObject(0, "Range");
            EXPECT_EQ(p.Get(202, "OutlineLevel").AsInt32("OutlineLevel"), inside[i].level) << i;
            std::string text = Utf8(range.Get(0, "Text").AsString("Text"));
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            EXPECT_EQ(text, inside[i].text) << i;
            EXPECT_EQ(range.Get(313, "Information", {{int32_t(3), false}}).AsInt32("Information"), inside[i].page) << i;
            // The vertical position is compared exactly, as both ways ask the same kind of office
            // for the same layout.
            EXPECT_EQ(range.Get(313, "Information", {{int32_t(6), false}}).AsDouble("Information"),
                      inside[i].range.Get(313, "Information", {{int32_t(6), false}}).AsDouble("Information"))
                << i;
        }
        // The last paragraph of the walk is let go before its document is closed.
        p = DispatchLite();
        pipeDocument.Call(1105, "Close", {false});
        // The shape, the table and the text columns measure alike too.
        const auto measures = [&](const DispatchLite& application) {
            const DispatchLite books = application.GetObject(6, "Documents");
            std::vector<AutoArg> args = {{AutoVariant(std::u16string(columnsDocx.begin(), columnsDocx.end())), false},
                                         {AutoVariant(false), false},
                                         {AutoVariant(true), false}};
            const DispatchLite doc = books.Wrap(books.Call(19, "Open", args), "Open");
            const DispatchLite window = doc.GetObject(42, "ActiveWindow");
            std::vector<double> found;
            const PointRect shape = PointsOf(window, doc.GetObject(62, "Shapes").CallObject(0, "Item", {int32_t(1)}));
            const PointRect table =
                PointsOf(window, doc.GetObject(6, "Tables").CallObject(0, "Item", {int32_t(1)}).GetObject(0, "Range"));
            const DispatchLite paragraph = doc.GetObject(16, "Paragraphs").CallObject(0, "Item", {int32_t(4)});
            const DispatchLite columns =
                paragraph.GetObject(0, "Range").GetObject(1101, "PageSetup").GetObject(119, "TextColumns");
            const PointRect flow = PointsOf(window, paragraph.GetObject(0, "Range"));
            found = {shape.left, shape.top, shape.right, shape.bottom, table.left, table.top, table.right, table.bottom,
                     flow.left, flow.top, flow.right, flow.bottom, double(columns.Get(2, "Count").AsInt32("Count")),
                     columns.CallObject(0, "Item", {int32_t(1)}).Get(100, "Width").AsDouble("Width")};
            doc.Call(1105, "Close", {false});
            return found;
        };
        EXPECT_EQ(measures(pipeApp), measures(app));
    }
    pipeHost.reset();
    EXPECT_NE(::kill(pipeHelper, 0), 0);
    EXPECT_TRUE(ProcessesNaming(office).empty());
    fs::remove_all(office, ec);
}

// Last: the document is unchanged, and releasing the last object ends the
// helper and its office.
// A document opened for editing is closed in the office when the caller
// closes it (its lock file goes at once); a read-only one may stay open
// there until the office is asked for more, and opens again at once.
TEST_F(LibreOfficeHostTest, ClosedDocumentsLeaveNoLockAndOpenAgain)
{
    DispatchLite documents = app.GetObject(6, "Documents");
    // Counts are compared with this one because the suite's own document may be open in the same
    // application.
    const int32_t before = documents.Get(2, "Count").AsInt32("Count");
    auto open = [&](const std::string& path, bool readOnly) {
        std::vector<AutoArg> args = {{AutoVariant(std::u16string(path.begin(), path.end())), false},
                                     {AutoVariant(false), false},
                                     {AutoVariant(readOnly), false}};
        return documents.Wrap(documents.Call(19, "Open", args), "Open");
    };
    // LibreOffice marks a file being edited with a lock file beside it, named ".~lock.", the
    // file's name and "#".
    const std::string lock = folder + "/.~lock.columns.docx#";
    // The false asks for editing instead of read-only, which is what makes the office take the
    // lock. The document is closed without saving, so the file's bytes must be the same at the
    // end.
    DispatchLite edited = open(columnsDocx, false);
    EXPECT_TRUE(fs::exists(lock)) << "an office editing a document holds its lock file";
    edited.Call(1105, "Close", {int16_t(0)});
    edited = DispatchLite();
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_EQ(documents.Get(2, "Count").AsInt32("Count"), before);
    // The second round opens the same file again just after its close. The count must fall back
    // each time, even if the office still holds the read-only document behind the scenes, and the
    // reopened document must have its paragraphs.
    for (int round = 0; round < 2; ++round) {
        DispatchLite readOnly = open(landscapeDocx, true);
        EXPECT_EQ(documents.Get(2, "Count").AsInt32("Count"), before + 1) << round;
        EXPECT_GT(readOnly.GetObject(16, "Paragraphs").Get(2, "Count").AsInt32("Count"), 0) << round;
        readOnly.Call(1105, "Close", {int16_t(0)});
        EXPECT_EQ(documents.Get(2, "Count").AsInt32("Count"), before) << round;
    }
    EXPECT_FALSE(fs::exists(folder + "/.~lock.landscape.docx#"));
    EXPECT_EQ(ReadAll(columnsDocx), columnsBytes);
}

// The office runs (the suite's documents loaded, printed to a file through
// Ghostscript) on a search path of its folder that holds the programs it
// runs by name and none of the signing tools it would start at each load.
TEST_F(LibreOfficeHostTest, TheOfficesSearchPathHoldsOnlyTheProgramsItRunsByName)
{
    // The search is for the profile and not just the folder, as a helper's command line can name
    // the folder too, and the helper has another search path than its office.
    const std::vector<pid_t> office = ProcessesNaming(officeFolder + "/profile");
    ASSERT_FALSE(office.empty()) << "the office runs on the private profile";
    for (const pid_t pid : office) {
        // The environment a process was started with stands in /proc/<pid>/environ as entries
        // separated by NUL bytes, so getline splits at that byte. The five characters of "PATH="
        // are cut off to leave the value.
        std::istringstream entries(ReadAll("/proc/" + std::to_string(pid) + "/environ"));
        std::string entry, found;
        while (std::getline(entries, entry, '\0'))
            if (entry.rfind("PATH=", 0) == 0)
                found = entry.substr(5);
        EXPECT_EQ(found, officeFolder + "/bin") << pid;
    }
    // The folder may hold these four names and no others. Just gs is required, so a machine
    // without the other programs passes too.
    std::set<std::string> linked;
    for (const auto& e : fs::directory_iterator(officeFolder + "/bin"))
        linked.insert(e.path().filename().string());
    for (const std::string& name : linked)
        EXPECT_TRUE(name == "paperconf" || name == "gs" || name == "pstoedit" || name == "convert") << name;
    EXPECT_TRUE(linked.count("gs")) << "Ghostscript is a dependency of the print to a file";
}

// A helper's first Open is loaded by the helper while the model starts
// inside the office, and the model takes that document over: the office
// loads it once (the helper's files in a folder of the test, counting the
// office's loads), opened for editing its lock file goes when the caller
// closes it, a second Open of the same file is a document of its own, and an
// Open of a file that is not there is an error that the next Open outlives.
TEST_F(LibreOfficeHostTest, TheFirstOpenIsLoadedBesideTheModelsStartAndTakenOver)
{
    std::error_code ec;
    const std::string own = platform::CreateTempFolder("", "lofirst", ec);
    ASSERT_FALSE(own.empty());
    const std::string helper = platform::automation::LibreOfficeHelperPath();
    const std::string helperFolder = fs::path(helper).parent_path().string();
    fs::create_directory(own + "/helper");
    fs::copy_file(helperFolder + "/dravo_lo_office.py", own + "/helper/dravo_lo_office.py");
    fs::copy_file(helper, own + "/helper/dravo-lo-host.py");
    const std::string loads = own + "/loads.txt";
    // Appends Python to a copy of the model. It replaces Office.office_desktop by a version that
    // wraps the desktop, so a load writes a line to loads.txt, "inside" or "helper" by the place
    // it runs in, and is then passed on. Other attributes go through __getattr__ to the real
    // desktop. The log's path is spliced in between the two raw strings.
    std::ofstream(own + "/helper/dravo_lo_model.py")
        << ReadAll(helperFolder + "/dravo_lo_model.py") << R"(

class _CountingDesktop:
    def __init__(self, desktop):
        self.desktop = desktop

    def loadComponentFromURL(self, *args):
        with open(")" << loads << R"(", "a") as log:
            log.write("inside\n" if SERVER.office.inside else "helper\n")
        return self.desktop.loadComponentFromURL(*args)

    def __getattr__(self, name):
        return getattr(self.desktop, name)


_office_desktop = Office.office_desktop
Office.office_desktop = lambda self: _CountingDesktop(_office_desktop(self))
)";
    // A copy in the test's own folder has a lock file of its own, apart from that of the document
    // the suite's office opens.
    const std::string copy = own + "/columns.docx";
    fs::copy_file(columnsDocx, copy);
    const std::string lock = own + "/.~lock.columns.docx#";
    auto open = [](const DispatchLite& documents, const std::string& path, bool readOnly) {
        std::vector<AutoArg> args = {{AutoVariant(std::u16string(path.begin(), path.end())), false},
                                     {AutoVariant(false), false},
                                     {AutoVariant(readOnly), false}};
        return documents.Wrap(documents.Call(19, "Open", args), "Open");
    };
    // The paragraphs of the document as the suite's host counts them.
    DispatchLite reference = open(app.GetObject(6, "Documents"), columnsDocx, true);
    const int32_t expected = reference.GetObject(16, "Paragraphs").Get(2, "Count").AsInt32("Count");
    reference.Call(1105, "Close", {int16_t(0)});
    reference = DispatchLite();
    ASSERT_GT(expected, 0);
    // Two rounds, each with a new helper, office folder and log. In the first the copy is the
    // helper's first Open. In the second a file that is not there takes that place, so the copy
    // comes later and is loaded by the model inside the office.
    for (const bool missingFirst : {false, true}) {
        fs::remove(loads, ec);
        const std::string office = platform::CreateTempFolder("", "lofirst-office", ec);
        ASSERT_FALSE(office.empty());
        auto transport = std::make_unique<platform::automation::HelperTransport>(
            std::vector<std::string>{"/usr/bin/python3", own + "/helper/dravo-lo-host.py", "--folder", office}, 120000);
        const pid_t started = transport->Pid();
        auto fresh = std::make_shared<platform::automation::ProtocolHost>(std::move(transport));
        fresh->SetBatching(true);
        {
            const DispatchLite word(fresh, fresh->Create(u"Word.Application"));
            const DispatchLite documents = word.GetObject(6, "Documents");
            if (missingFirst) {
                EXPECT_THROW(open(documents, own + "/missing.docx", false), AutomationError);
            }
            DispatchLite edited = open(documents, copy, false);
            EXPECT_TRUE(fs::exists(lock)) << missingFirst;
            EXPECT_EQ(documents.Get(2, "Count").AsInt32("Count"), 1) << missingFirst;
            EXPECT_EQ(edited.GetObject(16, "Paragraphs").Get(2, "Count").AsInt32("Count"), expected) << missingFirst;
            // One line means the office loaded the document once and the model took it over. With
            // the failed Open first, the log has just "inside", so that Open reached no counted
            // load.
            EXPECT_EQ(ReadAll(loads), missingFirst ? "inside\n" : "helper\n");
            // The same file is opened again while the first is still being edited. It must cost
            // one more load and count as a second document, and closing the edited one must take
            // the lock away and leave this one readable.
            DispatchLite again = open(documents, copy, true);
            EXPECT_EQ(documents.Get(2, "Count").AsInt32("Count"), 2) << missingFirst;
            EXPECT_EQ(ReadAll(loads), missingFirst ? "inside\ninside\n" : "helper\ninside\n");
            edited.Call(1105, "Close", {int16_t(0)});
            edited = DispatchLite();
            EXPECT_FALSE(fs::exists(lock)) << missingFirst;
            EXPECT_EQ(documents.Get(2, "Count").AsInt32("Count"), 1) << missingFirst;
            EXPECT_GT(again.GetObject(16, "Paragraphs").Get(2, "Count").AsInt32("Count"), 0) << missingFirst;
            again.Call(1105, "Close", {int16_t(0)});
        }
        // The objects of the block are gone by now, so the reset ends the helper. Its pid, its
        // processes and its folder are checked before the next round starts.
        fresh.reset();
        EXPECT_NE(::kill(started, 0), 0) << missingFirst;
        EXPECT_TRUE(ProcessesNaming(office).empty()) << missingFirst;
        fs::remove_all(office, ec);
    }
    EXPECT_EQ(ReadAll(copy), columnsBytes);
    fs::remove_all(own, ec);
}

// Has to stay the last test of this fixture, as it empties the shared document, application and
// host. GoogleTest runs the tests of a suite in the order they are defined.
TEST_F(LibreOfficeHostTest, ZzReleaseEndsHelperAndOfficeAndTheDocumentIsUnchanged)
{
    ASSERT_FALSE(ProcessesNaming(officeFolder).empty()) << "the office runs on the private profile";
    // Its UNO pipe and the pipe of its profile: the office is ended at once,
    // and the helper takes their names away.
    const std::vector<std::string> pipes = PipeNamesHeldBy(ProcessesNaming(officeFolder));
    EXPECT_GE(pipes.size(), 2u);
    document.Call(1105, "Close", {false});
    document = DispatchLite();
    app = DispatchLite();
    // Gives the helper up to 20 seconds to end on its own after the last object was released,
    // before the host is reset. This is the part that shows the release alone is enough to make it
    // stop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (::kill(helper, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
        // The helper is a child of this process, so after its end it stays as a zombie and kill
        // still succeeds. waitid sees that end, and WNOWAIT leaves the child uncollected, so the
        // host can still wait for it when it is reset.
        siginfo_t info{};
        if (::waitid(P_PID, id_t(helper), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == helper)
            break;
        ::usleep(50000);
    }
    // From here on the pid must be gone, which shows that the host has collected its child, and
    // the office's folder and pipes must be gone with it.
    host.reset();
    EXPECT_NE(::kill(helper, 0), 0);
    EXPECT_TRUE(ProcessesNaming(officeFolder).empty());
    EXPECT_FALSE(fs::exists(officeFolder));
    for (const std::string& pipe : pipes)
        EXPECT_FALSE(fs::exists(pipe)) << pipe;
    EXPECT_EQ(ReadAll(docx), docxBytes);
}

// An office that cannot answer within the exchange limit is an automation
// error in bounded time, and its processes go with the provider.
TEST(LibreOfficeHostLimits, AnOfficeTooSlowForTheLimitIsAnErrorAndLeavesNothing)
{
    // The limit of 50 milliseconds is too short for an office to start, so the first Create has to
    // fail. The time measured covers the error and also the host's end at the close of the block,
    // so the cleaning up is bounded too.
    const auto start = std::chrono::steady_clock::now();
    std::string folder;
    {
        LibreOfficeHost host(50);
        // Copied because the host is destroyed before the folder and its processes are looked for.
        folder = host.Folder();
        EXPECT_THROW(host.Create(u"Word.Application"), AutomationError);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_TRUE(ProcessesNaming(folder).empty());
    EXPECT_FALSE(fs::exists(folder));
}

namespace {

// The office folders of LibreOffice hosts in the private temporary folder.
std::set<std::string> OfficeFolders()
{
    // Asks for the temporary folder at each call, so the answer follows a change of
    // XDG_RUNTIME_DIR such as OwnPrivateTempFolder makes. Folders are told by a name that begins
    // with "office". A folder that cannot be read gives an empty set.
    std::set<std::string> found;
    std::error_code ec;
    const std::string temp = platform::PrivateTempFolder(ec);
    for (const auto& entry : fs::directory_iterator(temp, ec))
        if (entry.is_directory() && entry.path().filename().string().rfind("office", 0) == 0)
            found.insert(entry.path().string());
    return found;
}

// A private temporary folder of the test's own for the scope: the hosts of
// other test programs running at the same time start their office folders
// (and take their print locks) in the shared one. Removed with the scope.
class OwnPrivateTempFolder {
public:
    // The pattern is built under the present private folder, before the variable is changed.
    // mkdtemp writes the name it made into the pattern itself, so it is kept only on success, and
    // the variable is set only once the folder exists.
    OwnPrivateTempFolder()
    {
        std::error_code ec;
        std::string pattern = platform::PrivateTempFolder(ec) + "/own.XXXXXX";
        if (!ec && ::mkdtemp(pattern.data()) != nullptr)
            m_folder = pattern;
        if (!m_folder.empty())
            m_runtime.emplace("XDG_RUNTIME_DIR", m_folder);
    }
    ~OwnPrivateTempFolder()
    {
        // The variable is given up before the folder is removed, so it does not name a folder that
        // is gone.
        m_runtime.reset();
        std::error_code ec;
        if (!m_folder.empty())
            fs::remove_all(m_folder, ec);
    }
    // Copies are ruled out because two objects would both remove the one folder.
    OwnPrivateTempFolder(const OwnPrivateTempFolder&) = delete;
    OwnPrivateTempFolder& operator=(const OwnPrivateTempFolder&) = delete;
    // False when the folder could not be made. The environment is then unchanged and the test
    // would look at the shared folder, so it asserts this first.
    bool Made() const { return !m_folder.empty(); }

private:
    std::string m_folder;
    // Optional because it is set after the folder was made and has to be dropped ahead of the
    // folder's removal.
    std::optional<dravo_test::ScopedEnv> m_runtime;
};

}  // namespace

// A host started ahead of its first object is the one the next LibreOffice
// object on the thread takes (no second helper starts); one that is not
// taken ends with its hold, leaving no process and no folder.
TEST(LibreOfficePrestart, TheNextObjectTakesItAndAnUntakenOneEndsWithItsHold)
{
    // Chooses the host for objects made by name in this process. It is set back to the empty name
    // at the end of the test, so that later tests are not tied to it.
    platform::automation::SetAutomationHostOverride("libreoffice");
    const OwnPrivateTempFolder own;
    ASSERT_TRUE(own.Made());
    const std::set<std::string> before = OfficeFolders();
    // Gives the folders that have come since the snapshot, so one entry means that exactly one
    // host was started.
    auto added = [&] {
        std::vector<std::string> folders;
        for (const std::string& folder : OfficeFolders())
            if (!before.count(folder))
                folders.push_back(folder);
        return folders;
    };
    std::string taken;
    {
        platform::automation::PrestartedOfficeHost hold;
        EXPECT_TRUE(hold.Waiting());
        const std::vector<std::string> started = added();
        ASSERT_EQ(started.size(), 1u);
        taken = started[0];
        // Waits for the helper because its process may not yet show its own command line just
        // after the start. The checks for its end further down look once, without waiting.
        EXPECT_FALSE(ProcessesNamingSoon(taken).empty()) << "the helper runs on its folder";
        {
            // Taking the host empties the hold, so Waiting turns false, and the list of new
            // folders is the same as before the object was made: no second host was started for
            // it.
            const DispatchLite app = platform::automation::CreateAutomationObject(u"Word.Application");
            EXPECT_FALSE(hold.Waiting());
            EXPECT_EQ(app.Get(0x18, "Version").AsString("Version"), u"16.0");
            EXPECT_EQ(added(), started);
        }
        EXPECT_TRUE(ProcessesNaming(taken).empty()) << "the host ends with its last object";
    }
    EXPECT_FALSE(fs::exists(taken));
    std::string untaken;
    {
        platform::automation::PrestartedOfficeHost hold;
        ASSERT_TRUE(hold.Waiting());
        ASSERT_EQ(added().size(), 1u);
        // The folder's name is kept for the checks after the block, where the hold ends without
        // having been used.
        untaken = added()[0];
        // A hold inside it starts no second host and leaves the first waiting.
        {
            platform::automation::PrestartedOfficeHost inner;
            EXPECT_FALSE(inner.Waiting());
        }
        EXPECT_TRUE(hold.Waiting());
    }
    EXPECT_TRUE(ProcessesNaming(untaken).empty());
    EXPECT_FALSE(fs::exists(untaken));
    platform::automation::SetAutomationHostOverride("");
}

// The helper's wait for the office's pipe wakes when an entry of the pipe's
// name is made in the pipes' folder (not for other names) and when the
// office ended, and otherwise when its time ran out.
TEST(LibreOfficeHelperPipeWatch, WakesWhenThePipeIsMadeOrTheOfficeEnds)
{
    std::error_code ec;
    const std::string folder = platform::CreateTempFolder("", "lowatch", ec);
    ASSERT_FALSE(folder.empty());
    // The script prints the reason and leaves with status 0 when a check fails, because Output
    // drops the text of a run with another status. It tries a wait that runs out, a socket with
    // another name, the right name, and then a child that sleeps 0.3 seconds, whose end must wake
    // a 20-second wait without counting as a pipe made.
    std::ofstream(folder + "/watch.py") << R"(import os, socket, sys, time
sys.path.insert(0, sys.argv[1])
import dravo_lo_office as office
pid = 4000000000 + os.getpid()  # above every pid: no helper's pipe
path = "/tmp/OSL_PIPE_%d_%s" % (os.getuid(), office.pipe_name(pid))
made = []
def check(condition, what):
    if not condition:
        print(what)
        sys.exit(0)
def bind(name):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(name)
    made.append((s, name))
try:
    watch = office.PipeWatch(pid, None)
    check(watch.fd is not None, "no inotify")
    check(not watch.wait(0.05), "woke with nothing made")
    bind(path + "_other")
    check(not watch.wait(0.05), "woke for another name")
    start = time.monotonic()
    bind(path)
    check(watch.wait(5) and time.monotonic() - start < 1, "did not wake for the pipe")
    watch.close()
    child = office.spawn(["/bin/sleep", "0.3"], os.getcwd(), dict(os.environ))
    watch = office.PipeWatch(pid, child)
    start = time.monotonic()
    check(not watch.wait(20), "woke as made for the end")
    took = time.monotonic() - start
    check(0.2 < took < 10, "woke after %.3f s, not at the end" % took)
    check(child.poll() == 0, "the child did not end")
    watch.close()
    print("ok")
finally:
    for s, name in made:
        s.close()
        os.unlink(name)
)";
    // Passed as the script's first argument, which it puts at the front of Python's search path so
    // that dravo_lo_office is imported from the helper's own folder.
    const std::string helperFolder = fs::path(platform::automation::LibreOfficeHelperPath()).parent_path().string();
    const auto out = Output({"/usr/bin/python3", "-S", folder + "/watch.py", helperFolder}, folder, 60000);
    EXPECT_EQ(out.value_or("failed"), "ok\n");
    fs::remove_all(folder, ec);
}

TEST(LibreOfficeHostLimits, ProgramsItDoesNotServeAndMissingFilesAreErrors)
{
    // Shared ownership is needed because the application object made from it below holds the host
    // as well.
    auto host = std::make_shared<LibreOfficeHost>();
    // An unknown program is refused without ending the host: the next line makes an Excel object
    // from the same one, and opening a workbook at a path that does not exist is then an error of
    // its own.
    EXPECT_THROW(host->Create(u"Visio.Application"), AutomationError);
    DispatchLite excel(host, host->Create(u"Excel.Application"));
    std::vector<AutoArg> open = {{AutoVariant(u"/nonexistent/book.xlsx"), false}};
    EXPECT_THROW(excel.GetObject(0, "Workbooks").Call(0, "Open", open), AutomationError);
}

}  // namespace
