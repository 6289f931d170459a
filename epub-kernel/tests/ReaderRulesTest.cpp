// Rules of the container, OPF and NCX readers, each shown by one small package.
#include "EpubTestSupport.h"

#include "kernel/JOVBook.h"
#include "kernel/KernelCodes.h"
#include "package/BookModel.h"
#include "xml/NCXParser.h"
#include "xml/RootParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace epubtest;

namespace {

// Runs small prepared packages through the readers and checks the codes and records that come
// back. Some tests work on a bare model whose container is already open, others on a whole book
// through Load and Open, and the outline test goes from the book down into its model to call the
// NCX parser itself. The fixture skips its tests when there is no folder of test books.
class ReaderRulesTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (BooksFolder().empty())
            GTEST_SKIP() << "python3 could not write the test books";
    }

    // The container is left open for the caller. A failed open is only an EXPECT, so the model
    // comes back either way and the failure names the book.
    std::unique_ptr<EKBookModel> Model(const char* name)
    {
        auto model = std::make_unique<EKBookModel>(U16(Book(name)).c_str(), u"/work");
        EXPECT_EQ(model->container->Open(model->epubPath.GetText()), 0) << name;
        return model;
    }

    // A fixture member outlives the locals of the test body, so models and books are gone before
    // the kernel scope ends.
    KernelScope kernel;
};

TEST_F(ReaderRulesTest, RootFilesOfTheFirstRootfilesElement)
{
    std::unique_ptr<EKBookModel> model = Model("two_roots.epub");
    CEKRootParser parser;
    std::vector<CWideString> roots;
    EXPECT_EQ(parser.ReadRootFiles(&roots, u"META-INF/container.xml", model->container.get()), 0);
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(U8(roots[0].GetText()), "OEBPS/content.opf");
    EXPECT_EQ(U8(roots[1].GetText()), "second.opf");
    // The reader is reusable, and its argument and item checks come first.
    roots.clear();
    EXPECT_EQ(parser.ReadRootFiles(&roots, u"META-INF/container.xml", model->container.get()), 0);
    EXPECT_EQ(roots.size(), 2u);
    EXPECT_EQ(parser.ReadRootFiles(&roots, u"missing.xml", model->container.get()), EK_E_ITEM_OPEN);
    EXPECT_EQ(parser.ReadRootFiles(nullptr, u"META-INF/container.xml", model->container.get()),
              EK_E_READER_ARGUMENT);
    EXPECT_EQ(parser.ReadRootFiles(&roots, u"", model->container.get()), EK_E_READER_ARGUMENT);

    BookPtr book = OpenBook(Book("two_roots.epub"));
    EXPECT_EQ(book->Load(nullptr, nullptr), 0);
}

TEST_F(ReaderRulesTest, LoadCodes)
{
    const struct {
        const char* name;
        int32_t code;
    } cases[] = {
        {"prefixed_root.epub", EK_E_BROKEN},  // prefixed names are compared whole: no rootfile
        {"no_spine.epub", EK_E_NO_SPINE},
        {"missing_ncx.epub", 0},
        {"no_navmap.epub", 0},
        {"dc_default.epub", 0},
    };
    for (const auto& c : cases) {
        BookPtr book = OpenBook(Book(c.name));
        EXPECT_EQ(book->Load(nullptr, nullptr), c.code) << c.name;
    }
}

TEST_F(ReaderRulesTest, FailedLoadsAreNotRetried)
{
    std::unique_ptr<EKBookModel> model = Model("no_spine.epub");
    // With the container closed the load still gets as far as the missing spine, so it does not
    // rely on the caller's open container.
    model->container->Close();
    EXPECT_EQ(LoadPackage(model.get()), EK_E_NO_SPINE);
    EXPECT_EQ(model->loadStatus, EK_E_NO_SPINE);
    // The first failure stays in loadStatus; a second call answers with its own code instead.
    // After a success, as below, a second call gives 0 again.
    EXPECT_EQ(LoadPackage(model.get()), EK_E_LOAD_FAILED_BEFORE);

    std::unique_ptr<EKBookModel> good = Model("valid_book.epub");
    EXPECT_EQ(LoadPackage(good.get()), 0);
    EXPECT_EQ(LoadPackage(good.get()), 0);
}

TEST_F(ReaderRulesTest, DefaultNamespaceDublinCoreIsNotMetadata)
{
    BookPtr book = OpenBook(Book("dc_default.epub"));
    ASSERT_EQ(book->Load(nullptr, nullptr), 0);
    BookMetadata* metadata = book->GetMetadata();  // the empty record
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(metadata->title, nullptr);
}

TEST_F(ReaderRulesTest, NcxWithoutNavMapLeavesTheOutlineToTheGuide)
{
    for (const char* name : {"no_navmap.epub", "missing_ncx.epub"}) {
        BookPtr book = OpenBook(Book(name));
        ASSERT_EQ(book->Load(nullptr, nullptr), 0);
        EKBookModel* model = static_cast<CJOVBook*>(book.get())->Model();
        EXPECT_TRUE(model->navigation.empty());
        CEKNCXParser parser;
        // Load returned 0 for both books, so the parser is called directly to show the two
        // different failures behind the empty navigation.
        EXPECT_EQ(parser.ReadNavMap(model, model->container.get(), u"OEBPS/toc.ncx"),
                  std::string(name) == "no_navmap.epub" ? EK_E_BROKEN : EK_E_ITEM_OPEN)
            << name;
        ASSERT_EQ(book->Open(0), 0);
        IEPKOutlineElem* first = book->GetOutline()->FirstChild();
        ASSERT_NE(first, nullptr) << name;
        EXPECT_EQ(U8(first->GetTitle()), "Cover");
        EXPECT_EQ(first->GetTarget()->spinePosition, 1);
    }
}

}  // namespace
