/*
 * Checks that link probes on a page's text layer answer only after a run over its content. The
 * page carries a text annotation and a link annotation on one rectangle, so the hit must be the
 * link. The probe is repeated after GetPageData, and its result is compared with the page's own
 * link list.
 */
#include <gtest/gtest.h>

#include "PdfTestSupport.h"
#include "content/TextPage.h"

namespace {

TEST(CHULTextPage, LinkProbesAnswerOnceThePageIsReady)
{
    MemoryDoc file(BuildPdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 600 800] >>"},
         {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [5 0 R 6 0 R] >>"},
         {4, "<< /Length 14 >>\nstream\n0 0 10 10 re f\nendstream"},
         {5, "<< /Subtype /Text /Rect [100 100 200 200] >>"},
         {6, "<< /Subtype /Link /Rect [100 100 200 200] /Dest [3 0 R /Fit] >>"}},
        "/Root 1 0 R"));
    ASSERT_TRUE(file.opened);
    CDLPage* page = file.doc.GetPage(1);
    CHULTextPage* text = page->GetTextPage();
    ASSERT_NE(text, nullptr);
    double m[6];
    page->GetBaseMatrix(m);
    // 150 is the middle of the rectangle; the page is not turned, so scale and offset suffice.
    const int32_t x = static_cast<int32_t>(150 * m[0] + m[4]), y = static_cast<int32_t>(150 * m[3] + m[5]);
    HULTextPageLink link;
    EXPECT_EQ(text->GetLinkAt(x, y, &link), 0);  // not ready before a data or drawing run
    CHULDataObjs objects;
    ASSERT_TRUE(page->GetPageData(&objects, nullptr, nullptr));
    ASSERT_EQ(text->GetLinkAt(x, y, &link), 1);
    EXPECT_EQ(link.kind, 3);
    EXPECT_EQ(link.flag, 1);
    EXPECT_EQ(link.rect[0], 100 * m[0] + m[4]);
    EXPECT_EQ(link.destination, page->GetLinks()[0]->target);
    const void* destination = nullptr;
    ASSERT_EQ(text->GetLinkActionAt(x, y, 0, &destination), 1);
    EXPECT_EQ(destination, link.destination);
    // Moved 200 to the right, the point has left the rectangle.
    EXPECT_EQ(text->GetLinkAt(x + 200, y, &link), 0);
}

}  // namespace
