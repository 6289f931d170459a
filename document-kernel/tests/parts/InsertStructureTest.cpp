// Pages inserted from a subset M book bring their structure: the saved
// structure part and style table are checked from the XML alone
// (structure_refs_check.py): every fragment's page is a page of the book
// and holds every block and object its pieces name, every style ID is in
// the style table, nothing is left empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ExampleBooks.h"
#include "StructureOracle.h"
#include "base/EosStream.h"
#include "model/QuirStructure.h"
#include "package/XdaPackage.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "parts/StructureParts.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "zem/QuirDocument.h"

namespace {

// What structure_refs_check.py reports.
struct RefsReport {
    // Stays -1 when the script prints no PAGES line, so a check that did not run cannot pass for a
    // book without pages.
    int32_t pages = -1;
    int32_t styles = -1;
    std::vector<std::vector<int32_t>> stories;  // fragment page IDs per story
    std::vector<std::string> bad;
};

// Sorts the script's output lines by their first word: counts and stories fill their fields, BAD
// lines are kept for the failure message, and lines with another tag are passed over.
RefsReport CheckRefs(const std::string& book)
{
    RefsReport report;
    for (const std::string& line : RunBookScript("structure_refs_check.py", book)) {
        std::istringstream fields(line);
        std::string tag, list;
        fields >> tag;
        if (tag == "PAGES") {
            fields >> report.pages;
        } else if (tag == "STYLES") {
            fields >> report.styles;
        } else if (tag == "STORY") {
            int32_t index = 0;
            // The index is read only to get past it: stories are stored in the order their lines
            // arrive.
            fields >> index >> list;
            std::vector<int32_t> pages;
            // "-" stands for a story without fragments. It must become an empty list, since
            // std::stoi would throw on it; "4,7,7" gives {4, 7, 7}, repeats kept.
            std::istringstream items(list == "-" ? "" : list);
            for (std::string id; std::getline(items, id, ',');)
                pages.push_back(std::stoi(id));
            // An empty list is pushed too, so a story without fragments still takes its place in
            // `stories`.
            report.stories.push_back(pages);
        } else if (tag == "BAD") {
            report.bad.push_back(line);
        }
    }
    return report;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line;
    return text;
}

// A saved subset M book with its structure part and style table read.
struct SavedStructure {
    // The steps depend on each other: the style table is loaded with the root read just before it,
    // and && stops at the first failure. `read` is true only when all three succeed, so tests
    // assert it before they use `root` or `table`.
    explicit SavedStructure(const std::string& path)
    {
        document = OpenSavedDocument(file, {8, 0x102, path});
        read = document && LoadStructureRoot(*document, root) == 0 && LoadStyleTable(*document, root, table) == 0;
    }
    // The destructor's body runs before the members are destroyed, so `file` still exists when the
    // document is given back to it.
    ~SavedStructure()
    {
        if (document)
            file->ReleaseDocument(document);
    }
    // Two holders of one document would both release it.
    SavedStructure(const SavedStructure&) = delete;
    SavedStructure& operator=(const SavedStructure&) = delete;

    std::unique_ptr<CQuirFile> file;
    CQuirDocument* document = nullptr;
    CQuirStructureRoot root;
    CQuirStyleTable table;
    bool read = false;
};

class InsertStructureTest : public ::testing::Test {
protected:
    // Runs once for the suite. Only the book of subset 8 and version 0x102 is kept; without one
    // `example` stays empty and SetUp skips every test.
    static void SetUpTestSuite()
    {
        std::error_code error;
        folder = platform::CreateTempFolder("", "quirmerge", error);
        for (const SavedBook& book : MakeExampleBooks(folder))
            if (book.subset == 8 && book.version == 0x102)
                example = book.path;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }

    void SetUp() override
    {
        if (example.empty())
            GTEST_SKIP() << "the example books are not at hand";
        // An empty page list from the oracle is taken to mean that the scripts cannot run here, so
        // the test is skipped instead of failing.
        if (ReadOracle(example).pages.empty())
            GTEST_SKIP() << "the book checks are not at hand";
    }

    // The example holds one paragraph on page 1: its copies get more. The
    // first story gains a paragraph on the last page, a second story one
    // paragraph per page with a block of the page (styled), one of them
    // running over pages 2 and 3.
    static void EnrichStructure(const std::string& path)
    {
        // The oracle's view is taken from the saved book before it is opened for editing; it
        // supplies the page IDs and the blocks the new pieces will name.
        const OracleView oracle = ReadOracle(path);
        // ASSERT_ macros return from the function, so this helper has to be void. Three pages are
        // needed because the second paragraph below also uses oracle.pages[2].
        ASSERT_GE(oracle.pages.size(), 3u);
        std::unique_ptr<CQuirFile> file;
        CQuirDocument* document = OpenSavedDocument(file, {8, 0x102, path});
        ASSERT_NE(document, nullptr);
        CQuirStructureRoot* root = document->GetStructureModel();
        ASSERT_TRUE(root && !root->Story.empty() && !root->Story[0]->Section.empty());
        CQuirStyleTable table;
        ASSERT_EQ(LoadStyleTable(*document, *root, table), 0);
        ASSERT_FALSE(table.PieceStyle.empty());
        // The first piece style's ID is given to the new pieces.
        // DifferingStylesAreAddedUnderNamesOfTheirOwn later changes this same first style, so that
        // its inserted pieces have to follow it.
        const int32_t style = table.PieceStyle.front()->ID;
        // Gives the page's first block, or 0 when the page has none; callers test for 0 before
        // they add a piece.
        const auto blockOf = [&](int32_t page) {
            const std::vector<int32_t> blocks = BlocksOfPage(oracle, page);
            return blocks.empty() ? 0 : blocks.front();
        };
        const int32_t last = oracle.pages.back();
        ASSERT_NE(blockOf(last), 0);
        // This piece gets no style ID here, unlike those of the second story, so the inserted
        // pages can carry both styled and unstyled pieces.
        AddBlockPiece(*AddParagraph(*root->Story[0]->Section[0], last).Fragment[0], {blockOf(last)});
        auto story = std::make_unique<CQuirStory>();
        story->Name = CWideString(u"Notes");
        auto section = std::make_unique<CQuirSection>();
        // When every page has a block, the fragments of this story lie on pages 1, 2, 3, 3, 4 and
        // so on: page 3 comes twice, once as the end of the paragraph begun on page 2 and once
        // with its own.
        for (size_t i = 0; i < oracle.pages.size(); ++i) {
            const int32_t page = oracle.pages[i];
            if (blockOf(page) == 0)
                continue;
            CQuirParagraph& paragraph = AddParagraph(*section, page);
            paragraph.StyleID = style;
            AddBlockPiece(*paragraph.Fragment[0], {blockOf(page)}).StyleID = style;
            // Index 1 is the second page. Its paragraph gets a further fragment on the third,
            // which gives the insertion a paragraph that a page range or a position can cut in
            // two.
            if (i == 1 && blockOf(oracle.pages[2]) != 0) {
                auto next = std::make_unique<CQuirParagraphFragment>();
                next->PageID = oracle.pages[2];
                AddBlockPiece(*next, {blockOf(oracle.pages[2])});
                paragraph.Fragment.push_back(std::move(next));
            }
        }
        story->Section.push_back(std::move(section));
        root->Story.push_back(std::move(story));
        // The paragraphs were put straight into the model, not through the edit interface, so the
        // change is marked before Save.
        document->MarkStructureChanged();
        auto* edit = static_cast<IQuirDocumentEdit*>(document->CastTo(108));
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(edit->Save(0), 0);
        file->ReleaseDocument(document);
    }

    // A copy of the example book under `name`.
    static std::string Copy(const std::string& name)
    {
        const std::string path = folder + "/" + name;
        // The enriched book is built on the first call and reused by the whole suite. All copies
        // therefore start with the same page IDs, stories and styles, which the tests rely on when
        // they compare a target with its source.
        if (rich.empty()) {
            rich = folder + "/rich.quir";
            std::filesystem::copy_file(example, rich, std::filesystem::copy_options::overwrite_existing);
            EnrichStructure(rich);
        }
        std::filesystem::copy_file(rich, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }

    // Opens `target`, inserts `source`'s pages and saves in place.
    static int32_t Insert(const std::string& target, const std::string& source, int32_t position, int32_t first,
                          int32_t count, std::string* missing = nullptr)
    {
        CQuirFile file(u"/nonexistent", nullptr);
        const std::u16string path = platform::Utf8ToUtf16(target).value_or(u"");
        const std::u16string from = platform::Utf8ToUtf16(source).value_or(u"");
        IQuirDocument* view = nullptr;
        // -1 covers a file that does not open as well as a document that cannot be had; there is
        // nothing to release yet.
        if (file.Open(path.c_str(), 0) != 0 || file.GetDocument(&view, 0, nullptr) != 0)
            return -1;
        // The result of CastTo is cast to the interface first and then down to the class, so that
        // the compiler can adjust the pointer between the two. The class is needed for
        // GetMissingWriter.
        auto* edit = static_cast<CQuirDocumentEdit*>(static_cast<IQuirDocumentEdit*>(view->CastTo(108)));
        // The request holds a pointer into `from`, so that string has to live until the insertion
        // returns. Position and first page count from 1.
        const QuirInsertPagesRequest request{position, from.c_str(), first, count};
        int32_t result = edit ? edit->InsertPagesFromFile(&request) : -1;
        // GetMissingWriter is asked only after a failure; its text goes into the caller's
        // assertion message.
        if (result != 0 && missing && edit)
            *missing = platform::Utf16ToUtf8(edit->GetMissingWriter()).value_or("");
        // Saving only after success means a failed insertion never writes the target file, and
        // BrokenSourceStructureChangesNothing reads that file afterwards.
        if (result == 0)
            result = edit->Save(0);
        file.ReleaseDocument(view);
        return result;
    }

    // The page IDs in page order, so page n is at index n - 1; empty when the book does not open.
    static std::vector<int32_t> PageIDs(const std::string& book)
    {
        std::vector<int32_t> ids;
        std::unique_ptr<CQuirFile> file;
        CQuirDocument* document = OpenSavedDocument(file, {8, 0x102, book});
        for (int32_t page = 1; document && page <= document->PageCount(); ++page)
            ids.push_back(document->GetPageID(page));
        if (document)
            file->ReleaseDocument(document);
        return ids;
    }

    // Static because the suite's set-up and the helpers share them across tests. `rich` is empty
    // until the first Copy.
    static std::string folder;
    static std::string example;
    static std::string rich;
};

std::string InsertStructureTest::folder;
std::string InsertStructureTest::example;
std::string InsertStructureTest::rich;

// Joins the stories one after another, keeping order and repeats, which gives the reading order of
// the whole book.
std::vector<int32_t> Flatten(const std::vector<std::vector<int32_t>>& stories)
{
    std::vector<int32_t> all;
    for (const auto& story : stories)
        all.insert(all.end(), story.begin(), story.end());
    return all;
}

// The fragments of `stories` on the pages of `ids`, in order.
std::vector<int32_t> OnPages(const std::vector<std::vector<int32_t>>& stories, const std::vector<int32_t>& ids)
{
    // The order is that of the stories, not of `ids`, and a page with several fragments appears
    // once for each.
    std::vector<int32_t> kept;
    for (int32_t page : Flatten(stories))
        if (std::find(ids.begin(), ids.end(), page) != ids.end())
            kept.push_back(page);
    return kept;
}

TEST_F(InsertStructureTest, InsertedPagesBringTheirStructureAtTheEndAndInTheMiddle)
{
    const std::string source = Copy("source.quir");
    const RefsReport original = CheckRefs(source);
    // The source has to pass the check before anything is inserted, so that BAD lines after the
    // merge point to the insertion.
    ASSERT_TRUE(original.bad.empty()) << Joined(original.bad);
    const std::vector<int32_t> sourceIds = PageIDs(source);
    // The cases reach as far as source page 3 (first 2, count 2).
    ASSERT_GE(sourceIds.size(), 3u);
    ASSERT_FALSE(original.stories.empty());
    ASSERT_GT(original.styles, 0);
    const int32_t pages = static_cast<int32_t>(sourceIds.size());

    struct Case {
        const char* name;
        int32_t position;  // 0: after the last page
        int32_t first;
        int32_t count;
    };
    for (const Case& c : {Case{"append", 0, 2, 2}, Case{"middle", 2, 1, 2}, Case{"front", 1, 2, 2}}) {
        SCOPED_TRACE(c.name);
        const std::string target = Copy(std::string(c.name) + ".quir");
        // With 5 pages, "append" becomes position 6, one past the last page; the other cases
        // insert before the page at their position.
        const int32_t position = c.position == 0 ? pages + 1 : c.position;
        std::string missing;
        ASSERT_EQ(Insert(target, source, position, c.first, c.count, &missing), 0) << missing;

        const RefsReport merged = CheckRefs(target);
        EXPECT_TRUE(merged.bad.empty()) << Joined(merged.bad);
        EXPECT_EQ(merged.pages, pages + c.count);
        // Target and source are copies of one book, so each style brought in already has an equal
        // in the table and the count must not grow.
        EXPECT_EQ(merged.styles, original.styles) << "identical styles are shared";

        const std::vector<int32_t> ids = PageIDs(target);
        ASSERT_EQ(ids.size(), size_t(pages + c.count));
        // The document's own pages keep their fragments (a story split at
        // the position goes on after the inserted ones), and the inserted
        // pages hold the fragments their source pages held, in order.
        std::vector<int32_t> own = OnPages(merged.stories, sourceIds);
        // `sourceIds` also names the target's own pages, since both books are copies with the same
        // IDs. Both lists are sorted because a split story changes the order of its fragments but
        // must neither lose nor repeat one.
        std::vector<int32_t> before = Flatten(original.stories);
        std::sort(own.begin(), own.end());
        std::sort(before.begin(), before.end());
        EXPECT_EQ(own, before);
        // Position p is at index p - 1: for position 2 and count 2 the new pages are ids[1] and
        // ids[2].
        const std::vector<int32_t> newIds(ids.begin() + (position - 1), ids.begin() + (position - 1 + c.count));
        std::vector<int32_t> expected;
        // Translates source page IDs into the new ones by their place in the inserted range. With
        // first = 2, the page at source index 2 gives 2 - (2 - 1) = 1 and so newIds[1]. The braces
        // build the ID list from an iterator pair.
        for (int32_t page : OnPages(original.stories, {sourceIds.begin() + (c.first - 1),
                                                         sourceIds.begin() + (c.first - 1 + c.count)}))
            expected.push_back(newIds[size_t(std::find(sourceIds.begin(), sourceIds.end(), page) - sourceIds.begin() -
                                             (c.first - 1))]);
        EXPECT_EQ(OnPages(merged.stories, newIds), expected);
        // Two empty lists would compare equal, so the range must really have held fragments.
        EXPECT_FALSE(expected.empty());

        // Reading order follows the pages: every fragment of the inserted
        // pages comes after those before the position and before those after.
        std::vector<int32_t> order;
        // Replaces each fragment's page ID by its page number in the merged book, so positions can
        // be compared directly.
        for (int32_t page : Flatten(merged.stories))
            order.push_back(int32_t(std::find(ids.begin(), ids.end(), page) - ids.begin()) + 1);
        // The start values lie at the opposite ends, so the first hit sets both. For order 1, 2,
        // 3, 3, 4 with position 2 and count 2, firstNew is 1 and lastNew is 3: page 1 must come
        // before index 1 and page 4 after index 3.
        size_t firstNew = order.size(), lastNew = 0;
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] >= position && order[i] < position + c.count) {
                firstNew = std::min(firstNew, i);
                lastNew = i;
            }
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i] < position) {
                EXPECT_LT(i, firstNew) << "page " << order[i];
            } else if (order[i] >= position + c.count) {
                EXPECT_GT(i, lastNew) << "page " << order[i];
            }
        }
    }
}

// A source whose style differs from the document's under the same name
// brings it as a new style with a name of its own; its pieces follow.
TEST_F(InsertStructureTest, DifferingStylesAreAddedUnderNamesOfTheirOwn)
{
    const std::string source = Copy("styled.quir");
    int32_t changedId = 0;
    std::u16string changedName;
    {
        // The inner scope closes the source before Insert opens the same file.
        SavedStructure book(source);
        ASSERT_TRUE(book.read);
        CQuirStyleTable& table = book.table;
        ASSERT_FALSE(table.PieceStyle.empty());
        CQuirPieceStyle& style = *table.PieceStyle.front();
        // A style may lack a name or text; both are filled in here, since the name is searched for
        // later and the indent is what gets changed.
        if (!style.Name)
            style.Name = std::make_unique<CWideString>(u"Body");
        changedId = style.ID;
        changedName = style.Name->GetText();
        if (!style.Text)
            style.Text = std::make_unique<CQuirStyleText>();
        // One differing value is enough to make the style unequal to the target's style of the
        // same ID.
        style.Text->Indent += 3;
        IEosStream* raw = nullptr;
        ASSERT_EQ(CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &raw), 0);
        std::unique_ptr<IEosStream> stream(raw);
        // The table is written to a memory stream first and then stored under its old path,
        // replacing only that item; the structure part still names the same style IDs.
        ASSERT_EQ(WriteStyleTablePart(stream.get(), table, 0x102), 0);
        CQuirFileContext& context = *book.document->GetFileContext();
        const CWideString path = StyleTablePath(*book.document, book.root);
        ASSERT_EQ(context.WriteItemStream(XDA_ECS_DEFLATE, context.GetDefaultItemKeyInfo(path.GetText(), 0),
                                          path.GetText(), stream.get()),
                  0);
        ASSERT_EQ(context.GetPackage()->Save(0, 0), 0);
    }
    const std::string target = Copy("styled-target.quir");
    const int32_t pages = static_cast<int32_t>(PageIDs(target).size());
    std::string missing;
    ASSERT_EQ(Insert(target, source, pages + 1, 1, pages, &missing), 0) << missing;
    const RefsReport merged = CheckRefs(target);
    EXPECT_TRUE(merged.bad.empty()) << Joined(merged.bad);

    // The target is opened again from disk, so the checks below see what was saved and not a model
    // in memory.
    SavedStructure book(target);
    ASSERT_TRUE(book.read);
    const CQuirStructureRoot& root = book.root;
    const CQuirStyleTable& table = book.table;
    std::set<std::u16string> names;
    std::set<int32_t> styleIds;
    int32_t added = 0;
    for (const auto& style : table.PieceStyle) {
        EXPECT_TRUE(styleIds.insert(style->ID).second) << style->ID;
        if (style->Name) {
            EXPECT_TRUE(names.insert(style->Name->GetText()).second) << "names stay unique";
        }
        // Counts styles whose name begins with the changed name but whose ID is another. Exactly
        // one is expected, because one source style was altered and the rest have equals in the
        // target.
        if (style->ID != changedId && style->Name && std::u16string(style->Name->GetText()).find(changedName) == 0) {
            ++added;
            EXPECT_NE(std::u16string(style->Name->GetText()), changedName);
        }
    }
    EXPECT_EQ(added, 1);
    // The inserted stories' pieces name the new style.
    int32_t styled = 0;
    // Indices 0 and 1 are the target's own stories, the example's and "Notes", whose pieces
    // rightly keep the old style ID.
    for (size_t i = 2; i < root.Story.size(); ++i) {
        std::vector<CQuirParagraph*> paragraphs;
        CollectParagraphs(*root.Story[i], paragraphs);
        for (const CQuirParagraph* paragraph : paragraphs)
            for (const auto& fragment : paragraph->Fragment)
                for (const auto& child : fragment->Items)
                    if (const auto* piece = dynamic_cast<const CQuirPiece*>(child.get()); piece && piece->StyleID) {
                        EXPECT_NE(piece->StyleID, changedId);
                        ++styled;
                    }
    }
    // Without a styled piece the loop above would have checked nothing.
    EXPECT_GT(styled, 0);
    EXPECT_EQ(merged.styles, static_cast<int32_t>(table.PieceStyle.size()));
}

// A source whose structure part cannot be read changes nothing.
TEST_F(InsertStructureTest, BrokenSourceStructureChangesNothing)
{
    const std::string source = Copy("broken.quir");
    {
        // The package must be saved and the document released before Insert reads this file.
        std::unique_ptr<CQuirFile> file;
        CQuirDocument* document = OpenSavedDocument(file, {8, 0x102, source});
        ASSERT_NE(document, nullptr);
        CQuirFileContext& context = *document->GetFileContext();
        const CWideString path = document->GetStructureRootPath();
        // The text ends inside a tag, so no XML parser can accept it. The string is not const
        // because WriteItemData is given a writable pointer.
        std::string broken = "<StructureRoot><Story";
        ASSERT_EQ(context.WriteItemData(XDA_ECS_END, context.GetDefaultItemKeyInfo(path.GetText(), 0),
                                        path.GetText(), reinterpret_cast<uint8_t*>(broken.data()),
                                        static_cast<int64_t>(broken.size())),
                  0);
        ASSERT_EQ(context.GetPackage()->Save(0, 0), 0);
        file->ReleaseDocument(document);
    }
    const std::string target = Copy("broken-target.quir");
    const std::vector<int32_t> before = PageIDs(target);
    EXPECT_NE(Insert(target, source, 1, 1, 1), 0);
    // PageIDs opens the file anew, so this compares the saved book before and after the failed
    // insertion.
    EXPECT_EQ(PageIDs(target), before);
    const RefsReport report = CheckRefs(target);
    EXPECT_TRUE(report.bad.empty()) << Joined(report.bad);
}

}  // namespace
