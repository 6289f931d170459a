// Opens the books of the package builder's example program, every subset and
// version it saves.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ExampleBooks.h"
#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "zem/QuirDocInfo.h"
#include "zem/QuirDocument.h"
#include "zem/QuirResources.h"

namespace {

// Has the example program save its books into a temporary folder, opens each one through a
// CQuirFile of its own and compares version and subset with the values recorded in its SavedBook.
// From the open file it goes on to the first document's entry, the document itself and that
// document's pages, resources and box. Each stage needs the one before it, so those checks are
// ASSERTs that end the test, while plain value checks let it run on.
TEST(BookFilesTest, ExampleBooksOpenWithTheirVersionSubsetAndDocuments)
{
#ifndef QOB_BOOK_EXAMPLE
    GTEST_SKIP() << "the example program is not built";
#endif
    std::error_code error;
    std::string folder = platform::CreateTempFolder("", "quirbooks", error);
    ASSERT_FALSE(folder.empty());
    std::vector<SavedBook> books = MakeExampleBooks(folder);
    EXPECT_FALSE(books.empty());
    for (const SavedBook& book : books) {
        CQuirFile file(u"/nonexistent", nullptr);
        std::u16string path = platform::Utf8ToUtf16(book.path).value_or(u"");
        ASSERT_EQ(file.Open(path.c_str(), 0), 0) << book.path;
        int32_t version = 0, subset = 0, count = 0;
        ASSERT_EQ(file.GetVersionAndSubset(&version, &subset), 0);
        EXPECT_EQ(version, book.version) << book.path;
        EXPECT_EQ(subset, book.subset) << book.path;
        ASSERT_EQ(file.GetDocumentCount(&count), 0);
        EXPECT_GE(count, 1) << book.path;
        IQuirDocInfo* info = file.GetDocumentEntry(0);
        ASSERT_NE(info, nullptr) << book.path;
        ASSERT_NE(info->GetDocID(), nullptr) << book.path;
        // Starts at -1, so a lookup that leaves the index unwritten cannot pass for document 0.
        int32_t index = -1;
        EXPECT_EQ(file.FindDocument(info->GetDocID(), &index), 0) << book.path;
        EXPECT_EQ(index, 0);

        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0) << book.path;
        int32_t pages = 0;
        EXPECT_EQ(document->GetPageCount(&pages), 0);
        EXPECT_GE(pages, 1) << book.path;
        // Page numbers start at 1, unlike document indexes, and each page's ID must lead back to
        // its number.
        for (int32_t n = 1; n <= pages; ++n)
            EXPECT_EQ(document->FindPageNumber(document->GetPageID(n)), n) << book.path;
        auto* resources = static_cast<IQuirResourceLookup*>(document->GetResourceLookup());
        ASSERT_NE(resources, nullptr);
        EXPECT_GT(resources->GetCount(), 0) << book.path;
        // Zeroed first: a box left unfilled has right equal to left and fails the width check.
        QuirRect box{};
        EXPECT_EQ(document->GetBox(0, &box), 0);
        EXPECT_GT(box.right, box.left);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
