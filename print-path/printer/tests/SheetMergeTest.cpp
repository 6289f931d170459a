// The sheet output merge on books the printer side wrote.
#include <gtest/gtest.h>

#include <fstream>

#include "PrinterTestSupport.h"
#include "SheetMerge.h"
#include "printquir/PrintQUIR.h"

namespace printer_test {
namespace {

// Compares merged books with the page texts of three source books, taken in sheet order: a gives
// indexes 0 and 1, b gives 2 to 4, c gives 5.
class SheetMergeTest : public ::testing::Test {
protected:
    // The three sheets' books are printed once; each test works on copies.
    static void SetUpTestSuite()
    {
        s_books = new Sandbox;
        s_a = MakeBook(*s_books, "a", 2, "clsguide");
        s_b = MakeBook(*s_books, "b", 3, "cfgguide");
        s_c = MakeBook(*s_books, "c", 1, "fntguide");
        s_expected.clear();
        // A book that could not be made adds no pages here, so the failure surfaces in SetUp's
        // checks instead of in the suite setup.
        for (const std::string* book : {&s_a, &s_b, &s_c})
            for (int page = 1; !book->empty() && page <= BookPages(*book); ++page)
                s_expected.push_back(PageText(*book, page));
    }
    static void TearDownTestSuite()
    {
        delete s_books;
        s_books = nullptr;
    }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running on missing books.
        ASSERT_FALSE(s_a.empty() || s_b.empty() || s_c.empty());
        ASSERT_EQ(s_expected.size(), 6u);
        m_expected = s_expected;
        // The merge writes into one of its inputs and deletes others, so the shared books must not
        // be passed to it directly.
        m_a = Copy(s_a, "a.quir");
        m_b = Copy(s_b, "b.quir");
        m_c = Copy(s_c, "c.quir");
    }
    std::string Copy(const std::string& from, const std::string& name)
    {
        const std::string to = m_sandbox.Path(name);
        std::ofstream(to, std::ios::binary) << ReadFileText(from);
        return to;
    }
    static inline Sandbox* s_books = nullptr;
    static inline std::string s_a, s_b, s_c;
    static inline std::vector<std::string> s_expected;
    void ExpectSheetsInOrder(const std::string& book)
    {
        // ASSERT leaves only this helper, not the calling test; it spares six page comparisons on
        // a book of the wrong length.
        ASSERT_EQ(BookPages(book), 6) << ReadBook(book);
        for (int page = 1; page <= 6; ++page)
            EXPECT_EQ(PageText(book, page), m_expected[size_t(page - 1)]) << "page " << page;
    }
    static std::vector<std::u16string> List(std::initializer_list<std::string> paths)
    {
        std::vector<std::u16string> list;
        for (const std::string& path : paths)
            list.push_back(U16(path));
        return list;
    }
    Sandbox m_sandbox;
    std::string m_a, m_b, m_c;
    std::vector<std::string> m_expected;
};

TEST_F(SheetMergeTest, AppendingFoldsTheLaterSheetsIntoTheFirst)
{
    EXPECT_EQ(printquir::MergeSheetOutputs(List({m_a, m_b, m_c}), U16(m_a)), 0);
    ExpectSheetsInOrder(m_a);
    EXPECT_FALSE(Exists(m_b));
    EXPECT_FALSE(Exists(m_c));
}

TEST_F(SheetMergeTest, PrependingPutsTheEarlierSheetsInFront)
{
    // The destination is now last in the list, yet its page must end up as page 6, behind the five
    // pages of a and b.
    EXPECT_EQ(printquir::MergeSheetOutputs(List({m_a, m_b, m_c}), U16(m_c)), 0);
    ExpectSheetsInOrder(m_c);
    EXPECT_FALSE(Exists(m_a));
    EXPECT_FALSE(Exists(m_b));
}

TEST_F(SheetMergeTest, TheDestinationGetsTheMergeWhenItsOwnSheetIsMissing)
{
    // This path is listed first but never created. The result has 2 + 3 = 5 pages, and page 3 is
    // the first page of b, which is m_expected[2].
    const std::string destination = m_sandbox.Path("destination.quir");
    EXPECT_EQ(printquir::MergeSheetOutputs(List({destination, m_a, m_b}), U16(destination)),
              0);
    EXPECT_EQ(BookPages(destination), 5);
    EXPECT_EQ(PageText(destination, 3), m_expected[2]);
    EXPECT_FALSE(Exists(m_a));
    EXPECT_FALSE(Exists(m_b));
}

TEST_F(SheetMergeTest, ASheetThatIsNoBookIsSkipped)
{
    // Placed between a and b, the unusable file must neither stop the merge nor shift the six
    // expected pages.
    const std::string broken = m_sandbox.Path("broken.quir");
    std::ofstream(broken) << "PK not a book";
    EXPECT_EQ(printquir::MergeSheetOutputs(List({m_a, broken, m_b, m_c}), U16(m_a)),
              0);
    ExpectSheetsInOrder(m_a);
}

TEST_F(SheetMergeTest, NoBookAtAllFailsAndLeavesNoDestination)
{
    const std::string broken = m_sandbox.Path("broken.quir");
    const std::string destination = m_sandbox.Path("destination.quir");
    std::ofstream(broken) << "not a book";
    // The destination exists beforehand as an empty file, so the check below proves that it was
    // removed and not merely never written.
    std::ofstream(destination) << "";
    EXPECT_EQ(printquir::MergeSheetOutputs(List({destination, broken}), U16(destination)),
              kPrintFailed);
    EXPECT_FALSE(Exists(destination));
    // Nothing the merge could not use is deleted.
    EXPECT_TRUE(Exists(broken));
}

}  // namespace
}  // namespace printer_test
