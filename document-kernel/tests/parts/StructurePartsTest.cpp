// The structure part and style table of the example's subset M books read
// through the grammar, and the style table's CSS checked by an outside parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ExampleBooks.h"
#include "model/QuirStructure.h"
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

}  // namespace
