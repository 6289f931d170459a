// The book's internal callback: pages made on demand with their notifications,
// items of pages that cannot exist, font mapping with and without a host, image
// sizes and SVG blocks as path items.
#include "../tools/PageHost.h"
#include "EpubTestSupport.h"

#include "jov/IJOVResource.h"
#include "kernel/JOVBook.h"
#include "kernel/JOVCallBack.h"
#include "page/SvgContent.h"

#include <gtest/gtest.h>

using namespace epubtest;

namespace {

// A skip in SetUp keeps the test body from running. The kernel scope is a member, so it exists
// before the body starts and outlives the books, which are locals of the body.
class CallBackTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (BooksFolder().empty())
            GTEST_SKIP() << "python3 could not write the test books";
    }
    // Uses EXPECT because ASSERT needs a function that returns void. The book is returned even if
    // Load or Open failed.
    BookPtr Opened(IJOVCallBackManager* host)
    {
        BookPtr book = OpenBook(Book("valid_book.epub"));
        EXPECT_NE(book, nullptr);
        if (book) {
            EXPECT_EQ(book->Load(nullptr, host), 0);
            EXPECT_EQ(book->Open(96), 0);
        }
        return book;
    }
    KernelScope kernel;
};

}  // namespace

TEST_F(CallBackTest, PagesAreMadeOnDemand)
{
    CPageHost host;
    BookPtr book = Opened(&host);
    CJOVCallBack callback(static_cast<CJOVBook*>(book.get()));
    EXPECT_EQ(callback.GetCallBackManager(), &host);
    EXPECT_FALSE(callback.EnsurePage(0, 1));
    // Pages count from 1, so 0 was refused. Asking for page 3 makes the missing pages up to it,
    // with three notifications; page 2 exists by then, and asking for it adds none.
    EXPECT_TRUE(callback.EnsurePage(3, 1));
    EXPECT_EQ(book->CountPages(), 3);
    EXPECT_EQ(host.notifiedPages, (std::vector<int32_t>{3, 3, 3}));
    EXPECT_TRUE(callback.EnsurePage(2, 1));
    EXPECT_EQ(host.notifiedPages.size(), 3u);

    auto* box = new EKImageBox{};
    // The callback takes the item over even when it refuses it, so box must not be used or deleted
    // after this call.
    EXPECT_FALSE(callback.AddPageItem(0, 1, new EKPageItem{EK_ITEM_IMAGE, box, nullptr, nullptr, 0}));  // freed
    EXPECT_FALSE(callback.AddPageItem(1, 1, nullptr));
    auto* kept = new EKImageBox{};
    kept->id = 77;
    EXPECT_TRUE(callback.AddPageItem(2, 1, new EKPageItem{EK_ITEM_IMAGE, kept, nullptr, nullptr, 0}));
    EXPECT_NE(book->GetPage(2)->Find(77), nullptr);
    EXPECT_EQ(callback.DecorationMode(), 1);
    EXPECT_EQ(callback.GetDecorationMaps(1), nullptr);
    // An unknown image id gives false, and null outputs are accepted with it.
    EXPECT_FALSE(callback.GetImageSize(987654, nullptr, nullptr));
}

TEST_F(CallBackTest, FontsWithoutAHostFallBackByCharset)
{
    BookPtr book = Opened(nullptr);
    CJOVCallBack callback(static_cast<CJOVBook*>(book.get()));
    int32_t mode = 0;
    const char16_t* path = nullptr;
    // The result is the id of a font node, and 0 means that there is none: without a host only the
    // path is handed out.
    EXPECT_EQ(callback.MapFont(&mode, &path, nullptr, 0, 1), 0);
    EXPECT_EQ(mode, 1);
    ASSERT_NE(path, nullptr);
    EXPECT_NE(U8(path).find("Liberation"), std::string::npos) << U8(path);
    EXPECT_EQ(callback.MapFont(&mode, &path, nullptr, 134, 1), 0);
    ASSERT_NE(path, nullptr);
    EXPECT_NE(U8(path).find("wqy"), std::string::npos) << U8(path);
}

TEST_F(CallBackTest, FontsOfTheHostBecomeFontNodes)
{
    CPageHost host;
    BookPtr book = Opened(&host);
    CJOVCallBack callback(static_cast<CJOVBook*>(book.get()));
    int32_t mode = 0;
    const char16_t* first = nullptr;
    const int32_t id = callback.MapFont(&mode, &first, nullptr, 134, 1);
    ASSERT_GT(id, 0);
    int32_t kind = 1;
    const auto* node = static_cast<const __EKFONTNODE*>(book->GetResource()->Find(id, &kind));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->weight, 400);
    EXPECT_EQ(node->style, 1);
    ASSERT_NE(node->path, nullptr);
    // Compares the pointers, not the text: the path handed out is the string of the node itself.
    EXPECT_EQ(first, node->path);
    const char16_t* again = nullptr;
    EXPECT_EQ(callback.MapFont(&mode, &again, nullptr, 134, 1), id);  // one node per choice
    // The host is asked on both calls; only the node is reused.
    EXPECT_EQ(host.fontCalls, 2);
}

TEST_F(CallBackTest, SvgBlocksBecomePathItems)
{
    BookPtr book = Opened(nullptr);
    CJOVCallBack callback(static_cast<CJOVBook*>(book.get()));
    EKSvgContext drawing;
    // A view box of 100 by 50 in a square of 400 pixels allows scales of 4 and 8, and the smaller
    // is used. The drawing becomes 400 by 200, which leaves 200 pixels of height, half of them
    // above it.
    drawing.viewBox = std::make_unique<EKSvgViewBox>(EKSvgViewBox{0, 0, 100, 50, 2, 2, 0});
    drawing.shapes.push_back(MakeSvgShape({{EK_PATH_MOVE, 0, 0}, {EK_PATH_LINE, 100, 50}, {EK_PATH_CLOSE, 0, 0}}));
    const double box[4] = {0, 0, 400, 400};
    // The list works both ways: it brings in structure id 5 and comes back with the id of the new
    // item, which keeps the 5 as its structureId.
    std::vector<int32_t> ids = {5};
    ASSERT_TRUE(callback.AddSvgBlock(1, 1, &drawing, box, &ids));
    ASSERT_EQ(ids.size(), 1u);
    IJOVPage* page = book->GetPage(1);
    const EKPageItem* item = page->Find(ids[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->structureId, 5u);
    const auto* shape = static_cast<const EKPathShape*>(item->payload);
    const double mm = 25.4 / 96;
    ASSERT_EQ(shape->pointCount, 3);
    EXPECT_NEAR(shape->points[0].y, 100 * mm, 1e-9);  // scale 4, centred: y offset 100 pixels
    EXPECT_NEAR(shape->points[1].x, 400 * mm, 1e-9);
    // 50 * 4 + 100 = 300 pixels, which is 79.375 mm.
    EXPECT_NEAR(shape->points[1].y, 300 * mm, 1e-9);

    EKSvgContext flat;
    // A view box of zero width gives no usable scale. The block counts as handled, so the result
    // is true, but no item is added.
    flat.viewBox = std::make_unique<EKSvgViewBox>(EKSvgViewBox{0, 0, 0, 50, 2, 2, 0});
    std::vector<int32_t> none;
    EXPECT_TRUE(callback.AddSvgBlock(1, 1, &flat, box, &none));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(callback.AddSvgBlock(0, 1, &drawing, box, &none));
}
