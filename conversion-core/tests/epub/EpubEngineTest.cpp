// EPUB sources through ConvertFileToQUIR: books made by make_epub.py, read
// back with the independent book reader (epub_book.py) and compared with
// what the EPUB kernel itself paginates with the same settings.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../CoreTestSupport.h"
#include "engines/epub/EpubCallbacks.h"
#include "engines/epub/EpubEngine.h"
#include "jov/JOVKernel.h"
#include "quircore/ConvertOptions.h"
#include "quircore/QUIRCore.h"
#include "quircore/ResultCodes.h"

namespace {

// Drops spaces, tabs, line ends and the ideographic space U+3000, so that texts can be compared
// without regard to how the kernel's runs or the file's text codes were split and spaced: "a b"
// and "ab" come out equal. Other spaces, such as U+00A0, stay and have to match.
std::u16string Visible(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != 0x3000)
            out.push_back(c);
    return out;
}

// What the kernel lays out: each page's text and the outline as
// "<depth> <page> <title>".
struct KernelBook {
    // Index 0 is page 1; the tests report a mismatch at index k as page k + 1.
    std::vector<std::u16string> pages;
    std::vector<std::string> outline;
    std::map<std::string, int> spineFirstPage;
};

// A template because the outline root and its entries are different types that share FirstChild
// and NextChild. It writes an entry before its children, and ExpectedOutline needs that order to
// drop a whole subtree by depth alone.
template <typename Level>
void WalkOutline(Level* level, int depth, std::vector<std::string>& out)
{
    for (IEPKOutlineElem* e = level->FirstChild(); e; e = level->NextChild(e)) {
        // An entry without a target is written with page 0, which ExpectedOutline reads as "no
        // page". A section one level down on page 4 becomes "1 4 Section 1.1".
        const EKLinkTarget* t = e->GetTarget();
        out.push_back(std::to_string(depth) + " " + std::to_string(t ? t->page : 0) + " " + U8(e->GetTitle()));
        WalkOutline(e, depth + 1, out);
    }
}

// Gives the reference the converted books are measured against: the kernel run directly, with the
// converter's own callbacks and settings but none of its output code. A failed load, open or
// pagination returns an empty result instead of stopping the test, so callers check that pages
// were produced. The kernel is started and shut down inside the call, and callers run it before
// the conversion, not during it.
KernelBook PaginateInKernel(const std::u16string& path, ConvertOptions* options)
{
    KernelBook result;
    CEpub2QUIREngine engine;
    engine.options = options;
    CZulCallBackManager manager(&engine);
    EXPECT_EQ(JOV_Initialize(nullptr), 0);
    IJOVBook* book = JOV_CreateFile(path.c_str(), nullptr);
    if (book && book->Load(nullptr, &manager) == 0) {
        // The settings go in after Load and before Open and Paginate. Without them the kernel
        // would break pages by other settings than the conversion, and a page by page comparison
        // would mean nothing.
        ApplyEpubBookSettings(book, options);
        if (book->Open(96) == 0 && book->Paginate() == 0) {
            // Kernel pages count from 1, so page n is stored at result.pages[n - 1].
            for (int32_t n = 1; n <= book->CountPages(); ++n) {
                std::u16string text;
                IJOVPage* page = book->GetPage(n);
                page->First();
                while (page->Next())
                    if (EKPageItem* item = page->Current(); item->kind == EK_ITEM_TEXT) {
                        // The payload is a text run only for items of kind EK_ITEM_TEXT, which the
                        // condition has just checked. The run is appended by its count, so no
                        // terminator is relied on, and runs are joined without a separator.
                        const auto* run = static_cast<const EKTextRun*>(item->payload);
                        text.append(run->characters, static_cast<size_t>(run->glyphCount));
                    }
                result.pages.push_back(text);
            }
            // A book may have no outline; the list then stays empty.
            if (IEPKOutline* outline = book->GetOutline())
                WalkOutline(outline, 0, result.outline);
        }
    }
    // Reached after a failed load as well, so the kernel is shut down on each path. The book goes
    // first, while the kernel is still up.
    JOV_DeleteFile(book);
    JOV_Destroy();
    return result;
}

// Text codes keep line breaks and other controls as "\\XXXX" and a
// backslash as two.
std::u16string Unescaped(const std::u16string& text)
{
    std::u16string out;
    for (size_t k = 0; k < text.size(); ++k) {
        // The doubled backslash has to be tested before the hex form. In \\000A the first two
        // characters give one backslash and 000A stays plain text; tested the other way round, the
        // second backslash would be swallowed as part of a hex number.
        if (text[k] == u'\\' && k + 1 < text.size() && text[k + 1] == u'\\') {
            out.push_back(u'\\');
            ++k;
        } else if (text[k] == u'\\' && k + 4 < text.size()) {
            // For \000A the four characters after the backslash are read as hex 10, a line feed.
            // Adding 4 here and 1 in the loop header steps over all five characters.
            out.push_back(static_cast<char16_t>(std::strtol(U8(text.substr(k + 1, 4)).c_str(), nullptr, 16)));
            k += 4;
        } else {
            // Ordinary characters, and also a lone backslash with fewer than four characters
            // behind it, which is kept as it stands.
            out.push_back(text[k]);
        }
    }
    return out;
}

// What the reader script printed about one converted book, sorted into fields. The raw listing
// stays in output so that a failing check can show it.
struct EpubBook {
    // True only when the script ended with status 0; the tests check it before they trust the
    // other fields.
    bool read = false;
    std::string output;
    std::vector<std::u16string> pages;           // text of each page
    std::vector<std::string> outline;             // "<page> <title>"
    // Font entries keep the whole line with its leading word, while images and links are stored
    // without theirs.
    std::vector<std::string> fonts, images, links;
    std::map<std::string, std::string> info;
    std::string cover;  // sha256 of the cover image
    // Starts at -1, so a listing without an XML line fails the checks for 0 failures instead of
    // passing unnoticed.
    int xmlParts = 0, xmlFailures = -1;
    int paths = 0;
};

// Runs the reader script on the file and sorts its listing line by line. The first word of a line
// decides where the rest goes; lines with an unknown first word are ignored. Page numbers in the
// listing are not used to place text: a PAGE line opens a page and the CODE lines after it belong
// to that page.
EpubBook ReadEpubBook(const std::string& path)
{
    EpubBook book;
    int status = -1;
    book.output = ReadBookWith({"conversion-core/tests/epub/epub_book.py", "conversion-core/tests/text/text_book.py"},
                               path, "", &status);
    book.read = status == 0;
    std::istringstream lines(book.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "PAGE") {
            book.pages.emplace_back();
        } else if (word == "CODE" && !book.pages.empty()) {
            // Page and position are read only to get past them. What getline leaves starts with
            // the one separating space, and substr(1) removes just that, so spaces that belong to
            // the text survive. The empty case is kept apart because substr(1) throws on an empty
            // string.
            std::string page, x, y, rest;
            in >> page >> x >> y;
            std::getline(in, rest);
            book.pages.back() += Unescaped(U16(rest.empty() ? rest : rest.substr(1)));
        } else if (word == "OUTLINE") {
            // The position is dropped. The title keeps its leading space, so page and title join
            // to "3 Chapter 2", the form ExpectedOutline builds.
            std::string page, left, top, title;
            in >> page >> left >> top;
            std::getline(in, title);
            book.outline.push_back(page + title);
        } else if (word == "FONT") {
            book.fonts.push_back(line);
        } else if (word == "RULE") {
            ++book.paths;
        } else if (word == "IMAGE") {
            // Cuts "IMAGE " and leaves the page number in front, which the cover check in the
            // library test looks at.
            book.images.push_back(line.substr(6));
        } else if (word == "LINK") {
            book.links.push_back(line.substr(5));
        } else if (word == "INFO") {
            std::string field, value;
            in >> field;
            // The value is the rest of the line, so it may contain spaces. A second line for the
            // same field replaces the first.
            std::getline(in, value);
            book.info[field] = value.empty() ? value : value.substr(1);
        } else if (word == "COVER") {
            in >> book.cover;
        } else if (word == "XML") {
            in >> book.xmlParts >> book.xmlFailures;
        }
    }
    return book;
}

// sha256sum prints the 64 hex digits first and the file name after them, so the first 64
// characters are the hash. The path goes to the shell in single quotes and must not contain one
// itself.
std::string Sha256(const std::string& path)
{
    int status = -1;
    const std::string out = RunCommand("sha256sum '" + path + "'", &status);
    return out.substr(0, 64);
}

// Options for a small page, so that even the short test books run over several pages, which the
// page range and outline checks need. Everything not set here keeps the default of ConvertOptions.
std::unique_ptr<ConvertOptions> SmallPages(int32_t subset, int32_t version)
{
    auto options = std::make_unique<ConvertOptions>();
    options->QUIRFileType = subset;
    options->QUIRVersion = version;
    options->PageSizeWidth = 105.0f;
    options->PageSizeHeight = 148.0f;
    options->FONTSIZE = 12.0f;
    return options;
}

// The kernel's outline as the book carries it, "<page> <title>": entries
// without a page are left out with their children.
std::vector<std::string> ExpectedOutline(const KernelBook& kernel, int last)
{
    // Takes the last page to keep and relies on parents coming before children. With last = 3, the
    // entries "0 2 A", "0 5 B", "1 3 C", "0 3 D" give "2 A" and "3 D": B lies past the end, and C
    // goes with it although its own page is inside.
    std::vector<std::string> expected;
    // Depth of the entry dropped last, or -1 while nothing is being skipped.
    int skipBelow = -1;
    for (const std::string& entry : kernel.outline) {
        std::istringstream in(entry);
        int depth = 0, page = 0;
        in >> depth >> page;
        if (skipBelow >= 0 && depth > skipBelow)
            continue;
        // An entry at the same depth as the dropped one, or further out, ends the skipping and is
        // then judged by its own page.
        skipBelow = -1;
        if (page == 0 || page > last) {
            skipBelow = depth;
            continue;
        }
        // getline keeps the space before the title, so no separator is added below.
        std::string title;
        std::getline(in, title);
        expected.push_back(std::to_string(page) + title);
    }
    return expected;
}

// Gives each test a folder of freshly made books, an initialised library and a recorder for the
// messages and page events of its conversions. The helpers either convert a book by its bare name
// inside that folder or take full paths; both end in ConvertRecorded.
class EpubEngineTest : public CoreTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the script below writes into its m_folder.
        CoreTest::SetUp();
        InitQUIRCoreDLL();
        int status = -1;
        const std::string out = CopyScriptFixtures("conversion-core/tests/epub/make_epub.py", m_folder, &status);
        ASSERT_EQ(status, 0) << out;
    }
    void TearDown() override
    {
        // The reverse of SetUp: the library is shut down before the base class cleans up.
        DestroyQUIRCoreDLL();
        CoreTest::TearDown();
    }

    // Takes the name without extension and writes name.quir beside name.epub, so a second
    // conversion of the same book in one test uses the same output path.
    int Convert(const std::string& name, ConvertOptions* options, int32_t first = 1, int32_t last = -1,
                int32_t firstNumber = 1, CZulEstimateEngine* sink = nullptr)
    {
        return ConvertPath(Path(name + ".epub"), Path(name + ".quir"), options, first, last, firstNumber, sink);
    }

    int ConvertPath(const std::string& source, const std::string& output, ConvertOptions* options, int32_t first = 1,
                    int32_t last = -1, int32_t firstNumber = 1, CZulEstimateEngine* sink = nullptr)
    {
        return ConvertRecorded(source, output, options, first, last, firstNumber, sink, recorder);
    }
    std::string Messages() const { return recorder.Listing(); }
    bool HasErrorMessage() const { return recorder.HasError(); }

    // Converts the book at `path` and checks it against the kernel's own
    // pagination: page count, each page's text, the outline, valid XML;
    // pages 1 to `last` (-1: all).
    EpubBook ConvertLikeTheKernel(const std::string& path, ConvertOptions* options, int32_t last = -1)
    {
        // The same options object serves the kernel and the conversion, so both lay out with equal
        // settings. The checks are EXPECT ones because ASSERT cannot be used in a function that
        // returns a value; the book is returned even after a failure.
        const KernelBook kernel = PaginateInKernel(U16(path), options);
        EXPECT_FALSE(kernel.pages.empty()) << path;
        const std::string output = path + ".quir";
        EXPECT_EQ(ConvertPath(path, output, options, 1, last), 0) << Messages();
        EpubBook book = ReadEpubBook(output);
        EXPECT_TRUE(book.read) << book.output;
        // A limit beyond the end is cut to the book's length: with last = 24, a book of 10 pages
        // is expected to give 10.
        const size_t count = last == -1 ? kernel.pages.size() : std::min<size_t>(last, kernel.pages.size());
        EXPECT_EQ(book.pages.size(), count);
        // The smaller of the two counts, because a wrong page count above does not stop the
        // function and the index must stay inside both lists.
        for (size_t k = 0; k < std::min(book.pages.size(), count); ++k)
            EXPECT_EQ(U8(Visible(book.pages[k])), U8(Visible(kernel.pages[k]))) << "page " << k + 1;
        // Passing the page count as the last page also removes entries that point behind a
        // shortened range.
        EXPECT_EQ(book.outline, ExpectedOutline(kernel, static_cast<int>(count)));
        EXPECT_EQ(book.xmlFailures, 0) << book.output;
        std::remove(output.c_str());
        return book;
    }

    // Makes the books of make_epub.py's `kind` ("library", "pandoc"); false
    // when the tool that writes them is missing.
    bool MakeBooks(const char* kind)
    {
        // The kind is put into the command without quotes, so "long 25 padded" reaches the script
        // as three arguments. The folder is quoted and stays one.
        int status = -1;
        const std::string out = RunCommand("/usr/bin/python3 '" DRAVO_SOURCE_DIR
                                           "/conversion-core/tests/epub/make_epub.py' '" + m_folder + "' " + kind +
                                               " 2>&1",
                                           &status);
        // Exit code 2 is the script's answer for a missing tool and lets the caller skip its test;
        // any other failure is reported as an error.
        EXPECT_TRUE(status == 0 || WEXITSTATUS(status) == 2) << out;
        return status == 0;
    }

    CallbackRecorder recorder;
};

// The page of the kernel's outline entry with this title.
int KernelPageOf(const KernelBook& kernel, const std::string& title)
{
    // Compares the end of each entry, since depth and page stand in front of the title: "0 5
    // Chapter 3" ends in "Chapter 3", and the number after the first space is 5. The first match
    // in outline order wins, so the titles asked for must not be the ending of an earlier entry.
    for (const std::string& entry : kernel.outline)
        if (entry.size() > title.size() && entry.compare(entry.size() - title.size(), title.size(), title) == 0)
            return std::atoi(entry.c_str() + entry.find(' ') + 1);
    // The same value an entry without a target has, so 0 means that no page is known.
    return 0;
}

TEST_F(EpubEngineTest, StyledBookInEverySubsetAndVersionFollowsTheKernel)
{
    const struct {
        int32_t subset;
        int32_t version;
    } cases[] = {{0, 0}, {0, 2}, {2, 0}, {2, 2}, {3, 1}, {3, 2}};  // subset M has no version 1.0
    for (const auto& c : cases) {
        SCOPED_TRACE("subset " + std::to_string(c.subset) + " version " + std::to_string(c.version));
        auto options = SmallPages(c.subset, c.version);
        const KernelBook kernel = PaginateInKernel(WidePath("styled.epub"), options.get());
        ASSERT_GT(kernel.pages.size(), 3u);
        ASSERT_EQ(Convert("styled", options.get()), 0) << Messages();
        const EpubBook book = ReadEpubBook(Path("styled.quir"));
        ASSERT_TRUE(book.read) << book.output;
        // ASSERT and not EXPECT: the loop below indexes both lists with the kernel's count.
        ASSERT_EQ(book.pages.size(), kernel.pages.size());
        for (size_t k = 0; k < kernel.pages.size(); ++k)
            EXPECT_EQ(U8(Visible(book.pages[k])), U8(Visible(kernel.pages[k]))) << "page " << k + 1;
        EXPECT_EQ(book.xmlFailures, 0) << book.output;
        // This has to hold in each round of the loop, so the recorder must start empty for every
        // conversion and not add up over the cases.
        EXPECT_EQ(static_cast<size_t>(recorder.pageEvents.size()), kernel.pages.size());

        // The outline is the NCX tree with the kernel's pages.
        std::vector<std::string> expected;
        for (const char* title : {"Chapter 1", "Section 1.1", "Chapter 2", "Section 2.1", "Chapter 3", "Section 3.1"})
            expected.push_back(std::to_string(KernelPageOf(kernel, title)) + " " + title);
        EXPECT_EQ(book.outline, expected);

        // The SVG rectangle and circle are drawn.
        EXPECT_GE(book.paths, 2);
        EXPECT_EQ(book.info.at("Title"), "The Styled Book");
        EXPECT_EQ(book.info.at("Author"), "Ada Writer");
        EXPECT_EQ(book.info.at("Subject"), "Testing");

        // Images: PNG and JPEG as stored in subset Full, GIF as PNG; subset A re-encodes.
        ASSERT_EQ(book.images.size(), 3u) << book.output;
        int status = -1;
        // Unpacks the two pictures from the source book, so that their hashes can be compared with
        // the image data found in the converted file.
        RunCommand("cd '" + m_folder + "' && unzip -o -q styled.epub OEBPS/a.png OEBPS/b.jpg", &status);
        const std::string png = Sha256(Path("OEBPS/a.png")), jpeg = Sha256(Path("OEBPS/b.jpg"));
        // Joined into one text so that the checks don't depend on the order in which the images
        // are listed.
        const std::string joined = book.images[0] + "\n" + book.images[1] + "\n" + book.images[2];
        // Re-encoded data has another hash, so neither source hash may turn up. In the other
        // subsets the hash must be there together with its format, which shows the bytes were
        // carried over unchanged.
        if (c.subset == 2) {
            EXPECT_EQ(joined.find(png), std::string::npos);
            EXPECT_EQ(joined.find(jpeg), std::string::npos);
        } else {
            EXPECT_NE(joined.find("png PNG " + png), std::string::npos) << joined;
            EXPECT_NE(joined.find("jpg JPEG " + jpeg), std::string::npos) << joined;
        }
        EXPECT_EQ(joined.find("GIF"), std::string::npos) << joined;
        EXPECT_EQ(joined.find("?"), std::string::npos) << joined;

        // The internal link reaches chapter 3's page; web links stay out of subset A.
        const std::string goTo = "goto " + std::to_string(KernelPageOf(kernel, "Chapter 3"));
        EXPECT_TRUE(std::any_of(book.links.begin(), book.links.end(), [&](const std::string& l) {
            return l.find(goTo) != std::string::npos;
        })) << book.output;
        const bool web = std::any_of(book.links.begin(), book.links.end(),
                                     [](const std::string& l) { return l.find("http://example.org/") != std::string::npos; });
        EXPECT_EQ(web, c.subset != 2);

        if (c.subset == 2) {
            ASSERT_FALSE(book.fonts.empty());
            // Each font must be embedded, and its line must end right after "missing=", so that no
            // character is listed as lacking. The check needs that field to be present and to be
            // the last one on the line.
            for (const std::string& font : book.fonts) {
                EXPECT_NE(font.find("embedded=1"), std::string::npos) << font;
                EXPECT_EQ(font.substr(font.find("missing=")), "missing=") << font;
            }
        }
    }
}

TEST_F(EpubEngineTest, ChineseBookKeepsItsTextAndPunctuation)
{
    for (int32_t subset : {0, 2}) {
        SCOPED_TRACE(subset);
        auto options = SmallPages(subset, 2);
        const KernelBook kernel = PaginateInKernel(WidePath("chinese.epub"), options.get());
        ASSERT_FALSE(kernel.pages.empty());
        ASSERT_EQ(Convert("chinese", options.get()), 0);
        const EpubBook book = ReadEpubBook(Path("chinese.quir"));
        ASSERT_TRUE(book.read) << book.output;
        ASSERT_EQ(book.pages.size(), kernel.pages.size());
        for (size_t k = 0; k < kernel.pages.size(); ++k)
            EXPECT_EQ(U8(Visible(book.pages[k])), U8(Visible(kernel.pages[k])));
        // Searched in the text with its spaces still in, so the colon, the opening quote and the
        // two characters after it must stand directly next to each other.
        EXPECT_NE(U8(book.pages[0]).find("：“明天"), std::string::npos);
        EXPECT_EQ(book.info.at("Title"), "中文书");
    }
}

TEST_F(EpubEngineTest, PageRangeMapsOutlineAndLinksToOutputPages)
{
    auto options = SmallPages(0, 2);
    const KernelBook kernel = PaginateInKernel(WidePath("styled.epub"), options.get());
    const int count = static_cast<int>(kernel.pages.size());
    ASSERT_GT(count, 3);
    // With a book of 10 pages the cases give 10, 9, 9 and 8 pages: the whole book, from page 2 to
    // the end, the same with an end far past the last page, and pages 2 to 9.
    const struct {
        int32_t first, last;
        int pages;
    } cases[] = {{1, -1, count}, {2, -1, count - 1}, {2, 99, count - 1}, {2, count - 1, count - 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        ASSERT_EQ(Convert("styled", options.get(), c.first, c.last), 0);
        const EpubBook book = ReadEpubBook(Path("styled.quir"));
        ASSERT_TRUE(book.read) << book.output;
        ASSERT_EQ(static_cast<int>(book.pages.size()), c.pages);
        EXPECT_EQ(U8(Visible(book.pages[0])), U8(Visible(kernel.pages[c.first - 1])));
        // The last kernel page really converted, with -1 and an end past the book both brought
        // down to the page count.
        const int last = c.last == -1 || c.last > count ? count : c.last;
        for (const std::string& entry : book.outline) {
            const int page = std::atoi(entry.c_str());
            EXPECT_GE(page, 1) << entry;
            EXPECT_LE(page, c.pages) << entry;
            const std::string title = entry.substr(entry.find(' ') + 1);
            // Output pages count from 1 whatever the range: with first = 2, a chapter on kernel
            // page 5 must be listed on page 4.
            EXPECT_EQ(page, KernelPageOf(kernel, title) - c.first + 1) << entry;
        }
        // Every entry of the kernel inside the range is there.
        size_t inside = 0;
        for (const std::string& entry : kernel.outline) {
            // The page stands after the first space. Only entries whose depth digit is 0 are
            // counted below, since a section inside the range is missing whenever its chapter lies
            // outside.
            const int page = std::atoi(entry.c_str() + entry.find(' ') + 1);
            // Children of an entry left out go with it.
            inside += page >= c.first && page <= last && entry[0] == '0' ? 1 : 0;
        }
        // The converted outline carries no depth, so chapters are told from sections by their
        // titles.
        size_t topLevel = 0;
        for (const std::string& entry : book.outline)
            topLevel += entry.find("Chapter") != std::string::npos ? 1 : 0;
        EXPECT_EQ(topLevel, inside);
        for (const std::string& link : book.links)
            if (link.find("goto") != std::string::npos) {
                // Steps over "goto" and the space after it, five characters, to the page number.
                const int target = std::atoi(link.c_str() + link.find("goto") + 5);
                EXPECT_GE(target, 1) << link;
                EXPECT_LE(target, c.pages) << link;
            }
    }
}

TEST_F(EpubEngineTest, ProgressPhasesAndMessagesInTheChosenLanguage)
{
    const struct {
        const char* language;
        const char* pages;
        const char* page;  // with the page number after it
        const char* pageEnd;
    } cases[] = {{"ENU", "Generating pages...", "Generating page ", ""},
                 {"CHS", "正在生成页面...", "正在生成第", "页"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The language is written before the conversion starts, so that the run about to be
        // recorded picks it up.
        WriteSysParam(std::string("[LanguageVersion]\r\nLanguage=") + c.language + "\r\n");
        auto options = SmallPages(0, 2);
        const KernelBook kernel = PaginateInKernel(WidePath("styled.epub"), options.get());
        RecordingSink sink;
        ASSERT_EQ(Convert("styled", options.get(), 1, -1, 1, &sink), 0);
        ASSERT_FALSE(sink.calls.empty());
        // Looked for anywhere among the sink's calls, so its place relative to other calls is not
        // checked.
        EXPECT_NE(std::find(sink.calls.begin(), sink.calls.end(), "phases 2 10 20"), sink.calls.end())
            << sink.calls.front();
        EXPECT_FALSE(sink.fractions.empty());
        for (float f : sink.fractions) {
            EXPECT_GE(f, 0.0f);
            EXPECT_LE(f, 1.0f);
        }
        // "Generating pages" once, then each page's message in order, as page
        // messages; the texts come in the system's code page.
        std::vector<std::string> expected = {Gbk(c.pages)};
        for (size_t page = 1; page <= kernel.pages.size(); ++page)
            expected.push_back(Gbk(c.page + std::to_string(page) + c.pageEnd));
        // Messages other than the expected ones are passed over, but the matching ones keep their
        // order and repeats. The comparison at the end therefore fails on a missing page, a
        // swapped pair or a message sent twice.
        std::vector<std::string> texts;
        for (const RecordedMessage& m : recorder.messages)
            if (std::find(expected.begin(), expected.end(), m.text) != expected.end()) {
                texts.push_back(m.text);
                EXPECT_EQ(m.kind, m.text == expected.front() ? QUIR_MESSAGE_STATUS : QUIR_MESSAGE_PAGE) << m.text;
            }
        EXPECT_EQ(texts, expected) << Messages();
    }
}

TEST_F(EpubEngineTest, BadBooksGiveACodeAndAMessage)
{
    WriteFile(Path("notzip.epub"), "This is plain text, not an archive.\n");
    const std::string styled = ReadFile(Path("styled.epub"));
    // A ZIP archive keeps its central directory at the end, so the first half of the file has lost
    // it.
    WriteFile(Path("truncated.epub"), styled.substr(0, styled.size() / 2));
    const struct {
        const char* name;
        int32_t code;
    } cases[] = {{"notzip", QUIR_E_EPUB_BOOK},
                 {"truncated", QUIR_E_EPUB_BOOK},
                 {"nospine", QUIR_E_EPUB_BOOK},
                 {"broken", QUIR_E_EPUB_NO_PAGE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = SmallPages(0, 2);
        const int code = Convert(c.name, options.get());
        EXPECT_NE(code, 0);
        // The no-page code is accepted in place of the book code, as a damaged book may be noticed
        // only once no page comes out of it. An error message is needed in both cases, and no
        // output file may remain.
        EXPECT_TRUE(code == c.code || code == QUIR_E_EPUB_NO_PAGE) << code;
        EXPECT_TRUE(HasErrorMessage());
        EXPECT_FALSE(FileExists(Path(std::string(c.name) + ".quir")));
    }
}

TEST_F(EpubEngineTest, ImageBombAndObfuscatedFontLeaveTheRestOfTheBook)
{
    for (int32_t subset : {0, 2}) {
        SCOPED_TRACE(subset);
        for (const char* name : {"bomb", "obfuscated"}) {
            SCOPED_TRACE(name);
            auto options = SmallPages(subset, 2);
            ASSERT_EQ(Convert(name, options.get()), 0);
            const EpubBook book = ReadEpubBook(Path(std::string(name) + ".quir"));
            ASSERT_TRUE(book.read) << book.output;
            ASSERT_FALSE(book.pages.empty());
            // The conversion has to succeed and the first page has to carry readable text; the
            // damaged or unusual part alone must not cost the reader the book.
            EXPECT_FALSE(Visible(book.pages[0]).empty());
            if (subset == 2) {
                for (const std::string& font : book.fonts)
                    EXPECT_NE(font.find("embedded=1"), std::string::npos) << font;
            }
        }
    }
}

// A book image drawn by several pages at one size is stored in the public
// resources; one drawn once, or linked (the link lives on the picture),
// stays in its page's resources. The engine writes each page before it
// draws the next, so the first page keeps its own copy: a picture is
// stored at most twice (six items where nine were).
TEST_F(EpubEngineTest, ImagesDrawnBySeveralPagesAreStoredOnce)
{
    for (int32_t subset : {0, 2}) {
        SCOPED_TRACE(subset);
        auto options = SmallPages(subset, 2);
        ASSERT_EQ(Convert("logo", options.get()), 0) << Messages();
        int status = -1;
        // The figures add up: 2 public pictures and 2, 0, 1 and 1 local ones on the four pages
        // make the 6 items. Each expected line ends in a line break, so that a count such as 2
        // cannot match the start of 20.
        const std::string listing =
            ReadBookWith({"conversion-core/tests/pdf/shared_pictures.py"}, Path("logo.quir"), "", &status, false);
        ASSERT_EQ(status, 0) << listing;
        // The logo and the mark are public from the second page on; the third
        // chapter's own picture and the fourth chapter's linked logo are
        // their pages' own.
        for (const char* line : {"PUBLIC 2\n", "LOCAL 1 2\n", "LOCAL 2 0\n", "LOCAL 3 1\n", "LOCAL 4 1\n", "ITEMS 6\n"})
            EXPECT_NE(listing.find(line), std::string::npos) << line << listing;
        const EpubBook book = ReadEpubBook(Path("logo.quir"));
        EXPECT_TRUE(book.read) << book.output;
        EXPECT_EQ(book.xmlFailures, 0) << book.output;
    }
}

TEST_F(EpubEngineTest, EpubStructureHasParagraphsAndPieces)
{
    for (int32_t subset : {0, 3}) {
        SCOPED_TRACE(subset);
        auto options = SmallPages(subset, 2);
        // Set before the kernel run, so that the reference and the conversion see the same
        // options.
        options->EPUBSegmenta = 1;
        const KernelBook kernel = PaginateInKernel(WidePath("styled.epub"), options.get());
        ASSERT_EQ(Convert("styled", options.get()), 0) << Messages();
        const EpubBook book = ReadEpubBook(Path("styled.quir"));
        ASSERT_TRUE(book.read) << book.output;
        EXPECT_EQ(book.xmlFailures, 0);
        ASSERT_EQ(book.pages.size(), kernel.pages.size());
        // The structured output must hold the same text as the kernel's pages; grouping it into
        // paragraphs and pieces may not lose or reorder characters.
        for (size_t k = 0; k < kernel.pages.size(); ++k)
            EXPECT_EQ(U8(Visible(book.pages[k])), U8(Visible(kernel.pages[k]))) << "page " << k + 1;
        int status = -1;
        const std::string dump =
            ReadBookWith({"conversion-core/tests/text/text_book.py"}, Path("styled.quir"), " --dump", &status);
        ASSERT_EQ(status, 0) << dump;
        for (const char* name : {"文章1", "节1", "段落1", "段落2", "片段1", "块1", "块2"})
            EXPECT_NE(dump.find(name), std::string::npos) << name;
        // Evenly spaced characters with extra room form one code with CharSpace.
        EXPECT_NE(dump.find("CharSpace=\""), std::string::npos);
        // The SVG rectangle is a closed path of lines, the circle four curves.
        EXPECT_NE(dump.find(" L "), std::string::npos);
        EXPECT_NE(dump.find(" C <"), std::string::npos);
        const size_t curve = dump.find(" B ");
        ASSERT_NE(curve, std::string::npos);
        EXPECT_NE(dump.find(" B ", dump.find(" B ", dump.find(" B ", curve + 1) + 1) + 1), std::string::npos);
    }
}

// A structured book of a few hundred pages: its pages flushed as they finish
// and its structure written as it grows. Every page as the kernel paginates
// it, the outline on its pages, and fragments and pieces that name the
// book's own pages and blocks, a piece on every page. The same book padded to
// the size of a long one, which the kernel streams (documents parsed one at a
// time, pages read back from its spill and released once drawn), converts to
// the same pages, outline and structure.
TEST_F(EpubEngineTest, LongStructuredBookFollowsTheKernel)
{
    // One run of the script writes both long.epub and long_padded.epub, the same content with 25
    // repeats.
    ASSERT_TRUE(MakeBooks("long 25 padded"));
    auto options = SmallPages(3, 2);
    options->EPUBSegmenta = 1;
    std::vector<std::string> summaries;
    std::vector<EpubBook> books;
    for (const char* name : {"long", "long_padded"}) {
        SCOPED_TRACE(name);
        const KernelBook kernel = PaginateInKernel(WidePath(std::string(name) + ".epub"), options.get());
        ASSERT_GE(kernel.pages.size(), 200u);
        ASSERT_EQ(Convert(name, options.get()), 0) << Messages();
        const std::string output = Path(std::string(name) + ".quir");
        EpubBook book = ReadEpubBook(output);
        ASSERT_TRUE(book.read) << book.output;
        EXPECT_EQ(book.xmlFailures, 0);
        ASSERT_EQ(book.pages.size(), kernel.pages.size());
        for (size_t k = 0; k < kernel.pages.size(); ++k)
            EXPECT_EQ(U8(Visible(book.pages[k])), U8(Visible(kernel.pages[k]))) << "page " << k + 1;
        EXPECT_EQ(book.outline, ExpectedOutline(kernel, static_cast<int>(kernel.pages.size())));
        int status = -1;
        const std::string check = ReadBookWith({"conversion-core/tests/structure_book.py"}, output, "", &status);
        ASSERT_EQ(status, 0) << check;
        int pages = 0, paragraphs = 0, withPieces = 0;
        // The starred fields are matched but neither stored nor counted, so a complete match
        // returns 3.
        ASSERT_EQ(std::sscanf(check.c_str(),
                              "PAGES %d PARAGRAPHS %d FRAGMENTS %*d PIECES %*d BLOCKS %*d PAGES_WITH_PIECES %d", &pages,
                              &paragraphs, &withPieces),
                  3)
            << check;
        EXPECT_EQ(pages, static_cast<int>(kernel.pages.size()));
        EXPECT_EQ(withPieces, pages);
        // Each repeat has four chapters of a heading and 14 or 15 paragraphs, a heading and a note, or six paragraphs.
        EXPECT_GE(paragraphs, 25 * (3 * 17 + 7));
        summaries.push_back(check);
        books.push_back(std::move(book));
    }
    // Stops here if a round was cut short, since both entries are indexed below.
    ASSERT_EQ(books.size(), 2u);
    // Compares the whole summary text, so the fragment, piece and block counts that the scan above
    // skipped must agree as well.
    EXPECT_EQ(summaries[1], summaries[0]);
    EXPECT_EQ(books[1].pages, books[0].pages);
    EXPECT_EQ(books[1].outline, books[0].outline);
    EXPECT_EQ(books[1].fonts, books[0].fonts);
    EXPECT_EQ(books[1].links, books[0].links);
    EXPECT_EQ(books[1].info, books[0].info);
    EXPECT_EQ(books[1].paths, books[0].paths);
}

// A streamed book's conversion killed mid-way leaves its package folder and
// nothing else: the kernel's page spill has no name. The next run in the same
// working folder removes the folder.
TEST_F(EpubEngineTest, StreamedBookKilledMidWayLeavesNoSpill)
{
    ASSERT_TRUE(MakeBooks("long 25 padded"));
    const std::string work = Path("work");
    ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
    // Reads the working folder afresh at each call. The order of the names is unspecified, which
    // doesn't matter while at most one is expected.
    const auto entries = [&work]() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(work))
            names.push_back(entry.path().filename().string());
        return names;
    };
    // Calls the public entry point directly, because this test has to choose the working folder.
    // The paths are named variables as params holds only raw pointers to them, which must stay
    // valid until the call returns.
    const auto convert = [this](const std::string& name) {
        auto options = SmallPages(3, 2);
        options->EPUBSegmenta = 1;
        const std::u16string source = WidePath(name + ".epub"), output = WidePath(name + ".quir");
        const std::u16string folder = WidePath("work");
        ConvertParams params{};
        params.SourcePath = source.c_str();
        params.FirstPage = 1;
        params.LastPage = -1;
        params.OutputPath = output.c_str();
        params.FirstPageNumber = 1;
        params.LastPageNumber = -1;
        params.WorkingFolder = folder.c_str();
        params.Options = options.get();
        return ConvertFileToQUIR(&params);
    };
    // The conversion runs in a child process so that it can be killed without ending the test
    // program. The child leaves through _exit, which skips the fixture's TearDown and the exit
    // handlers; otherwise it would clean up the folder the parent is still watching.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        convert("long_padded");
        ::_exit(0);
    }
    // Killed while the book is laid out and drawn: its package folder is made first.
    std::string left;
    // Polls every 2 ms, for at least 20 seconds in all, until the child's package folder shows up.
    for (int wait = 0; wait < 10000 && left.empty(); ++wait) {
        for (const std::string& name : entries())
            if (name.rfind("~XDAPAC", 0) == 0)
                left = name;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Lets the child get well into its work before the kill. The padded book has to be long enough
    // to be still converting after this half second; the signal check below fails if it isn't.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The asserts wait until the child has been killed and collected, so a failure here leaves no
    // process running behind the test.
    ASSERT_FALSE(left.empty()) << "the killed run made no package folder";
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    EXPECT_FALSE(std::filesystem::exists(Path("long_padded.quir")));
    // Exactly the one package folder: any other name would be a file the kernel left behind.
    EXPECT_EQ(entries(), std::vector<std::string>{left});

    // A short book in the same working folder. Afterwards the folder must be empty, so this run
    // has to remove the killed run's leftovers and its own.
    EXPECT_EQ(convert("styled"), 0);
    EXPECT_TRUE(std::filesystem::exists(Path("styled.quir")));
    EXPECT_EQ(entries(), std::vector<std::string>{}) << "the killed run's folder and this run's are gone";
}

TEST_F(EpubEngineTest, LibraryBookCarriesItsCoverAndMetadata)
{
    if (!MakeBooks("library"))
        GTEST_SKIP() << "python3-ebooklib is not installed";
    int status = -1;
    // The hash comes from the cover inside the source book, the reference for the checks in both
    // subsets.
    RunCommand("cd '" + m_folder + "' && unzip -o -q library.epub EPUB/cover.jpg", &status);
    ASSERT_EQ(status, 0);
    const std::string cover = Sha256(Path("EPUB/cover.jpg"));
    for (int32_t subset : {0, 2}) {
        SCOPED_TRACE(subset);
        auto options = SmallPages(subset, 2);
        const EpubBook book = ConvertLikeTheKernel(Path("library.epub"), options.get());
        // A missing field is compared as an empty string, since at() would throw and end the test
        // without a useful message.
        EXPECT_EQ(book.info.count("Title") ? book.info.at("Title") : "", "The Library Book");
        EXPECT_EQ(book.info.count("Author") ? book.info.at("Author") : "", "Grace Author");
        EXPECT_EQ(book.info.count("Subject") ? book.info.at("Subject") : "", "Catalogues");
        EXPECT_EQ(book.cover, cover) << book.output;
        // The cover page comes first and shows the cover picture.
        ASSERT_FALSE(book.images.empty()) << book.output;
        // rfind at position 0 tests the start of the line. The space after the 1 keeps page 10
        // from passing as page 1.
        EXPECT_EQ(book.images[0].rfind("1 ", 0), 0u) << book.images[0];
        // The cover entry must match the source bytes in both subsets, but the picture drawn on
        // the page only in subset 0.
        if (subset == 0) {
            EXPECT_NE(book.images[0].find("jpg JPEG " + cover), std::string::npos) << book.images[0];
        }
    }
}

TEST_F(EpubEngineTest, PandocBooksFollowTheKernel)
{
    if (!MakeBooks("pandoc"))
        GTEST_SKIP() << "pandoc is not installed";
    const std::string picture = Sha256(Path("picture.png"));
    const struct {
        const char* name;
        const char* title;
        const char* author;
        const char* subject;
    } books[] = {{"pandoc_en", "The Pandoc Book", "Ivy Writer", "Conversion"},
                 {"pandoc_zh", "潘多克之书", "作者甲", "测试"}};
    const struct {
        int32_t subset;
        int32_t version;
    } kinds[] = {{0, 0}, {0, 2}, {2, 2}, {3, 1}};
    for (const auto& b : books)
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(b.name) + " subset " + std::to_string(k.subset) + " version " +
                         std::to_string(k.version));
            auto options = SmallPages(k.subset, k.version);
            const EpubBook book = ConvertLikeTheKernel(Path(std::string(b.name) + ".epub"), options.get());
            EXPECT_FALSE(book.outline.empty());
            EXPECT_EQ(book.info.count("Title") ? book.info.at("Title") : "", b.title);
            EXPECT_EQ(book.info.count("Author") ? book.info.at("Author") : "", b.author);
            EXPECT_EQ(book.info.count("Subject") ? book.info.at("Subject") : "", b.subject);
            if (std::string(b.name) == "pandoc_en") {
                ASSERT_EQ(book.images.size(), 1u) << book.output;
                // Compares two truth values: the source picture's hash must be present in subsets
                // 0 and 3 and absent in subset 2. Only the English book is checked for its
                // picture.
                EXPECT_EQ(book.images[0].find(picture) != std::string::npos, k.subset != 2) << book.images[0];
            }
        }
}

// The EPUB books Debian packages (live-manual-epub, ubuntu-packaging-guide-epub),
// their first pages: they take seconds each, run by the CTest entry
// quircore_epub_debian, which sets DRAVO_CONVERT_DEBIAN.
TEST_F(EpubEngineTest, DebianBooksFollowTheKernel)
{
    if (!std::getenv("DRAVO_CONVERT_DEBIAN"))
        GTEST_SKIP() << "run by the CTest entry quircore_epub_debian";
    std::vector<std::string> paths;
    // With the error code passed in, a folder that doesn't exist gives an empty range instead of
    // an exception, so either package may be missing.
    std::error_code ec;
    for (const char* folder : {"/usr/share/doc/live-manual/epub", "/usr/share/doc/ubuntu-packaging-guide-epub"})
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().extension() == ".epub")
                paths.push_back(entry.path().string());
    if (paths.empty())
        GTEST_SKIP() << "live-manual-epub and ubuntu-packaging-guide-epub are not installed";
    // Directory order is unspecified; sorting gives the same order of books on each run.
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // ConvertLikeTheKernel writes its output beside the source, so the book is first copied
        // out of the system folder into the test's own.
        const std::string copy = Path(std::filesystem::path(path).filename().string());
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << ec.message();
        auto options = SmallPages(0, 2);
        const EpubBook book = ConvertLikeTheKernel(copy, options.get(), 24);
        std::filesystem::remove(copy, ec);
        // The count is tested first, so at() is reached only when the title exists. These books'
        // titles are not fixed here; the title just has to be there and not be empty.
        EXPECT_FALSE(book.info.count("Title") == 0 || book.info.at("Title").empty()) << book.output;
    }
}

}  // namespace
