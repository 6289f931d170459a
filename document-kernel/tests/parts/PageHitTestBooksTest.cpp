// Text selection over the pages of the example program's books: a flow
// selection across a page gives the same text and rectangles both ways.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ExampleBooks.h"
#include "parts/DocumentObject.h"
#include "parts/FileObject.h"
#include "platform/CodePage.h"
#include "platform/TempNames.h"
#include "zem/QuirPage.h"

namespace {

// Opens each generated book, selects from corner to corner of every page, and checks that swapping
// the two end points changes neither the text nor the rectangles. The helper copies what one
// selection returns into plain containers, so that two results can be compared as whole values.
// For each page the test fetches the page, casts it to its hit testing interface, selects and then
// releases it. The temporary folder holds the books, so it is removed after the last one is done.
struct Selected {
    int32_t result = -1;
    std::u16string text;
    std::vector<double> rects;
};

Selected Select(IQuirPageHitTest& hit, QuirPoint a, QuirPoint b, int32_t mode)
{
    Selected out;
    QuirRect* rects = nullptr;
    int32_t count = 0, length = 0;
    char16_t* text = nullptr;
    out.result = hit.SelectText(&a, &b, mode, &rects, &count, &text, &length);
    if (text)
        out.text.assign(text, text + length);
    // Each rectangle adds four numbers, so two rectangles give eight. The flat list compares with
    // ==, which means exact equality of every edge.
    for (int32_t i = 0; i < count; ++i)
        out.rects.insert(out.rects.end(), {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
    return out;
}

TEST(PageHitTestBooks, FlowSelectionsAreTheSameBothWays)
{
    std::error_code error;
    const std::string folder = platform::CreateTempFolder("", "quirhit", error);
    const std::vector<SavedBook> books = MakeExampleBooks(folder);
    if (books.empty()) {
        // The folder has to go first, because GTEST_SKIP returns from the test.
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "the example program is not built";
    }
    int32_t selections = 0;
    for (const SavedBook& book : books) {
        SCOPED_TRACE(book.path);
        CQuirFile file(u"/nonexistent", nullptr);
        const std::u16string path = platform::Utf8ToUtf16(book.path).value_or(u"");
        IQuirDocument* document = nullptr;
        ASSERT_EQ(file.Open(path.c_str(), 0), 0);
        ASSERT_EQ(file.GetDocument(&document, 0, nullptr), 0);
        int32_t pages = 0;
        ASSERT_EQ(document->GetPageCount(&pages), 0);
        for (int32_t number = 1; number <= pages; ++number) {
            SCOPED_TRACE(number);
            IQuirPage* page = document->GetPage(number);
            ASSERT_NE(page, nullptr);
            auto* hit = static_cast<IQuirPageHitTest*>(page->CastTo(154));
            ASSERT_NE(hit, nullptr);
            // Taken in pairs: k = 0 is one diagonal, k = 2 the other, where x falls while y grows.
            const QuirPoint corners[] = {{0, 0}, {1000, 1000}, {1000, 0}, {0, 1000}};
            for (int k = 0; k < 4; k += 2) {
                const Selected forward = Select(*hit, corners[k], corners[k + 1], 1);
                const Selected backward = Select(*hit, corners[k + 1], corners[k], 1);
                EXPECT_EQ(forward.result, 0);
                EXPECT_EQ(forward.text, backward.text);
                EXPECT_EQ(forward.rects, backward.rects);
                // Two empty selections are equal as well, so the test counts those that found text
                // and needs at least one.
                selections += forward.text.empty() ? 0 : 1;
            }
            // In the other mode, a rectangle far larger than the page must still succeed.
            const Selected all = Select(*hit, {-1e9, -1e9}, {1e9, 1e9}, 2);
            EXPECT_EQ(all.result, 0);
            document->ReleasePageObject(page);
        }
    }
    EXPECT_GT(selections, 0);
    std::filesystem::remove_all(folder);
}

}  // namespace
