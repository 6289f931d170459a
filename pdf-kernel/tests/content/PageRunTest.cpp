// Content runs of a document's pages and the delivery of the fonts they make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "content/ContentStream.h"
#include "content/DocObjectCache.h"
#include "writer/ContentResourceRef.h"

namespace {

std::string Stream(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Two pages: the first shows /F1 (Helvetica) and paints a rectangle, the
// second shows /F2 (Courier); a box with an offset and a rotation.
std::string TwoPages()
{
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 100] >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> >>"},
                     {4, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Rotate 90 /CropBox [10 20 110 70] "
                         "/Resources << /Font << /F2 8 0 R >> >> >>"},
                     {5, Stream("BT /F1 12 Tf (a) Tj ET 10 10 20 20 re f")},
                     {6, Stream("BT /F2 12 Tf (b) Tj ET")},
                     {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                     {8, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"}},
                    "/Root 1 0 R");
}

std::vector<std::u16string> Names(const std::vector<CPdfDocFontEntry>& fonts)
{
    std::vector<std::u16string> names;
    for (const CPdfDocFontEntry& font : fonts)
        names.push_back(font.name);
    return names;
}

}  // namespace

TEST(PdfPageRun, PagesRunTheirContentInEachMode)
{
    MemoryDoc doc(TwoPages());
    ASSERT_TRUE(doc.opened);
    CDLPage* page = doc.doc.GetPage(1);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->IsReady());
    CPdfContentResourceRef list;
    ASSERT_TRUE(page->RunContent(RUN_DATA_OBJECTS, nullptr, &list));
    ASSERT_NE(list.FirstPath(), nullptr);
    EXPECT_EQ(list.FirstPath()->lines->kind, HUL_GRAOP_RECT);
    EXPECT_EQ(list.FirstPath()->lines->points[1], 10 - 100);  // y up from the top edge
    EXPECT_TRUE(page->IsReady());
    page->ResetContent();
    EXPECT_FALSE(page->IsReady());
    EXPECT_TRUE(page->RunContent(RUN_GRAPHIC_OPS, nullptr, &list));

    double matrix[6];
    doc.doc.GetPage(2)->GetBaseMatrix(matrix);
    EXPECT_EQ(std::vector<double>(matrix, matrix + 6), (std::vector<double>{0, -1, 1, 0, -20, 10}));
}

TEST(PdfPageRun, NewFontsAreDeliveredPageByPage)
{
    MemoryDoc doc(TwoPages());
    ASSERT_TRUE(doc.opened);
    std::vector<CPdfDocFontEntry> fonts;
    EXPECT_EQ(doc.doc.GetNewFontList(1, &fonts), 1);
    EXPECT_EQ(Names(fonts), (std::vector<std::u16string>{u"Helvetica"}));
    fonts.clear();
    EXPECT_EQ(doc.doc.GetNewFontList(2, &fonts), 2);
    EXPECT_EQ(Names(fonts), (std::vector<std::u16string>{u"Courier"}));
    // After the last page only page 1 delivers again, everything.
    fonts.clear();
    EXPECT_EQ(doc.doc.GetNewFontList(2, &fonts), 2);
    EXPECT_TRUE(fonts.empty());
    EXPECT_EQ(doc.doc.GetNewFontList(1, &fonts), 2);
    EXPECT_EQ(Names(fonts), (std::vector<std::u16string>{u"Helvetica", u"Courier"}));
}

// A turn too large for an int is damage: the page is not turned.
TEST(PdfPageRun, AnOutOfRangeRotateGivesNoTurn)
{
    const std::string turn = "/Rotate 44" + std::string(64, '0');
    MemoryDoc doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>"},
                            {3, "<< /Type /Page /Parent 2 0 R " + turn + " >>"}},
                           "/Root 1 0 R"));
    ASSERT_TRUE(doc.opened);
    ASSERT_NE(doc.doc.GetPage(1), nullptr);
    EXPECT_EQ(doc.doc.GetPage(1)->GetRotate(), 0);
}
