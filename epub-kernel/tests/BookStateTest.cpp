/*
 * Checks the life of a book: which code and state Load, Open and Paginate give in each order, and
 * what the getters return after a failed load or a full run. Reach brings a new book into a start
 * state by real calls, and the table test then makes one more call and compares. RecordingEstimate
 * logs the progress calls in order as strings. The last test calls JOV_Initialize and JOV_Destroy
 * itself and follows the reference count, so it needs a module that nobody else holds.
 */
#include "EpubTestSupport.h"

#include "kernel/JOVBook.h"
#include "kernel/KernelCodes.h"
#include "kernel/ModuleState.h"
#include "package/BookModel.h"

#include "qob/QOBEstimate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace epubtest;

namespace {

enum Call { kLoad, kOpen, kPaginate };

// Drives a book into `state` through its own calls.
void Reach(CJOVBook& book, int32_t state)
{
    switch (state) {
    case EK_BOOK_CREATED: break;
    // Open on a new book fails and gives state 3, and Load from there is refused with state 1, so
    // the failed state is reached even though the book file is good.
    case EK_BOOK_LOAD_FAILED: book.Open(0), book.Load(nullptr, nullptr); break;  // Load after Open
    case EK_BOOK_LOADED: book.Load(nullptr, nullptr); break;
    case EK_BOOK_OPEN_FAILED: book.Open(0); break;
    case EK_BOOK_OPENED: book.Load(nullptr, nullptr), book.Open(0); break;
    case EK_BOOK_PAGINATE_REFUSED: book.Paginate(); break;
    case EK_BOOK_PAGINATED: book.Load(nullptr, nullptr), book.Open(0), book.Paginate(); break;
    }
    // A failed ASSERT leaves only this function; the caller goes on with its own checks.
    ASSERT_EQ(book.State(), state);
}

struct StateCase {
    int32_t from;
    Call call;
    int32_t code;  // -1: the step's own result (0 for a good book)
    int32_t to;
};

TEST(BookStateTest, ResultsByState)
{
    if (BooksFolder().empty())
        GTEST_SKIP() << "python3 could not write the test books";
    KernelScope kernel;
    // Seven states times three calls make 21 rows, read as start state, call, code, end state. A
    // refused call moves the book as well: {4, kLoad, 7602, 1} turns an opened book into a failed
    // one. Open and Paginate can be repeated after success, as {4, kOpen, 0, 4} and {6, kPaginate,
    // 0, 6} show.
    const StateCase cases[] = {
        {0, kLoad, 0, 2},        {1, kLoad, 7603, 1},     {2, kLoad, 0, 2},        {3, kLoad, 7602, 1},
        {4, kLoad, 7602, 1},     {5, kLoad, 7602, 1},     {6, kLoad, 7602, 1},
        {0, kOpen, 7602, 3},     {1, kOpen, 7603, 3},     {2, kOpen, 0, 4},        {3, kOpen, 7604, 3},
        {4, kOpen, 0, 4},        {5, kOpen, 7602, 3},     {6, kOpen, 7602, 3},
        {0, kPaginate, 7602, 5}, {1, kPaginate, 7602, 5}, {2, kPaginate, 7602, 5}, {3, kPaginate, 7605, 5},
        {4, kPaginate, 0, 6},    {5, kPaginate, 7605, 5}, {6, kPaginate, 0, 6},
    };
    const std::u16string path = U16(Book("valid_book.epub"));
    for (const StateCase& c : cases) {
        // Each row needs a new book, since the calls of the row before have changed the state.
        CJOVBook book(path.c_str(), nullptr);
        Reach(book, c.from);
        const int32_t code = c.call == kLoad ? book.Load(nullptr, nullptr)
                             : c.call == kOpen ? book.Open(0)
                                               : book.Paginate();
        EXPECT_EQ(code, c.code) << "state " << c.from << " call " << c.call;
        EXPECT_EQ(book.State(), c.to) << "state " << c.from << " call " << c.call;
    }
}

TEST(BookStateTest, LoadFailures)
{
    KernelScope kernel;
    CJOVBook noPath(nullptr, nullptr);
    EXPECT_EQ(noPath.Load(nullptr, nullptr), EK_E_NO_PATH);
    EXPECT_EQ(noPath.State(), EK_BOOK_LOAD_FAILED);
    // The failed state now decides, not the path: the same null path gives another code the second
    // time.
    EXPECT_EQ(noPath.Load(nullptr, nullptr), EK_E_AFTER_FAILED_LOAD);

    CJOVBook missing(u"/nonexistent/book.epub", nullptr);
    EXPECT_NE(missing.Load(nullptr, nullptr), 0);
    EXPECT_EQ(missing.State(), EK_BOOK_LOAD_FAILED);
    EXPECT_EQ(missing.GetMetadata(), nullptr);
    // Junk start values, so that null and 0 below prove that GetCover clears both outputs when
    // there is no cover. The pointer is compared and never followed.
    EKItemData* data = reinterpret_cast<EKItemData*>(1);
    int32_t page = 7;
    missing.GetCover(&data, &page);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(missing.LoadItem(u"mimetype"), nullptr);
}

TEST(BookStateTest, BadArchivesGiveCodes)
{
    if (BooksFolder().empty())
        GTEST_SKIP() << "python3 could not write the test books";
    KernelScope kernel;
    const struct {
        const char* name;
        int32_t code;
    } cases[] = {
        {"central_first.zip", EK_E_ITEM_OPEN},  // no container.xml in an empty directory
        {"bzip2.zip", EK_E_ITEM_OPEN},
        {"make_books.py", EK_E_ITEM_OPEN},     // not a ZIP file at all
    };
    for (const auto& c : cases) {
        // The script lies in the test data folder, while the archives are in the folder of
        // generated books.
        const std::string path = std::string(c.name) == "make_books.py" ? std::string(DRAVO_TEST_DATA) + "/make_books.py"
                                                                          : Book(c.name);
        BookPtr book = OpenBook(path);
        EXPECT_EQ(book->Load(nullptr, nullptr), c.code) << c.name;
    }
}

// Writing every call into one list lets a single comparison check the order, the number and the
// arguments of the calls. Report records its name without its two values.
class RecordingEstimate : public IDKEstimateEngine {
public:
    void AddSubPhases(int32_t count, const float* weights) override
    {
        calls.push_back("phases " + std::to_string(count) + (weights ? " weights" : " none"));
    }
    void EndStep() override { calls.push_back("end"); }
    void BeginStep() override { calls.push_back("begin"); }
    // std::to_string prints six decimals, so a third is logged as 0.333333.
    void SetFraction(float fraction) override { calls.push_back("fraction " + std::to_string(fraction)); }
    void Report(int32_t, int32_t) override { calls.push_back("report"); }
    std::vector<std::string> calls;
};

TEST(BookStateTest, ThroughTheExportsWithAnEstimate)
{
    if (BooksFolder().empty())
        GTEST_SKIP() << "python3 could not write the test books";
    KernelScope kernel;
    BookPtr book = OpenBook(Book("valid_book.epub"));
    ASSERT_NE(book, nullptr);
    RecordingEstimate estimate;
    ASSERT_EQ(book->Load(&estimate, nullptr), 0);
    const double margins[4] = {1, 2, 3, 4};
    const double rect[4] = {0, 0, 100, 200};
    book->SetMargins(margins);
    book->SetPageRect(rect);
    book->SetBaseFontSize(12);
    EXPECT_EQ(book->SetFirstLineIndent(3), 3u);
    ASSERT_EQ(book->Open(-5), 0);
    const EKLayoutContext& context = static_cast<CJOVBook*>(book.get())->Context();
    // Open was given -5: a negative resolution is replaced by 96.
    EXPECT_EQ(context.dpi, 96);
    EXPECT_EQ(context.margins0[3], 4);
    EXPECT_EQ(context.margins1[0], 0);  // profile 1 untouched
    EXPECT_EQ(context.pageRect0[3], 200);
    EXPECT_EQ(context.firstLineIndent, 3.0);
    ASSERT_EQ(book->Paginate(), 0);
    // One phase without weights, then a fraction after each of the three spine items: 1/3, 2/3 and
    // 1. The comparison is exact, so an added end or report entry would fail it.
    const std::vector<std::string> progress = {"phases 1 none", "begin", "fraction 0.333333", "fraction 0.666667",
                                               "fraction 1.000000"};
    EXPECT_EQ(estimate.calls, progress);
    EXPECT_GE(book->CountPages(), 3);
    // Pages count from 1, so 0 and the count plus one are the nearest numbers outside the range,
    // and both give null.
    EXPECT_EQ(book->GetPage(0), nullptr);
    EXPECT_EQ(book->GetPage(book->CountPages() + 1), nullptr);
    EXPECT_EQ(book->GetSpineItemFirstPage(1), 1);
    EXPECT_EQ(book->GetSpineItemFirstPage(2), 2);  // every spine item starts on a new page

    EKItemData* cover = nullptr;
    // Starts at -1, which is no page number, so the 1 below must come from GetCover.
    int32_t page = -1;
    book->GetCover(&cover, &page);
    EXPECT_EQ(page, 1);
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(std::u16string(cover->type), u"png");
    EXPECT_EQ(cover->size, 69u);
    // The book frees the cover through the address of the pointer; a null address must be accepted
    // too.
    book->FreeItemData(&cover);
    book->FreeItemData(nullptr);

    BookMetadata* metadata = book->GetMetadata();
    ASSERT_NE(metadata, nullptr);
    // Several creators are joined with a semicolon and a space, and a missing subject is null, not
    // an empty string.
    EXPECT_EQ(U8(metadata->creator), "Author A; Author B");
    EXPECT_EQ(metadata->subject, nullptr);

    IJOVRawPageProvider* raw = EK_CreateRawPageProvider(book.get());
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->CountSpineItems(), 3);
    // Spine items count from 1 as well: with three of them, 0 and 4 lie just outside.
    EXPECT_EQ(raw->LoadSpineItem(0), nullptr);
    EXPECT_EQ(raw->LoadSpineItem(4), nullptr);
    EKItemData* first = raw->LoadSpineItem(2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::u16string(first->type), u"xhtml");
    // The item goes back to the provider that loaded it, before the provider is deleted.
    raw->FreeItemData(first);
    delete raw;
}

TEST(BookStateTest, ModuleReferenceCounting)
{
    // The result is the number of references left, and it stays at 0 instead of going below.
    EXPECT_EQ(JOV_Destroy(), 0);  // without an initialise
    // A book can be created and deleted without the module; it is Load that fails.
    IJOVBook* early = JOV_CreateFile(u"x.epub", nullptr);  // before JOV_Initialize
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->Load(nullptr, nullptr), EK_E_NO_VOCABULARY);
    EXPECT_EQ(JOV_DeleteFile(early), 0);
    EXPECT_EQ(JOV_DeleteFile(nullptr), 0);

    EXPECT_EQ(JOV_Initialize(u"/first/"), 0);
    EXPECT_EQ(JOV_Initialize(u"/second/"), 0);
    // The second call only raises the count to 2 and keeps the first folder. The two calls of
    // JOV_Destroy bring it to 1 and then 0, and the folder is cleared by then.
    EXPECT_EQ(EKModule().moduleDirectory, u"/first/");
    EXPECT_EQ(JOV_Destroy(), 1);
    EXPECT_EQ(JOV_Destroy(), 0);
    EXPECT_TRUE(EKModule().moduleDirectory.empty());

    EXPECT_EQ(JOV_Initialize(u""), 0);  // the library's own folder
    EXPECT_FALSE(EKModule().moduleDirectory.empty());
    EXPECT_EQ(EKModule().moduleDirectory.back(), u'/');
    EXPECT_EQ(JOV_Destroy(), 0);
}

}  // namespace
