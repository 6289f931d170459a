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

namespace {

// Parse errors and qualified rules tinycss2 finds in a style sheet file, as
// "<errors> <rules>"; empty when python or tinycss2 cannot run.
std::string CheckCss(const std::string& path)
{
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
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

TEST(StructurePartsTest, SubsetMStyleTableGivesAValidStyleSheet)
{
#ifndef QOB_BOOK_EXAMPLE
    GTEST_SKIP() << "the example program is not built";
#endif
    std::error_code error;
    std::string folder = platform::CreateTempFolder("", "quirstyles", error);
    ASSERT_FALSE(folder.empty());
    int32_t checked = 0;
    for (const SavedBook& book : MakeExampleBooks(folder)) {
        if (book.subset != 8)
            continue;
        CQuirFile file(u"/nonexistent", nullptr);
        std::u16string path = platform::Utf8ToUtf16(book.path).value_or(u"");
        ASSERT_EQ(file.Open(path.c_str(), 0), 0) << book.path;
        IQuirDocument* view = nullptr;
        ASSERT_EQ(file.GetDocument(&view, 0, nullptr), 0) << book.path;
        auto& document = static_cast<CQuirDocument&>(*view);
        CQuirStructureRoot root;
        ASSERT_EQ(LoadStructureRoot(document, root), 0) << book.path;
        EXPECT_FALSE(root.Story.empty()) << book.path;
        CQuirStyleTable table;
        ASSERT_EQ(LoadStyleTable(document, root, table), 0) << book.path;
        ASSERT_FALSE(table.PieceStyle.empty()) << book.path;
        for (const auto& style : table.PieceStyle)
            EXPECT_EQ(FindListItemByID(style->ID, &table), style.get()) << book.path;

        CWideString css;
        ASSERT_EQ(table.BuildCSS(css, document.GetFileContext()->GetDefaultUnit()), 0);
        size_t siblings = 0;
        for (int32_t at = css.Find(0, u"p + p."); at >= 0; at = css.Find(at + 1, u"p + p."))
            ++siblings;
        std::string sheet = folder + "/styles.css";
        std::ofstream(sheet) << css.GetUtf8();
        EXPECT_EQ(CheckCss(sheet), "0 " + std::to_string(table.PieceStyle.size() + siblings)) << css.GetUtf8();
        ++checked;
    }
    EXPECT_GT(checked, 0);
    std::filesystem::remove_all(folder);
}

// Fragments, and the paragraphs, sections and stories counted for a check.
struct StructureCounts {
    int32_t fragments = 0, emptyParagraphs = 0, emptySections = 0, emptyStories = 0, strayPages = 0;
};

void CountSection(const CQuirSection& section, CQuirDocument& document, StructureCounts& counts)
{
    if (section.Paragraph.empty() && section.SubSection.empty())
        ++counts.emptySections;
    for (const auto& paragraph : section.Paragraph) {
        if (paragraph->Fragment.empty())
            ++counts.emptyParagraphs;
        for (const auto& fragment : paragraph->Fragment) {
            ++counts.fragments;
            if (document.FindPageNumber(fragment->PageID) <= 0)
                ++counts.strayPages;
        }
    }
    for (const auto& sub : section.SubSection)
        CountSection(*sub, document, counts);
}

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
        int32_t pages = 0, fragmentsBefore = 0;
        {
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
            ASSERT_EQ(before.strayPages, 0) << book.path;
            if (pages < 2)
                continue;
            auto* edit = static_cast<CQuirDocumentEdit*>(static_cast<IQuirDocumentEdit*>(document.CastTo(108)));
            ASSERT_NE(edit, nullptr);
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
        EXPECT_EQ(after.emptyParagraphs + after.emptySections + after.emptyStories, 0) << book.path;
        EXPECT_LE(after.fragments, fragmentsBefore) << book.path;
        CQuirStyleTable table;
        EXPECT_EQ(LoadStyleTable(document, root, table), 0) << book.path;
        ++checked;
    }
    EXPECT_GT(checked, 0);
    std::filesystem::remove_all(folder);
}

// A paragraph with fragments on the given pages.
std::unique_ptr<CQuirParagraph> ParagraphOn(std::initializer_list<int32_t> pages)
{
    auto paragraph = std::make_unique<CQuirParagraph>();
    for (int32_t page : pages) {
        auto fragment = std::make_unique<CQuirParagraphFragment>();
        fragment->PageID = page;
        paragraph->Fragment.push_back(std::move(fragment));
    }
    return paragraph;
}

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
    auto emptied = std::make_unique<CQuirSection>();
    emptied->Paragraph.push_back(ParagraphOn({2, 3}));
    kept->Section.push_back(std::move(emptied));
    root.Story.push_back(std::move(kept));
    auto gone = std::make_unique<CQuirStory>();
    auto lone = std::make_unique<CQuirSection>();
    lone->Paragraph.push_back(ParagraphOn({3}));
    gone->Section.push_back(std::move(lone));
    root.Story.push_back(std::move(gone));
    root.Story.push_back(std::make_unique<CQuirStory>());  // empty before: stays

    EXPECT_FALSE(PruneStructurePages(root, {7}));
    ASSERT_TRUE(PruneStructurePages(root, {2, 3}));
    ASSERT_EQ(root.Story.size(), 2u);
    ASSERT_EQ(root.Story[0]->Section.size(), 1u);
    const CQuirSection& left = *root.Story[0]->Section[0];
    ASSERT_EQ(left.Paragraph.size(), 2u);
    ASSERT_EQ(left.Paragraph[0]->Fragment.size(), 1u);
    EXPECT_EQ(left.Paragraph[0]->Fragment[0]->PageID, 1);
    EXPECT_TRUE(left.Paragraph[1]->Fragment.empty());
    EXPECT_TRUE(left.SubSection.empty());
    EXPECT_TRUE(root.Story[1]->Section.empty());
}

}  // namespace
