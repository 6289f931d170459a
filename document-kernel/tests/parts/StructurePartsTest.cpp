// The structure part and style table of the example's subset M books read
// through the grammar, and the style table's CSS checked by an outside parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ExampleBooks.h"
#include "model/QuirStructure.h"
#include "parts/DocumentEdit.h"
#include "parts/DocumentObject.h"
#include "parts/FileContext.h"
#include "parts/FileObject.h"
#include "parts/StructureParts.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "reflow/StyleSheet.h"
#include "schema/Diagnostics.h"
#include "serializers/RoundTrip.h"
#include "serializers/StructureWriter.h"
#include "serializers/StyleTableWriter.h"

namespace {

// A book open on its first document with its structure part read.
struct OpenStructure {
    // Other tests here pass the folder of the installation data as this argument; reading a book
    // needs nothing from it, so a path that does not exist is enough.
    CQuirFile file{u"/nonexistent", nullptr};
    // Belongs to `file` and is null until Open has got the document.
    CQuirDocument* document = nullptr;
    CQuirStructureRoot root;

    ::testing::AssertionResult Open(const std::string& path)
    {
        const std::u16string wide = platform::Utf8ToUtf16(path).value_or(u"");
        IQuirDocument* view = nullptr;
        // The order matters: GetDocument is asked only once Open has returned 0, and a null view
        // is refused even with a result of 0, because the next lines dereference it.
        if (file.Open(wide.c_str(), 0) != 0 || file.GetDocument(&view, 0, nullptr) != 0 || !view)
            return ::testing::AssertionFailure() << path << " does not open";
        document = static_cast<CQuirDocument*>(view);
        if (LoadStructureRoot(*document, root) != 0)
            return ::testing::AssertionFailure() << path << ": its structure part does not read";
        return ::testing::AssertionSuccess();
    }
};

// Parse errors and qualified rules tinycss2 finds in a style sheet file, as
// "<errors> <rules>"; empty when python or tinycss2 cannot run.
std::string CheckCss(const std::string& path)
{
    // The shell gets the script and the path in single quotes, so the script uses double quotes
    // only and `path` must hold no single quote. Errors are counted at the top level and inside
    // each rule's declarations: two rules, one with a bad declaration, print "1 2". Standard error
    // is dropped, so a failed import leaves the output empty.
    std::string command =
        "/usr/bin/python3 -c 'import sys, tinycss2\n"
        "rules = tinycss2.parse_stylesheet(open(sys.argv[1]).read(), skip_whitespace=True, skip_comments=True)\n"
        "errors = [r for r in rules if r.type == \"error\"]\n"
        "for r in rules:\n"
        "    if r.type == \"qualified-rule\":\n"
        "        errors += [d for d in tinycss2.parse_declaration_list(r.content, skip_whitespace=True)"
        " if d.type == \"error\"]\n"
        "print(len(errors), sum(r.type == \"qualified-rule\" for r in rules))' '" + path + "' 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        pclose(pipe);
    }
    // The trailing newline of print has to go, since the caller compares the whole string.
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

// Each style has to be found by its own ID, and the CSS built from the table goes through a file
// to CheckCss, whose rule count is matched with the number of styles.
TEST(StructurePartsTest, SubsetMStyleTableGivesAValidStyleSheet)
{
#ifndef QOB_BOOK_EXAMPLE
    // GTEST_SKIP returns from the test, so nothing below it runs in a build without the example
    // program.
    GTEST_SKIP() << "the example program is not built";
#endif
    std::error_code error;
    std::string folder = platform::CreateTempFolder("", "quirstyles", error);
    ASSERT_FALSE(folder.empty());
    // Counts the books that went through every step. Without the check after the loop, a set with
    // no subset 8 book would pass with nothing tested.
    int32_t checked = 0;
    for (const SavedBook& book : MakeExampleBooks(folder)) {
        if (book.subset != 8)
            continue;
        OpenStructure opened;
        ASSERT_TRUE(opened.Open(book.path));
        CQuirDocument& document = *opened.document;
        CQuirStructureRoot& root = opened.root;
        EXPECT_FALSE(root.Story.empty()) << book.path;
        CQuirStyleTable table;
        // The style table is loaded with the structure root at hand, so Open must have filled
        // `root` first.
        ASSERT_EQ(LoadStyleTable(document, root, table), 0) << book.path;
        ASSERT_FALSE(table.PieceStyle.empty()) << book.path;
        // Compares addresses, not values: if two styles shared an ID, the lookup could return only
        // one of them and the other would fail here.
        for (const auto& style : table.PieceStyle)
            EXPECT_EQ(FindListItemByID(style->ID, &table), style.get()) << book.path;

        CWideString css;
        ASSERT_EQ(table.BuildCSS(css, document.GetFileContext()->GetDefaultUnit()), 0);
        // A style gives one rule, and some give a second one for neighbouring paragraphs,
        // recognised by its "p + p." selector. Searching on from `at + 1` moves past the last hit,
        // and a negative position ends the loop.
        size_t siblings = 0;
        for (int32_t at = css.Find(0, u"p + p."); at >= 0; at = css.Find(at + 1, u"p + p."))
            ++siblings;
        std::string sheet = folder + "/styles.css";
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the Python process opens the file.
        std::ofstream(sheet) << css.GetUtf8();
        // With 5 styles and 2 sibling rules the expected text is "0 7". If Python or tinycss2
        // cannot run, the output is empty and the check fails instead of being skipped.
        EXPECT_EQ(CheckCss(sheet), "0 " + std::to_string(table.PieceStyle.size() + siblings)) << css.GetUtf8();
        ++checked;
    }
    EXPECT_GT(checked, 0);
    std::filesystem::remove_all(folder);
}

// Fragments, and the paragraphs, sections and stories counted for a check.
struct StructureCounts {
    // `strayPages` counts fragments, not pages: two fragments on the same lost page add 2.
    int32_t fragments = 0, emptyParagraphs = 0, emptySections = 0, emptyStories = 0, strayPages = 0;
};

// Adds to `counts` and calls itself for subsections, so one call covers a section's whole subtree.
// The caller starts the counts at zero.
void CountSection(const CQuirSection& section, CQuirDocument& document, StructureCounts& counts)
{
    // A section that holds only an empty subsection is not empty itself; the recursion counts the
    // subsection instead.
    if (section.Paragraph.empty() && section.SubSection.empty())
        ++counts.emptySections;
    for (const auto& paragraph : section.Paragraph) {
        if (paragraph->Fragment.empty())
            ++counts.emptyParagraphs;
        for (const auto& fragment : paragraph->Fragment) {
            ++counts.fragments;
            // Page numbers start at 1, so zero or less means that the document has no page with
            // this ID.
            if (document.FindPageNumber(fragment->PageID) <= 0)
                ++counts.strayPages;
        }
    }
    for (const auto& sub : section.SubSection)
        CountSection(*sub, document, counts);
}

// Walks every story and leaves the sections to CountSection. A story counts as empty only when it
// has no section at all; one with an empty section shows up in `emptySections`.
StructureCounts CountStructure(const CQuirStructureRoot& root, CQuirDocument& document)
{
    StructureCounts counts;
    for (const auto& story : root.Story) {
        if (story->Section.empty())
            ++counts.emptyStories;
        for (const auto& section : story->Section)
            CountSection(*section, document, counts);
    }
    return counts;
}

// The structure part and style table of every subset M book written again by
// the writers for the book's own version: xmllint and the binary coder take
// the text, and reading it gives every value the book's parts hold.
TEST(StructurePartsTest, SubsetMPartsAreWrittenAgainToTheSameModel)
{
#ifndef QOB_BOOK_EXAMPLE
    GTEST_SKIP() << "the example program is not built";
#endif
    std::error_code error;
    std::string folder = platform::CreateTempFolder("", "quirrewrite", error);
    ASSERT_FALSE(folder.empty());
    int32_t checked = 0;
    for (const SavedBook& book : MakeExampleBooks(folder)) {
        if (book.subset != 8)
            continue;
        OpenStructure opened;
        ASSERT_TRUE(opened.Open(book.path));
        CQuirDocument& document = *opened.document;
        CQuirStructureRoot& root = opened.root;
        CQuirStyleTable table;
        ASSERT_EQ(LoadStyleTable(document, root, table), 0) << book.path;
        // Dumps an object as text by walking the grammar element of the book's own version and
        // subset, so both sides of the comparison are described by the same grammar. A slot
        // without an element gives an empty string, which the search for a known path below turns
        // into a failure.
        const auto model = [&](QuirRootSlot slot, void* object) {
            std::string out;
            if (CQuirSchemaElement* element = GetQuirRoot(book.version, book.subset, slot))
                roundtrip::DumpElement(out, *element, object, "/" + roundtrip::Utf8(element->GetName()));
            return out;
        };
        // Starts nonzero, so the first check passes only if WriteXml really stores a 0.
        int32_t code = -1;
        const std::string structure = roundtrip::WriteXml(
            [&](IXmlWriter* writer) { return WriteStructureRootElement(writer, root, book.version); }, &code);
        ASSERT_EQ(code, 0) << book.path;
        const std::string styles = roundtrip::WriteXml(
            [&](IXmlWriter* writer) { return WriteStyleTableElement(writer, table, book.version); }, &code);
        ASSERT_EQ(code, 0) << book.path;
        // `source` has lost its type, so each row must pair the slot with the object its grammar
        // element describes: the root with the structure, the table with the styles. `written` is
        // a reference to the strings above, which outlive the array.
        const struct {
            const std::string& written;
            QuirRootSlot slot;
            void* source;
        } parts[] = {{structure, QUIR_ROOT_STRUCTURE, &root}, {styles, QUIR_ROOT_STYLE_TABLE, &table}};
        for (const auto& part : parts) {
            EXPECT_TRUE(roundtrip::XmllintAccepts(part.written)) << book.path;
            EXPECT_TRUE(roundtrip::SchemaCodes(book.version, book.subset, part.written)) << book.path;
            PartRead again = ReadPartText(book.version, book.subset, part.written);
            ASSERT_EQ(again.result, 0) << book.path;
            EXPECT_TRUE(again.log.empty()) << book.path;
            const std::string before = model(part.slot, part.source);
            // Two empty dumps would compare equal, so the source's dump must first be seen to hold
            // a piece or a piece style.
            EXPECT_NE(before.find(part.slot == QUIR_ROOT_STRUCTURE ? "/Fragment/Piece" : "/PieceStyle/"),
                      std::string::npos)
                << book.path;
            EXPECT_EQ(roundtrip::ModelText(book.version, book.subset, again.part), before) << book.path;
        }
        ++checked;
        opened.file.Close();
    }
    EXPECT_GT(checked, 0);
    std::filesystem::remove_all(folder);
}

// Removes the last page of each book, saves over the same file and opens it again. The counts
// taken before and after show whether the structure followed the page.
TEST(StructurePartsTest, RemovingPagesPrunesTheStructureOfTheirFragments)
{
#ifndef QOB_BOOK_EXAMPLE
    GTEST_SKIP() << "the example program is not built";
#endif
    std::error_code error;
    std::string folder = platform::CreateTempFolder("", "quirprune", error);
    ASSERT_FALSE(folder.empty());
    int32_t checked = 0;
    for (const SavedBook& book : MakeExampleBooks(folder)) {
        if (book.subset != 8)
            continue;
        std::u16string path = platform::Utf8ToUtf16(book.path).value_or(u"");
        // Declared outside the block because the checks after reopening compare with them.
        int32_t pages = 0, fragmentsBefore = 0;
        {
            // This file object lives only in the inner block. It is gone before the same path is
            // opened again, so the second half sees what was saved and not the edited objects in
            // memory.
            CQuirFile file(u"/nonexistent", nullptr);
            ASSERT_EQ(file.Open(path.c_str(), 0), 0) << book.path;
            IQuirDocument* view = nullptr;
            ASSERT_EQ(file.GetDocument(&view, 0, nullptr), 0);
            auto& document = static_cast<CQuirDocument&>(*view);
            ASSERT_EQ(document.GetPageCount(&pages), 0);
            CQuirStructureRoot root;
            ASSERT_EQ(LoadStructureRoot(document, root), 0);
            StructureCounts before = CountStructure(root, document);
            fragmentsBefore = before.fragments;
            // The baseline: if a fragment already pointed at a lost page, the same check after the
            // removal would say nothing about pruning.
            ASSERT_EQ(before.strayPages, 0) << book.path;
            // One page must be left after the removal. This `continue` leaves the block and goes
            // to the next book without counting this one.
            if (pages < 2)
                continue;
            // The pointer goes through the interface first, so that the second cast can adjust the
            // address if the class has several bases.
            auto* edit = static_cast<CQuirDocumentEdit*>(static_cast<IQuirDocumentEdit*>(document.CastTo(108)));
            ASSERT_NE(edit, nullptr);
            // The arguments are the first page and how many to remove: with 5 pages, page 5 goes
            // and 4 are left. On failure the message names the writer that was missing.
            ASSERT_EQ(edit->RemovePages(pages, 1), 0)
                << book.path << " " << platform::Utf16ToUtf8(edit->GetMissingWriter()).value_or("");
            ASSERT_EQ(edit->Save(0), 0) << book.path;
            file.ReleaseDocument(view);
        }
        CQuirFile file(u"/nonexistent", nullptr);
        ASSERT_EQ(file.Open(path.c_str(), 0), 0) << book.path;
        IQuirDocument* view = nullptr;
        ASSERT_EQ(file.GetDocument(&view, 0, nullptr), 0);
        auto& document = static_cast<CQuirDocument&>(*view);
        int32_t left = 0;
        ASSERT_EQ(document.GetPageCount(&left), 0);
        EXPECT_EQ(left, pages - 1);
        CQuirStructureRoot root;
        ASSERT_EQ(LoadStructureRoot(document, root), 0) << book.path;
        StructureCounts after = CountStructure(root, document);
        EXPECT_EQ(after.strayPages, 0) << book.path;
        // Pruning keeps what was empty before, so a sum of zero also relies on the book having no
        // empty paragraph, section or story to begin with.
        EXPECT_EQ(after.emptyParagraphs + after.emptySections + after.emptyStories, 0) << book.path;
        // Not strictly less, because the removed page may have carried no fragment.
        EXPECT_LE(after.fragments, fragmentsBefore) << book.path;
        CQuirStyleTable table;
        // The style table is loaded against the pruned root, to show that the two parts still fit
        // together.
        EXPECT_EQ(LoadStyleTable(document, root, table), 0) << book.path;
        ++checked;
    }
    EXPECT_GT(checked, 0);
    std::filesystem::remove_all(folder);
}

// A paragraph with fragments on the given pages.
std::unique_ptr<CQuirParagraph> ParagraphOn(std::initializer_list<int32_t> pages)
{
    // An empty list gives a paragraph without fragments, which the pruning test uses for its case
    // that was empty from the start.
    auto paragraph = std::make_unique<CQuirParagraph>();
    for (int32_t page : pages) {
        auto fragment = std::make_unique<CQuirParagraphFragment>();
        fragment->PageID = page;
        paragraph->Fragment.push_back(std::move(fragment));
    }
    return paragraph;
}

// Builds the tree by hand and needs no book, so it runs without the example program too. The tree
// puts side by side what pruning empties and what was empty already, since only the first may go.
TEST(StructurePartsTest, PruningDropsWhatRemovedPagesEmptied)
{
    CQuirStructureRoot root;
    auto kept = std::make_unique<CQuirStory>();
    auto section = std::make_unique<CQuirSection>();
    section->Paragraph.push_back(ParagraphOn({1, 2}));   // loses one fragment
    section->Paragraph.push_back(ParagraphOn({2}));      // emptied: goes
    section->Paragraph.push_back(ParagraphOn({}));       // empty before: stays
    auto sub = std::make_unique<CQuirSection>();
    sub->Paragraph.push_back(ParagraphOn({3}));          // emptied, and its subsection with it
    section->SubSection.push_back(std::move(sub));
    kept->Section.push_back(std::move(section));
    // Both of its pages are removed, so the section goes while its story stays, held by the first
    // section.
    auto emptied = std::make_unique<CQuirSection>();
    emptied->Paragraph.push_back(ParagraphOn({2, 3}));
    kept->Section.push_back(std::move(emptied));
    root.Story.push_back(std::move(kept));
    // The removal climbs all the way here: the fragment on page 3 takes its paragraph, section and
    // story with it.
    auto gone = std::make_unique<CQuirStory>();
    auto lone = std::make_unique<CQuirSection>();
    lone->Paragraph.push_back(ParagraphOn({3}));
    gone->Section.push_back(std::move(lone));
    root.Story.push_back(std::move(gone));
    root.Story.push_back(std::make_unique<CQuirStory>());  // empty before: stays

    // No fragment lies on page 7, so the result is false, although the tree holds an empty
    // paragraph and an empty story. This has to run before the real pruning, while the tree is
    // still whole.
    EXPECT_FALSE(PruneStructurePages(root, {7}));
    ASSERT_TRUE(PruneStructurePages(root, {2, 3}));
    // Three stories went in. The second is gone, so index 1 is now the one that was empty from the
    // start.
    ASSERT_EQ(root.Story.size(), 2u);
    ASSERT_EQ(root.Story[0]->Section.size(), 1u);
    const CQuirSection& left = *root.Story[0]->Section[0];
    // Left are the paragraph cut down from pages 1 and 2 to page 1, and the one that never had a
    // fragment.
    ASSERT_EQ(left.Paragraph.size(), 2u);
    ASSERT_EQ(left.Paragraph[0]->Fragment.size(), 1u);
    EXPECT_EQ(left.Paragraph[0]->Fragment[0]->PageID, 1);
    EXPECT_TRUE(left.Paragraph[1]->Fragment.empty());
    EXPECT_TRUE(left.SubSection.empty());
    EXPECT_TRUE(root.Story[1]->Section.empty());
}

}  // namespace

// The structure part, the style table and the page sections of one open document.
struct ReflowParts {
    int32_t sections = 0, stories = 0, fragments = 0, styles = 0;
    std::u16string firstSectionTitle;
    // The number of diagnostics after reading, or -1 when the book does not open.
    int32_t diagnostics = 0;

    // Leaves out `diagnostics`, which says how the reading went and not what the book holds; the
    // conversion test checks it separately for source and target.
    bool operator==(const ReflowParts& other) const
    {
        return sections == other.sections && stories == other.stories && fragments == other.fragments &&
               styles == other.styles && firstSectionTitle == other.firstSectionTitle;
    }
};

// Reports failures through the result instead of asserting: a part that does not load leaves its
// counts at zero, which then differ from those of a book where it did.
ReflowParts ReadReflowParts(const std::string& path)
{
    ReflowParts parts;
    CQuirFile file(u"/nonexistent", nullptr);
    std::u16string wide = platform::Utf8ToUtf16(path).value_or(u"");
    IQuirDocument* view = nullptr;
    if (file.Open(wide.c_str(), 0) != 0 || file.GetDocument(&view, 0, nullptr) != 0) {
        parts.diagnostics = -1;
        return parts;
    }
    auto& document = static_cast<CQuirDocument&>(*view);
    parts.sections = document.GetPageSectionCount();
    // Cleared first, so `title` is null unless GetPageSection sets it. The text is copied into the
    // result, which outlives the document.
    QuirPageSection section{};
    if (parts.sections > 0 && document.GetPageSection(0, &section) == 0 && section.title)
        parts.firstSectionTitle = section.title;
    int32_t pages = 0;
    document.GetPageCount(&pages);
    // Nothing of the pages is kept; getting each one lets whatever it reports enter the
    // diagnostics counted at the end.
    for (int32_t number = 1; number <= pages; ++number)
        if (IQuirPage* page = document.GetPage(number))
            document.ReleasePageObject(page);
    CQuirStructureRoot root;
    if (LoadStructureRoot(document, root) == 0) {
        parts.stories = static_cast<int32_t>(root.Story.size());
        parts.fragments = CountStructure(root, document).fragments;
        CQuirStyleTable table;
        if (LoadStyleTable(document, root, table) == 0)
            parts.styles = static_cast<int32_t>(table.PieceStyle.size());
    }
    // Taken last, so that it covers the pages, the structure and the style table.
    parts.diagnostics = document.GetFileContext()->GetDiagnostics()->GetCount();
    return parts;
}

// Conversions between the versions and subsets that hold a structure write
// it and the style table for the target, keep the page sections, and never
// make a book whose parts the target's grammar refuses (a 1.1 media part
// lacks the "Type" 1.2 requires: such a save is refused, naming the part).
TEST(StructurePartsTest, ConversionsWriteTheStructureAndRefuseWhatTheTargetCannotRead)
{
#ifndef QOB_BOOK_EXAMPLE
    GTEST_SKIP() << "the example program is not built";
#endif
    std::error_code error;
    const std::u16string kResources = platform::Utf8ToUtf16(std::string(DRAVO_BIN_DIR) + "/").value_or(u"");
    std::string folder = platform::CreateTempFolder("", "quirconvert", error);
    ASSERT_FALSE(folder.empty());
    int32_t saved = 0, refused = 0;
    for (const SavedBook& book : MakeExampleBooks(folder)) {
        // The source must hold a structure and be of version 0x101 or later, and only books with
        // "_save" in their path are taken.
        if (book.subset == 1 || book.version < 0x101 || book.path.find("_save") == std::string::npos)
            continue;
        const ReflowParts source = ReadReflowParts(book.path);
        ASSERT_EQ(source.diagnostics, 0) << book.path;
        // Up to four targets per book, without the book's own pair: one of subset 8 and version
        // 0x101 is saved as 8/0x102, 16/0x101 and 16/0x102.
        for (int32_t subset : {8, 16})
            for (int32_t version : {0x101, 0x102}) {
                if (subset == book.subset && version == book.version)
                    continue;
                // The same name serves every target, so a converted book must be removed before
                // the next round; otherwise the check that a refused save leaves no file would
                // find the old one.
                const std::string target = folder + "/converted.quir";
                const std::u16string wideTarget = platform::Utf8ToUtf16(target).value_or(u"");
                const std::u16string wideSource = platform::Utf8ToUtf16(book.path).value_or(u"");
                int32_t result = 0;
                std::string missing;
                {
                    // The targets' schemas come from the installation data of the build.
                    CQuirFile file(kResources.c_str(), nullptr);
                    ASSERT_EQ(file.Open(wideSource.c_str(), 0), 0);
                    CQuirFileSave* saver = file.GetSaver();
                    ASSERT_NE(saver, nullptr);
                    result = saver->SaveAsNoProgress(wideTarget.c_str(), version, subset);
                    // Copied out while the saver still exists, since the file and its saver end
                    // with this block.
                    missing = platform::Utf16ToUtf8(saver->GetMissingWriter()).value_or("");
                }
                const std::string what = book.path + " as " + std::to_string(subset) + "/" + std::to_string(version);
                // A result of 7 is taken as a refusal. It is accepted only if the missing writer
                // is not one for the structure, the style table or the sections, which every
                // target here must be able to write.
                if (result == 7) {
                    EXPECT_EQ(missing.find("structure"), std::string::npos) << what << ": " << missing;
                    EXPECT_EQ(missing.find("style table"), std::string::npos) << what << ": " << missing;
                    EXPECT_EQ(missing.find("section"), std::string::npos) << what << ": " << missing;
                    // Only the step from 0x101 to 0x102 has a known cause, the media part, so only
                    // there must the message name Res.xml.
                    if (book.version == 0x101 && version == 0x102) {
                        EXPECT_NE(missing.find("Res.xml"), std::string::npos) << what << ": " << missing;
                    }
                    EXPECT_FALSE(std::filesystem::exists(target)) << what;
                    ++refused;
                    continue;
                }
                ASSERT_EQ(result, 0) << what << ": " << missing;
                const ReflowParts converted = ReadReflowParts(target);
                EXPECT_EQ(converted.diagnostics, 0) << what;
                EXPECT_TRUE(converted == source) << what;
                // Equality alone would also hold for two books without page sections.
                EXPECT_GT(converted.sections, 0) << what;
                std::filesystem::remove(target);
                ++saved;
            }
    }
    // Both outcomes must occur at least once, or one branch of the loop would go untested
    // unnoticed.
    EXPECT_GT(saved, 0);
    EXPECT_GT(refused, 0);
    std::filesystem::remove_all(folder);
}
