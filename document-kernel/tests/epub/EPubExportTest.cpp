// The EPUB export of the example's subset M books through a recording
// sink: the style sheet, chapters by paragraph range and by structure node,
// the objects a range uses, and the answers to bad requests. The chapters,
// sheet and pictures are packed into an EPUB 3 container and checked by
// epubcheck, xmllint and identify, and their text against the structure
// the book's XML holds (epub_check.py): the book's paragraphs, then the
// objects of each page in ID order.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "ExampleBooks.h"
#include "RecordingSink.h"
#include "StructureOracle.h"
#include "api/KernelObjects.h"
#include "epub/EPubHelper.h"
#include "fonts/FontCache.h"
#include "parts/DocumentObject.h"
#include "parts/FileObject.h"
#include "parts/PageAccessScope.h"
#include "parts/StructureItems.h"
#include "reflow/PageContext.h"
#include "reflow/XhtmlWriter.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "zem/ZemEPub.h"

namespace {

// A null result and a null text both read as empty, so callers can compare without a check of
// their own.
std::u16string TextOf(const EPubExportResult* result) { return result && result->text ? result->text : u""; }

// Makes the example books once for the suite and keeps those that pass the subset and version
// test; each test then opens the ones it needs. An empty list makes the tests skip instead of
// fail.
class EPubExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::error_code error;
        folder = platform::CreateTempFolder("", "quirepub", error);
        for (const SavedBook& book : MakeExampleBooks(folder))
            if (book.subset == 8 && book.version >= 0x101)
                books.push_back(book);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }

    bool Open(const SavedBook& book)
    {
        // The previous helper is destroyed before file is handed over for the next book, so it
        // does not outlast the document it was made for.
        helper.reset();
        IQuirDocument* view = OpenSavedDocument(file, book);
        if (!view)
            return false;
        IZemEPubHelper* made = nullptr;
        if (zem::CreateEPubHelper(view, &made) != 0)
            return false;
        helper.reset(made);
        document = static_cast<CQuirDocument*>(view);
        return true;
    }

    // Export with the result kept for the test; the code.
    int32_t Export(EPubExportRequest request, EPubExportResult** out)
    {
        *out = nullptr;
        // The request is a by-value copy, which lets callers write it as a braced list. The caller
        // must give the result back with FreeResult.
        return helper->Export(&request, out);
    }

    // Exports the paragraphs from first up to but not including end, where -1 means to the last
    // one. The text is copied before the result is freed, so the returned string stands on its
    // own.
    std::u16string Xhtml(IZemEPubSink* sink, int32_t first, int32_t end)
    {
        EPubExportResult* result = nullptr;
        EXPECT_EQ(Export({EPUB_EXPORT_RANGE_XHTML, 0, sink, 0, first, end}, &result), 0);
        std::u16string text = TextOf(result);
        helper->FreeResult(result);
        return text;
    }

    static inline std::string folder;
    static inline std::vector<SavedBook> books;
    // Declared before helper so that it is destroyed after it: members go in reverse order.
    std::unique_ptr<CQuirFile> file;
    std::unique_ptr<IZemEPubHelper> helper;
    CQuirDocument* document = nullptr;
};

void WriteUtf8(const std::string& path, const std::u16string& text)
{
    std::ofstream out(path, std::ios::binary);
    // Text that does not convert to UTF-8 leaves an empty file.
    out << platform::Utf16ToUtf8(text).value_or("");
}

// Paragraph units over the book's pages, loaded on first use.
class UnitParagraphs final : public IQuirParagraphSource {
public:
    // Both the units and the scope are borrowed and must outlive this object.
    UnitParagraphs(std::vector<std::unique_ptr<CQuirParagraphUnit>>& units, CQuirPageAccessScope* scope)
        : m_units(units), m_scope(scope)
    {
    }
    CQuirReflowItemList* GetParagraphItems(int32_t index) override
    {
        // An index out of range throws here; a negative one turns into a huge size_t and throws as
        // well.
        CQuirParagraphUnit& unit = *m_units.at(size_t(index));
        if (!unit.GetItems())
            unit.LoadItems(m_scope, 1);
        return unit.GetItems();
    }

private:
    std::vector<std::unique_ptr<CQuirParagraphUnit>>& m_units;
    CQuirPageAccessScope* m_scope;
};

// The book's own story in chapters of three paragraphs through the helper,
// with its style sheet; then one chapter per page over all its objects
// (pictures among them) written by the paragraph writer itself. The last
// book is packed and checked; the others only export.
TEST_F(EPubExportTest, ExportedBooksPassTheEpubChecksAndHoldTheStoryText)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    const std::string source = DRAVO_SOURCE_DIR;
    const std::string bin = DRAVO_BIN_DIR;
    for (size_t bookIndex = 0; bookIndex < books.size(); ++bookIndex) {
        const SavedBook& book = books[bookIndex];
        const bool packed = bookIndex + 1 == books.size();
        ASSERT_TRUE(Open(book)) << book.path;
        const std::string out = folder + "/epub" + std::to_string(bookIndex);
        std::filesystem::create_directories(out + "/media");
        RecordingSink sink;
        sink.mergeFlags = 1 | 2 | 16;
        sink.mediaFolder = out;
        // A hostile class name: it must come out escaped for the checks to pass.
        sink.className = u"c\"<&>";

        EPubExportResult* result = nullptr;
        ASSERT_EQ(Export({EPUB_EXPORT_CSS, 0, &sink, 0, 0, 0}, &result), 0) << book.path;
        WriteUtf8(out + "/style.css", TextOf(result));
        helper->FreeResult(result);
        ASSERT_EQ(Export({EPUB_EXPORT_RANGE_IDS, 0, nullptr, 0, 0, -1}, &result), 0);
        ASSERT_NE(result, nullptr);
        // Strictly rising means sorted and without duplicates. Starting at 1 keeps i - 1 inside
        // the array, and a list of one ID passes.
        for (int32_t i = 1; i < result->count; ++i)
            EXPECT_LT(result->ids[i - 1], result->ids[i]);
        helper->FreeResult(result);

        int32_t chapter = 0;
        std::u16string joined;
        // An empty text is the only way out of the loop. With seven paragraphs the ranges 0-3, 3-6
        // and 6-9 give text and 9-12 ends it. Three paragraphs in a row that write nothing would
        // end it too, and the comparison with the whole export would then show any text left over.
        for (int32_t first = 0;; first += 3) {
            // Each chapter gets one anchor named by the last digit of its number, so chapter 12
            // has a2 again. The entries stay in the table because the whole export below must
            // write the same anchors.
            sink.anchors[first] = {{u"a" + std::u16string(1, char16_t(u'0' + chapter % 10)), 0}};
            const std::u16string text = Xhtml(&sink, first, first + 3);
            if (text.empty())
                break;
            joined += text;
            char name[32];
            // The counter goes up after it is used and runs on through the page chapters below, so
            // the fragments form one unbroken sequence from 000.
            std::snprintf(name, sizeof name, "/%03d.frag", chapter++);
            WriteUtf8(out + name, text);
        }
        EXPECT_GT(chapter, 0);
        // Cutting the story into chapters must neither lose nor repeat anything at the borders.
        EXPECT_EQ(joined, Xhtml(&sink, 0, -1));

        const OracleView oracle = ReadOracle(book.path);
        CQuirStructureRoot root;
        auto story = std::make_unique<CQuirStory>();
        auto section = std::make_unique<CQuirSection>();
        // Builds a structure by hand: one section with a paragraph for each page, whose first
        // fragment lists the IDs of that page's objects.
        for (int32_t page : oracle.pages) {
            std::vector<int32_t> ids;
            for (const auto& [key, text] : oracle.objects)
                if (key.first == page)
                    ids.push_back(key.second);
            // Pages without objects get no paragraph, so a paragraph's index is not its page's
            // position in the list.
            if (!ids.empty())
                AddObjectPiece(*AddParagraph(*section, page).Fragment.front(), ids);
        }
        story->Section.push_back(std::move(section));
        root.Story.push_back(std::move(story));
        auto units = MakeParagraphUnits(root, nullptr);
        ASSERT_FALSE(units.empty());
        CQuirPageAccessScope scope(document);
        UnitParagraphs paragraphs(units, &scope);
        CQuirPageContext pages(document);
        for (size_t i = 0; i < units.size(); ++i) {
            CWideString text;
            // Each unit is written alone, as the range i to i + 1, which gives every page a
            // fragment of its own. The answer 0 matters: a paragraph whose items write nothing
            // would give 1.
            ASSERT_EQ(WriteParagraphs(int32_t(i), &paragraphs, &pages, int32_t(i) + 1, text, &sink), 0);
            char name[32];
            std::snprintf(name, sizeof name, "/%03d.frag", chapter++);
            WriteUtf8(out + name, text.GetText());
        }
        EXPECT_FALSE(sink.mediaFiles.empty()) << book.path;
        // Strings and anchor arrays from both ways of exporting must have been given back by now.
        EXPECT_EQ(sink.outstanding, 0);
        if (!packed)
            continue;

        // The shell splits the command at spaces, hence the quotes around the paths; 2>&1 puts the
        // checker's error output into the report as well.
        const std::string command = "/usr/bin/python3 '" + std::string(source) +
                                    "/document-kernel/tests/epub/epub_check.py' --folder '" + out + "' --oracle '" +
                                    source + "/document-kernel/tests/tools/structure_oracle.py' --reader '" +
                                    source + "/builder-kernel/package/tests/xda_reader.py' --decoder '" + bin +
                                    "/qob_sxc_decode' '" + book.path + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string report;
        char line[4096];
        while (std::fgets(line, sizeof line, pipe))
            report += line;
        // The exit status of the checker decides, and its report is shown only on failure.
        EXPECT_EQ(pclose(pipe), 0) << book.path << "\n" << report;
    }
}

TEST_F(EPubExportTest, NodesRangesAndBadRequestsAnswerAsDocumented)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    ASSERT_TRUE(Open(books.front()));
    RecordingSink sink;
    EPubExportResult* result = nullptr;
    // Node 0 is the first story: its text is the range it covers.
    ASSERT_EQ(Export({EPUB_EXPORT_NODE_XHTML, 0, &sink, 0, 0, 0}, &result), 0);
    const std::u16string node = TextOf(result);
    helper->FreeResult(result);
    EXPECT_EQ(node, Xhtml(&sink, 0, -1));
    ASSERT_EQ(Export({EPUB_EXPORT_NODE_IDS, 0, nullptr, 0, 0, 0}, &result), 0);
    EXPECT_GT(result->count, 0);
    helper->FreeResult(result);

    // An empty range gives an empty text; a range of no paragraphs no IDs.
    ASSERT_EQ(Export({EPUB_EXPORT_RANGE_XHTML, 0, &sink, 0, 2, 2}, &result), 0);
    EXPECT_EQ(TextOf(result), u"");
    helper->FreeResult(result);
    // A start beyond the end counts as empty, not as an error: the code is 0 and there is a result
    // to free, with no ID array.
    ASSERT_EQ(Export({EPUB_EXPORT_RANGE_IDS, 0, nullptr, 0, 5, 1}, &result), 0);
    EXPECT_EQ(result->count, 0);
    EXPECT_EQ(result->ids, nullptr);
    helper->FreeResult(result);

    // A marker that is compared but never dereferenced: finding it unchanged shows that a refused
    // request does not touch the caller's pointer.
    auto* untouched = reinterpret_cast<EPubExportResult*>(0x1234);
    // Code 5 answers a kind that does not exist. Code 1 answers a known kind that cannot be
    // served, because the sink is missing where text or a style sheet is wanted or because a
    // number is out of range.
    const struct {
        EPubExportRequest request;
        int32_t code;
    } cases[] = {
        {{6, 0, &sink, 0, 0, -1}, 5},
        {{0, 0, &sink, 0, 0, -1}, 5},
        {{EPUB_EXPORT_CSS, 0, nullptr, 0, 0, 0}, 1},
        {{EPUB_EXPORT_RANGE_XHTML, 0, nullptr, 0, 0, -1}, 1},
        {{EPUB_EXPORT_NODE_XHTML, 0, nullptr, 0, 0, 0}, 1},
        {{EPUB_EXPORT_NODE_XHTML, 0, &sink, 100000, 0, 0}, 1},
        {{EPUB_EXPORT_NODE_IDS, 0, nullptr, -1, 0, 0}, 1},
        {{EPUB_EXPORT_RANGE_XHTML, 1, &sink, 0, 0, -1}, 1},
        {{EPUB_EXPORT_RANGE_XHTML, 7, &sink, 0, 0, -1}, 1},
    };
    for (const auto& c : cases) {
        result = untouched;
        EXPECT_EQ(helper->Export(&c.request, &result), c.code) << c.request.kind << " " << c.request.story;
        EXPECT_EQ(result, untouched);
    }
    // Null is accepted, so a caller that cleared its pointer first can free it after a refused
    // export too.
    helper->FreeResult(nullptr);
    // release gives up ownership first; otherwise the unique_ptr would delete the helper a second
    // time.
    EXPECT_EQ(zem::DestroyEPubHelper(helper.release()), 0);
    // Unlike Export, a failed creation does write to the caller's pointer: it starts as 0x1 and
    // must come back null.
    IZemEPubHelper* none = reinterpret_cast<IZemEPubHelper*>(0x1);
    EXPECT_EQ(zem::CreateEPubHelper(nullptr, &none), 5);
    EXPECT_EQ(none, nullptr);
}

}  // namespace

namespace {

// A content source that is at its end from the start, enough for a processor that is created but
// not run.
bool PullNothing(void*, ostral::BlockContentItem*) { return false; }

TEST_F(EPubExportTest, AHelperOverAFontCacheHandsOutHtmlProcessors)
{
    if (books.empty())
        GTEST_SKIP() << "the example program is not built";
    ASSERT_TRUE(Open(books.front()));
    // The file context gets its font cache before the helper is built, so the engine can be had as
    // soon as the helper is asked for it.
    ASSERT_EQ(CZemFontCache::EnsureCreated(document->GetFileContext()), 0);
    CZemEPubHelper withFonts(document);
    ASSERT_NE(withFonts.GetFontEngine(), nullptr);
    ostral::IHTMLBlockProcessor* processor = withFonts.CreateHTMLProcessor(nullptr, PullNothing);
    EXPECT_NE(processor, nullptr);
    // The processor goes back to the helper that made it while that helper is still alive.
    withFonts.DestroyHTMLProcessor(processor);
}

}  // namespace
